// The keyboard button and panel of a variant with the on-screen keyboard, with a recording
// keyboard program: the button toggles "show" and "hide", the place goes once per change, a
// missing program is tried a bounded number of times, and printing a picture hides it.
#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include "platform/onscreenkeyboard.h"
#include "shell/keyboardpanel.h"
#include "support/keyboardvariant.h"
#include "support/runningapp.h"
#include "ui/bitmapbutton.h"
#include "ui/pictureprint.h"

namespace {

// Clicks through the real main window and checks which commands its keyboard panel sends to a
// recording program. KeyboardRig puts the recorder in place before the application starts and
// takes it out only after the application has gone, so both the first command and the final "quit"
// are caught. Clicks and layout work through the event loop, so tests run events before they read
// the record. The record is cleared between steps where a count has to belong to one action.
class RecordingKeyboard : public platform::KeyboardProgram
{
public:
    bool Launch(const wxRect&) override
    {
        ++launches;
        // A started program is ready at once, so these tests have no waiting phase.
        running = startable;
        return startable;
    }
    bool IsRunning() override { return running; }
    bool IsReady() override { return running; }
    bool Deliver(const wxString& command) override
    {
        commands.push_back(command);
        return true;
    }
    int Count(const wxString& prefix) const
    {
        // Matching by prefix lets "r=" count every placement, whatever its numbers.
        return static_cast<int>(std::count_if(commands.begin(), commands.end(),
                                              [&](const wxString& c) { return c.StartsWith(prefix); }));
    }

    bool startable = true, running = false;
    int launches = 0;
    std::vector<wxString> commands;
};

// A recording keyboard program in place of onboard, and the keyboard variant started on an
// ini file with the keyboard button on.
struct KeyboardRig
{
    explicit KeyboardRig(const std::string& ini, bool startable = true)
    {
        program->startable = startable;
        old = platform::SetKeyboardProgram(program);
        // The last geometry is static and outlives a panel. Left over from an earlier test, an
        // equal place could count as already sent and no "r=" would come.
        TastiaPanel::ForgetLastGeometry();
        app = std::make_unique<testutil::RunningApp>("module_keyboardbutton_visible=1\n" + ini, testutil::kKeyboardVariantIni);
    }
    ~KeyboardRig()
    {
        // Ends the application while the recorder is still installed. Members are destroyed only
        // after this body, so without the explicit reset the old program would be back before the
        // window closed.
        app.reset();
        platform::SetKeyboardProgram(old);
    }

    std::shared_ptr<RecordingKeyboard> program = std::make_shared<RecordingKeyboard>();
    std::shared_ptr<platform::KeyboardProgram> old;
    testutil::KeyboardVariant variant;
    std::unique_ptr<testutil::RunningApp> app;
};

} // namespace

TEST(KeyboardPanel, ButtonTogglesShowAndHideAndPlacesOncePerChange)
{
    KeyboardRig rig("keyboard_visible=0\n");
    // Stays valid after the application is reset below, because the rig holds its own share of the
    // recorder.
    RecordingKeyboard* program = rig.program.get();
    {
        ASSERT_TRUE(rig.app->started);
        mainFrame* f = rig.app->frame;
        TastiaPanel* panel = f->GetKeyboardPanel();
        auto* button = dynamic_cast<bitmapToggleButton*>(f->FindWindow(NAV_KEYBOARD));
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(panel->IsShown()) << "stored as hidden";
        EXPECT_EQ(program->launches, 0) << "nothing started before it is wanted";

        testutil::ClickCentre(button);
        ASSERT_TRUE(testutil::RunEventsUntil([&] { return program->Count("show") > 0; }));
        EXPECT_TRUE(panel->IsShown());
        EXPECT_TRUE(f->IsKeyboardVisible());
        EXPECT_EQ(program->launches, 1);
        testutil::Settle();
        ASSERT_GE(program->Count("r="), 1);
        // Builds the expected command from the live panel: one at 0,600 and 800 by 250 in size
        // gives "r=0 600 800 250".
        const wxString place = wxString::Format("r=%d %d %d %d", panel->GetScreenPosition().x,
                                                panel->GetScreenPosition().y, panel->GetSize().x, panel->GetSize().y);
        EXPECT_EQ(program->commands.back(), place) << "the panel's place on the screen";

        // The same place again sends nothing; a new height sends it once.
        const int placements = program->Count("r=");
        // Asks twice for an unchanged place, once directly and once through a layout of the frame.
        panel->SendGeometry();
        f->SendSizeEvent();
        testutil::Settle();
        EXPECT_EQ(program->Count("r="), placements);
        f->EnlargeKeyboard();
        testutil::Settle();
        EXPECT_EQ(program->Count("r="), placements + 1);

        program->commands.clear();
        testutil::ClickCentre(button);
        // The click goes through the X server: on a busy machine it arrives after the click returned.
        ASSERT_TRUE(testutil::RunEventsUntil([&] { return program->Count("hide") > 0; }));
        EXPECT_EQ(program->Count("hide"), 1);
        EXPECT_FALSE(panel->IsShown());
        EXPECT_FALSE(panel->IsEnabled()) << "a hidden keyboard sends nothing on its own";
        EXPECT_FALSE(f->IsKeyboardVisible());

        // Shown again, then a picture printed: the keyboard gets "hide", the button is
        // unchecked, and the wish to see it stays for the next start.
        testutil::ClickCentre(button);
        ASSERT_TRUE(testutil::RunEventsUntil([&] { return panel->IsShown(); }));
        program->commands.clear();
        PrintRunner oldRunner = SetPrintRunner([](wxWindow*, wxPrintout&) { return true; });
        testutil::TempDir tmp;
        wxImage picture(8, 8);
        // Saving as PNG needs its handler, which the application may have registered already.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxInitAllImageHandlers();
        ASSERT_TRUE(picture.SaveFile(tmp.File("p.png")));
        EXPECT_TRUE(f->PrintImage(tmp.File("p.png")));
        SetPrintRunner(oldRunner);
        EXPECT_EQ(program->Count("hide"), 1);
        EXPECT_FALSE(panel->IsShown());
        EXPECT_FALSE(button->GetValue());
        // Unlike the click above, which cleared this flag, printing hides the panel but leaves the
        // user's choice alone.
        EXPECT_TRUE(f->IsKeyboardVisible());
        EXPECT_FALSE(panel->IsActive());
    }
    // Closes the window early so that "quit" can be checked. The block above has ended, so its
    // window pointers are out of scope, and the rig's own later reset finds nothing left to do.
    rig.app.reset();
    EXPECT_EQ(program->commands.back(), "quit") << "the keyboard program is ended with the window";
}

TEST(KeyboardPanel, MissingProgramIsNotRetriedOnEveryClick)
{
    KeyboardRig rig("keyboard_visible=0\n", false);
    RecordingKeyboard* program = rig.program.get();
    {
        testutil::RunningApp& app = *rig.app;
        ASSERT_TRUE(app.started);
        wxWindow* button = app.frame->FindWindow(NAV_KEYBOARD);
        ASSERT_NE(button, nullptr);
        // An odd number of clicks on a panel that starts hidden leaves it shown: shown, hidden,
        // shown, hidden, shown.
        for (int i = 0; i < 5; ++i)
            testutil::ClickCentre(button);
        // One launch, not the full number of tries, because the clicks fall within the pause after
        // the first failure.
        EXPECT_EQ(program->launches, 1) << "tried once, then left alone for a while";
        EXPECT_TRUE(program->commands.empty());
        EXPECT_TRUE(app.frame->GetKeyboardPanel()->IsShown()) << "the room is kept as the user asked";
    }
}

TEST(KeyboardPanel, StoredVisibleKeyboardShowsAfterStartAndKeepsItsHeightWithinBounds)
{
    KeyboardRig rig("keyboard_visible=1\nkeyboard_size=250\n");
    RecordingKeyboard* program = rig.program.get();
    {
        testutil::RunningApp& app = *rig.app;
        ASSERT_TRUE(app.started);
        TastiaPanel* panel = app.frame->GetKeyboardPanel();
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(testutil::RunEventsUntil([&] { return panel->IsShown(); })) << "the first timer tick shows it";
        EXPECT_TRUE(testutil::RunEventsUntil([&] { return program->Count("show") == 1; }));
        // The stored height is used as it stands, while the limits below are scaled lengths.
        EXPECT_EQ(panel->GetKeyboardHeight(), 250);
        const lumoraApp& a = wxGetApp();
        // More steps than the range needs, so the check is about stopping at the limit and not
        // about the size of a step.
        for (int i = 0; i < 20; ++i)
            app.frame->EnlargeKeyboard();
        EXPECT_EQ(panel->GetKeyboardHeight(), a.ScaleLength(300));
        for (int i = 0; i < 30; ++i)
            app.frame->ShrinkKeyboard();
        EXPECT_EQ(panel->GetKeyboardHeight(), a.ScaleLength(130));
    }
}
