// The Email screen in the real main window over generated e-mails: folders, selection and
// delete with the keyboard, trash and undelete, badges, search, the auto-receive timer, the
// sash across a restart, background results, and a screenshot of the whole screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include <gdk/gdk.h>
#include <wx/dcmemory.h>
#include <wx/splitter.h>
#include <wx/textctrl.h>
#include <wx/notebook.h>
#include <wx/uiaction.h>

#include "app/datetexts.h"
#include "app/signalbus.h"
#include "app/svmanager.h"
#include "app/texts.h"
#include "data/db.h"
#include "data/private/statements.h"
#include "email/emaileditview.h"
#include "email/emaillist.h"
#include "email/emaillistviews.h"
#include "email/emailpanel.h"
#include "support/dbcheck.h"
#include "support/dbcolumn.h"
#include "support/emailfixture.h"
#include "support/fakemainwindow.h"
#include "support/runningapp.h"
#include "ui/bitmapbutton.h"
#include "ui/statictext.h"
#include "ui/stickypanel.h"

namespace {

constexpr int kRows = 30;

struct Balloon
{
    wxString message;
    wxWindow* target;
};
std::vector<Balloon> gBalloons;

bool RecordBalloon(wxWindow*, wxWindow* target, const wxRect&, const wxString&, const wxString& message, int, int, int)
{
    gBalloons.push_back({message, target});
    return true;
}

struct EmailScreen : ::testing::Test
{
    std::unique_ptr<testutil::RunningApp> app;
    emailPanel* panel = nullptr;
    EmailVListCtrl* list = nullptr;
    testutil::EmailFixtureShape shape;
    int questions = 0;
    std::vector<wxString> told;
    int answer = wxYES;

    void SetUp() override { Start("topic_id=6301\n", true); }
    void TearDown() override
    {
        SetNoticeHandler(nullptr);
        app.reset();
    }

    void Start(const std::string& ini, bool fill,
               const std::function<void(const testutil::HomeScope&)>& prepare = nullptr)
    {
        app = std::make_unique<testutil::RunningApp>(ini, wxString(), prepare);
        ASSERT_TRUE(app->started);
        panel = dynamic_cast<emailPanel*>(app->frame->GetPage(6301));
        ASSERT_NE(panel, nullptr);
        list = panel->GetList();
        shape.count = kRows;
        shape.now = wxDateTime::Now();
        if (fill)
        {
            ASSERT_TRUE(testutil::FillEmailFixture(*gDB, shape));
        }
        gBalloons.clear();
        wxGetApp().SetBalloonPresenter(&RecordBalloon);
        SetNoticeHandler([this](const wxString& message, const wxString&, long style, wxWindow*) {
            ++questions;
            told.push_back(message);
            return (style & wxYES_NO) ? answer : static_cast<int>(wxOK);
        });
        wxGetApp().SetBool(SETTING_EMAIL_DELETE_CONFIRMATION, true, false);
        panel->SetFolder(EMAIL_VIEW_INBOX);
        CheckBitmapButton(panel, ID_EMAIL_INBOX, false);
        testutil::RunEventsUntil([] { return false; }, 100);
    }

    // What a view lists, newest first, worked out from the fixture's rules.
    std::vector<int> Expected(int view) const
    {
        std::vector<int> ids;
        for (int i = 0; i < shape.count; ++i)
        {
            const testutil::EmailFixtureRow row = testutil::FixtureRow(shape, i);
            if (view == EMAIL_VIEW_TRASH ? row.deleted : (!row.deleted && row.folder == view))
                ids.push_back(i + 1);
        }
        return ids;
    }

    std::vector<int> Shown() const
    {
        std::vector<int> ids;
        for (size_t i = 0; i < list->GetItemCount(); ++i)
            ids.push_back(list->IdAt(static_cast<int>(i)));
        return ids;
    }

    std::vector<int> Selected() const
    {
        std::vector<int> ids;
        list->GetSelectedIds(ids);
        return ids;
    }

    int Count(const char* sql) { return Sql(gDB)->QueryInt(sql, -1); }

    // The click goes through the X server, which on a loaded machine may deliver it after the
    // click's own wait: it waits (a while at most) until the button has sent it and the screen
    // has handled it.
    void Click(int id)
    {
        bitmapButton* b = panel->GetButton(id);
        ASSERT_NE(b, nullptr) << id;
        ASSERT_TRUE(b->IsShownOnScreen()) << id;
        struct Seen
        {
            bool clicked = false;
            void OnButton(wxCommandEvent& event)
            {
                clicked = true;
                event.Skip();
            }
        } seen;
        b->Bind(wxEVT_BUTTON, &Seen::OnButton, &seen);
        testutil::ClickCentre(b);
        testutil::RunEventsUntil([&] { return seen.clicked; }, 10000);
        b->Unbind(wxEVT_BUTTON, &Seen::OnButton, &seen);
    }

    // Types a phrase into the search field and presses Return, as the user does.
    void TypeSearch(const char* phrase)
    {
        wxTextCtrl* text = panel->GetSearchText();
        text->Clear();
        text->SetFocus();
        wxUIActionSimulator sim;
        sim.MouseMove(text->GetScreenRect().GetPosition() + text->GetSize() / 2);
        testutil::Settle();
        sim.Text(phrase);
        sim.Char(WXK_RETURN);
        testutil::Settle();
    }

    // Keys go to the list: the pointer rests over it and it has the focus.
    void KeysToList()
    {
        wxUIActionSimulator sim;
        sim.MouseMove(list->GetScreenRect().GetPosition() + wxPoint(10, list->GetSize().y - 5));
        list->SetFocus();
        testutil::Settle();
    }
};

} // namespace

TEST_F(EmailScreen, EachFolderButtonListsItsRowsNewestFirstWithItsButtons)
{
    const struct
    {
        int button;
        int view;
        std::vector<int> shown; // the view's buttons; every other one is hidden
    } cases[] = {
        {ID_EMAIL_OUTBOX, EMAIL_VIEW_OUTBOX, {ID_EMAIL_EDIT, ID_EMAIL_DELETE, ID_EMAIL_PRINT}},
        {ID_EMAIL_SENT, EMAIL_VIEW_SENT, {ID_EMAIL_DELETE, ID_EMAIL_PRINT, ID_EMAIL_FORWARD, ID_EMAIL_SEARCH}},
        {ID_EMAIL_SEARCHRESULTS, EMAIL_VIEW_SEARCH, {ID_EMAIL_DELETE, ID_EMAIL_PRINT}},
        {ID_EMAIL_TRASH, EMAIL_VIEW_TRASH, {ID_EMAIL_UNDELETE, ID_EMAIL_EMPTY_TRASH}},
        {ID_EMAIL_INBOX, EMAIL_VIEW_INBOX,
         {ID_EMAIL_DELETE, ID_EMAIL_PRINT, ID_EMAIL_REPLY, ID_EMAIL_FORWARD, ID_EMAIL_SEARCH}},
    };
    const int viewButtons[] = {ID_EMAIL_EDIT,    ID_EMAIL_DELETE,   ID_EMAIL_PRINT,       ID_EMAIL_REPLY,
                               ID_EMAIL_FORWARD, ID_EMAIL_UNDELETE, ID_EMAIL_EMPTY_TRASH, ID_EMAIL_SEARCH};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.view);
        Click(c.button);
        EXPECT_EQ(panel->GetView(), c.view);
        // Without a search the search results are empty.
        const std::vector<int> expected = c.view == EMAIL_VIEW_SEARCH ? std::vector<int>() : Expected(c.view);
        EXPECT_EQ(Shown(), expected);
        for (int id : viewButtons)
        {
            const bool wanted = std::find(c.shown.begin(), c.shown.end(), id) != c.shown.end();
            EXPECT_EQ(panel->GetButton(id)->IsShown(), wanted) << id;
        }
        EXPECT_EQ(panel->GetSearchText()->IsShown(),
                  c.view == EMAIL_VIEW_INBOX || c.view == EMAIL_VIEW_SENT);
        if (expected.empty())
        {
            EXPECT_EQ(panel->GetCurrentId(), -1);
            continue;
        }
        // The first row is selected and shown; one selected row enables the single-row buttons.
        EXPECT_EQ(Selected(), std::vector<int>{expected.front()});
        EXPECT_EQ(panel->GetCurrentId(), expected.front());
        EXPECT_EQ(panel->GetViewPanel()->GetShownSubject(), wxString::Format("Subject %d", expected.front() - 1));
        for (int id : c.shown)
            EXPECT_TRUE(panel->GetButton(id)->IsEnabled()) << id;
    }
}

TEST_F(EmailScreen, AnUnreadRowCarriesMoreInkThanTheSameRowRead)
{
    const wxSize size(420, 48);
    // One date for all three rows: a minute turning between them would change the ink.
    const wxString date = FormatDateTime(wxDateTime::Now());
    const auto ink = [&](int read) {
        wxBitmap bitmap(size, 24);
        wxMemoryDC dc(bitmap);
        MailListRow row{1, read, "Ann Example <ann@example.org>", "me <me@example.org>",
                           "Greetings from the seaside", date};
        list->PaintRow(dc, wxRect(size), row, false, false);
        dc.SelectObject(wxNullBitmap);
        const wxImage image = bitmap.ConvertToImage();
        int dark = 0;
        for (int y = 0; y < size.y - 1; ++y) // the bottom line is the same in both
            for (int x = 0; x < size.x; ++x)
                dark += image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 3 * 160;
        return dark;
    };
    const int unread = ink(0), read = ink(1);
    EXPECT_GT(read, 0);
    EXPECT_GT(unread, read + read / 10);
    EXPECT_EQ(ink(2), unread) << "only 1 counts as read";
}

TEST_F(EmailScreen, CtrlAThenDeleteMovesEveryRowToTheTrash)
{
    const struct
    {
        const char* what;
        bool confirmation;
        bool shift;
        int questions;
    } cases[] = {
        {"asks once", true, false, 1},
        {"Shift held: no question", true, true, 0},
        {"confirmation off: no question", false, false, 0},
    };
    const std::vector<int> inbox = Expected(EMAIL_VIEW_INBOX);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Sql(gDB)->Run("UPDATE emails SET deleted = ((id - 1) % 10 = 9)"));
        wxGetApp().SetBool(SETTING_EMAIL_DELETE_CONFIRMATION, c.confirmation, false);
        panel->SetFolder(EMAIL_VIEW_INBOX);
        questions = 0;
        KeysToList();
        wxUIActionSimulator sim;
        sim.Char('a', wxMOD_CONTROL);
        testutil::Settle();
        EXPECT_EQ(Selected().size(), inbox.size());
        // The screen asks the keyboard's state while it handles the key: Shift stays down
        // until then.
        if (c.shift)
            sim.KeyDown(WXK_SHIFT);
        sim.Char(WXK_DELETE);
        testutil::Settle();
        if (c.shift)
            sim.KeyUp(WXK_SHIFT);
        testutil::Settle();
        EXPECT_EQ(questions, c.questions);
        EXPECT_TRUE(Shown().empty());
        EXPECT_EQ(panel->GetCurrentId(), -1);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM emails WHERE folder_id=1 AND deleted=0"), 0);
    }
    // A No keeps everything.
    ASSERT_TRUE(Sql(gDB)->Run("UPDATE emails SET deleted = ((id - 1) % 10 = 9)"));
    wxGetApp().SetBool(SETTING_EMAIL_DELETE_CONFIRMATION, true, false);
    panel->SetFolder(EMAIL_VIEW_INBOX);
    answer = wxNO;
    Click(ID_EMAIL_DELETE);
    EXPECT_EQ(Shown(), inbox);
}

TEST_F(EmailScreen, DeletingSelectsTheNextRowAndUndeleteReturnsThem)
{
    wxGetApp().SetBool(SETTING_EMAIL_DELETE_CONFIRMATION, false, false);
    std::vector<int> inbox = Expected(EMAIL_VIEW_INBOX);
    ASSERT_GE(inbox.size(), 4u);

    // The bottom row: the one above it is selected and shown.
    list->SelectIndex(static_cast<int>(inbox.size()) - 1, true);
    Click(ID_EMAIL_DELETE);
    const int bottom = inbox.back();
    inbox.pop_back();
    EXPECT_EQ(Shown(), inbox);
    EXPECT_EQ(Selected(), std::vector<int>{inbox.back()});
    EXPECT_EQ(panel->GetCurrentId(), inbox.back());

    // A row in the middle: the one below it.
    list->SelectIndex(1, true);
    const int middle = inbox[1];
    Click(ID_EMAIL_DELETE);
    EXPECT_EQ(Selected(), std::vector<int>{inbox[2]});

    // Both are in the trash; undelete puts them back.
    Click(ID_EMAIL_TRASH);
    std::vector<int> trash = Shown();
    EXPECT_NE(std::find(trash.begin(), trash.end(), bottom), trash.end());
    EXPECT_NE(std::find(trash.begin(), trash.end(), middle), trash.end());
    list->DeselectAll();
    list->SelectItem(list->IndexOfId(bottom), true);
    list->SelectItem(list->IndexOfId(middle), true);
    panel->UpdateSelectionButtons();
    Click(ID_EMAIL_UNDELETE);
    EXPECT_EQ(Shown().size(), trash.size() - 2);
    Click(ID_EMAIL_INBOX);
    EXPECT_EQ(Shown(), Expected(EMAIL_VIEW_INBOX));

    // The only e-mail of a view: afterwards nothing is selected and the view is empty.
    ASSERT_TRUE(Sql(gDB)->Run("UPDATE emails SET deleted=1 WHERE folder_id=2 AND id<>2"));
    Click(ID_EMAIL_OUTBOX);
    ASSERT_EQ(Shown(), std::vector<int>{2});
    Click(ID_EMAIL_DELETE);
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(Selected().empty());
    EXPECT_EQ(panel->GetCurrentId(), -1);
    EXPECT_EQ(panel->GetViewPanel()->GetEmailId(), -1);
    EXPECT_EQ(panel->GetViewPanel()->GetShownSubject(), "");
    EXPECT_FALSE(panel->GetButton(ID_EMAIL_DELETE)->IsEnabled());
}

TEST_F(EmailScreen, MarkAllAsReadClearsTheInboxBadgeAndLeavesOtherViewsAlone)
{
    wxGetApp().SetBool(SETTING_EMAIL_SHOW_BUTTON_OVERLAYS, true, false);
    panel->UpdateCounts();
    bitmapButton* inbox = panel->GetButton(ID_EMAIL_INBOX);
    bitmapButton* outbox = panel->GetButton(ID_EMAIL_OUTBOX);
    const int unread = Count("SELECT COUNT(*) FROM emails WHERE folder_id=1 AND read=0 AND deleted=0");
    ASSERT_GT(unread, 0);
    EXPECT_TRUE(inbox->GetBadge().shown);
    EXPECT_EQ(inbox->GetBadge().text, wxString::Format("%d", unread));
    EXPECT_TRUE(outbox->GetBadge().shown);
    EXPECT_EQ(outbox->GetBadge().text, wxString::Format("%d", int(Expected(EMAIL_VIEW_OUTBOX).size())));

    const auto readColumn = [] { return testutil::IntColumn(*gDB, "SELECT read FROM emails ORDER BY id"); };
    for (int button : {ID_EMAIL_SEARCHRESULTS, ID_EMAIL_TRASH})
    {
        Click(button);
        const std::vector<int> before = readColumn();
        panel->MarkAllAsRead();
        EXPECT_EQ(readColumn(), before) << button;
    }
    Click(ID_EMAIL_INBOX);
    panel->MarkAllAsRead();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails WHERE folder_id=1 AND read=0"), 0);
    EXPECT_FALSE(inbox->GetBadge().shown);
    EXPECT_TRUE(outbox->GetBadge().shown);

    // Without the overlay setting no badge is shown.
    wxGetApp().SetBool(SETTING_EMAIL_SHOW_BUTTON_OVERLAYS, false, false);
    panel->UpdateCounts();
    EXPECT_FALSE(outbox->GetBadge().shown);
}

TEST_F(EmailScreen, OlderAndNewerButtonsOfTheViewMoveTheSelection)
{
    const std::vector<int> inbox = Expected(EMAIL_VIEW_INBOX);
    wxWindow* older = panel->FindWindow(ID_EMAIL_OLDER);
    wxWindow* newer = panel->FindWindow(ID_EMAIL_NEWER);
    ASSERT_TRUE(older && newer);
    // The fourth inbox row (fixture row 12) is unread; showing it marks it read.
    const wxString readOf = wxString::Format("SELECT read FROM emails WHERE id=%d", inbox[3]);
    EXPECT_EQ(Sql(gDB)->QueryInt(readOf, -1), 0);
    for (int i = 0; i < 3; ++i)
        testutil::ClickCentre(older);
    EXPECT_EQ(Selected(), std::vector<int>{inbox[3]});
    EXPECT_EQ(panel->GetCurrentId(), inbox[3]);
    EXPECT_EQ(panel->GetViewPanel()->GetEmailId(), inbox[3]);
    EXPECT_EQ(Sql(gDB)->QueryInt(readOf, -1), 1);
    testutil::ClickCentre(newer);
    EXPECT_EQ(Selected(), std::vector<int>{inbox[2]});
}

TEST_F(EmailScreen, ShortSearchWarnsLongerSearchListsItsResults)
{
    wxTextCtrl* text = panel->GetSearchText();
    const auto type = [&](const char* phrase) { TypeSearch(phrase); };
    type("ab");
    EXPECT_EQ(text->GetValue(), "ab");
    ASSERT_EQ(gBalloons.size(), 1u);
    EXPECT_EQ(gBalloons[0].message, TextOf("EMAIL_SEARCH_PHRASE_TOO_SHORT"));
    EXPECT_EQ(gBalloons[0].target, text);
    EXPECT_EQ(panel->GetView(), EMAIL_VIEW_INBOX);
    EXPECT_EQ(Shown(), Expected(EMAIL_VIEW_INBOX));

    type("zqx");
    EXPECT_EQ(gBalloons.size(), 1u);
    EXPECT_EQ(panel->GetView(), EMAIL_VIEW_SEARCH);
    EXPECT_TRUE(panel->GetButton(ID_EMAIL_SEARCHRESULTS)->GetValue());
    EXPECT_FALSE(panel->GetButton(ID_EMAIL_INBOX)->GetValue());
    EXPECT_TRUE(Shown().empty());

    // A match in the inbox: sender 3 is row id 4.
    Click(ID_EMAIL_INBOX);
    type("Sender 3 <");
    EXPECT_EQ(Shown(), std::vector<int>{4});
}

// A page of the mail table that a failing disk damaged after a clean close: nothing checks it
// before use, and the search, which reads every mail of the folder, meets it. The screen lists
// the mails found before it and the user is told once; the program goes on.
TEST_F(EmailScreen, DamagedPageUnderASearchShortensTheListAndIsTold)
{
    constexpr int kMails = 600;
    long long page = 0;
    wxString file;
    TearDown();
    Start("topic_id=6301\n", false, [&](const testutil::HomeScope& home) {
        file = home.Path("data/lumora/lumora.db");
        ASSERT_TRUE(wxFileName::Mkdir(wxFileName(file).GetPath(), 0700, wxPATH_MKDIR_FULL));
        {
            DB db(file);
            shape.count = kMails;
            shape.now = wxDateTime::Now();
            ASSERT_TRUE(testutil::FillEmailFixture(db, shape));
            page = testutil::MiddleMailPage(db);
        }
        testutil::DamagePageSilently(file, page);
    });
    ASSERT_GT(page, 1);
    shape.count = kMails; // the start set the fixture's own
    ASSERT_EQ(gDB->GetPath(), file);
    ASSERT_EQ(gDB->GetState(), DB::State::Open);
    // The newest mails lie before the damage.
    EXPECT_EQ(Shown(), Expected(EMAIL_VIEW_INBOX));
    EXPECT_TRUE(told.empty());

    TypeSearch("Lorem"); // in the text of every mail
    testutil::RunEventsUntil([&] { return !told.empty(); });
    EXPECT_EQ(panel->GetView(), EMAIL_VIEW_SEARCH);
    const std::vector<int> inbox = Expected(EMAIL_VIEW_INBOX);
    const std::vector<int> shown = Shown();
    ASSERT_FALSE(shown.empty());
    EXPECT_LT(shown.size(), inbox.size());
    EXPECT_TRUE(std::equal(shown.begin(), shown.end(), inbox.begin())) << "the mails before the damage, in order";
    EXPECT_EQ(told, std::vector<wxString>{TextOf("DB_READ_FAILED")});
    // The list paints the rows it has, and the user may go on.
    testutil::SaveScreenshot(app->frame, "email_damaged_page_search.png");
    Click(ID_EMAIL_INBOX);
    EXPECT_EQ(Shown(), inbox);
    EXPECT_EQ(told.size(), 1u);
}

TEST_F(EmailScreen, OptionsSignalRestartsOrStopsTheReceiveTimer)
{
    EXPECT_FALSE(panel->GetReceiveTimer().IsRunning());
    wxGetApp().SetInt(SETTING_EMAIL_AUTORECEIVE, 2);
    SignalBus::Get().Emit(SIGNAL_EMAIL_OPTIONS_CHANGED, -1, wxString());
    EXPECT_TRUE(panel->GetReceiveTimer().IsRunning());
    EXPECT_EQ(panel->GetReceiveTimer().GetInterval(), 1800000);
    EXPECT_FALSE(panel->GetReceiveTimer().IsOneShot());
    wxGetApp().SetInt(SETTING_EMAIL_AUTORECEIVE, 0);
    SignalBus::Get().Emit(SIGNAL_EMAIL_OPTIONS_CHANGED, -1, wxString());
    EXPECT_FALSE(panel->GetReceiveTimer().IsRunning());
}

TEST_F(EmailScreen, SashPositionSurvivesARestart)
{
    wxSplitterWindow* splitter = panel->GetSplitter();
    ASSERT_GE(splitter->GetClientSize().x, 950);
    EXPECT_EQ(splitter->GetSashPosition(), 400);
    splitter->SetSashPosition(450);
    ASSERT_TRUE(gConfigWriters->WriteAll());
    const std::string ini = testutil::ReadFile(app->home.Ini());
    EXPECT_NE(ini.find("email_splitter_pos=450"), std::string::npos);
    TearDown();
    Start(ini, false);
    EXPECT_EQ(panel->GetSplitter()->GetSashPosition(), 450);
}

TEST_F(EmailScreen, DraggingTheSashKeepsBothPanesWide)
{
    wxSplitterWindow* splitter = panel->GetSplitter();
    const int width = splitter->GetClientSize().x;
    for (int proposed : {100, width - 100})
    {
        wxSplitterEvent event(wxEVT_SPLITTER_SASH_POS_CHANGING, splitter);
        event.SetSashPosition(proposed);
        splitter->GetEventHandler()->ProcessEvent(event);
        EXPECT_EQ(event.GetSashPosition(), LimitEmailSash(width, proposed, 200)) << proposed;
    }
}

TEST_F(EmailScreen, BackgroundReceiveResultBadgesTheNavigationOrShowsTheBalloon)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "email", wxPoint(0, 0), wxSize(1000, 600));
    testutil::FakeMainWindow owner(frame);
    auto* screen = new emailPanel(&owner, frame);
    frame->Show();
    const auto post = [&](int status, int count) {
        wxCommandEvent event(EVT_EMAIL_RECEIVE_STATUS);
        event.SetInt(status);
        event.SetExtraLong(count);
        screen->GetEventHandler()->ProcessEvent(event);
    };
    owner.currentTopic = 6303;
    post(3, 0);
    post(2, 0);
    EXPECT_TRUE(owner.calls.empty());
    EXPECT_TRUE(gBalloons.empty());
    post(2, 3);
    EXPECT_EQ(owner.calls, std::vector<std::string>{"SetNewEmailCount(3)"});
    EXPECT_TRUE(gBalloons.empty());
    owner.currentTopic = 6301;
    post(2, 2);
    EXPECT_EQ(owner.calls.size(), 1u);
    ASSERT_EQ(gBalloons.size(), 1u);
    EXPECT_EQ(gBalloons[0].message, wxString::Format(TextOf("EMAIL_NEWMAIL_RECEIVED"), 2));
    EXPECT_EQ(gBalloons[0].target, screen->GetButton(ID_EMAIL_RECEIVE));
    testutil::DestroyAndWait(frame);
}

TEST_F(EmailScreen, ScreenshotAtFullSize)
{
    wxGetApp().SetBool(SETTING_EMAIL_SHOW_BUTTON_OVERLAYS, true, false);
    panel->UpdateCounts();
    testutil::RunEventsUntil([] { return false; }, 300);
    // Every shown button is as large as its label needs and lies inside the screen, and no two
    // overlap.
    std::vector<wxRect> rects;
    for (int id : {ID_EMAIL_RECEIVE, ID_EMAIL_SEND_ALL, ID_EMAIL_NEW, ID_EMAIL_SEARCH, ID_EMAIL_INBOX, ID_EMAIL_OUTBOX,
                   ID_EMAIL_SENT, ID_EMAIL_SEARCHRESULTS, ID_EMAIL_TRASH, ID_EMAIL_DELETE, ID_EMAIL_PRINT,
                   ID_EMAIL_FORWARD, ID_EMAIL_REPLY})
    {
        bitmapButton* b = panel->GetButton(id);
        ASSERT_TRUE(b->IsShownOnScreen()) << id;
        EXPECT_GE(b->GetSize().x, b->GetBestSize().x) << id;
        EXPECT_GE(b->GetSize().y, 44) << id;
        const wxRect r = b->GetScreenRect();
        EXPECT_TRUE(panel->GetScreenRect().Contains(r)) << id;
        for (const wxRect& other : rects)
            EXPECT_FALSE(other.Intersects(r)) << id;
        rects.push_back(r);
    }
    EXPECT_TRUE(panel->GetScreenRect().Contains(panel->GetSearchText()->GetScreenRect()));
    testutil::SaveScreenshot(app->frame, "email_screen.png");
}

// A plain-text mail chosen with a click: the view's zoom control stands at its notebook's top right
// and the text keeps clear of the border.
TEST_F(EmailScreen, ScreenshotOfAPlainTextMailWithTheZoomControl)
{
    ASSERT_TRUE(Sql(gDB)->Run("INSERT INTO emails (folder_id, sender, receiver, subject, content_text, content_html, read, "
                              "created) VALUES (1, 'anna@example.org', 'me@example.org', 'Sunday', ?, '', 0, ?)",
                              wxString("Dear Bert,\n\nthe garden is in bloom. Come on Sunday at three.\n\nAnna"),
                              FormatDateTime(wxDateTime::Now().Add(wxTimeSpan::Hours(1)))));
    const int id = static_cast<int>(gDB->GetLastRowId());
    panel->SetFolder(EMAIL_VIEW_INBOX);
    testutil::Settle();
    wxUIActionSimulator sim;
    sim.MouseMove(list->GetScreenRect().GetPosition() + wxPoint(60, 12));
    testutil::Settle();
    sim.MouseClick();
    testutil::Settle();
    EmailEditViewPanel* view = panel->GetViewPanel();
    ASSERT_EQ(view->GetEmailId(), id);
    ASSERT_NE(view->GetZoomPanel(), nullptr);
    ASSERT_TRUE(testutil::WaitUntilPlaced(view->GetZoomPanel()));
    // The notebook has no X window of its own: its place on the screen follows the last layout
    // only once the toolkit has allocated it.
    wxWindow* zoom = view->GetZoomPanel();
    wxWindow* notebook = view->GetNotebook();
    testutil::RunEventsUntil(
        [&] { return zoom->GetScreenRect().GetTopRight() == notebook->GetScreenRect().GetTopRight(); }, 10000);
    EXPECT_EQ(zoom->GetScreenRect().GetTopRight(), notebook->GetScreenRect().GetTopRight());
    testutil::SaveScreenshot(app->frame, "email_plain_mail.png");
}

namespace {

// The pixels of a screen area as the X server has them.
wxImage ScreenImage(const wxRect& area)
{
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), area.x, area.y, area.width, area.height);
    if (!shot)
        return wxImage();
    wxImage image(area.width, area.height);
    const int rowBytes = gdk_pixbuf_get_rowstride(shot), step = gdk_pixbuf_get_n_channels(shot);
    const guchar* pixels = gdk_pixbuf_get_pixels(shot);
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
        {
            const guchar* p = pixels + y * rowBytes + x * step;
            image.SetRGB(x, y, p[0], p[1], p[2]);
        }
    g_object_unref(shot);
    return image;
}

// Which columns of an image band hold anything but the background colour.
std::vector<bool> InkColumns(const wxImage& image, int top, int bottom, const wxColour& background)
{
    std::vector<bool> ink(image.GetWidth(), false);
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetRed(x, y) != background.Red() || image.GetGreen(x, y) != background.Green() ||
                image.GetBlue(x, y) != background.Blue())
                ink[x] = true;
    return ink;
}

} // namespace

// A long sender's name is cut before the date's column: the date reads exactly as beside a short
// name, with a gap before it, and the name reaches close to that gap. Read from the screen.
TEST_F(EmailScreen, ALongSenderIsCutBeforeTheDateNeverDrawnUnderIt)
{
    const wxString when = FormatDateTime(wxDateTime::Now().Add(wxTimeSpan::Hours(2)));
    const wxString senders[] = {
        "Ann <ann@example.org>",
        "Verwaltungsgemeinschaft der Kreisfreien Stadt Hohenlohe-Langenburg und Umgebung, Abteilung "
        "Bürgerservice <info@example.org>",
        "Mail Delivery Subsystem Mail Delivery Subsystem Mail Delivery Subsystem Mail Delivery <>",
        "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW "
        "<w@example.org>",
    };
    std::vector<int> ids;
    for (const wxString& sender : senders)
    {
        // Read, all of them: the row selected first is marked read as it shows.
        ASSERT_TRUE(Sql(gDB)->Run("INSERT INTO emails (folder_id, sender, receiver, subject, content_text, content_html, "
                                  "read, created) VALUES (1, ?, 'me@example.org', 'Greetings', 'Hello', '', 1, ?)",
                                  sender, when));
        ids.push_back(static_cast<int>(gDB->GetLastRowId()));
    }
    panel->SetFolder(EMAIL_VIEW_INBOX);
    ASSERT_TRUE(testutil::WaitUntilPlaced(list));
    // No row selected or under the pointer: every row on the panel's own background.
    wxUIActionSimulator sim;
    sim.MouseMove(panel->GetViewPanel()->GetScreenRect().GetPosition() + wxPoint(20, 20));
    list->DeselectAll();
    list->Refresh();
    testutil::Settle();
    const wxColour background = EmailBackgroundColour();
    const auto rowImage = [&](int id) {
        const int index = list->IndexOfId(id);
        EXPECT_GE(index, 0);
        wxRect r = list->GetItemRect(static_cast<size_t>(std::max(index, 0)));
        r.SetPosition(list->ClientToScreen(r.GetPosition()));
        return ScreenImage(r);
    };
    // The rows have painted once the short one shows its name on the background.
    ASSERT_TRUE(testutil::RunEventsUntil(
        [&] {
            const wxImage row = rowImage(ids[0]);
            return row.IsOk() && row.GetRed(1, 1) == background.Red() && row.GetGreen(1, 1) == background.Green() &&
                   row.GetBlue(1, 1) == background.Blue() &&
                   InkColumns(row, 1, row.GetHeight() / 2, background)[6];
        },
        60000));
    testutil::Settle();
    const wxImage shortRow = rowImage(ids[0]);
    ASSERT_TRUE(shortRow.IsOk());
    const int width = shortRow.GetWidth();
    // The header line: the first band of rows with ink.
    const auto inkInLine = [&](int y) {
        const std::vector<bool> ink = InkColumns(shortRow, y, y + 1, background);
        return std::find(ink.begin(), ink.end(), true) != ink.end();
    };
    int top = 1;
    while (top < shortRow.GetHeight() && !inkInLine(top))
        ++top;
    int bottom = top;
    while (bottom < shortRow.GetHeight() - 1 && inkInLine(bottom))
        ++bottom;
    ASSERT_LT(top, bottom);
    // The date: the ink at the right of the short row's header line.
    const std::vector<bool> shortInk = InkColumns(shortRow, top, bottom, background);
    int dateLeft = width - 1;
    while (dateLeft > 0 && !shortInk[dateLeft])
        --dateLeft;
    ASSERT_GT(dateLeft, width / 2) << "no date at the right";
    for (int gap = 0; dateLeft > 0 && gap < 6; --dateLeft)
        gap = shortInk[dateLeft - 1] ? 0 : gap + 1;
    dateLeft += 6; // the first column of the date's text
    for (size_t i = 1; i < ids.size(); ++i)
    {
        SCOPED_TRACE(senders[i]);
        const wxImage longRow = rowImage(ids[i]);
        ASSERT_EQ(longRow.GetWidth(), width);
        const std::vector<bool> ink = InkColumns(longRow, top, bottom, background);
        // The date's columns and a gap of 6 before them are exactly as beside the short name.
        int differing = 0;
        for (int x = dateLeft - 6; x < width; ++x)
            for (int y = top; y < bottom; ++y)
                differing += longRow.GetRed(x, y) != shortRow.GetRed(x, y) ||
                             longRow.GetGreen(x, y) != shortRow.GetGreen(x, y) ||
                             longRow.GetBlue(x, y) != shortRow.GetBlue(x, y);
        EXPECT_EQ(differing, 0) << "the name runs into the date";
        // The name was drawn up to near the gap, not dropped.
        int nameRight = dateLeft - 7;
        while (nameRight > 0 && !ink[nameRight])
            --nameRight;
        EXPECT_GT(nameRight, dateLeft - 60);
        EXPECT_TRUE(ink[6]);
    }
    const wxSize screen = testutil::ScreenSize();
    testutil::SaveScreenshot(app->frame, wxString::Format("email_list_long_senders_%dx%d.png", screen.x, screen.y));
}

// A subject without a blank wraps in the mail's header: it stays inside the view, and the newer and
// older buttons beside it stay on the screen.
TEST_F(EmailScreen, ASubjectWithoutBlanksWrapsInTheHeader)
{
    const wxString subject = "Rechnung_Nr._2026-000417_Stadtwerke_Hohenlohe-Langenburg_Fernwaerme_und_Wasser_"
                             "Abrechnungszeitraum_01.01.2025-31.12.2025_Kundennummer_00012345678_Zaehler_9876";
    const wxString sender =
        "abrechnung.fernwaerme.und.wasser.kundenservice.abteilung.buergerservice@stadtwerke-hohenlohe-langenburg-"
        "und-umgebung.example.org";
    ASSERT_TRUE(Sql(gDB)->Run("INSERT INTO emails (folder_id, sender, receiver, subject, content_text, content_html, read, "
                              "created) VALUES (1, ?, 'me@example.org', ?, 'Hello', '', 0, ?)",
                              sender, subject, FormatDateTime(wxDateTime::Now().Add(wxTimeSpan::Hours(2)))));
    const int id = static_cast<int>(gDB->GetLastRowId());
    panel->SetFolder(EMAIL_VIEW_INBOX);
    EmailEditViewPanel* view = panel->GetViewPanel();
    ASSERT_EQ(view->GetEmailId(), id);
    ASSERT_EQ(view->GetShownSubject(), subject);
    wxWindow* newer = view->FindWindow(EmailEditViewPanel::ID_NEWER);
    wxWindow* older = view->FindWindow(EmailEditViewPanel::ID_OLDER);
    ASSERT_TRUE(newer && older);
    ASSERT_TRUE(testutil::WaitUntilPlaced(older));
    const wxRect screen(wxPoint(0, 0), testutil::ScreenSize());
    const wxRect shown = view->GetScreenRect();
    EXPECT_TRUE(screen.Contains(shown));
    for (wxWindow* button : {newer, older})
    {
        EXPECT_TRUE(shown.Contains(button->GetScreenRect())) << button->GetId();
        EXPECT_TRUE(button->IsShownOnScreen());
    }
    // The sender and the subject lie inside the view, to the left of the buttons, each on more
    // than one line, with the height their lines need.
    int found = 0;
    for (wxWindow* w : view->GetChildren())
        for (wxWindow* label : w->GetChildren())
            if (auto* text = dynamic_cast<qxStaticText*>(label);
                text && (text->GetLabel() == subject || text->GetLabel() == sender))
            {
                SCOPED_TRACE(text->GetLabel());
                ++found;
                EXPECT_LT(text->GetScreenRect().GetRight(), newer->GetScreenRect().GetLeft());
                EXPECT_GT(text->GetDisplayText().Freq('\n'), 0) << text->GetDisplayText();
                EXPECT_GE(text->GetSize().y, text->GetBestSize().y) << "lines cut off";
            }
    EXPECT_EQ(found, 2);
    const wxSize size = testutil::ScreenSize();
    testutil::SaveScreenshot(app->frame, wxString::Format("email_long_subject_%dx%d.png", size.x, size.y));
}

