// Starting programs from an argument vector and waiting for them with the event loop running.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

#include <wx/display.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/process.h>
#include <wx/timer.h>

#include "app/execute.h"
#include "platform/process.h"
#include "support/guiutil.h"
#include "support/testutil.h"

using testutil::ReadFile;
using testutil::TempDir;

namespace {

std::vector<wxString> Argv(std::initializer_list<wxString> args)
{
    return std::vector<wxString>(args);
}

// The shell's pwd prints a folder without a closing separator, while a test folder's path may have
// one. DirName takes the whole string as a folder, and GetPath then returns it without the
// separator, so the two texts can be compared.
wxString WithoutTrailingSeparator(const wxString& folder)
{
    wxFileName name = wxFileName::DirName(folder);
    name.Normalize(wxPATH_NORM_ABSOLUTE | wxPATH_NORM_DOTS);
    return name.GetPath();
}

} // namespace

TEST(Execute, ReturnsTheExitCodeAndRunsInTheFolderWithoutAShell)
{
    TempDir dir;
    // The command string is split with its quotes respected: the program gets -c and "exit 7" as
    // two arguments.
    EXPECT_EQ(wxExecute2(wxString("sh -c 'exit 7'"), "", wxEXEC_SYNC), 7);
    // The file name "where" is relative, so both its place and its content show which folder the
    // program ran in.
    EXPECT_EQ(wxExecute2(Argv({"sh", "-c", "pwd > where; exit 3"}), dir.Path(), wxEXEC_SYNC), 3);
    EXPECT_EQ(ReadFile(dir.File("where")), std::string(WithoutTrailingSeparator(dir.Path()).utf8_str()) + "\n");

    // Shell characters reach the program as they are: nothing expands, nothing else runs.
    EXPECT_EQ(wxExecute2(wxString("touch $HOME x;y `id` 'a b'"), dir.Path(), wxEXEC_SYNC), 0);
    for (const char* name : {"$HOME", "x;y", "`id`", "a b"})
        EXPECT_TRUE(wxFileName::FileExists(dir.File(name))) << name;

    // An empty command is no failure: it gives 0 in both modes, unlike a program that cannot be
    // started, which gives -1 when waited for.
    EXPECT_EQ(wxExecute2(Argv({}), "", wxEXEC_SYNC), 0);
    EXPECT_EQ(wxExecute2(wxString(), "", wxEXEC_SYNC), 0);
    EXPECT_EQ(wxExecute2(wxString(), "", 0), 0);
}

// Each case is started twice, because the two modes report failure differently: -1 when waiting,
// since 0 and above could be exit codes, and 0 when not waiting, where a success returns a process
// id.
TEST(Execute, AFailedStartIsMinusOneAndLoggedNeverAnExitCode)
{
    TempDir dir;
    testutil::WriteFile(dir.File("notes.txt"), "not a program\n");
    struct Case
    {
        const char* what;
        std::vector<wxString> argv;
        wxString folder;
    };
    const Case cases[] = {
        {"missing file", Argv({"/nonexistent/program"}), ""},
        {"not on the path", Argv({"lumora-no-such-program", "x"}), ""},
        {"without execute rights", Argv({dir.File("notes.txt")}), ""},
        {"missing working folder", Argv({"true"}), dir.File("gone")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Declared inside the loop, so each case starts with an empty list. The two starts must
        // log one message each, hence the size of 2.
        testutil::ExpectLoggedErrors errors;
        EXPECT_EQ(wxExecute2(c.argv, c.folder, wxEXEC_SYNC), -1);
        EXPECT_EQ(wxExecute2(c.argv, c.folder, 0), 0);
        const std::vector<wxString> messages = errors.Messages();
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_TRUE(messages[0].Contains("Execution of command '" + c.argv[0])) << messages[0];
    }
}

TEST(Execute, WindowsAreDisabledWhileWaitingAndEventsKeepRunning)
{
    TempDir dir;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "waiting");
    frame->Show();
    ASSERT_TRUE(testutil::WaitUntilShown(frame));

    // The program runs until a timer of ours lets it end, so the timer must fire meanwhile.
    int ticks = 0;
    // Two flags instead of one: a single tick that finds the frame enabled sets sawEnabled, even
    // if other ticks found it disabled.
    bool sawDisabled = false, sawEnabled = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        ++ticks;
        (frame->IsEnabled() ? sawEnabled : sawDisabled) = true;
        if (ticks == 3)
            testutil::WriteFile(dir.File("release"), "");
    });
    timer.Start(20);
    // The script loops until "release" appears in its working folder, and the third timer tick
    // creates that file. If the wait did not run the event loop, no tick would come and the call
    // would not return.
    const long code = wxExecute2(Argv({"sh", "-c", "while [ ! -e release ]; do sleep 0.02; done; exit 5"}),
                                 dir.Path(), wxEXEC_SYNC);
    // The handler uses the frame, so the timer stops before the frame is destroyed.
    timer.Stop();
    EXPECT_EQ(code, 5);
    EXPECT_GE(ticks, 3);
    EXPECT_TRUE(sawDisabled);
    EXPECT_FALSE(sawEnabled);
    EXPECT_TRUE(frame->IsEnabled()) << "enabled again afterwards";
    testutil::DestroyAndWait(frame);
}

TEST(Execute, AnAsynchronousStartReportsItsEndOnTheGuiThread)
{
    struct Ends : wxProcess
    {
        // The base version deletes the object when no handler takes the end event. This one lives
        // on the stack, so the override must not call it.
        void OnTerminate(int pid, int status) override
        {
            endedPid = pid;
            endedStatus = status;
            onGuiThread = wxIsMainThread();
            ended = true;
        }
        int endedPid = 0, endedStatus = -1;
        bool onGuiThread = false, ended = false;
    } ends;
    const long pid = wxExecute2(Argv({"sh", "-c", "exit 4"}), "", 0, &ends);
    ASSERT_GT(pid, 0);
    // The start returns at once; the end is delivered through the event loop, which has to run
    // here for OnTerminate to be called.
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return ends.ended; }));
    EXPECT_EQ(ends.endedPid, pid);
    EXPECT_EQ(ends.endedStatus, 4);
    EXPECT_TRUE(ends.onGuiThread);
}

TEST(Execute, TheDdeFormOpensTheDocumentWithTheDefaultProgram)
{
    std::vector<std::pair<std::vector<wxString>, bool>> launches;
    // Notes the arguments of each launch and whether it went through the default program.
    platform::SetLaunchRecorder([&](const std::vector<wxString>& argv, bool viaDefault) {
        launches.emplace_back(argv, viaDefault);
        return 1L;
    });
    // The document is the first field after WX_DDE, with its quotes removed, so a path with a
    // space stays one argument. Waiting gives 0, and not waiting gives -1 where a normal start
    // would give a process id.
    EXPECT_EQ(wxExecute2(wxString("WX_DDE#\"/docs/a b.pdf\"#Viewer#Control#[Open(\"#1\")]"), "", wxEXEC_SYNC), 0);
    EXPECT_EQ(wxExecute2(wxString("WX_DDE#/docs/c.pdf#Viewer#Control#[Open]"), "", 0), -1);
    // The recorder holds a reference to the local launches, so it is removed before the first
    // assertion that can leave the test.
    platform::SetLaunchRecorder({});
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_EQ(launches[0].first, Argv({"/docs/a b.pdf"}));
    EXPECT_TRUE(launches[0].second);
    EXPECT_EQ(launches[1].first, Argv({"/docs/c.pdf"}));
}

// A program started maximized has its window maximized by the window manager, whatever size
// it asked for; one started normally keeps its own.
TEST(Execute, AProgramStartedMaximizedFillsTheWorkArea)
{
    TempDir dir;
    const wxString probe = LUMORA_WINDOW_PROBE;
    // Waiting for the probe means its file is complete when it is read. It holds five numbers: the
    // maximized flag, then x, y, width and height of the window.
    ASSERT_EQ(wxExecute2(Argv({probe, dir.File("maximized")}), "", wxEXEC_SYNC, nullptr, kShowMaximized), 0);
    int maximized = 0;
    wxRect frame;
    ASSERT_EQ(std::sscanf(ReadFile(dir.File("maximized")).c_str(), "%d %d %d %d %d", &maximized, &frame.x, &frame.y,
                          &frame.width, &frame.height),
              5);
    // The client area leaves out panels and docks, which a maximized window does not cover either.
    const wxRect area = wxDisplay(0u).GetClientArea();
    EXPECT_EQ(maximized, 1);
    EXPECT_EQ(frame, area) << "frame " << frame.x << "," << frame.y << " " << frame.width << "x" << frame.height
                           << ", work area " << area.x << "," << area.y << " " << area.width << "x" << area.height;

    ASSERT_EQ(wxExecute2(Argv({probe, dir.File("normal"), "1"}), "", wxEXEC_SYNC, nullptr, 0), 0);
    ASSERT_EQ(std::sscanf(ReadFile(dir.File("normal")).c_str(), "%d %d %d %d %d", &maximized, &frame.x, &frame.y,
                          &frame.width, &frame.height),
              5);
    EXPECT_EQ(maximized, 0);
    // The normal window's exact size is not compared; it is enough that it is narrower than the
    // work area.
    EXPECT_LT(frame.width, area.width);
}
