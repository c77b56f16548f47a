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

#include "support/testutil.h"

// After the test's own headers: sqlite3.h's macros clash with the wrapper's enums.
#include <sqlite3.h>

namespace {

wxString LumoraBinary() { return wxString(LUMORA_BINARY_DIR) + "/bin/lumora"; }

pid_t StartLumora(const std::vector<std::string>& args)
{
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0)
    {
        std::string prog(LumoraBinary().utf8_str());
        std::vector<std::string> copy = args;
        std::vector<char*> argv{prog.data()};
        for (auto& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(prog.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

// The exit code, 128 + the signal, or -1 when the child has not ended within the time.
int WaitForExit(pid_t pid, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 20)
    {
        int st = 0;
        if (waitpid(pid, &st, WNOHANG) == pid)
            return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        usleep(20000);
    }
    return -1;
}

bool WaitFor(const std::function<bool()>& pred, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 20)
    {
        if (pred())
            return true;
        usleep(20000);
    }
    return pred();
}

bool FileHolds(const wxString& path, const std::string& text)
{
    return testutil::ReadFile(path).find(text) != std::string::npos;
}

std::string IntegrityOf(const wxString& path)
{
    sqlite3* raw = nullptr;
    std::string verdict;
    if (sqlite3_open_v2(path.utf8_str(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(raw, "PRAGMA integrity_check;", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            verdict = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(raw);
    return verdict;
}

// No question may stop the start-up before the step a test waits for.
const char* const kQuietIni = "autoupdate=0\nquitask=0\n";

TEST(ShutdownProcess, TermWritesTheIniFileAndTheBackup)
{
    testutil::HomeScope home;
    const wxString data = home.Path("data/lumora/");
    ASSERT_TRUE(testutil::WriteFile(data + "lumora.ini", kQuietIni));
    const pid_t pid = StartLumora({"-debug"});
    ASSERT_TRUE(WaitFor([&] { return FileHolds(data + "lumora-debug.txt", "OnInit - done"); }, 30000))
        << "the program did not start";
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitForExit(pid, 30000), 0);

    const std::string ini = testutil::ReadFile(data + "lumora.ini");
    EXPECT_NE(ini.find("lastknownversion="), std::string::npos) << ini;
    EXPECT_EQ(testutil::ReadFile(data + "backups/lumora.ini"), ini);
    EXPECT_EQ(IntegrityOf(data + "backups/lumora.db"), "ok");
    EXPECT_TRUE(FileHolds(data + "lumora-debug.txt", "OnAppEndSession(15)"));
}

TEST(ShutdownProcess, CrashLeavesMarkerAndBacktraceAndTheNextStartLogsIt)
{
    testutil::HomeScope home;
    const wxString data = home.Path("data/lumora/");
    const wxString reports = home.Path("state/lumora/crashrpt/");
    ASSERT_TRUE(testutil::WriteFile(data + "lumora.ini", std::string(kQuietIni) + "email_password=hunter2\n"));

    const pid_t crashed = StartLumora({"-crash"});
    EXPECT_EQ(WaitForExit(crashed, 30000), 128 + SIGSEGV);
    EXPECT_TRUE(wxFileName::FileExists(data + "lumora-lock"));
    EXPECT_TRUE(FileHolds(reports + "backtrace.txt", "SIGSEGV"));
    EXPECT_FALSE(wxFileName::FileExists(data + "lumora-debug.txt")) << "no log was asked for";

    // The next start logs without being asked, removes the marker and puts the report
    // together before it asks the user about it.
    const pid_t next = StartLumora({});
    EXPECT_TRUE(WaitFor([&] { return wxFileName::FileExists(reports + "settings.ini"); }, 30000));
    EXPECT_TRUE(FileHolds(data + "lumora-debug.txt", "the last run crashed"));
    EXPECT_FALSE(wxFileName::FileExists(data + "lumora-lock"));
    EXPECT_TRUE(FileHolds(reports + "debug-log.txt", "logfile enabled"));
    EXPECT_TRUE(FileHolds(reports + "settings.ini", "email_password=***"));
    EXPECT_FALSE(FileHolds(reports + "settings.ini", "hunter2"));
    // The question is still open: the end of the session ends the program all the same.
    kill(next, SIGTERM);
    EXPECT_EQ(WaitForExit(next, 30000), 0);
    EXPECT_TRUE(wxFileName::FileExists(data + "backups/lumora.ini"));
}

} // namespace
