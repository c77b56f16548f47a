// The main window under Xvfb: pages and buttons as the settings choose, navigation by real
// clicks, Settings, Quit with its question, the Ctrl+Shift menu and launched programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/timer.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include "app/app.h"
#include "app/debuglog.h"
#include "app/notice.h"
#include "app/signalbus.h"
#include "app/texts.h"
#include "data/db.h"
#include "data/private/statements.h"
#include "email/emailpanel.h"
#include "media/mediascreen.h"
#include "media/player/mediapanel.h"
#include "modules/calendarpanel.h"
#include "modules/appspanels.h"
#include "modules/browserpanel.h"
#include "modules/contactspanel.h"
#include "platform/power.h"
#include "platform/screengrab.h"
#include "settings/settingsframe.h"
#include "shell/headerpanel.h"
#include "shell/lifecycle.h"
#include "shell/mainframe.h"
#include "support/guiutil.h"
#include "support/loopback.h"
#include "support/peerserver.h"
#include "support/runningapp.h"
#include "support/testutil.h"
#include "ui/bitmapbutton.h"
#include "ui/webengine.h"

namespace {

// Starts the real application object on an ini file of the test's making, and ends it.
class RunningApp
{
public:
    // waitUntilShown false: back straight from the start-up, before any event was handled.
    explicit RunningApp(const std::string& ini, bool waitUntilShown = true)
    {
        if (!ini.empty())
            testutil::WriteFile(home.Ini(), ini);
        started = lifecycle.Startup(wxGetApp());
        frame = wxGetApp().m_mainFrame;
        if (frame && waitUntilShown)
        {
            EXPECT_TRUE(testutil::WaitUntilShown(frame));
        }
    }
    ~RunningApp()
    {
        SetNoticeHandler(nullptr);
        if (wxWindow* w = wxGetApp().GetMainWindow())
            w->Destroy();
        testutil::RunEventsUntil([] { return wxGetApp().GetMainWindow() == nullptr; });
        wxGetApp().m_powerOffAtExit = false;
        lifecycle.Shutdown(wxGetApp());
        delete gDebugLog;
        gDebugLog = nullptr;
    }
    bool Gone() { return testutil::RunEventsUntil([] { return wxGetApp().GetMainWindow() == nullptr; }); }

    testutil::HomeScope home;
    ShellLifecycle lifecycle;
    bool started = false;
    mainFrame* frame = nullptr;
};

void Click(wxWindow* w)
{
    ASSERT_NE(w, nullptr);
    testutil::ClickCentre(w);
}


} // namespace

TEST(MainFrame, PagesButtonsAndClicksFollowTheSettings)
{
    RunningApp app("module_writer_visible=0\nmodule_tv_button_visible=1\n");
    ASSERT_TRUE(app.started);
    mainFrame* f = app.frame;
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->IsFullScreen());
    EXPECT_NE(f->GetHeader(), nullptr);
    EXPECT_EQ(f->GetTopics(), (std::vector<int>{6300, 6301, 6303, 6307, 6308, 6310, 6309}));
    EXPECT_EQ(f->FindWindow(NAV_WRITER), nullptr) << "a hidden module has no button";
    EXPECT_EQ(f->GetPage(NAV_WRITER), nullptr) << "and no page";
    EXPECT_EQ(f->FindWindow(NAV_MEDIA_RADIO), nullptr);
    ASSERT_NE(f->FindWindow(NAV_MEDIA_TV), nullptr);
    testutil::SaveScreenshot(f, "mainframe_side_column.png");

    for (int topic : {NAV_EMAIL, NAV_MEDIA, NAV_MEDIA_TV, NAV_CALENDAR, NAV_CONTACTS, NAV_INTERNET})
    {
        SCOPED_TRACE(topic);
        wxWindow* button = f->FindWindow(topic);
        ASSERT_NE(button, nullptr);
        Click(button);
        EXPECT_EQ(f->GetCurrentTopic(), topic);
        ASSERT_NE(f->GetCurrentPanel(), nullptr);
        EXPECT_TRUE(f->GetCurrentPanel()->IsShown());
        for (int other : f->GetTopics())
            if (f->GetPage(other) && f->GetPage(other) != f->GetCurrentPanel())
            {
                EXPECT_FALSE(f->GetPage(other)->IsShown()) << other;
            }
        EXPECT_TRUE(static_cast<bitmapButton*>(button)->GetValue()) << "its radio button is checked";
    }
    Click(f->FindWindow(NAV_MEDIA_TV));
    EXPECT_EQ(static_cast<mediaPanel*>(f->GetPage(NAV_MEDIA_TV))->GetTopic(), MEDIA_TOPIC_TV);

    // Settings opens on the page of the current topic; from the TV topic that is page 0.
    Click(f->FindWindow(NAV_SETTINGS));
    ASSERT_TRUE(f->GetSettingsWindow()->IsShown());
    EXPECT_EQ(f->GetSettingsWindow()->GetSelectedPage(), 0);
    Click(f->FindWindow(NAV_SETTINGS));
    EXPECT_FALSE(f->GetSettingsWindow()->IsShown());
    Click(f->FindWindow(NAV_EMAIL));
    Click(f->FindWindow(NAV_SETTINGS));
    EXPECT_EQ(f->GetSettingsWindow()->GetSelectedPage(), 2);
    f->ShowSettings(false);
}

TEST(MainFrame, StoredTopicComesBackAndHiddenTopicFallsBack)
{
    {
        RunningApp app("topic_id=6310\n");
        ASSERT_TRUE(app.started);
        EXPECT_EQ(app.frame->GetCurrentTopic(), NAV_CALENDAR);
        app.frame->ShowTopic(NAV_CONTACTS, false);
        app.frame->Destroy(); // writes its keys as it goes
        ASSERT_TRUE(app.Gone());
        EXPECT_EQ(gConfigWriters->GetConfig()->ReadLong("/topic_id", 0), NAV_CONTACTS);
    }
    {
        RunningApp app("topic_id=6310\nmodule_calendar_visible=0\n");
        EXPECT_EQ(app.frame->GetCurrentTopic(), NAV_INTERNET) << "the first topic stands in for a hidden one";
    }
}

// The window that ships is the one the plan describes: its topics and pages, the module
// buttons in their order on the screen, and the bottom buttons.
// The pages of a window, found without asking it (asking makes a page).
template <class Page>
static int PagesOf(mainFrame* f)
{
    int n = 0;
    for (wxWindow* child : f->GetMainPanel()->GetChildren())
        n += dynamic_cast<Page*>(child) != nullptr;
    return n;
}

static bool HasSettingsWindow()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (dynamic_cast<settingsFrame*>(w) && !w->IsBeingDeleted())
            return true;
    return false;
}

TEST(MainFrame, TheWindowShowsWithItsStartPageAndMakesTheOthersWhenOnScreenOrAskedFor)
{
    {
        RunningApp app("topic_id=6310\n", false);
        ASSERT_TRUE(app.started);
        mainFrame* f = app.frame;
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->IsShown());
        EXPECT_EQ(PagesOf<calendarPanel>(f), 1) << "the start page is there before the window shows";
        EXPECT_EQ(PagesOf<emailPanel>(f), 0);
        EXPECT_EQ(PagesOf<mediaPanel>(f), 0);
        EXPECT_FALSE(HasSettingsWindow());

        // Once on screen, the window makes its other pages by itself, each once and hidden.
        ASSERT_TRUE(testutil::RunEventsUntil([&] { return PagesOf<emailPanel>(f) == 1; }));
        EXPECT_EQ(PagesOf<mediaPanel>(f), 1);
        EXPECT_EQ(PagesOf<calendarPanel>(f), 1);
        for (int topic : f->GetTopics())
            if (wxWindow* page = f->GetPage(topic))
            {
                EXPECT_EQ(page->IsShown(), page == f->GetCurrentPanel()) << topic;
            }
        EXPECT_FALSE(HasSettingsWindow()) << "the settings window waits until it is opened";
        Click(f->FindWindow(NAV_SETTINGS));
        ASSERT_NE(f->GetSettingsWindow(), nullptr);
        EXPECT_TRUE(f->GetSettingsWindow()->IsShown());
        f->ShowSettings(false);
    }
    {
        // Something that needs a page before the window made it gets it at once, shown as asked.
        RunningApp app("topic_id=6310\nmodule_tv_button_visible=1\n", false);
        ASSERT_TRUE(app.started);
        mainFrame* f = app.frame;
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(PagesOf<mediaPanel>(f), 0);
        f->ShowTopic(NAV_MEDIA_TV, false);
        EXPECT_EQ(PagesOf<mediaPanel>(f), 1);
        ASSERT_NE(f->GetCurrentPanel(), nullptr);
        EXPECT_TRUE(f->GetCurrentPanel()->IsShown());
        EXPECT_EQ(static_cast<mediaPanel*>(f->GetCurrentPanel())->GetTopic(), MEDIA_TOPIC_TV);
        EXPECT_EQ(PagesOf<emailPanel>(f), 0);
        ASSERT_NE(f->GetPage(NAV_EMAIL), nullptr);
        EXPECT_EQ(PagesOf<emailPanel>(f), 1);
        EXPECT_FALSE(f->GetPage(NAV_EMAIL)->IsShown());
        testutil::RunEventsUntil([&] { return f->StartupStepsDone(); });
        EXPECT_EQ(PagesOf<mediaPanel>(f), 1) << "made once";
        EXPECT_EQ(PagesOf<emailPanel>(f), 1);
    }
}

TEST(MainFrame, OnTheInternetScreenTheWebViewComesAfterTheWindowAndNotAtAllWhenClosedAtOnce)
{
    // Nothing listens on the discard port: the start page fails at once, without the network.
    const std::string ini = "topic_id=6300\nbrowser_start_page=http://127.0.0.1:9/\n";
    {
        RunningApp app(ini, false);
        ASSERT_TRUE(app.started);
        ASSERT_NE(app.frame, nullptr);
        EXPECT_TRUE(app.frame->IsShown());
        EXPECT_EQ(wxWindow::FindWindowByName("wxWebView", app.frame), nullptr) << "the window shows first";
        EXPECT_TRUE(testutil::RunEventsUntil(
            [&] { return wxWindow::FindWindowByName("wxWebView", app.frame) != nullptr; }, 60000));
    }
    {
        RunningApp app(ini, false);
        ASSERT_TRUE(app.started);
        ASSERT_NE(app.frame, nullptr);
        app.frame->Close(true);
        bool made = false;
        EXPECT_TRUE(testutil::RunEventsUntil([&] {
            made = made || wxWindow::FindWindowByName("wxWebView") != nullptr;
            return wxGetApp().GetMainWindow() == nullptr;
        }));
        EXPECT_FALSE(made) << "a window closed before its first pass of the event loop starts no web engine";
    }
    {
        // Closed on the pass of the event loop that makes the view: making it runs no nested
        // loop (which would close the window under the view's maker), so the close comes after.
        RunningApp app(ini, false);
        ASSERT_TRUE(app.started);
        ASSERT_NE(app.frame, nullptr);
        bool madeBeforeClose = false;
        app.frame->CallAfter([&] {
            madeBeforeClose = wxWindow::FindWindowByName("wxWebView") != nullptr;
            wxGetApp().GetMainWindow()->Close(true);
        });
        EXPECT_TRUE(testutil::RunEventsUntil([&] { return wxGetApp().GetMainWindow() == nullptr; }, 60000));
        EXPECT_TRUE(madeBeforeClose);
    }
}

TEST(MainFrame, TheWindowIsBuiltFromThePlan)
{
    for (const char* ini : {"", "dedicated_navscreen=1\nmodule_writer_visible=0\n",
                            "module_browser_visible=0\nmodule_media_visible=0\nmodule_radio_button_visible=1\n"
                            "module_extapps_visible=1\nmodule_quitbutton_visible=0\n"})
    {
        SCOPED_TRACE(ini);
        RunningApp app(ini);
        mainFrame* f = app.frame;
        ASSERT_NE(f, nullptr);
        lumoraApp& a = wxGetApp();
        const MainWindowPlan plan = PlanMainWindow(a, *a.GetVariant(), AnyGameInstalled());
        ASSERT_FALSE(plan.moduleButtons.empty());

        EXPECT_EQ(f->GetTopics(), plan.topics);
        for (int topic = NAV_INTERNET; topic <= NAV_HOME; ++topic)
        {
            const bool planned = std::count(plan.topics.begin(), plan.topics.end(), topic) > 0;
            EXPECT_EQ(f->GetPage(topic) != nullptr, planned) << topic;
        }

        wxWindow* row = plan.dedicatedScreen ? f->GetPage(NAV_HOME) : f->GetMainPanel();
        std::vector<wxWindow*> buttons;
        for (wxWindow* w : row->GetChildren())
            if (w->GetId() >= NAV_INTERNET && w->GetId() <= NAV_EXTAPPS && dynamic_cast<bitmapButton*>(w))
                buttons.push_back(w);
        std::sort(buttons.begin(), buttons.end(), [](wxWindow* l, wxWindow* r) {
            const wxPoint a = l->GetPosition(), b = r->GetPosition();
            return a.y != b.y ? a.y < b.y : a.x < b.x;
        });
        std::vector<int> shown;
        for (wxWindow* w : buttons)
            shown.push_back(w->GetId());
        EXPECT_EQ(shown, plan.moduleButtons) << "in reading order on the screen";

        EXPECT_EQ(f->FindWindow(NAV_KEYBOARD) != nullptr, plan.keyboardButton);
        EXPECT_EQ(f->FindWindow(NAV_SETTINGS) != nullptr, plan.settingsButton);
        EXPECT_EQ(f->FindWindow(NAV_QUIT) != nullptr, plan.quitButton);
    }
}

TEST(MainFrame, DedicatedNavigationScreen)
{
    RunningApp app("dedicated_navscreen=1\ntopic_id=6302\nmodule_writer_visible=0\n");
    mainFrame* f = app.frame;
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetTopics().front(), NAV_HOME);
    EXPECT_EQ(f->GetCurrentTopic(), NAV_HOME) << "a stored hidden topic shows the navigation screen";
    EXPECT_TRUE(f->GetPage(NAV_HOME)->IsShown());
    EXPECT_EQ(f->GetHeader()->GetTitle(), "");
    testutil::SaveScreenshot(f, "mainframe_navigation_screen.png");

    wxWindow* email = f->GetPage(NAV_HOME)->FindWindow(NAV_EMAIL);
    ASSERT_NE(email, nullptr) << "module buttons sit on the navigation screen";
    EXPECT_EQ(dynamic_cast<bitmapRadioButton*>(email), nullptr) << "plain buttons there";
    Click(email);
    EXPECT_EQ(f->GetCurrentTopic(), NAV_EMAIL);
    EXPECT_FALSE(f->GetPage(NAV_HOME)->IsShown());

    wxWindow* menu = f->GetHeader()->FindWindow(NAV_HOME);
    ASSERT_NE(menu, nullptr) << "the header's MENU button leads back";
    Click(menu);
    EXPECT_EQ(f->GetCurrentTopic(), NAV_HOME);
}

TEST(MainFrame, QuitAsksAndNoLeavesNoPowerOffRequest)
{
    RunningApp app("powerdownonquit=1\n");
    mainFrame* f = app.frame;
    std::vector<wxString> asked;
    int answer = wxNO;
    SetNoticeHandler([&](const wxString& message, const wxString&, long, wxWindow*) {
        asked.push_back(message);
        return answer;
    });
    ASSERT_NE(TextOf("APP_QUIT"), TextOf("APP_SHUTDOWN"));
    // Without powering off the plain quit question comes; with it, the shut-down question.
    wxGetApp().SetBool(SETTING_POWERDOWNONQUIT, false, false);
    Click(f->FindWindow(NAV_QUIT));
    wxGetApp().SetBool(SETTING_POWERDOWNONQUIT, true, false);
    Click(f->FindWindow(NAV_QUIT));
    EXPECT_EQ(asked, (std::vector<wxString>{TextOf("APP_QUIT"), TextOf("APP_SHUTDOWN")})) << "quitask is on by default";
    EXPECT_FALSE(wxGetApp().m_powerOffAtExit) << "No leaves nothing to power off later";
    EXPECT_NE(wxGetApp().GetMainWindow(), nullptr);
    EXPECT_TRUE(f->IsShown());

    answer = wxYES;
    Click(f->FindWindow(NAV_QUIT));
    EXPECT_TRUE(app.Gone()) << "Yes ends the program";
    EXPECT_TRUE(wxGetApp().m_powerOffAtExit);

    // A restart asked for afterwards must not end in the computer switching off.
    wxGetApp().RequestRestart("settings");
    EXPECT_FALSE(wxGetApp().m_powerOffAtExit);
    wxGetApp().m_restartRequested = false;
    wxGetApp().m_restartReason.clear();

    // The exit asks the power seam once, as its very last step.
    wxGetApp().m_powerOffAtExit = true;
    int powerOffs = 0;
    auto old = platform::SetPowerOffHandler([&] { ++powerOffs; return true; });
    app.lifecycle.Shutdown(wxGetApp());
    platform::SetPowerOffHandler(old);
    EXPECT_EQ(powerOffs, 1);
}

namespace {

// A point of the window that belongs to no child, in screen coordinates.
bool BarePoint(wxWindow* w, wxPoint* found)
{
    const wxSize size = w->GetClientSize();
    for (int y = 1; y < size.y; y += 3)
        for (int x = 1; x < size.x; x += 3)
        {
            const wxPoint p = w->ClientToScreen(wxPoint(x, y));
            if (wxFindWindowAtPoint(p) == w)
            {
                *found = p;
                return true;
            }
        }
    return false;
}

} // namespace

TEST(MainFrame, CtrlShiftRightClickOpensTheMenuWithSettingsAndQuit)
{
    RunningApp app("module_settingsbutton_visible=0\nmodule_quitbutton_visible=0\nquitask=0\n");
    mainFrame* f = app.frame;
    EXPECT_EQ(f->FindWindow(NAV_SETTINGS), nullptr);
    EXPECT_EQ(f->FindWindow(NAV_QUIT), nullptr);

    // Every menu that opens is recorded and closed again at once.
    std::vector<std::vector<int>> opened;
    f->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& e) {
        if (wxMenu* menu = e.GetMenu())
        {
            std::vector<int> ids;
            for (wxMenuItem* item : menu->GetMenuItems())
                if (item->GetId() > 0) // not the title or its separator
                    ids.push_back(item->GetId());
            opened.push_back(ids);
            GtkWidget* popup = menu->m_menu;
            f->CallAfter([popup] { gtk_menu_shell_deactivate(GTK_MENU_SHELL(popup)); });
        }
        e.Skip();
    });

    wxPanel* panel = f->GetMainPanel();
    ASSERT_TRUE(testutil::WaitUntilPlaced(panel));
    wxPoint bare;
    ASSERT_TRUE(BarePoint(panel, &bare)) << "the main panel shows nowhere";
    wxUIActionSimulator sim;
    sim.MouseMove(bare);
    testutil::Settle();
    struct Case
    {
        const char* name;
        std::vector<int> keys;
        bool opens;
    } cases[] = {{"no key", {}, false},
                 {"Ctrl", {WXK_CONTROL}, false},
                 {"Shift", {WXK_SHIFT}, false},
                 {"Ctrl+Shift", {WXK_CONTROL, WXK_SHIFT}, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        opened.clear();
        for (int key : c.keys)
            sim.KeyDown(key);
        testutil::Settle();
        sim.MouseClick(wxMOUSE_BTN_RIGHT);
        testutil::Settle();
        for (int key : c.keys)
            sim.KeyUp(key);
        testutil::Settle();
        if (c.opens)
        {
            ASSERT_EQ(opened.size(), 1u) << "Ctrl+Shift with the right button opens the menu";
            EXPECT_EQ(opened[0], (std::vector<int>{NAV_SETTINGS, NAV_QUIT}));
        }
        else
        {
            EXPECT_TRUE(opened.empty()) << "no menu without both keys";
        }
    }

    // Its entries reach Settings and Quit.
    wxCommandEvent settings(wxEVT_MENU, NAV_SETTINGS);
    f->GetEventHandler()->ProcessEvent(settings);
    EXPECT_TRUE(f->GetSettingsWindow()->IsShown());

    wxCommandEvent quit(wxEVT_MENU, NAV_QUIT);
    f->GetEventHandler()->ProcessEvent(quit);
    EXPECT_TRUE(app.Gone()) << "without quitask the program ends at once";
}

// The navigation button of a launched program (the Apps screen's buttons share its ids).
static wxWindow* NavProgramButton(wxWindow* root, int id)
{
    if (auto* b = dynamic_cast<bitmapButton*>(root); b && b->GetId() == id && b->m_tagText == "extapp")
        return b;
    for (wxWindow* child : root->GetChildren())
        if (wxWindow* found = NavProgramButton(child, id))
            return found;
    return nullptr;
}

TEST(MainFrame, LaunchedProgramButtonsStartTheirProgram)
{
    // The program writes its marker, then runs until the test lets it end (at once when it is
    // started without the file that lets it end).
    testutil::TempDir dir;
    const wxString script = dir.File("write-marker"), other = dir.File("write-other-marker");
    for (const wxString& path : {script, other})
    {
        testutil::WriteFile(path, "#!/bin/sh\necho started > \"$1\"\nwhile [ -n \"$2\" ] && [ ! -e \"$2\" ]; do sleep 0.02; done\n");
        chmod(path.fn_str(), 0755);
    }
    // The desktop knows the marker program by a launcher with its own icon (written before
    // the start-up that would register the picture formats).
    wxInitAllImageHandlers();
    const wxString icon = dir.File("marker.png");
    wxImage red(48, 48);
    red.SetRGB(wxRect(0, 0, 48, 48), 200, 0, 0);
    ASSERT_TRUE(red.SaveFile(icon, wxBITMAP_TYPE_PNG));
    const wxString launcher = wxString::FromUTF8(g_get_user_data_dir()) + "/applications/lumora-test-marker.desktop";
    testutil::WriteFile(launcher, "[Desktop Entry]\nType=Application\nName=Marker\nExec=" +
                                      std::string(script.utf8_str()) + " %f\nIcon=" + std::string(icon.utf8_str()) +
                                      "\n");
    struct RemoveLauncher
    {
        wxString path;
        ~RemoveLauncher() { wxRemoveFile(path); }
    } removeLauncher{launcher};
    const wxString marker = dir.File("marker with blank.txt"), release = dir.File("release");
    const auto parameter = [&](const wxString& mark) {
        return "parameter=\"\\\"" + std::string(mark.utf8_str()) + "\\\" \\\"" + std::string(release.utf8_str()) +
               "\\\"\"\n";
    };
    const std::string ini = "module_extapps_visible=1\nnum_launched_apps=2\n"
                            "[launched_apps/app_00]\nlabel=Gone\npath=/nonexistent/program\nshow_in_main_nav=1\n"
                            "[launched_apps/app_01]\nlabel=Marker\npath=" + std::string(script.utf8_str()) + "\n" +
                            parameter(marker) + "show_in_main_nav=1\n";
    RunningApp app(ini);
    mainFrame* f = app.frame;
    EXPECT_EQ(NavProgramButton(f, EXTAPP_BUTTON_ID), nullptr) << "a missing program gets no button";
    wxWindow* button = NavProgramButton(f, EXTAPP_BUTTON_ID + 1);
    ASSERT_NE(button, nullptr) << "the next one still counts the missing entry";
    testutil::SaveScreenshot(f, "mainframe_launched_program.png");
    {
        auto* shown = dynamic_cast<bitmapButton*>(button);
        ASSERT_TRUE(shown && shown->GetBitmap() && shown->GetBitmap()->IsOk());
        const wxImage picture = shown->GetBitmap()->ConvertToImage();
        const int x = picture.GetWidth() / 2, y = picture.GetHeight() / 2;
        EXPECT_EQ(wxColour(picture.GetRed(x, y), picture.GetGreen(x, y), picture.GetBlue(x, y)), wxColour(200, 0, 0))
            << "the button shows the program's own icon";
    }

    // While the program runs the window is iconized and disabled, and its events keep being
    // handled: a timer of the test sees that and lets the program end. It comes back then.
    // The toolkit's iconize events are recorded as well as sampled, so a state that held only
    // between two ticks is not missed, and one that came back early is seen.
    // The display's window manager iconifies the window on its request.
    const auto iconized = [&] { return f->IsIconized(); };
    const auto launch = [&](wxWindow* b, const wxString& started) {
        ASSERT_NE(b, nullptr);
        std::remove(release.fn_str()); // it may not be there yet
        int iconizes = 0;
        const long long begin = wxGetLocalTimeMillis().GetValue(), giveUp = begin + 10000;
        bool sawIconized = false, sawDisabled = false, released = false, restoredEarly = false;
        std::string timeline; // for a failure's message
        const auto note = [&](const std::string& what) {
            timeline += "  +" + std::to_string(wxGetLocalTimeMillis().GetValue() - begin) + " ms " + what + "\n";
        };
        const auto onIconize = [&](wxIconizeEvent& event) {
            event.Skip();
            note(event.IsIconized() ? "iconized" : "restored");
            if (event.IsIconized())
            {
                sawIconized = true;
                ++iconizes;
            }
            else if (!released)
                restoredEarly = true;
        };
        f->Bind(wxEVT_ICONIZE, onIconize);
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (released || (!wxFileName::FileExists(started) && wxGetLocalTimeMillis().GetValue() < giveUp))
                return;
            sawIconized = iconized() || sawIconized;
            sawDisabled = sawDisabled || !f->IsEnabled();
            if ((sawIconized && sawDisabled) || wxGetLocalTimeMillis().GetValue() >= giveUp)
            {
                note(std::string("release: started ") + (wxFileName::FileExists(started) ? "yes" : "no"));
                released = true;
                testutil::WriteFile(release, "");
            }
        });
        timer.Start(20);
        Click(b);
        EXPECT_TRUE(testutil::RunEventsUntil([&] { return wxFileName::FileExists(release); }));
        timer.Stop();
        EXPECT_TRUE(wxFileName::FileExists(started)) << "the program did not start";
        EXPECT_TRUE(sawIconized) << "iconized while the program runs\n" << timeline;
        EXPECT_FALSE(restoredEarly) << "restored before the program ended\n" << timeline;
        EXPECT_TRUE(sawDisabled) << "disabled while the program runs";
        EXPECT_EQ(iconizes, 1) << timeline;
        EXPECT_TRUE(testutil::RunEventsUntil([&] { return !iconized(); })) << "back when it ends";
        EXPECT_TRUE(f->IsEnabled());
        f->Unbind(wxEVT_ICONIZE, onIconize);
    };
    launch(button, marker);

    // The list changes: the buttons are rebuilt, and each starts the program it shows.
    wxRemoveFile(marker);
    auto& apps = wxGetApp().m_launchedApps;
    apps.erase(apps.begin());
    LaunchedApp second = apps.front();
    second.label = "Other";
    second.path = other;
    second.parameter = "\"" + dir.File("other marker") + "\" \"" + release + "\"";
    apps.push_back(second);
    SignalBus::Get().Emit(SIGNAL_EXTAPPS_CHANGED, -1, "");
    ASSERT_TRUE(testutil::RunEventsUntil([&] {
        wxWindow* b = NavProgramButton(f, EXTAPP_BUTTON_ID + 1);
        return b && b->GetLabel() == "Other";
    })) << "the buttons were not rebuilt";
    {
        SCOPED_TRACE("the second button starts the program now second in the list");
        launch(NavProgramButton(f, EXTAPP_BUTTON_ID + 1), dir.File("other marker"));
    }
    EXPECT_FALSE(wxFileName::FileExists(marker));
    {
        SCOPED_TRACE("the first button starts the program now first in the list");
        launch(NavProgramButton(f, EXTAPP_BUTTON_ID), marker);
    }
}

TEST(MainFrame, NewMailBadge)
{
    RunningApp app("");
    mainFrame* f = app.frame;
    auto* email = dynamic_cast<bitmapButton*>(f->FindWindow(NAV_EMAIL));
    ASSERT_NE(email, nullptr);
    f->SetNewEmailCount(3);
    EXPECT_TRUE(email->GetBadge().shown);
    EXPECT_EQ(email->GetBadge().text, "3");
    f->SetNewEmailCount(0);
    EXPECT_FALSE(email->GetBadge().shown);
    f->SetNewEmailCount(2);
    f->ShowTopic(NAV_EMAIL, false);
    EXPECT_FALSE(email->GetBadge().shown) << "switching to Email clears the badge";
}

// A running program whose Internet screen starts on a page of a loopback server.
struct InternetScreenOnLoopback
{
    explicit InternetScreenOnLoopback(int topicId, const char* startPath = "/title?t=Start")
        : start(Url(startPath)),
          app(wxString::Format("topic_id=%d\nbrowser_start_page=%s\n", topicId, start).ToStdString())
    {
        if (app.frame)
            browser = dynamic_cast<BrowserPanel*>(app.frame->GetPage(NAV_INTERNET));
    }
    wxString Url(const char* path) const { return wxString::Format("http://127.0.0.1:%d%s", pages.Port(), path); }

    LoopbackScript pages{"http/browser_pages.py", {"127.0.0.1"}};
    const wxString start;
    RunningApp app;
    BrowserPanel* browser = nullptr;
};

TEST(MainFrame, ComingBackToTheInternetScreenKeepsItsPage)
{
    InternetScreenOnLoopback screen(6300);
    const wxString &start = screen.start, other = screen.Url("/title?t=Other");
    mainFrame* f = screen.app.frame;
    ASSERT_NE(f, nullptr);
    BrowserPanel* browser = screen.browser;
    ASSERT_NE(browser, nullptr);
    const auto shown = [&] { return browser->GetEngine() ? browser->GetEngine()->GetCurrentURL() : wxString(); };
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return shown() == start; }, 60000)) << shown();
    browser->LoadPage(other);
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return shown() == other; })) << shown();

    Click(f->FindWindow(NAV_EMAIL));
    ASSERT_EQ(f->GetCurrentTopic(), NAV_EMAIL);
    Click(f->FindWindow(NAV_INTERNET));
    ASSERT_EQ(f->GetCurrentTopic(), NAV_INTERNET);
    // Time enough for a load of the loopback start page to have begun.
    EXPECT_FALSE(testutil::RunEventsUntil([&] { return shown() == start; }, 1500)) << "the start page came again";
}

// The first visit finds the view made ahead (the engine started while the program was idle) and
// the address box tells at once which page is coming, never the view's own blank page.
TEST(MainFrame, TheFirstVisitToTheInternetScreenShowsTheStartPagesAddressWhileItLoads)
{
    InternetScreenOnLoopback screen(6309, "/slow?ms=4000&t=Start");
    mainFrame* f = screen.app.frame;
    ASSERT_NE(f, nullptr);
    BrowserPanel* browser = screen.browser;
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return wxWindow::FindWindowByName("wxWebView", browser) != nullptr; }))
        << "no web view was made while the program was idle";
    wxComboBox* address = browser->GetAddressBox();
    std::vector<wxString> shown;
    const auto note = [&] {
        if (shown.empty() || shown.back() != address->GetValue())
            shown.push_back(address->GetValue());
    };
    testutil::RunEventsUntil([&] { return note(), false; }, 1000); // the blank page of a new view comes and goes
    Click(f->FindWindow(NAV_INTERNET));
    ASSERT_EQ(f->GetCurrentTopic(), NAV_INTERNET);
    EXPECT_EQ(address->GetValue(), screen.start);
    // The page takes four seconds to come: what the box shows meanwhile.
    testutil::RunEventsUntil([&] { return note(), false; }, 2000);
    for (const wxString& value : shown)
        EXPECT_TRUE(value.empty() || value == screen.start) << "the address box showed " << value;
    EXPECT_EQ(address->GetValue(), screen.start);
}

// Notes the addresses the engine is about to load, for the screen's own rules behind it.
class NavigationSpy : public WebEngineListener
{
public:
    explicit NavigationSpy(WebEngineListener* next) : m_next(next) {}
    std::vector<wxString> asked;

    bool OnNavigating(const wxString& url) override
    {
        asked.push_back(url);
        return m_next->OnNavigating(url);
    }
    void OnNavigated(const wxString& url) override { m_next->OnNavigated(url); }
    void OnLoaded(const wxString& url) override { m_next->OnLoaded(url); }
    void OnError(const wxString& url) override { m_next->OnError(url); }
    void OnNewWindow(const wxString& url) override { m_next->OnNewWindow(url); }
    void OnUserClick() override { m_next->OnUserClick(); }
    void OnTitleChanged(const wxString& url, const wxString& title) override { m_next->OnTitleChanged(url, title); }

private:
    WebEngineListener* m_next;
};

// The share of rect on the screen in one colour.
double ShareOfColour(const wxRect& rect, unsigned char red, unsigned char green, unsigned char blue)
{
    const wxImage shot = platform::GrabScreen(rect);
    if (!shot.IsOk())
        return 0;
    long n = 0, all = 0;
    for (int y = 0; y < shot.GetHeight(); y += 4)
        for (int x = 0; x < shot.GetWidth(); x += 4, ++all)
            n += std::abs(shot.GetRed(x, y) - red) + std::abs(shot.GetGreen(x, y) - green) +
                     std::abs(shot.GetBlue(x, y) - blue) < 12;
    return all ? static_cast<double>(n) / all : 0;
}

// The start page loads while the user works on another screen, though it asks for the focus as
// it loads: that screen keeps its picture and the keys; the first visit shows the page without
// asking for it again.
TEST(MainFrame, TheStartPageLoadsAheadAndShowsAtTheFirstVisit)
{
    InternetScreenOnLoopback screen(6309, "/colour?c=2a7f62&t=Start");
    mainFrame* f = screen.app.frame;
    ASSERT_NE(f, nullptr);
    BrowserPanel* browser = screen.browser;
    ASSERT_NE(browser, nullptr);
    auto* contacts = dynamic_cast<contactsPanel*>(f->GetPage(NAV_CONTACTS));
    ASSERT_NE(contacts, nullptr);
    ASSERT_EQ(f->GetCurrentPanel(), contacts);
    wxWindow* field = contacts->GetField(0);
    field->SetFocus();
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return wxWindow::FindFocus() == field; }));
    const wxArrayString& visited = browser->GetController()->GetHistory().GetEntries();
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return !visited.empty() && visited.Last() == screen.start; }, 60000))
        << "the start page was not loaded ahead";
    // The screen takes the focus half a second after a load.
    testutil::RunEventsUntil([] { return false; }, 1500);
    EXPECT_EQ(wxWindow::FindFocus(), field) << "the page loaded ahead took the focus";
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(f->GetHandle()));
    EXPECT_TRUE(focus && (focus == field->GetHandle() || gtk_widget_is_ancestor(focus, field->GetHandle())))
        << "the keys go to " << (focus ? G_OBJECT_TYPE_NAME(focus) : "nothing");
    const wxRect area = contacts->GetScreenRect();
    EXPECT_LT(ShareOfColour(area, 0x2a, 0x7f, 0x62), 0.01) << "the page showed over the Contacts screen";
    EXPECT_EQ(f->GetCurrentPanel(), contacts);

    NavigationSpy spy(browser->GetController());
    browser->GetEngine()->SetListener(&spy);
    Click(f->FindWindow(NAV_INTERNET));
    ASSERT_EQ(f->GetCurrentTopic(), NAV_INTERNET);
    // The page's first picture fills the view (but for the page's own field, top left): a picture
    // drawn for the size the view had while hidden left a white band at its top. The view is
    // found as laid out, not as the screen's rect, which includes the tool bar.
    wxWindow* view = wxWindow::FindWindowByName("wxWebView", browser);
    ASSERT_NE(view, nullptr);
    double first = 0;
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return (first = ShareOfColour(view->GetScreenRect(), 0x2a, 0x7f, 0x62)) > 0.05; },
                                         60000));
    EXPECT_GT(first, 0.97) << "the page's first picture covered only part of the view";
    testutil::SaveScreenshot(f, "internet_first_visit_loaded_ahead.png");
    const wxRect top(view->GetScreenPosition() + wxPoint(0, 30), wxSize(view->GetSize().x, 150));
    EXPECT_GT(ShareOfColour(view->GetScreenRect(), 0x2a, 0x7f, 0x62), 0.97);
    EXPECT_GT(ShareOfColour(top, 0x2a, 0x7f, 0x62), 0.97) << "the top of the page area is not the page's";
    // Now the page has the keys.
    EXPECT_TRUE(testutil::RunEventsUntil(
        [&] { return wxWindow::FindFocus() && wxWindow::FindFocus()->GetName() == "wxWebView"; }));
    EXPECT_TRUE(spy.asked.empty()) << "the start page was asked for again: " << spy.asked.front();
    EXPECT_EQ(visited.size(), 1u);
    browser->GetEngine()->SetListener(browser->GetController());
}

// With no connection at the start, the start page loaded ahead fails; a link then opened from
// another screen is what the Internet screen shows, and the failed start page is not tried again
// over it as the screen shows.
TEST(MainFrame, ALinkOpenedAfterTheLoadAheadFailedIsWhatShows)
{
    int port = 0;
    const int closed = testutil::ListenOnLoopback(port, 1);
    ASSERT_GE(closed, 0);
    ::close(closed); // nothing listens there now: the connection is refused
    const wxString start = wxString::Format("http://127.0.0.1:%d/start", port);
    LoopbackScript pages{"http/browser_pages.py", {"127.0.0.1"}};
    const wxString link = wxString::Format("http://127.0.0.1:%d/title?t=Link", pages.Port());
    RunningApp app(wxString::Format("topic_id=6301\nbrowser_start_page=%s\n", start).ToStdString());
    mainFrame* f = app.frame;
    ASSERT_NE(f, nullptr);
    auto* browser = dynamic_cast<BrowserPanel*>(f->GetPage(NAV_INTERNET));
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return browser->GetController()->GetFailedUrl() == start; }, 60000))
        << "the start page was not loaded ahead, or did not fail";

    NavigationSpy spy(browser->GetController());
    browser->GetEngine()->SetListener(&spy);
    f->OpenInBrowser(link);
    ASSERT_EQ(f->GetCurrentTopic(), NAV_INTERNET);
    const wxArrayString& visited = browser->GetController()->GetHistory().GetEntries();
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return !visited.empty() && visited.Last() == link; }, 60000))
        << browser->GetEngine()->GetCurrentURL();
    // Time enough for a retry of the start page to have come and failed.
    testutil::RunEventsUntil([] { return false; }, 1500);
    EXPECT_EQ(browser->GetEngine()->GetCurrentURL(), link);
    EXPECT_EQ(spy.asked, std::vector<wxString>{link});
    EXPECT_EQ(browser->GetAddressBox()->GetValue(), link);
    browser->GetEngine()->SetListener(browser->GetController());
}


// A link from another screen opens the Internet screen on that page alone, while the start page
// is still loading ahead (handed to the engine moments before): the start page never comes over
// the link, nor is it asked for again.
TEST(MainFrame, ALinkOpensTheInternetScreenOnItsPageAlone)
{
    InternetScreenOnLoopback screen(6301, "/slow?ms=2000&t=Start");
    const wxString link = screen.Url("/title?t=Link");
    mainFrame* f = screen.app.frame;
    ASSERT_NE(f, nullptr);
    BrowserPanel* browser = screen.browser;
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return browser->GetController()->IsLoadingAhead(); }, 60000));
    NavigationSpy spy(browser->GetController());
    browser->GetEngine()->SetListener(&spy);
    f->OpenInBrowser(link);
    EXPECT_EQ(f->GetCurrentTopic(), NAV_INTERNET);
    const wxArrayString& visited = browser->GetController()->GetHistory().GetEntries();
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return !visited.empty() && visited.Last() == link; }, 60000))
        << browser->GetEngine()->GetCurrentURL();
    // Past the time the start page would have come.
    testutil::RunEventsUntil([] { return false; }, 2500);
    EXPECT_EQ(browser->GetEngine()->GetCurrentURL(), link);
    EXPECT_EQ(visited, wxArrayString(1, &link));
    EXPECT_EQ(std::count(spy.asked.begin(), spy.asked.end(), link), 1);
    browser->GetEngine()->SetListener(browser->GetController());
}

TEST(MainFrame, RestartAsksForUnappliedContactEditsAsQuitDoes)
{
    RunningApp app("topic_id=6309\n");
    mainFrame* f = app.frame;
    ASSERT_NE(f, nullptr);
    auto* contacts = dynamic_cast<contactsPanel*>(f->GetPage(NAV_CONTACTS));
    ASSERT_NE(contacts, nullptr);
    ASSERT_TRUE(Sql(gDB)->Run("INSERT INTO contacts(firstname,lastname) VALUES('Anna','Alpha')"));
    contacts->GetList()->Reload();
    contacts->GetList()->SelectIndex(0, true);
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return contacts->GetCurrentId() != -1; }));
    contacts->GetField(0)->SetValue("Annabel");

    std::vector<wxString> asked;
    SetNoticeHandler([&](const wxString& message, const wxString&, long, wxWindow*) {
        asked.push_back(message);
        return wxYES;
    });
    wxGetApp().RequestRestart("settings");
    EXPECT_TRUE(app.Gone());
    EXPECT_EQ(asked, std::vector<wxString>{TextOf("CONTACTS_APPLY_Q")});
    EXPECT_EQ(Sql(gDB)->QueryString("SELECT firstname FROM contacts WHERE lastname='Alpha'", ""), "Annabel");
    wxGetApp().m_restartRequested = false;
    wxGetApp().m_restartReason.clear();
}

TEST(MainFrame, MediaShownByTheProgramIsHighlightedInTheColumn)
{
    // As a drive import shows what it brought in.
    RunningApp app("topic_id=6310\n");
    mainFrame* f = app.frame;
    ASSERT_NE(f, nullptr);
    auto* media = dynamic_cast<bitmapRadioButton*>(f->FindWindow(NAV_MEDIA));
    auto* calendar = dynamic_cast<bitmapRadioButton*>(f->FindWindow(NAV_CALENDAR));
    ASSERT_NE(media, nullptr);
    ASSERT_NE(calendar, nullptr);
    ASSERT_TRUE(testutil::WaitUntilPlaced(media));
    const auto face = [](wxWindow* w) {
        w->Refresh();
        w->Update();
        testutil::Settle();
        return platform::GrabScreen(w->GetScreenRect());
    };
    const wxImage mediaBefore = face(media), calendarBefore = face(calendar);
    f->ShowMediaTopic(MEDIA_TOPIC_PICTURES, wxString());
    EXPECT_EQ(f->GetCurrentTopic(), NAV_MEDIA);
    EXPECT_TRUE(media->GetValue());
    EXPECT_FALSE(calendar->GetValue());
    const auto differs = [](const wxImage& a, const wxImage& b) {
        return a.GetSize() != b.GetSize() ||
               memcmp(a.GetData(), b.GetData(), size_t(a.GetWidth()) * a.GetHeight() * 3) != 0;
    };
    EXPECT_TRUE(differs(face(media), mediaBefore)) << "Media looks pressed now";
    EXPECT_TRUE(differs(face(calendar), calendarBefore)) << "Calendar no longer";
}
