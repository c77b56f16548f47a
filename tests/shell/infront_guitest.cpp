// The windows the program shows over its full-screen main window stand in front, where the user
// sees them and can act on them: asked of the window manager that runs on the test's display
// (openbox; the first start and the update offer also under mutter), and answered with the
// pointer, as a user would.
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/checkbox.h>
#include <wx/modalhook.h>
#include <wx/prntbase.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include "app/appevents.h"
#include "app/notice.h"
#include "media/filectrl.h"
#include "media/channeloverlay.h"
#include "media/filedialog.h"
#include "media/fileimport.h"
#include "media/stationlists.h"
#include "media/stationedit.h"
#include "modules/letter/writerpanel.h"
#include "platform/screengrab.h"
#include "shell/lifecycle.h"
#include "settings/settingsframe.h"
#include "shell/navigation.h"
#include "support/buttonpress.h"
#include "support/guiutil.h"
#include "support/runningapp.h"
#include "ui/htmlmessage.h"
#include "ui/rearrangedialog.h"
#include "ui/richtooltip.h"
#include "ui/screenblur.h"

// Last: the X headers define names (None, Status) that the program's headers use.
#include <X11/extensions/XI2.h>
#include <gdk/gdkx.h>

#include "platform/x11windows.h"

namespace {

// Runs look on every modal dialog once its modal loop runs, the dialog shown as the user gets it.
class WhenShown : public wxModalDialogHook
{
public:
    explicit WhenShown(std::function<void(wxDialog*)> look) : m_look(std::move(look)) { Register(); }
    ~WhenShown() override { Unregister(); }
    // The toolkit's message boxes end by their own response, not by EndModal.
    void SkipEnd() { m_endModal = false; }

protected:
    int Enter(wxDialog* dialog) override
    {
        // Some dialogs pass here twice on their way to the modal loop.
        if (dialog == m_current)
            return wxID_NONE;
        m_current = dialog;
        wxTheApp->CallAfter([this, dialog] {
            m_look(dialog);
            // A click that missed (the dialog behind another window) must not hang the test.
            if (m_endModal && dialog->IsModal())
                dialog->EndModal(wxID_CANCEL);
        });
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        if (dialog == m_current)
            m_current = nullptr;
    }

private:
    testutil::MessageBoxesOnScreen m_onScreen;
    std::function<void(wxDialog*)> m_look;
    wxDialog* m_current = nullptr;
    bool m_endModal = true;
};

void ClickButton(wxWindow* dialog, int id)
{
    wxWindow* button = dialog->FindWindow(id);
    ASSERT_NE(button, nullptr);
    testutil::ClickCentre(button);
}

// A screenshot named after the case and the display's window manager.
void SaveScreen(const wxString& name)
{
    const char* manager = std::getenv("LUMORA_WINDOW_MANAGER");
    testutil::SaveScreen("infront-" + name + "-" + (manager ? manager : "openbox") + ".png");
}

template <typename T> T* FindChild(wxWindow* window)
{
    if (auto* found = dynamic_cast<T*>(window))
        return found;
    for (wxWindow* child : window->GetChildren())
        if (T* found = FindChild<T>(child))
            return found;
    return nullptr;
}

template <typename T> T* FindTopLevel()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* found = dynamic_cast<T*>(w); found && found->IsShown())
            return found;
    return nullptr;
}

wxPoint Centre(const wxRect& r) { return wxPoint(r.x + r.width / 2, r.y + r.height / 2); }

// A screenshot named after the case, the window manager and the screen's size.
void SaveShot(const wxString& name)
{
    const char* manager = std::getenv("LUMORA_WINDOW_MANAGER");
    const wxSize screen = testutil::ScreenSize();
    testutil::SaveScreen(
        wxString::Format("%s-%s-%dx%d.png", name, manager ? manager : "openbox", screen.x, screen.y));
}

// Whether the main window stands as the manager finally places it: over the whole screen.
bool MainWindowPlaced()
{
    wxWindow* main = wxGetApp().GetMainWindow();
    return main && testutil::LookAtWindow(testutil::XidOf(main)).rect == wxRect(wxPoint(0, 0), testutil::ScreenSize());
}

// What the user saw of a toolkit message box: whether it stood in front, and where.
struct BoxSeen
{
    testing::AssertionResult inFront = testing::AssertionFailure() << "no message box showed";
    wxRect rect;
};

// A message box of the toolkit's own, once it is mapped; null when none came in the tests' wait.
GtkWidget* WaitForMappedMessageBox()
{
    GtkWidget* box = nullptr;
    testutil::RunEventsUntil([&] {
        GList* all = gtk_window_list_toplevels();
        for (GList* i = all; i; i = i->next)
            if (GTK_IS_MESSAGE_DIALOG(i->data) && gtk_widget_get_mapped(GTK_WIDGET(i->data)))
                box = GTK_WIDGET(i->data);
        g_list_free(all);
        return box != nullptr;
    });
    return box;
}

// Runs show, which opens a message box of the toolkit and returns once it is answered; meanwhile
// looks at the box as the window manager shows it and closes it as its close box would.
BoxSeen LookAtMessageBox(const std::function<void()>& show, const wxPoint& expectedCentre, const wxString& name)
{
    testutil::MessageBoxesOnScreen onScreen;
    BoxSeen seen;
    wxTheApp->CallAfter([&] {
        GtkWidget* box = WaitForMappedMessageBox();
        if (!box)
            return;
        const unsigned long xid = GDK_WINDOW_XID(gtk_widget_get_window(box));
        seen.inFront = testutil::IsInFront(xid);
        // Where it settles: the window manager may still be moving it.
        testutil::RunEventsUntil([&] {
            seen.rect = testutil::LookAtWindow(xid).frame;
            const wxPoint c = Centre(seen.rect);
            return std::abs(c.x - expectedCentre.x) <= 2 && std::abs(c.y - expectedCentre.y) <= 2;
        });
        if (!name.empty())
            SaveScreen(name);
        gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_DELETE_EVENT);
    });
    show();
    return seen;
}

// Asks the window manager to give the window the focus, as a task bar does.
void ActivateAsTaskBar(unsigned long xid)
{
    Display* d = gdk_x11_display_get_xdisplay(gdk_display_get_default());
    platform::AskWindowManager(d, xid, "_NET_ACTIVE_WINDOW", 2 /* from a pager or task bar */, CurrentTime);
    XFlush(d);
}

} // namespace

// When the manager hands the main window the focus while the question shows (as xfwm4 does when
// it maps the main window after the question at a second start), the question takes it back.
TEST(InFront, ThePrivacyQuestionAtTheFirstStartStandsInFrontAndTakesAClick)
{
    HtmlMessageRunner old = SetHtmlMessageRunner(nullptr); // the real modal box
    int boxes = 0;
    WhenShown look([&](wxDialog* dialog) {
        auto* box = dynamic_cast<htmlMessageDialog*>(dialog);
        ASSERT_NE(box, nullptr);
        ++boxes;
        EXPECT_TRUE(testutil::IsInFront(box)) << "box " << boxes;
        if (boxes == 1)
        {
            const unsigned long main = testutil::XidOf(wxGetApp().GetMainWindow());
            ActivateAsTaskBar(main);
            testutil::Settle();
            // The manager may pass the focus on to the question at once.
            testutil::RunEventsUntil([&] { return testutil::LookAtWindow(main).focused; }, 2000);
            EXPECT_TRUE(testutil::IsInFront(box, 0.95, 60000)) << "the question took the focus back";
        }
        SaveScreen(wxString::Format("privacy-%d", boxes));
        if (box->GetCheck1())
        {
            testutil::ClickCentre(box->GetCheck1());
            // The window manager may see the press first and hand it on when done with it.
            EXPECT_TRUE(testutil::RunEventsUntil([&] { return box->GetCheck1()->GetValue(); }))
                << "the click reached the box";
        }
        ClickButton(box, wxID_OK);
    });
    {
        testutil::RunningApp app("");
        ASSERT_TRUE(app.started);
        EXPECT_EQ(boxes, 2) << "the question and its answer";
        EXPECT_TRUE(wxGetApp().GetBool(SETTING_PRIVACY_POLICY_CONFIRMED));
        EXPECT_TRUE(wxGetApp().GetBool(SETTING_AUTOUPDATE)) << "the policy was accepted with a click";
    }
    SetHtmlMessageRunner(old);
}

TEST(InFront, TheUpdateOfferStandsOnItsCoverInFront)
{
    // No check runs by itself; the offer comes as the update thread would post it.
    testutil::RunningApp app("privacy_policy_confirmed=1\nautoupdate=0\nfade_background=1\n");
    ASSERT_TRUE(app.started);
    wxGetApp().SetBool(SETTING_AUTOUPDATE, true, false);
    int offers = 0;
    WhenShown look([&](wxDialog* dialog) {
        ++offers;
        EXPECT_TRUE(testutil::IsInFront(dialog));
        EXPECT_NE(dynamic_cast<ScreenBlurFrame*>(dialog->GetParent()), nullptr) << "shown over its cover";
        SaveScreen("update-offer");
        auto* disable = FindChild<wxCheckBox>(dialog);
        ASSERT_NE(disable, nullptr);
        testutil::ClickCentre(disable);
        ClickButton(dialog, wxID_NO);
    });
    wxCommandEvent event(EVT_NEW_VERSION);
    event.SetString("99000000");
    wxGetApp().ProcessEvent(event);
    EXPECT_EQ(offers, 1);
    EXPECT_FALSE(wxGetApp().GetBool(SETTING_AUTOUPDATE)) << "the box ticked with a click switched the check off";
}

namespace {

unsigned gButtonReleases = 0;

// The toolkit takes the pointer's events through the X input extension, as generic events.
GdkFilterReturn CountReleases(GdkXEvent* xevent, GdkEvent*, gpointer)
{
    const XEvent* e = static_cast<const XEvent*>(xevent);
    int input = 0, event = 0, error = 0;
    if (e->type == ButtonRelease ||
        (e->type == GenericEvent && e->xcookie.evtype == XI_ButtonRelease &&
         XQueryExtension(e->xany.display, "XInputExtension", &input, &event, &error) && e->xcookie.extension == input))
        ++gButtonReleases;
    return GDK_FILTER_CONTINUE;
}

} // namespace

// A click beside the offer, on its cover, leaves the offer the focus and its keys: managers that
// hand the focus to the window clicked (icewm, xfwm4) left the offer drawn inactive, deaf to
// Escape and Enter, until the user found and clicked it.
TEST(InFront, AClickBesideTheOfferLeavesItTheFocusAndItsKeys)
{
    testutil::RunningApp app("privacy_policy_confirmed=1\nautoupdate=0\nfade_background=1\n");
    ASSERT_TRUE(app.started);
    wxGetApp().SetBool(SETTING_AUTOUPDATE, true, false);
    bool answered = false;
    WhenShown look([&](wxDialog* dialog) {
        ASSERT_TRUE(testutil::IsInFront(dialog));
        auto* cover = dynamic_cast<ScreenBlurFrame*>(dialog->GetParent());
        ASSERT_NE(cover, nullptr) << "shown over its cover";
        const wxRect offer = testutil::LookAtWindow(testutil::XidOf(dialog)).frame;
        const wxPoint beside(offer.x / 2, offer.y / 2);
        ASSERT_TRUE(cover->GetScreenRect().Contains(beside) && !offer.Contains(beside));
        wxUIActionSimulator sim;
        sim.MouseMove(beside);
        testutil::Settle();
        gdk_window_add_filter(nullptr, &CountReleases, nullptr);
        const unsigned before = gButtonReleases;
        sim.MouseClick();
        // Until the manager has handled the click and passed it on to the cover.
        testutil::RunEventsUntil([&] { return gButtonReleases != before; }, 10000);
        gdk_window_remove_filter(nullptr, &CountReleases, nullptr);
        testutil::Settle();
        EXPECT_TRUE(testutil::IsInFront(dialog)) << "the offer has the focus after the click";
        SaveShot("click-beside-offer");
        sim.Char(WXK_ESCAPE);
        answered = testutil::RunEventsUntil([&] { return !dialog->IsModal(); }, 10000);
    });
    wxCommandEvent event(EVT_NEW_VERSION);
    event.SetString("99000000");
    wxGetApp().ProcessEvent(event);
    EXPECT_TRUE(answered) << "Escape typed after the click answered the offer";
    EXPECT_TRUE(wxGetApp().GetBool(SETTING_AUTOUPDATE)) << "with No, the check left on";
}

// After a crash the start offers the report while the window is still being placed: the box
// stands centred on the main panel as the window ends up.
TEST(InFront, TheCrashOfferAtTheStartIsCentredOnTheMainPanel)
{
    bool looked = false;
    // Once the start shows the box (its modal loop runs): the box, not the start, waits meanwhile.
    WhenShown hook([&](wxDialog*) {
        GtkWidget* box = WaitForMappedMessageBox();
        ASSERT_NE(box, nullptr) << "the offer shows";
        looked = true;
        EXPECT_TRUE(testutil::RunEventsUntil(MainWindowPlaced)) << "the window placed over the screen";
        const unsigned long xid = GDK_WINDOW_XID(gtk_widget_get_window(box));
        wxPoint centre, panel;
        const bool centred = testutil::RunEventsUntil([&] {
            centre = Centre(testutil::LookAtWindow(xid).frame);
            panel = Centre(wxGetApp().GetMainPanel()->GetScreenRect());
            return std::abs(centre.x - panel.x) <= 2 && std::abs(centre.y - panel.y) <= 2;
        });
        EXPECT_TRUE(centred) << "the box's centre at " << centre.x << "," << centre.y << ", the panel's at " << panel.x
                             << "," << panel.y;
        SaveShot("crash-offer-at-start");
        gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_NO);
    });
    hook.SkipEnd();
    testutil::RunningApp app("privacy_policy_confirmed=1\nautoupdate=0\n", wxString(),
                             [](const testutil::HomeScope& home) {
                                 testutil::WriteFile(home.Path("data/lumora/lumora-lock"), "");
                             });
    ASSERT_TRUE(app.started);
    EXPECT_TRUE(looked);
}

TEST(InFront, MessageBoxesStandInFrontCentredOnTheMainPanel)
{
    testutil::RunningApp app("privacy_policy_confirmed=1\nautoupdate=0\n");
    ASSERT_TRUE(app.started);
    lumoraApp& a = wxGetApp();
    ASSERT_TRUE(testutil::WaitUntilPlaced(a.GetMainPanel())) << "the window manager placed the window";
    const wxPoint panelCentre = Centre(a.GetMainPanel()->GetScreenRect());
    struct Case
    {
        const char* name;
        const char* shot;
        std::function<void()> show;
    };
    const Case cases[] = {
        {"small-screen warning", "small-screen",
         [&] {
             const wxRect all = a.m_displayRect;
             a.m_displayRect = wxRect(0, 0, 1000, 700);
             startup::WarnSmallScreen(a);
             a.m_displayRect = all;
         }},
        {"crash report offer", "crash-offer",
         [&] {
             a.m_lastRunCrashed = true;
             startup::OfferCrashReportIfCrashed(a);
             a.m_lastRunCrashed = false;
         }},
        {"notice of a screen", "notice", [&] { ShowNotice("File cannot be played", a.GetDisplayName(), wxOK | wxSTAY_ON_TOP, a.GetMainWindow()); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const BoxSeen seen = LookAtMessageBox(c.show, panelCentre, c.shot);
        EXPECT_TRUE(seen.inFront);
        const wxPoint centre = Centre(seen.rect);
        EXPECT_NEAR(centre.x, panelCentre.x, 2);
        EXPECT_NEAR(centre.y, panelCentre.y, 2);
    }
}

TEST(InFront, DialogsOnTheCoverAndTheirNoticesStandInFront)
{
    testutil::RunningApp app("privacy_policy_confirmed=1\nautoupdate=0\nfade_background=1\n");
    ASSERT_TRUE(app.started);
    // The station editor on its cover, as the station list opens it; OK with the name missing
    // brings a balloon, and a message box from the editor stands over it.
    {
        ScreenBlurScope blur;
        ASSERT_NE(blur.GetCover(), nullptr);
        InternetStreamEditDialog dialog(blur.GetParent(), -1, false);
        wxTheApp->CallAfter([&] {
            EXPECT_TRUE(testutil::IsInFront(&dialog));
            testutil::WindowOnScreen cover;
            const wxRect window = testutil::LookAtWindow(testutil::XidOf(app.frame)).rect;
            EXPECT_TRUE(testutil::RunEventsUntil([&] {
                cover = testutil::LookAtWindow(testutil::XidOf(blur.GetCover()));
                return cover.managed && !cover.topmost && cover.rect == window;
            })) << "the cover lies under its dialog, over the whole window: " << cover.stacking;
            EXPECT_TRUE(testutil::IsInFront(&dialog)) << "and the dialog is still in front";
            SaveScreen("station-dialog");
            ClickButton(&dialog, wxID_OK);
            wxRichToolTipFrame* balloon = nullptr;
            testutil::WindowOnScreen seen;
            EXPECT_TRUE(testutil::RunEventsUntil([&] {
                balloon = FindTopLevel<wxRichToolTipFrame>();
                if (!balloon)
                    return false;
                seen = testutil::LookAtWindow(testutil::XidOf(balloon));
                return seen.topmost && seen.visible >= 0.95;
            })) << "the balloon in front: " << seen.stacking;
            SaveScreen("balloon-over-dialog");
            EXPECT_TRUE(testutil::IsInFront(&dialog, 0.5)) << "the editor keeps the focus under its balloon";
            const BoxSeen box = LookAtMessageBox(
                [&] { ShowNotice("Data incomplete", wxGetApp().GetDisplayName(), wxOK | wxSTAY_ON_TOP, &dialog); },
                Centre(wxGetApp().GetMainPanel()->GetScreenRect()), "notice-over-dialog");
            EXPECT_TRUE(box.inFront);
            dialog.EndModal(wxID_CANCEL);
        });
        dialog.ShowModal();
    }
    // The program's own file dialog on its cover, centred over it.
    bool looked = false;
    wxTheApp->CallAfter([&] {
        FileDialog* dialog = nullptr;
        testutil::RunEventsUntil([&] { return (dialog = FindTopLevel<FileDialog>()) != nullptr; });
        ASSERT_NE(dialog, nullptr);
        looked = true;
        EXPECT_TRUE(testutil::IsInFront(dialog));
        const wxPoint mainCentre = Centre(testutil::LookAtWindow(testutil::XidOf(app.frame)).rect);
        wxPoint centre;
        testutil::RunEventsUntil([&] {
            centre = Centre(testutil::LookAtWindow(testutil::XidOf(dialog)).frame);
            return std::abs(centre.x - mainCentre.x) <= 2 && std::abs(centre.y - mainCentre.y) <= 2;
        });
        EXPECT_NEAR(centre.x, mainCentre.x, 2);
        EXPECT_NEAR(centre.y, mainCentre.y, 2);
        SaveScreen("file-dialog");
        dialog->EndModal(wxID_CANCEL);
    });
    app.frame->ChooseFileToOpen("Open", FCF_PATH_ROW, wxGetApp().m_lettersDir, wxArrayString(), wxString());
    EXPECT_TRUE(looked);
}

// The settings window is no dialog: it must stand in front (topmost, all of it seen), the focus
// may stay with the button that opened it.
testing::AssertionResult StandsOnTop(const wxWindow* window)
{
    testutil::WindowOnScreen seen;
    if (testutil::RunEventsUntil([&] {
            seen = testutil::LookAtWindow(testutil::XidOf(window));
            return seen.topmost && seen.visible >= 0.95;
        }))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "not on top: " << seen.stacking;
}

TEST(InFront, TheSettingsWindowStaysInFrontWhenClickedAndTheButtonHidesIt)
{
    testutil::RunningApp app("privacy_policy_confirmed=1\nautoupdate=0\n");
    ASSERT_TRUE(app.started);
    wxWindow* button = app.frame->FindWindow(NAV_SETTINGS);
    ASSERT_NE(button, nullptr);
    testutil::ClickCentre(button);
    settingsFrame* settings = app.frame->GetSettingsWindow();
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return settings->IsShown(); })) << "the button shows it";
    EXPECT_TRUE(StandsOnTop(settings));
    // A click on the window itself (its title row) must not send it behind the main window.
    wxUIActionSimulator sim;
    const wxRect r = settings->GetScreenRect();
    sim.MouseMove(r.x + r.width / 2, r.y + 5);
    testutil::Settle();
    sim.MouseClick();
    testutil::Settle();
    EXPECT_TRUE(StandsOnTop(settings));
    SaveScreen("settings-window");
    testutil::ClickCentre(button);
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return !settings->IsShown(); })) << "the button hides it again";
}

// The windows the program centres on its main panel, as the window manager shows them (by their
// frames), each opened as the program opens it.
TEST(InFront, WindowsTheProgramCentresStandCentredOnTheMainPanel)
{
    testutil::RunningApp app("privacy_policy_confirmed=1\nautoupdate=0\nfade_background=1\n");
    ASSERT_TRUE(app.started);
    ASSERT_TRUE(testutil::WaitUntilPlaced(wxGetApp().GetMainPanel()));
    testutil::TempDir drive;
    ASSERT_TRUE(testutil::WriteFile(drive.File("picture.jpg"), "not really"));
    // Whether the window's frame stands centred on the main panel; the failure names both centres.
    const auto centred = [](const wxWindow* window) -> testing::AssertionResult {
        wxPoint centre, panel;
        const bool ok = testutil::RunEventsUntil([&] {
            centre = Centre(testutil::LookAtWindow(testutil::XidOf(window)).frame);
            panel = Centre(wxGetApp().GetMainPanel()->GetScreenRect());
            return std::abs(centre.x - panel.x) <= 3 && std::abs(centre.y - panel.y) <= 3;
        });
        if (ok)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the frame's centre at " << centre.x << "," << centre.y
                                           << ", the panel's at " << panel.x << "," << panel.y;
    };
    struct Case
    {
        const char* name;
        std::function<void()> open; // returns once the dialog is closed
    };
    RegisterStationRearrangeLists();
    const Case cases[] = {
        {"reordering-dialog",
         [] {
             ScreenBlurScope blur;
             RearrangeDbTableDialog dialog(blur.GetParent(), "radiostations");
             dialog.ShowModal();
         }},
        {"drive-import",
         [&] {
             ScreenBlurScope blur;
             FileImportDialog dialog(blur.GetParent(), "Import", drive.Path());
             dialog.ShowModal();
         }},
        {"channel-picker",
         [&] {
             MediaTVChannelOverlayDialog dialog(app.frame, wxID_ANY);
             dialog.ShowModal();
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        bool looked = false;
        WhenShown look([&](wxDialog* dialog) {
            looked = true;
            EXPECT_TRUE(testutil::IsInFront(dialog));
            EXPECT_TRUE(centred(dialog));
            SaveShot(c.name);
        });
        c.open();
        EXPECT_TRUE(looked);
    }
    // The settings window, when it first shows and when it shows again.
    for (int time = 1; time <= 2; ++time)
    {
        SCOPED_TRACE(time);
        app.frame->ShowSettings(true);
        settingsFrame* settings = app.frame->GetSettingsWindow();
        EXPECT_TRUE(StandsOnTop(settings));
        EXPECT_TRUE(centred(settings));
        SaveShot(wxString::Format("settings-window-%d", time));
        app.frame->ShowSettings(false);
        EXPECT_TRUE(testutil::RunEventsUntil([&] { return !settings->IsShown(); }));
    }
    // The letter's print preview, a frame the toolkit makes.
    ASSERT_TRUE(app.frame->ShowTopic(NAV_WRITER));
    wxWindow* writer = app.frame->GetCurrentPanel();
    ASSERT_NE(writer, nullptr);
    testutil::PressButton(writer, ID_WRITER_PRINT);
    wxPreviewFrame* preview = nullptr;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* frame = dynamic_cast<wxPreviewFrame*>(window))
            preview = frame;
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(testutil::IsInFront(preview));
    EXPECT_TRUE(centred(preview));
    SaveShot("print-preview");
    preview->Close(true);
    testutil::Settle();
}

namespace {

// The share of the pixels within part but outside hole (screen coordinates) whose colour in seen
// is within tolerance of expected's; both pictures are of area.
double ShareAlike(const wxImage& seen, const wxImage& expected, const wxRect& area, const wxRect& part,
                  const wxRect& hole, int tolerance)
{
    long alike = 0, all = 0;
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
        {
            if (!part.Contains(area.x + x, area.y + y) || hole.Contains(area.x + x, area.y + y))
                continue;
            ++all;
            if (std::abs(seen.GetRed(x, y) - expected.GetRed(x, y)) <= tolerance &&
                std::abs(seen.GetGreen(x, y) - expected.GetGreen(x, y)) <= tolerance &&
                std::abs(seen.GetBlue(x, y) - expected.GetBlue(x, y)) <= tolerance)
                ++alike;
        }
    EXPECT_GT(all, 0) << "no pixel to compare";
    return all ? static_cast<double>(alike) / all : 0;
}

// The screen's pixels of the window's inside once the cover has gone from the screen and the
// window has painted itself again (without a compositor the screen keeps what lay over it until
// then).
wxImage InsideOnceRepainted(wxWindow* window, unsigned long cover)
{
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return !testutil::LookAtWindow(cover).managed; }))
        << "the cover went";
    const wxRect inside(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize());
    wxImage shown;
    window->Refresh();
    // The manager takes the cover's frame away a little later: until then the screen keeps it.
    EXPECT_TRUE(testutil::RunEventsUntil([&] {
        shown = platform::GrabScreen(inside);
        return ShareAlike(shown, platform::DrawWindowInside(window), inside, inside, wxRect(), 1) >= 0.95;
    })) << "the screen shows the window again";
    return shown;
}

} // namespace

namespace {

// The picture each cover showed as its dialog came, taken as the dialog enters its modal loop.
class CoverPictureAtEntry : public wxModalDialogHook
{
public:
    CoverPictureAtEntry() { Register(); }
    ~CoverPictureAtEntry() override { Unregister(); }
    wxImage picture;

protected:
    int Enter(wxDialog* dialog) override
    {
        // A translucent veil (with a compositor) has no picture.
        if (auto* cover = dynamic_cast<ScreenBlurFrame*>(dialog->GetParent());
            cover && cover->ShowsPicture() && !picture.IsOk())
            picture = cover->GetPicture().ConvertToImage();
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}
};

// Whether every pixel has the colour of the first: what a copy of a screen shows where a window
// has not drawn yet.
bool AllOneColour(const wxImage& image)
{
    const unsigned char* p = image.GetData();
    const size_t n = static_cast<size_t>(image.GetWidth()) * image.GetHeight() * 3;
    for (size_t i = 3; i < n; ++i)
        if (p[i] != p[i % 3])
            return false;
    return true;
}

// An update offer that comes while the window is still being placed at the start: its cover
// lies over the window's inside as the manager finally places it, showing the window darkened,
// and the offer stands centred on the window as placed. managerLateMs: the window manager is
// held that long from before the start, as a busy machine maps the window seconds late.
void CheckCoverOfAnOfferAtTheStart(int managerLateMs)
{
    // The manager's process, as the test display started it.
    pid_t manager = 0;
    if (managerLateMs > 0)
    {
        const char* pid = std::getenv("LUMORA_MANAGER_PID");
        ASSERT_NE(pid, nullptr) << "the test display names its window manager";
        manager = static_cast<pid_t>(std::atol(pid));
        ASSERT_EQ(kill(manager, SIGSTOP), 0);
    }
    // Never left held, whatever the test meets.
    struct Resume
    {
        pid_t pid;
        ~Resume()
        {
            if (pid > 0)
                kill(pid, SIGCONT);
        }
    } resume{manager};
    wxTimer late;
    late.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { kill(manager, SIGCONT); });
    wxRect inside, coverRect, dialogFrame;
    wxImage seen;
    bool looked = false, picture = false;
    unsigned long coverXid = 0;
    WhenShown look([&](wxDialog* dialog) {
        auto* cover = dynamic_cast<ScreenBlurFrame*>(dialog->GetParent());
        ASSERT_NE(cover, nullptr) << "shown over its cover";
        looked = true;
        picture = cover->ShowsPicture();
        coverXid = testutil::XidOf(cover);
        EXPECT_TRUE(testutil::RunEventsUntil(MainWindowPlaced)) << "the window placed over the screen";
        wxWindow* main = wxGetApp().GetMainWindow();
        const bool lies = testutil::RunEventsUntil([&] {
            inside = wxRect(main->ClientToScreen(wxPoint(0, 0)), main->GetClientSize());
            coverRect = testutil::LookAtWindow(testutil::XidOf(cover)).rect;
            return coverRect == inside;
        });
        EXPECT_TRUE(lies) << "the cover at " << coverRect.x << "," << coverRect.y << " " << coverRect.width << " x "
                          << coverRect.height << ", the window's inside at " << inside.x << "," << inside.y << " "
                          << inside.width << " x " << inside.height;
        EXPECT_TRUE(testutil::IsInFront(dialog));
        wxPoint centre, panel;
        const bool centred = testutil::RunEventsUntil([&] {
            dialogFrame = testutil::LookAtWindow(testutil::XidOf(dialog)).frame;
            centre = Centre(dialogFrame);
            panel = Centre(wxGetApp().GetMainPanel()->GetScreenRect());
            return std::abs(centre.x - panel.x) <= 3 && std::abs(centre.y - panel.y) <= 3;
        });
        EXPECT_TRUE(centred) << "the offer's centre at " << centre.x << "," << centre.y << ", the panel's at "
                             << panel.x << "," << panel.y;
        testutil::Settle();
        // The window may have become full screen just before, its page not yet drawn at that size
        // (a warm web engine draws it at the old size first): the cover comes to show the window
        // as it draws now, never keeps that old drawing.
        if (cover->ShowsPicture())
        {
            double now = 0;
            const bool follows = testutil::RunEventsUntil([&] {
                seen = platform::GrabScreen(inside);
                now = ShareAlike(seen, MakeCoverPicture(platform::DrawWindowInside(main), true), inside, inside,
                                 dialogFrame, 6);
                return now >= 0.95;
            });
            EXPECT_TRUE(follows) << "of the cover's pixels outside the dialog, " << now
                                 << " show the window as it draws now, darkened";
        }
        else
            seen = platform::GrabScreen(inside);
        SaveShot(managerLateMs > 0 ? "cover-at-start-late" : "cover-at-start");
    });
    // The offer as the update thread posts it, once the window shows and before the manager has
    // placed it.
    wxTimer poll;
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxWindow* main = wxGetApp().GetMainWindow();
        if (!main || !main->IsShown())
            return;
        poll.Stop();
        wxGetApp().SetBool(SETTING_AUTOUPDATE, true, false);
        wxCommandEvent event(EVT_NEW_VERSION);
        event.SetString("99000000");
        if (manager > 0)
            late.StartOnce(managerLateMs);
        wxGetApp().ProcessEvent(event);
    });
    poll.Start(5);
    CoverPictureAtEntry first;
    testutil::RunningApp app("privacy_policy_confirmed=1\nautoupdate=0\nfade_background=1\n");
    ASSERT_TRUE(app.started);
    ASSERT_TRUE(looked);
    // The offer came before the window could draw: the cover showed the window's own drawing from
    // the first, never a copy of a screen where the window had not drawn yet.
    if (picture)
    {
        ASSERT_TRUE(first.picture.IsOk());
        EXPECT_FALSE(AllOneColour(first.picture)) << "the cover's first picture is of one colour ("
                                                  << int(first.picture.GetRed(0, 0)) << ","
                                                  << int(first.picture.GetGreen(0, 0)) << ","
                                                  << int(first.picture.GetBlue(0, 0)) << ")";
    }
    // A compositor darkens the window under a translucent veil itself: nothing to compare on the
    // screen's own pixels.
    if (!picture)
        return;
    // What the window shows once the cover has gone, darkened, is what the cover showed.
    ASSERT_TRUE(seen.IsOk());
    const wxImage window = InsideOnceRepainted(wxGetApp().GetMainWindow(), coverXid);
    const double alike = ShareAlike(seen, MakeCoverPicture(window, true), inside, inside, dialogFrame, 6);
    EXPECT_GE(alike, 0.95) << "of the cover's pixels outside the dialog, " << alike << " show the window darkened";
}

} // namespace

TEST(InFront, TheCoverOfAnOfferAtTheStartLiesDarkOverTheWindowAsPlaced)
{
    CheckCoverOfAnOfferAtTheStart(0);
}

// The manager maps the window three seconds after the offer came: the cover, and with it the
// offer, waits for the window to draw and shows it darkened.
TEST(InFront, TheCoverOfAnOfferAtTheStartShowsTheWindowThatMapsLate)
{
    CheckCoverOfAnOfferAtTheStart(3000);
}

// At a first start the privacy question and its answer come first; the update offer that the
// check then brings lies on a cover that shows the window darkened, never a black screen: the
// screen's own pixels around the offer are the window's, darkened.
TEST(InFront, TheCoverOfTheUpdateOfferAtAFirstStartShowsTheWindowDarkened)
{
    HtmlMessageRunner old = SetHtmlMessageRunner(nullptr); // the real modal boxes
    int boxes = 0;
    bool offered = false, picture = false;
    wxRect inside, dialogFrame;
    wxImage seen;
    unsigned long coverXid = 0;
    WhenShown look([&](wxDialog* dialog) {
        if (auto* box = dynamic_cast<htmlMessageDialog*>(dialog))
        {
            ++boxes;
            EXPECT_TRUE(testutil::IsInFront(box)) << "box " << boxes;
            ClickButton(box, wxID_OK);
            return;
        }
        auto* cover = dynamic_cast<ScreenBlurFrame*>(dialog->GetParent());
        ASSERT_NE(cover, nullptr) << "the offer shown over its cover";
        offered = true;
        picture = cover->ShowsPicture();
        coverXid = testutil::XidOf(cover);
        EXPECT_TRUE(testutil::IsInFront(dialog));
        wxWindow* main = wxGetApp().GetMainWindow();
        inside = wxRect(main->ClientToScreen(wxPoint(0, 0)), main->GetClientSize());
        dialogFrame = testutil::LookAtWindow(testutil::XidOf(dialog)).frame;
        testutil::Settle();
        seen = platform::GrabScreen(inside);
        SaveShot("cover-at-first-start");
    });
    {
        testutil::RunningApp app("fade_background=1\n");
        ASSERT_TRUE(app.started);
        EXPECT_EQ(boxes, 2) << "the question and its answer";
        // The offer as the update check posts it once the start is done (no check runs here: the
        // policy was not accepted).
        wxCommandEvent event(EVT_NEW_VERSION);
        event.SetString("99000000");
        wxGetApp().ProcessEvent(event);
        EXPECT_TRUE(offered);
        EXPECT_TRUE(!offered || seen.IsOk());
        // A compositor darkens the window under a translucent veil itself: nothing to compare on
        // the screen's own pixels.
        if (offered && seen.IsOk() && picture)
        {
            const wxImage window = InsideOnceRepainted(wxGetApp().GetMainWindow(), coverXid);
            const double alike = ShareAlike(seen, MakeCoverPicture(window, true), inside, inside, dialogFrame, 6);
            EXPECT_GE(alike, 0.95) << "of the cover's pixels outside the offer, " << alike
                                   << " show the window darkened (pixel 100,100 is " << int(seen.GetRed(100, 100))
                                   << "," << int(seen.GetGreen(100, 100)) << "," << int(seen.GetBlue(100, 100)) << ")";
        }
    }
    SetHtmlMessageRunner(old);
}

// A cover laid just after another dialog closed (the drive import after the re-ordering dialog)
// shows the window darkened where that dialog stood, not the dialog the manager had yet to take
// off the screen.
TEST(InFront, ACoverShowsTheWindowWhereADialogClosedJustBefore)
{
    testutil::RunningApp app("privacy_policy_confirmed=1\nautoupdate=0\nfade_background=1\n");
    ASSERT_TRUE(app.started);
    wxWindow* main = wxGetApp().GetMainWindow();
    ASSERT_TRUE(testutil::WaitUntilPlaced(wxGetApp().GetMainPanel()));
    const wxRect inside(main->ClientToScreen(wxPoint(0, 0)), main->GetClientSize());
    testutil::TempDir drive;
    ASSERT_TRUE(testutil::WriteFile(drive.File("picture.jpg"), "not really"));
    RegisterStationRearrangeLists();
    wxRect closed, shown;
    {
        WhenShown look([&](wxDialog* dialog) {
            EXPECT_TRUE(testutil::IsInFront(dialog));
            closed = testutil::LookAtWindow(testutil::XidOf(dialog)).frame;
        });
        ScreenBlurScope blur;
        RearrangeDbTableDialog dialog(blur.GetParent(), "radiostations");
        dialog.ShowModal();
    }
    wxImage seen, drawnThen;
    bool picture = false;
    unsigned long coverXid = 0;
    {
        WhenShown look([&](wxDialog* dialog) {
            EXPECT_TRUE(testutil::IsInFront(dialog));
            coverXid = testutil::XidOf(dialog->GetParent());
            picture = dynamic_cast<ScreenBlurFrame*>(dialog->GetParent()) &&
                      static_cast<ScreenBlurFrame*>(dialog->GetParent())->ShowsPicture();
            shown = testutil::LookAtWindow(testutil::XidOf(dialog)).frame;
            testutil::Settle();
            // On a loaded display the cover may not have drawn yet at the first look, and the
            // screen still holds what lay there: it must come to show the window, never keep
            // the closed dialog.
            testutil::RunEventsUntil([&] {
                seen = platform::GrabScreen(inside);
                drawnThen = platform::DrawWindowInside(main);
                return !picture || !seen.IsOk() || !drawnThen.IsOk() ||
                       ShareAlike(seen, MakeCoverPicture(drawnThen, true), inside, closed, shown, 1) >= 0.95;
            }, 10000);
            SaveShot("cover-after-closed-dialog");
        });
        ScreenBlurScope blur;
        FileImportDialog dialog(blur.GetParent(), "Import", drive.Path());
        dialog.ShowModal();
    }
    ASSERT_FALSE(closed.IsEmpty());
    // A compositor darkens the window under a translucent veil itself.
    if (!picture)
        return;
    ASSERT_TRUE(seen.IsOk());
    const wxImage window = InsideOnceRepainted(main, coverXid);
    // The start page may fail and show its error meanwhile: the cover shows the window as it drew
    // at the grab or as it draws after, and the closed dialog's pixels are neither.
    double alike = ShareAlike(seen, MakeCoverPicture(window, true), inside, closed, shown, 1);
    if (drawnThen.IsOk())
        alike = std::max(alike, ShareAlike(seen, MakeCoverPicture(drawnThen, true), inside, closed, shown, 1));
    EXPECT_GE(alike, 0.95) << "where the closed dialog stood, " << alike << " of the pixels show the window darkened";
}

// While a window of ours over the full-screen main window has the focus, the foot of the main
// window is the program's, not the desktop's taskbar (icewm lifts a full-screen window over its
// taskbar only while that window itself has the focus): the screen's bottom rows show what the
// main window draws there, or its cover's picture of it.
TEST(InFront, TheFootOfTheMainWindowStaysOursWhileADialogHasTheFocus)
{
    testutil::RunningApp app("privacy_policy_confirmed=1\nautoupdate=0\nfade_background=1\n");
    ASSERT_TRUE(app.started);
    wxWindow* main = wxGetApp().GetMainWindow();
    ASSERT_TRUE(testutil::WaitUntilPlaced(wxGetApp().GetMainPanel()));
    const wxRect inside(main->ClientToScreen(wxPoint(0, 0)), main->GetClientSize());
    // The Quit button's part in the window's bottom rows: taller than a taskbar, and drawn the same
    // whatever the pages load. Where the focused window itself or a compositor's shadow around it
    // reaches it (a tall settings window on a small screen), the rest of it is looked at.
    wxWindow* quit = app.frame->FindWindow(NAV_QUIT);
    ASSERT_NE(quit, nullptr);
    const wxRect foot = wxRect(inside.x, inside.GetBottom() - 39, inside.width, 40).Intersect(quit->GetScreenRect());
    ASSERT_GE(foot.height, 30) << "the Quit button at the window's foot";
    // expected: what the screen's foot should show, as the whole inside.
    const auto footIsOurs = [&](wxTopLevelWindow* focused, const std::function<wxImage()>& expected,
                                 const char* name) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(testutil::RunEventsUntil([&] { return focused->IsActive(); })) << "the window has the focus";
        testutil::Settle();
        double alike = 0;
        const bool ours = testutil::RunEventsUntil(
            [&] {
                const wxRect over = testutil::LookAtWindow(testutil::XidOf(focused)).frame.Inflate(48);
                alike = ShareAlike(platform::GrabScreen(inside), expected(), inside, foot, over, 2);
                return alike >= 0.9; // a taskbar over it leaves less than half
            },
            10000);
        EXPECT_TRUE(ours) << "of the pixels of the window's foot, " << alike << " are the window's";
        SaveShot(wxString("foot-") + name);
    };
    // A window of the program's own beside the main window.
    app.frame->ShowSettings(true);
    settingsFrame* settings = app.frame->GetSettingsWindow();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(testutil::WaitUntilShown(settings));
    footIsOurs(settings, [&] { return platform::DrawWindowInside(main); }, "settings");
    app.frame->ShowSettings(false);
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return !settings->IsShown(); }));
    // A Yes/No question on its cover.
    wxGetApp().SetBool(SETTING_AUTOUPDATE, true, false);
    bool asked = false;
    WhenShown look([&](wxDialog* dialog) {
        asked = true;
        auto* cover = dynamic_cast<ScreenBlurFrame*>(dialog->GetParent());
        ASSERT_NE(cover, nullptr);
        // A compositor darkens the window under a translucent veil itself: nothing to compare.
        if (cover->ShowsPicture())
            footIsOurs(dialog, [&] { return cover->GetPicture().ConvertToImage(); }, "question");
    });
    wxCommandEvent event(EVT_NEW_VERSION);
    event.SetString("99000000");
    wxGetApp().ProcessEvent(event);
    EXPECT_TRUE(asked);
}
