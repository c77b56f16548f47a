// The settings window under Xvfb: its pages, the RESET button, saving the account on the way
// out, the restart question and the stored window place.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

#include <wx/checkbox.h>
#include <wx/filepicker.h>
#include <wx/fileconf.h>
#include <wx/sstream.h>
#include <wx/textctrl.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>
#include <wx/toolbook.h>
#include <gtk/gtk.h>

#include "app/app.h"
#include "app/texts.h"
#include "settings/settingsemailpanel.h"
#include "settings/settingsframe.h"
#include "support/fakecredentials.h"
#include "support/guiutil.h"
#include "support/runningapp.h"
#include "platform/screengrab.h"
#include "support/testutil.h"
#include "platform/widgets.h"
#include "ui/accessiblenames.h"

namespace {

// Every window built here contains the e-mail page, so the fake store keeps the tests off the
// system's keyring. It is a member and therefore still there when TearDown destroys the window.
struct SettingsWindow : ::testing::Test
{
    lumoraApp& app = wxGetApp();
    testutil::FakeCredentialStore store;
    settingsFrame* frame = nullptr;
    int questions = 0;
    int answer = wxNO;

    void SetUp() override
    {
        app.Init(gSettingsTable, "/", false);
        // In most tests the only yes/no question allowed is the one about restarting; another text
        // fails the check. The RESET test expects a different question and sets its own handler.
        SetNoticeHandler([this](const wxString& message, const wxString&, long style, wxWindow*) {
            if (style & wxYES_NO)
            {
                EXPECT_EQ(message, TextOf("SF_RESTART_REQUIRED"));
                ++questions;
                return answer;
            }
            return static_cast<int>(wxOK);
        });
    }
    void TearDown() override
    {
        if (frame)
            testutil::DestroyAndWait(frame);
        SetNoticeHandler(nullptr);
        // These are plain members of the one application object, reset by hand so that a restart
        // request or a debug log left on does not reach the next test.
        app.m_debugLogOn = false;
        app.m_restartRequested = false;
        app.m_restartReason.clear();
        app.Init(gSettingsTable, "/", false);
    }
    // Replaces the window in use. The default of -1 asks for no particular size, other values
    // stand for a stored one.
    void Make(int width = -1, int height = -1)
    {
        if (frame)
            testutil::DestroyAndWait(frame);
        frame = new settingsFrame(nullptr, 50, 50, width, height);
    }
    void Press(int id) { testutil::SendCommand(frame->FindWindow(id), wxEVT_BUTTON); }
    wxTextCtrl* Field(int id) { return dynamic_cast<wxTextCtrl*>(frame->FindWindow(id)); }
};

void Click(wxCheckBox* box)
{
    box->SetValue(!box->GetValue());
    testutil::SendCommand(box, wxEVT_CHECKBOX, box->GetValue());
}

} // namespace

TEST_F(SettingsWindow, PagesInOrderWithTheDebugPageOnlyWhileTheLogIsOn)
{
    for (bool debug : {false, true})
    {
        SCOPED_TRACE(debug ? "debug log on" : "debug log off");
        app.m_debugLogOn = debug;
        Make();
        // The Debug page sits just before About: with the log on there are 9 pages and About has
        // index 8, without it 8 pages and index 7.
        const int count = debug ? 9 : 8;
        ASSERT_EQ(frame->GetPageCount(), count);
        EXPECT_EQ(frame->GetAboutPageIndex(), count - 1);
        wxToolbook* book = frame->GetBook();
        const char* keys[] = {"SF_GENERAL", "SF_INTERNET", "SF_EMAIL", "SF_MEDIA", "SF_EXTAPPS", "SF_MODULES",
                              "SF_EXPERT", "SF_DEBUG"};
        // Stops before About, which is checked separately. With the log off that is 7 rounds, so
        // SF_DEBUG at index 7 of the list is not reached.
        for (int i = 0; i < count - 1; ++i)
            EXPECT_EQ(book->GetPageText(i), TextOf(keys[i])) << i;
        EXPECT_EQ(book->GetPageText(count - 1), TextOf("SF_ABOUT"));
        EXPECT_EQ(book->GetPage(SETTINGS_PAGE_EMAIL), static_cast<wxWindow*>(frame->GetEmailPage()));
        EXPECT_EQ(book->GetImageList()->GetImageCount(), count);
        EXPECT_EQ(book->GetImageList()->GetSize().x, 32);
        EXPECT_EQ(frame->GetSelectedPage(), 0);
        EXPECT_TRUE(frame->HasFlag(wxSTAY_ON_TOP));
        EXPECT_FALSE(frame->IsShown());
    }
}

// A screen reader reads each field by the label before it, as the desktop the program was
// written for does: the start page, the Expert page's folders (their typed path), the e-mail
// account's fields.
TEST_F(SettingsWindow, FieldsAreNamedByTheLabelsBeforeThem)
{
    Make();
    EXPECT_EQ(platform::GetAccessibleName(Field(SETTING_BROWSER_START_PAGE)), AccessibleNameOfLabel(TextOf("SB_START_PAGE")));
    // Finds the first folder picker by the name wxWidgets gives such controls. The name for the
    // screen reader has to be on its inner text field, where the path is typed.
    auto* picker = dynamic_cast<wxDirPickerCtrl*>(wxWindow::FindWindowByName("dirpicker", frame));
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(platform::GetAccessibleName(picker->GetTextCtrl()), AccessibleNameOfLabel(TextOf("SX_USER_IMAGE_PATH")));
    EXPECT_EQ(platform::GetAccessibleName(Field(SETTING_EMAIL_ADDRESS)), AccessibleNameOfLabel(TextOf("EMAIL_SETTINGS_EMAIL")));
    EXPECT_EQ(platform::GetAccessibleName(frame->FindWindow(SETTING_EMAIL_POP3SERVER + 2)), "SSL");
}

TEST_F(SettingsWindow, SelectPageIgnoresIndexesOutsideTheBookAndResetShowsOnlyOnTheEmailPage)
{
    Make();
    frame->Show();
    const int count = frame->GetPageCount();
    // The rows build on each other: an index outside the book must leave the page of the row
    // before. With 8 pages, -1 stays on 3, 8 stays on 0, 7 is selected, and 13 stays on 2.
    const struct
    {
        int index;
        int expected;
    } cases[] = {{3, 3}, {-1, 3}, {0, 0}, {count, 0}, {count - 1, count - 1}, {2, 2}, {count + 5, 2}};
    for (const auto& c : cases)
    {
        frame->SelectPage(c.index);
        EXPECT_EQ(frame->GetSelectedPage(), c.expected) << c.index;
        EXPECT_EQ(frame->GetResetButton()->IsShown(), c.expected == SETTINGS_PAGE_EMAIL) << c.index;
    }
}

TEST_F(SettingsWindow, LeavingByEitherWaySavesTheEmailPageWhateverPageIsCurrent)
{
    Make();
    int n = 0;
    for (int page : {SETTINGS_PAGE_GENERAL, SETTINGS_PAGE_EMAIL, SETTINGS_PAGE_MODULES})
        for (bool closeBox : {false, true})
        {
            // Every round gets its own name, six in all, so a name saved by an earlier round
            // cannot make a later one pass.
            const wxString name = wxString::Format("Name %d", ++n);
            SCOPED_TRACE(name.ToStdString());
            frame->Show();
            frame->SelectPage(page);
            // The field is found and changed even while another page is in front; saving must not
            // depend on the e-mail page being the current one.
            Field(SETTING_EMAIL_REALNAME)->ChangeValue(name);
            if (closeBox)
                EXPECT_FALSE(frame->Close()) << "the window stays, hidden";
            else
                Press(ID_SETTINGS_CLOSE_WINDOW);
            EXPECT_FALSE(frame->IsShown());
            EXPECT_EQ(app.GetString(SETTING_EMAIL_REALNAME), name);
        }
    EXPECT_EQ(questions, 0) << "nothing needs a restart";
}

TEST_F(SettingsWindow, RestartIsOfferedAtEveryCloseButtonWhileNeededAndNeverAtTheCloseBox)
{
    Make();
    // Unticking a setting that needs a restart and ticking it again still needs one.
    wxCheckBox* box = app.CreateCheckBox(frame->GetBook()->GetPage(0), SETTING_FULLSCREEN, wxDefaultSize);
    ASSERT_NE(box, nullptr);
    Click(box);
    Click(box);
    EXPECT_TRUE(app.GetBool(SETTING_FULLSCREEN));

    answer = wxNO;
    // A No does not settle the matter: the restart stays due, so the question count rises with
    // each press, 1 and then 2.
    for (int round = 1; round <= 2; ++round)
    {
        frame->Show();
        Press(ID_SETTINGS_CLOSE_WINDOW);
        EXPECT_EQ(questions, round);
        EXPECT_FALSE(app.m_restartRequested);
    }
    frame->Show();
    frame->Close();
    EXPECT_EQ(questions, 2) << "the close box never asks";

    answer = wxYES;
    frame->Show();
    Press(ID_SETTINGS_CLOSE_WINDOW);
    EXPECT_EQ(questions, 3);
    EXPECT_TRUE(app.m_restartRequested);
    EXPECT_EQ(app.m_restartReason, "settings");
}

TEST_F(SettingsWindow, ResetAsksOnlyOnTheEmailPage)
{
    Make();
    frame->Show();
    int resetQuestions = 0;
    // Takes the place of the fixture's handler, which would report this question as a wrong text.
    SetNoticeHandler([&](const wxString& message, const wxString&, long, wxWindow*) {
        EXPECT_EQ(message, TextOf("EMAIL_SETTINGS_CONFIRM_RESET"));
        ++resetQuestions;
        return static_cast<int>(wxNO);
    });
    frame->SelectPage(SETTINGS_PAGE_MEDIA);
    // The button is hidden on this page, but the event is sent to it directly, so the window
    // itself has to check which page is current.
    Press(ID_SETTINGS_RESET);
    EXPECT_EQ(resetQuestions, 0);
    frame->SelectPage(SETTINGS_PAGE_EMAIL);
    Press(ID_SETTINGS_RESET);
    EXPECT_EQ(resetQuestions, 1);
    EXPECT_TRUE(frame->IsShown());
}

TEST_F(SettingsWindow, PlaceIsStoredOnlyWhileTheWindowIsOnTheDisplays)
{
    Make(640, 480);
    // Moves the window, lets it write its place and returns "x y width height", or "none" when no
    // x was written. Reading the entries back with 0 as default would not tell a missing place
    // from a real 0.
    const auto written = [&](const wxPoint& where) {
        frame->Move(where);
        wxStringInputStream empty("");
        // A configuration read from an empty stream starts with no entries, so nothing from an
        // earlier call or from a file on disk can pass for a place written now.
        wxFileConfig config(empty);
        // Expected to succeed even when the place is left out: a window off the displays is no
        // error.
        EXPECT_TRUE(frame->WriteConfig(&config));
        return config.HasEntry("/UI/settingsx") ? wxString::Format("%ld %ld %ld %ld", config.ReadLong("/UI/settingsx", 0),
                                                                   config.ReadLong("/UI/settingsy", 0),
                                                                   config.ReadLong("/UI/settingsw", 0),
                                                                   config.ReadLong("/UI/settingsh", 0))
                                                : wxString("none");
    };
    const wxSize size = frame->GetSize();
    EXPECT_EQ(written(wxPoint(100, 60)), wxString::Format("100 60 %d %d", size.x, size.y));
    // Far right of the display, and below far above and left of it. Such a place must not be
    // stored, or the window would open out of sight next time.
    EXPECT_EQ(written(wxPoint(5000, 60)), "none");
    EXPECT_EQ(written(wxPoint(-2000, -2000)), "none");
}

TEST_F(SettingsWindow, NeverNarrowerThanItsContentsPlus32)
{
    // Asks for far less than the contents need, so the size checked below comes from the window's
    // own minimum.
    Make(10, 10);
    frame->SelectPage(SETTINGS_PAGE_EMAIL); // RESET shown: the widest button row
    const wxSize fitted = frame->GetSizer()->ComputeFittingWindowSize(frame);
    // The 32 extra pixels apply to the width only: contents 500 wide need a window of at least
    // 532, while the height just has to fit.
    EXPECT_GE(frame->GetSize().x, fitted.x + 32);
    EXPECT_GE(frame->GetSize().y, fitted.y);
    EXPECT_EQ(frame->GetMinSize().x, frame->GetFittedSize().x + 32);

    const wxSize larger(fitted.x + 100, fitted.y + 20);
    Make(larger.x, larger.y);
    EXPECT_EQ(frame->GetSize(), larger) << "a larger stored size is kept";
}

TEST_F(SettingsWindow, EveryPageHasTheRoomItsContentsNeedOnceShown)
{
    // A page's text fields know their true height only once the page is shown: a window
    // measured before left the last boxes of the e-mail page lying over each other.
    Make(600, 440);
    frame->Show();
    testutil::RunEventsUntil([&] { return frame->IsShownOnScreen(); });
    // Drops the remembered best size of the page and of everything inside it. Without that,
    // CalcMin could go on using sizes measured before the page was shown, and the check would
    // compare with outdated numbers.
    std::function<void(wxWindow*)> forget = [&](wxWindow* window) {
        window->InvalidateBestSize();
        for (wxWindow* child : window->GetChildren())
            forget(child);
    };
    for (int page = 0; page < frame->GetPageCount(); ++page)
    {
        frame->SelectPage(page);
        wxWindow* shown = frame->GetBook()->GetPage(page);
        if (!shown->GetSizer())
            continue; // a page still empty
        wxSize needed;
        // Done once the window has grown to what the shown page needs.
        testutil::RunEventsUntil([&] {
            forget(shown);
            needed = shown->GetSizer()->CalcMin();
            // Ends the wait on the height, the part that changes after showing. If the window does
            // not grow in time the loop gives up, and the checks below report which page is too
            // small.
            return shown->IsShownOnScreen() && shown->GetClientSize().y >= needed.y;
        });
        EXPECT_GE(shown->GetClientSize().y, needed.y) << "page " << page;
        EXPECT_GE(shown->GetClientSize().x, needed.x) << "page " << page;
    }
}

TEST_F(SettingsWindow, VisitingThePagesAgainDoesNotGrowTheWindow)
{
    Make(600, 440);
    // The window grows once after a page's first paint; on a loaded display that paint may come
    // long after the page shows, so the first visit waits for it and for the growth it asks.
    // Shared with the handlers: the window may still paint while it is torn down after the case.
    const auto paintedPages = std::make_shared<std::set<wxWindow*>>();
    std::set<wxWindow*>& painted = *paintedPages;
    for (int page = 0; page < frame->GetPageCount(); ++page)
    {
        wxWindow* shown = frame->GetBook()->GetPage(page);
        // Bound before the window is shown so that no first paint is missed. Skip() passes the
        // event on, so the page is still painted as usual.
        shown->Bind(wxEVT_PAINT, [paintedPages, shown](wxPaintEvent& event) {
            paintedPages->insert(shown);
            event.Skip();
        });
    }
    frame->Show();
    testutil::RunEventsUntil([&] { return frame->IsShownOnScreen(); });
    const auto visitAll = [&] {
        for (int page = 0; page < frame->GetPageCount(); ++page)
        {
            frame->SelectPage(page);
            wxWindow* shown = frame->GetBook()->GetPage(page);
            testutil::RunEventsUntil([&] { return shown->IsShownOnScreen() && painted.count(shown); });
            // Lets through the events the first paint has left in the queue, among them a request
            // to grow, before the room is measured.
            wxYield();
            // A page without a sizer states no minimum, so there is nothing to wait for.
            if (!shown->GetSizer())
                continue;
            testutil::RunEventsUntil([&] {
                const wxSize needed = shown->GetSizer()->CalcMin();
                const wxSize room = shown->GetClientSize();
                return room.x >= needed.x && room.y >= needed.y;
            });
        }
    };
    visitAll();
    // The first tour may enlarge the window, so the size counts only from here. Two more tours
    // follow because growth by a few pixels at each visit would add up and show.
    const wxSize settled = frame->GetSize();
    visitAll();
    visitAll();
    EXPECT_EQ(frame->GetSize(), settled);
}

namespace {

// Walks the window tree downwards and adds each static text it meets, including those inside
// nested panels. The starting window itself is not tested, and labels already in the list stay.
void CollectLabels(wxWindow* window, std::vector<wxStaticText*>& labels)
{
    for (wxWindow* child : window->GetChildren())
    {
        if (auto* label = dynamic_cast<wxStaticText*>(child))
            labels.push_back(label);
        CollectLabels(child, labels);
    }
}

} // namespace

TEST(SettingsWindowOnScreen, EveryTabAndEveryEmailLabelShowsWholeAt1280x800)
{
    GtkSettings* gtk = gtk_settings_get_default();
    // GTK takes this resolution in 1024ths of a dot per inch: 96 becomes 98304 and 144 becomes
    // 147456. It is set before the program starts, so its windows are built with the larger fonts.
    for (int dpi : {96, 144})
    {
        SCOPED_TRACE(wxString::Format("%d dpi", dpi).ToStdString());
        // Fonts and the program's own lengths as on a screen of that resolution.
        g_object_set(gtk, "gtk-xft-dpi", dpi * 1024, nullptr);
        testutil::RunningApp run("autoupdate=0\nquitask=0\ntopic_id=6310\n");
        ASSERT_TRUE(run.started);
        lumoraApp& app = wxGetApp();
        // The program's own lengths follow this value, so it is set before the settings window is
        // asked for, as is the debug log that adds a ninth tab.
        app.m_screenDPI = dpi;
        app.m_debugLogOn = true; // the most tabs there can be
        run.frame->ShowSettings(true, SETTINGS_PAGE_EMAIL);
        settingsFrame* settings = run.frame->GetSettingsWindow();
        ASSERT_NE(settings, nullptr);
        ASSERT_TRUE(testutil::WaitUntilShown(settings));
        wxWindow* page = settings->GetBook()->GetCurrentPage();
        // The condition is never true, so this simply handles events for the full 500 milliseconds
        // and leaves the page time to grow.
        testutil::RunEventsUntil([] { return false; }, 500); // grown to what the page needs
        const wxRect screen(0, 0, 1280, 800);
        // Placed again by the window manager as it grows: on a loaded machine that comes later.
        EXPECT_TRUE(testutil::RunEventsUntil([&] { return screen.Contains(settings->GetScreenRect()); }))
            << "the window fits the screen: " << settings->GetScreenRect().x << "," << settings->GetScreenRect().y << " "
            << settings->GetScreenRect().width << " x " << settings->GetScreenRect().height;

        // Goes down to the GTK toolbar behind the tabs, because only GTK knows which items it has
        // moved into the overflow menu for lack of width. Such an item still counts as a page but
        // is not on screen.
        GtkToolbar* bar = static_cast<wxToolBar*>(settings->GetBook()->GetToolBar())->GTKGetToolbar();
        const int tabs = gtk_toolbar_get_n_items(bar);
        EXPECT_EQ(tabs, settings->GetPageCount());
        for (int i = 0; i < tabs; ++i)
        {
            GtkWidget* tab = GTK_WIDGET(gtk_toolbar_get_nth_item(bar, i));
            EXPECT_TRUE(gtk_widget_get_mapped(tab) && gtk_widget_get_child_visible(tab))
                << settings->GetBook()->GetPageText(i) << " is hidden behind the overflow arrow";
        }

        std::vector<wxStaticText*> labels;
        CollectLabels(page, labels);
        // The visible area of the page in screen coordinates, the same ones GetScreenRect gives
        // for the labels, so the two can be compared however deeply a label is nested.
        const wxRect shownPage(page->GetScreenPosition(), page->GetClientSize());
        for (wxStaticText* label : labels)
        {
            // Labels the page hides at the moment have no place to check.
            if (!label->IsShownOnScreen())
                continue;
            const wxString text = label->GetLabel();
            // A label narrower than its own text in its own font is cut off at the end, which
            // happens first with long texts at 144 dpi.
            EXPECT_GE(label->GetSize().x, label->GetTextExtent(text).x) << text << " is cut";
            EXPECT_TRUE(shownPage.Contains(label->GetScreenRect())) << text << " lies outside the page";
        }
        // Every page on screen, to be looked at.
        const wxString folder = wxString(LUMORA_BINARY_DIR) + "/screenshots";
        wxFileName::Mkdir(folder, 0755, wxPATH_MKDIR_FULL);
        for (int i = 0; i < settings->GetPageCount(); ++i)
        {
            settings->SelectPage(i);
            settings->Raise();
            // Gives the page 300 milliseconds to appear; the forced repaint after it makes sure
            // the picture shows this page and not the one before.
            testutil::RunEventsUntil([] { return false; }, 300);
            settings->Refresh();
            settings->Update();
            testutil::Settle();
            // Page and resolution are both in the name, as in settings_page0_96dpi.png, so the
            // second round does not overwrite the pictures of the first.
            platform::GrabScreen(screen).SaveFile(folder + wxString::Format("/settings_page%d_%ddpi.png", i, dpi),
                                                  wxBITMAP_TYPE_PNG);
        }
        // The window is hidden and the two application members are put back while this run of the
        // program still exists; the next round starts from 96 dpi with the log off.
        run.frame->ShowSettings(false);
        app.m_debugLogOn = false;
        app.m_screenDPI = 96;
    }
    // The GTK settings object is shared by the whole process, so later tests would otherwise be
    // laid out with the fonts of 144 dpi.
    g_object_set(gtk, "gtk-xft-dpi", 96 * 1024, nullptr);
}
