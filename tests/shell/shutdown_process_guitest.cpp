// The program as a process: the end of the session saves the settings and the backup, and a
// crash leaves its marker and backtrace for the next start, which logs it.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/filename.h>

#include "support/dbcheck.h"
#include "support/testutil.h"

namespace {

pid_t StartLumora(const std::vector<std::string>& args, const std::string& display = std::string())
{
    return testutil::SpawnProgram(testutil::LumoraBinary(), args, wxString(), [display] {
        return display.empty() || setenv("DISPLAY", display.c_str(), 1) == 0;
    });
}

using testutil::PollUntil;

// Starts Xvfb on a free display of its own (one that does not reset when the program's display
// probe leaves it); the display name, or "" when it did not start.
std::string StartXvfb(pid_t& pid)
{
    const int number = testutil::StartXvfb(96, pid);
    return number < 0 ? std::string() : ":" + std::to_string(number);
}

// No question may stop the start-up before the step a test waits for.
const char* const kQuietIni = "autoupdate=0\nquitask=0\n";
// The same, starting on the Calendar screen: where the web engine's start is not the subject,
// its processes are left out.
const char* const kQuietLightIni = "autoupdate=0\nquitask=0\ntopic_id=6310\n";
TEST(ShutdownProcess, TermWritesTheIniFileAndTheBackup)
{
    testutil::HomeScope home;
    const wxString data = home.Path("data/lumora/");
    ASSERT_TRUE(testutil::WriteFile(data + "lumora.ini", kQuietIni));
    const pid_t pid = StartLumora({"-debug"});
    ASSERT_TRUE(PollUntil([&] { return testutil::FileHolds(data + "lumora-debug.txt", "OnInit - done"); }, testutil::kProgramStartMs))
        << "the program did not start";
    kill(pid, SIGTERM);
    EXPECT_EQ(testutil::WaitExit(pid, 60000), 0);

    const std::string ini = testutil::ReadFile(data + "lumora.ini");
    EXPECT_NE(ini.find("lastknownversion="), std::string::npos) << ini;
    EXPECT_EQ(testutil::ReadFile(data + "backups/lumora.ini"), ini);
    EXPECT_EQ(testutil::IntegrityOf(data + "backups/lumora.db"), "ok");
    EXPECT_TRUE(testutil::FileHolds(data + "lumora-debug.txt", "OnAppEndSession(15)"));
}

TEST(ShutdownProcess, CrashLeavesMarkerAndBacktraceAndTheNextStartLogsIt)
{
    testutil::HomeScope home;
    const wxString data = home.Path("data/lumora/");
    const wxString reports = home.Path("state/lumora/crashrpt/");
    ASSERT_TRUE(testutil::WriteFile(data + "lumora.ini", std::string(kQuietLightIni) + "sync_token=hunter2\n"));

    const pid_t crashed = StartLumora({"-crash"});
    EXPECT_EQ(testutil::WaitExit(crashed, testutil::kProgramStartMs), 128 + SIGSEGV);
    EXPECT_TRUE(wxFileName::FileExists(data + "lumora-lock"));
    EXPECT_TRUE(testutil::FileHolds(reports + "backtrace.txt", "SIGSEGV"));
    EXPECT_FALSE(wxFileName::FileExists(data + "lumora-debug.txt")) << "no log was asked for";

    // The next start logs without being asked, removes the marker and puts the report
    // together before it asks the user about it.
    const pid_t next = StartLumora({});
    EXPECT_TRUE(PollUntil([&] { return wxFileName::FileExists(reports + "settings.ini"); }, testutil::kProgramStartMs));
    EXPECT_TRUE(testutil::FileHolds(data + "lumora-debug.txt", "logfile enabled"));
    EXPECT_FALSE(wxFileName::FileExists(data + "lumora-lock"));
    EXPECT_TRUE(testutil::FileHolds(reports + "debug-log.txt", "logfile enabled"));
    EXPECT_TRUE(testutil::FileHolds(reports + "settings.ini", "sync_token=***"));
    EXPECT_FALSE(testutil::FileHolds(reports + "settings.ini", "hunter2"));
    // The question is still open: the end of the session ends the program all the same.
    kill(next, SIGTERM);
    EXPECT_EQ(testutil::WaitExit(next, 60000), 0);
    EXPECT_TRUE(wxFileName::FileExists(data + "backups/lumora.ini"));
}

TEST(ShutdownProcess, LostDisplayStillWritesTheIniFileAndTheBackup)
{
    testutil::HomeScope home;
    const wxString data = home.Path("data/lumora/");
    ASSERT_TRUE(testutil::WriteFile(data + "lumora.ini", kQuietLightIni));
    pid_t xvfb = -1;
    const std::string display = StartXvfb(xvfb);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";
    const pid_t pid = StartLumora({"-debug"}, display);
    const bool started = PollUntil([&] { return testutil::FileHolds(data + "lumora-debug.txt", "OnInit - done"); }, testutil::kProgramStartMs);
    kill(xvfb, SIGKILL);
    waitpid(xvfb, nullptr, 0);
    const int rc = testutil::WaitExit(pid, 60000);
    if (rc == -1)
    {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    ASSERT_TRUE(started) << "the program did not start";
    EXPECT_EQ(rc, 1);

    const std::string ini = testutil::ReadFile(data + "lumora.ini");
    EXPECT_NE(ini.find("lastknownversion="), std::string::npos) << ini;
    EXPECT_EQ(testutil::ReadFile(data + "backups/lumora.ini"), ini);
    EXPECT_EQ(testutil::IntegrityOf(data + "backups/lumora.db"), "ok");
    EXPECT_TRUE(testutil::FileHolds(data + "lumora-debug.txt", "display connection is lost"));
}

} // namespace
