// The built program started as a process against what a damaged or hostile set-up gives it:
// broken ini files, a lock file left by a crash, a data folder it cannot write. Each time it
// must come up with its window within seconds, or refuse with a reason.
#include <gtest/gtest.h>
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/gdicmn.h>
#include <wx/utils.h>

#include "support/testutil.h"

namespace {

pid_t Spawn(const std::vector<std::string>& args, const wxString& stderrPath,
            const std::function<bool()>& setUp = nullptr)
{
    return testutil::SpawnProgram(testutil::LumoraBinary(), args, stderrPath, setUp);
}

using testutil::WaitExit;

void Stop(pid_t pid)
{
    kill(pid, SIGTERM);
    if (WaitExit(pid, 10000) == -1)
    {
        kill(pid, SIGKILL);
        WaitExit(pid, 60000);
    }
}

using Window = testutil::ProcessWindow;
using testutil::WindowsOf;

// Waits for the main window (at least its minimum width of 1024) of a running process.
// Message boxes shown meanwhile are counted in dialogs and answered with Return.
std::optional<Window> WaitForMainWindow(pid_t pid, int timeoutMs, int* dialogs = nullptr)
{
    std::vector<long> answered;
    for (int waited = 0; waited < timeoutMs; waited += 100)
    {
        int st = 0;
        if (waitpid(pid, &st, WNOHANG) == pid)
            return std::nullopt; // ended without a window
        for (const Window& w : WindowsOf(pid))
        {
            if (w.width >= 1024)
                return w;
            if (std::find(answered.begin(), answered.end(), w.id) == answered.end())
            {
                answered.push_back(w.id);
                if (dialogs)
                    ++*dialogs;
            }
            testutil::CommandOutput("xdotool windowfocus --sync " + std::to_string(w.id) + " key Return 2>/dev/null");
        }
        usleep(100000);
    }
    return std::nullopt;
}

// A window of the process narrower than the main window: a message box.
std::optional<Window> WaitForDialog(pid_t pid, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 100)
    {
        for (const Window& w : WindowsOf(pid))
            if (w.width < 1024)
                return w;
        usleep(100000);
    }
    return std::nullopt;
}

// The display every window must fit.
wxSize DisplaySize()
{
    int w = 0, h = 0;
    wxDisplaySize(&w, &h);
    return wxSize(w, h);
}

// The main window once its size satisfies done, or as it is after ten seconds: the program may
// map it before it has applied the stored size.
Window SettledWindow(pid_t pid, Window main, const std::function<bool(const Window&)>& done)
{
    for (int waited = 0; waited < 10000 && !done(main); waited += 100)
    {
        usleep(100000);
        for (const Window& w : WindowsOf(pid))
            if (w.id == main.id)
                main = w;
    }
    return main;
}

// 64 KB of bytes that are no ini file, with good lines after them.
std::string Garbage()
{
    std::string bytes;
    uint32_t x = 4711;
    for (int i = 0; i < 65536; ++i)
    {
        x = x * 1664525 + 1013904223;
        bytes += static_cast<char>(x >> 24);
    }
    return bytes;
}

} // namespace

TEST(StartupHostile, ProgramComesUpWithItsWindowDespiteTheIni)
{
    // Not full screen, so the window's own size shows what was made of the stored one; no
    // splash, whose small window would pass for a message box; the Calendar screen, so the web
    // engine's processes do not slow each start.
    const std::string plain = "fullscreen=0\nautoupdate=0\nshowsplash=0\ntopic_id=6310\n";
    struct Case
    {
        const char* what;
        std::string ini;
        int wantWidth; // 0: any width that fits the display
    } cases[] = {
        {"64 KB of binary garbage before good lines", Garbage() + "\n" + plain + "[UI]\nmainw=1100\nmainh=780\n", 1100},
        {"a line with an empty key", "=x\n" + plain + "[UI]\nmainw=1100\nmainh=780\n", 1100},
        {"a huge program count", plain + "num_launched_apps=2147483647\n", 0},
        {"a window larger than the display", plain + "[UI]\nmainw=100000\nmainh=100000\n", 0},
        {"a position at the int limit", plain + "[UI]\nmainx=2147483647\nmainy=2147483647\nsettingsw=70000\n", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        testutil::HomeScope home;
        ASSERT_TRUE(testutil::WriteFile(home.Ini(), c.ini));
        pid_t pid = Spawn({"-debug"}, home.Path("stderr.txt"));
        int dialogs = 0;
        const std::optional<Window> main = WaitForMainWindow(pid, 120000, &dialogs);
        if (!main)
            Stop(pid);
        ASSERT_TRUE(main.has_value()) << "no main window; stderr: " << testutil::ReadFile(home.Path("stderr.txt"));
        const wxSize display = DisplaySize();
        const Window settled = SettledWindow(pid, *main, [&](const Window& w) {
            return c.wantWidth ? w.width == c.wantWidth : w.width <= display.x && w.height <= display.y;
        });
        Stop(pid);
        EXPECT_EQ(dialogs, 0) << "no message box (assertion, toolkit error) before the window";
        EXPECT_LE(settled.width, display.x);
        EXPECT_LE(settled.height, display.y);
        if (c.wantWidth)
        {
            EXPECT_EQ(settled.width, c.wantWidth) << "the good lines of the file were read";
        }
        const std::string log = testutil::ReadFile(home.Path("data/lumora/lumora-debug.txt"));
        EXPECT_EQ(log.find("assertion"), std::string::npos) << log;
    }
}

TEST(StartupHostile, StaleLockFilesWithALiveProcessIdDoNotBlockTheStart)
{
    testutil::HomeScope home;
    // A process of ours that is certainly alive, as after a crash whose id was reused.
    pid_t foreign = fork();
    if (foreign == 0)
    {
        pause();
        _exit(0);
    }
    const std::string id = std::to_string(foreign);
    // The lock file of the toolkit's instance checker, and our own lock file.
    testutil::WriteFile(home.Path("Lumora-" + wxGetUserId()), id);
    testutil::WriteFile(home.Path("data/lumora/instance.lock"), id + "\n");
    testutil::WriteFile(home.Ini(), "fullscreen=0\nautoupdate=0\nshowsplash=0\ntopic_id=6310\n");

    pid_t pid = Spawn({}, home.Path("stderr.txt"));
    const std::optional<Window> main = WaitForMainWindow(pid, 120000);
    EXPECT_TRUE(main.has_value()) << "rc " << WaitExit(pid, 100) << ", stderr: " << testutil::ReadFile(home.Path("stderr.txt"));

    // A holder killed outright leaves its file behind; the lock goes with the process.
    kill(pid, SIGKILL);
    WaitExit(pid, 60000);
    pid = Spawn({}, home.Path("stderr.txt"));
    EXPECT_TRUE(WaitForMainWindow(pid, 120000).has_value()) << "start after a killed instance";
    Stop(pid);
    kill(foreign, SIGKILL);
    waitpid(foreign, nullptr, 0);
}

TEST(StartupHostile, SecondStartSaysWhyItEnds)
{
    testutil::HomeScope home;
    testutil::WriteFile(home.Ini(), "fullscreen=0\nautoupdate=0\nshowsplash=0\ntopic_id=6310\n");
    pid_t first = Spawn({}, home.Path("first.txt"));
    ASSERT_TRUE(WaitForMainWindow(first, 120000).has_value());

    pid_t second = Spawn({}, home.Path("second.txt"));
    const std::optional<Window> box = WaitForDialog(second, 60000);
    EXPECT_TRUE(box.has_value()) << "the user is told, not left wondering";
    if (box)
        testutil::CommandOutput("xdotool windowfocus --sync " + std::to_string(box->id) + " key Return 2>/dev/null");
    const int rc = WaitExit(second, 60000);
    if (rc == -1)
        Stop(second);
    EXPECT_NE(rc, -1) << "ends once the message is answered";
    EXPECT_NE(rc, 0);
    EXPECT_NE(testutil::ReadFile(home.Path("second.txt")).find("already running"), std::string::npos);
    const std::vector<Window> windows = WindowsOf(first);
    std::string shown;
    for (const Window& w : windows)
        shown += " [" + std::to_string(w.width) + "x" + std::to_string(w.height) + " \"" +
                 testutil::CommandOutput("xdotool getwindowname " + std::to_string(w.id) + " 2>/dev/null") + "\"]";
    EXPECT_EQ(windows.size(), 1u) << "the first instance runs on undisturbed:" << shown
                                  << (kill(first, 0) == 0 ? " (it runs)" : " (it has ended)")
                                  << ", stderr: " << testutil::ReadFile(home.Path("first.txt"));
    Stop(first);
}

TEST(StartupHostile, IniInAReadOnlyFolderIsReadAndTheUserIsTold)
{
    testutil::HomeScope home;
    const wxString data = home.Path("data/lumora");
    const std::string ini = "fullscreen=0\nautoupdate=0\nshowsplash=0\ntopic_id=6310\n[UI]\nmainw=1100\nmainh=780\n";
    ASSERT_TRUE(testutil::WriteFile(home.Ini(), ini));
    // Root may write anywhere: then a read-only bind mount in a private mount namespace.
    auto readOnly = [&] {
        const std::string dir(data.fn_str());
        if (geteuid() != 0)
            return chmod(dir.c_str(), 0555) == 0;
        return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
               mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    };
    pid_t pid = Spawn({}, home.Path("stderr.txt"), readOnly);
    const std::optional<Window> main = WaitForMainWindow(pid, 120000);
    ASSERT_TRUE(main.has_value()) << "rc " << WaitExit(pid, 100);
    EXPECT_TRUE(WaitForDialog(pid, 60000).has_value()) << "the user is told the settings will not be kept";
    Stop(pid);
    chmod(data.fn_str(), 0700);
    EXPECT_EQ(testutil::ReadFile(home.Ini()), ini);
}
