// The Apps and Games screens: buttons for the programs that exist, the "none" text, rebuilding
// on the signal, the desktop waiting iconized while a program runs, and a program that cannot
// start.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>

#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "app/texts.h"
#include "modules/appspanels.h"
#include "support/buttonpress.h"
#include "support/runningapp.h"
#include "ui/bitmapbutton.h"

namespace {

// Puts the program-launching panels into a live application and checks what a user would see and
// what really gets started. A test writes small shell scripts or launcher files into a temporary
// folder, enters them in the application's program list or its applications folder, and then
// builds a panel inside the shared frame. Presses go through the panel's real buttons, and the
// scripts leave files behind as proof that they ran. Messages that would open a box land in a
// vector instead. The list has to be filled before the panel is built or before the change signal
// is emitted.
struct AppsScreens : ::testing::Test
{
    std::unique_ptr<testutil::RunningApp> app;
    // A raw pointer, because wxWidgets deletes its own windows; panels created with this frame as
    // parent go with it.
    wxFrame* frame = nullptr;
    testutil::TempDir dir;
    std::vector<wxString> notices;

    // A failed assertion here ends the set-up early, yet GoogleTest still calls TearDown, so frame
    // may be null there.
    void SetUp() override
    {
        app = std::make_unique<testutil::RunningApp>("topic_id=6301\n");
        ASSERT_TRUE(app->started);
        wxGetApp().m_launchedApps.clear();
        frame = new wxFrame(nullptr, wxID_ANY, "apps", wxPoint(0, 0), wxSize(900, 600));
        // Answering wxOK at once stands in for a user closing the box; a real modal box would
        // block the test.
        SetNoticeHandler([this](const wxString& message, const wxString&, long, wxWindow*) {
            notices.push_back(message);
            return static_cast<int>(wxOK);
        });
    }
    // The frame goes while the application still runs, since destroying a window needs its event
    // handling; the application is ended last.
    void TearDown() override
    {
        if (frame)
            testutil::DestroyAndWait(frame);
        wxGetApp().m_launchedApps.clear();
        app.reset();
    }

    // The file must exist before its mode can be set, and without the execute bit it could not be
    // started. EXPECT is used because GoogleTest's ASSERT macros need a function that returns
    // void.
    wxString Script(const wxString& name, const std::string& body)
    {
        const wxString path = dir.File(name);
        EXPECT_TRUE(testutil::WriteFile(path, body));
        EXPECT_EQ(chmod(path.fn_str(), 0755), 0);
        return path;
    }
    static LaunchedApp Entry(const wxString& label, const wxString& path, const wxString& parameter = wxString())
    {
        LaunchedApp a;
        a.label = label;
        a.path = path;
        a.parameter = parameter;
        return a;
    }
    // Keeps the panel's order, so one comparison checks both which entries got a button and how
    // they are arranged.
    static std::vector<int> Ids(const extAppsPanel* panel)
    {
        std::vector<int> ids;
        for (const bitmapButton* b : panel->GetButtons())
            ids.push_back(b->GetId());
        return ids;
    }
    static void Press(wxWindow* panel, int id)
    {
        testutil::PressButton(panel, id);
    }
};

TEST_F(AppsScreens, ButtonsOnlyForProgramsThatExistAndRebuiltOnTheSignal)
{
    auto* panel = new extAppsPanel(frame);
    frame->Show();
    ASSERT_TRUE(testutil::WaitUntilShown(frame));
    EXPECT_TRUE(panel->GetButtons().empty());
    EXPECT_TRUE(panel->GetNoneText()->IsShown());

    // This script is not pressed in this test; it is there so that the path exists.
    const wxString program = Script("prog", "#!/bin/sh\n");
    wxGetApp().m_launchedApps = {Entry("One", program), Entry("Gone", dir.File("missing")), Entry("Three", program)};
    SignalBus::Get().Emit(SIGNAL_EXTAPPS_CHANGED, -1, "");
    // The id is 7549 plus the entry's place in the list, not the button's: entry 0 gives 7549, the
    // missing entry 1 leaves 7550 unused, and entry 2 gives 7551.
    EXPECT_EQ(Ids(panel), (std::vector<int>{7549, 7551}));
    EXPECT_FALSE(panel->GetNoneText()->IsShown());
    // GetButtons has no gap for the missing program, so the third entry is found at index 1.
    EXPECT_EQ(panel->GetButtons()[1]->GetLabel(), "Three");

    wxGetApp().m_launchedApps.clear();
    SignalBus::Get().Emit(SIGNAL_EXTAPPS_CHANGED, -1, "");
    EXPECT_TRUE(panel->GetButtons().empty());
    EXPECT_TRUE(panel->GetNoneText()->IsShown());
}

TEST_F(AppsScreens, TheDesktopWaitsIconizedUntilTheProgramEnds)
{
    // The program runs until the test has seen the desktop iconized (a minute at most), so that no
    // load on the machine can end it before the window manager has acted; it leaves a mark as it ends.
    const wxString seen = dir.File("seen");
    const wxString ended = dir.File("ended");
    // 1200 rounds of 0.05 seconds make up the minute. The single quotes keep the shell from
    // splitting or expanding the paths, and ": >" creates the empty mark.
    const wxString program = Script("waits", "#!/bin/sh\nfor i in $(seq 1200); do [ -e '" + seen.utf8_string() +
                                                 "' ] && break; sleep 0.05; done\n: > '" + ended.utf8_string() + "'\n");
    wxGetApp().m_launchedApps = {Entry("Wait", program)};
    auto* panel = new extAppsPanel(frame);
    frame->Show();
    ASSERT_EQ(Ids(panel), std::vector<int>{7549});

    mainFrame* main = app->frame;
    // The display's window manager iconifies the window on its request.
    bool sawIconized = false;
    // Press does not return until the program has ended, so the iconized state can be observed
    // only from an event handled during that call.
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // The flag makes the file be written once, however many ticks follow.
        if (!sawIconized && main->IsIconized())
        {
            sawIconized = true;
            // This file is what releases the script from its loop; without it the press would last
            // the full minute.
            testutil::WriteFile(seen, "");
        }
    });
    timer.Start(20);
    Press(panel, 7549);
    // Stopped before events are run again below, so the handler has no further part in the test.
    timer.Stop();
    EXPECT_TRUE(sawIconized) << "the desktop was not iconized while the program ran";
    EXPECT_TRUE(wxFileName::FileExists(ended)) << "returned before the program ended";
    // The window manager restores the window in its own time, so the state is awaited instead of
    // read once.
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return !main->IsIconized(); }));
    EXPECT_TRUE(notices.empty());
}

TEST_F(AppsScreens, AProgramThatCannotStartBringsTheDesktopBackWithAMessage)
{
    // The file exists and is executable, so it earns a button; starting it fails because its
    // interpreter does not exist.
    const wxString broken = Script("broken", "#!/nonexistent/interpreter\n");
    // The same failure by the other route: the launcher file exists, while the program its Exec
    // line names does not.
    const wxString launcher = dir.File("broken.desktop");
    ASSERT_TRUE(testutil::WriteFile(launcher, "[Desktop Entry]\nName=Broken\nExec=/nowhere/program\n"));
    LaunchedApp viaLauncher = Entry("Launcher", launcher);
    viaLauncher.useShellExecute = true;
    wxGetApp().m_launchedApps = {Entry("Broken", broken), viaLauncher};
    auto* panel = new extAppsPanel(frame);
    frame->Show();
    ASSERT_EQ(Ids(panel), (std::vector<int>{7549, 7550}));
    for (int id : {7549, 7550})
    {
        SCOPED_TRACE(id);
        // Emptied for each round, so that the count of one below belongs to this press alone.
        notices.clear();
        {
            testutil::ExpectLoggedErrors failedStart;
            Press(panel, id);
        }
        // Asserted rather than expected, because the next line reads element 0.
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0], TextOf("PROGRAM_START_FAILED"));
        EXPECT_FALSE(app->frame->IsIconized());
    }
}

TEST_F(AppsScreens, AnInstalledGameGetsAButtonThatStartsIt)
{
    // The user's own application folder comes first, so the test's entry is the one found.
    const wxString marker = dir.File("played");
    // The script writes its arguments to the marker, which shows both that it ran and what it was
    // given.
    const wxString game = Script("game", "#!/bin/sh\necho \"$@\" > \"" + std::string(marker.utf8_str()) + "\"\n");
    const wxString folder = app->home.Path("data/applications");
    ASSERT_TRUE(wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(testutil::WriteFile(folder + "/org.gnome.Chess.desktop",
                                    "[Desktop Entry]\nType=Application\nName=Chess\nName[de]=Schach\nExec=" +
                                        std::string(game.utf8_str()) + " --fast %U\n"));
    auto* panel = new gamesPanel(frame);
    frame->Show();
    // At least one, since games installed on the machine may add buttons of their own; for the
    // same reason the button is looked up by id below.
    ASSERT_GE(panel->GetButtonCount(), 1);
    EXPECT_FALSE(panel->GetNoneText()->IsShown());
    auto* button = dynamic_cast<bitmapButton*>(panel->FindWindow(GAMES_BUTTON_ID + 2));
    ASSERT_NE(button, nullptr);
    // Which name is shown depends on the language the test runs in, so both are accepted.
    EXPECT_TRUE(button->GetLabel() == "Chess" || button->GetLabel() == "Schach") << button->GetLabel();
    Press(panel, GAMES_BUTTON_ID + 2);
    // With the field code passed on, the marker would read "--fast %U". Reading it straight after
    // the press relies on the press lasting until the script has ended.
    EXPECT_EQ(testutil::ReadFile(marker), "--fast\n") << "started from Exec without its field code";
    EXPECT_TRUE(notices.empty());
}

} // namespace
