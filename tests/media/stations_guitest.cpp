// Radio and TV stations on the Media screen over the program's database and a recording player:
// filters, star and Remove, the context menu, playing a station (and what is never played),
// the playing mark, the station edit dialog and its failure cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/app.h"
#include "app/signalbus.h"
#include "app/texts.h"
#include "data/db.h"
#include "data/private/statements.h"
#include "media/player/mediapanel.h"
#include "media/player/vlcbackend.h"
#include "media/stationedit.h"
#include "media/stationlists.h"
#include "support/buttonpress.h"
#include "support/fakemainwindow.h"
#include "support/fakemediabackend.h"
#include "support/guiutil.h"
#include "support/mediasuite.h"
#include "support/testutil.h"
#include "ui/popupmenu.h"
#include "ui/richtooltip.h"

namespace {


struct PlayingRecorder : SignalReceiver
{
    PlayingRecorder() { SignalBus::Get().Connect(SIGNAL_CHANNEL_PLAYING, this); }
    ~PlayingRecorder() override { SignalBus::Get().Disconnect(this); }
    bool OnSignal(const int&, int id, const wxString& text) override
    {
        seen.push_back(std::to_string(id) + ":" + text.ToStdString());
        return true;
    }
    std::vector<std::string> seen;
};

struct StationsTest : testutil::MediaSuite
{
    static void SetUpTestSuite() { StartProgram("wxFakeMediaBackend"); }
    void SetUp() override
    {
        MediaSuite::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(gDB && gDB->IsUsable());
        Sql(gDB)->Run("DELETE FROM radiostreams");
        Sql(gDB)->Run("DELETE FROM tvstreams");
        wxGetApp().SetStreamCheckStarter([this](bool skip, const wxString& url) {
            checks.push_back((skip ? "skip:" : "full:") + url.ToStdString());
            return true;
        });
    }
    void TearDown() override
    {
        SetPopupMenuChooser(nullptr);
        wxGetApp().SetStreamCheckStarter(nullptr);
        MediaSuite::TearDown();
    }

    static int Radio(const char* label, const char* language, int favorite, int sort, const char* url,
                     const char* realUrl = "")
    {
        Sql(gDB)->Run("INSERT INTO radiostreams (label,language,favorite,sort,url,real_url) VALUES(?,?,?,?,?,?)",
                      DBValue(label), DBValue(language), DBValue(favorite), DBValue(sort), DBValue(url), DBValue(realUrl));
        return static_cast<int>(gDB->GetLastRowId());
    }
    static int Tv(const char* label, const char* url, const char* realUrl = "")
    {
        Sql(gDB)->Run("INSERT INTO tvstreams (label,language,url,real_url) VALUES(?,'de',?,?)", DBValue(label), DBValue(url),
                      DBValue(realUrl));
        return static_cast<int>(gDB->GetLastRowId());
    }
    static wxString Text(const wxString& sql, int id)
    {
        DBRows rs = Sql(gDB)->Query(sql, DBValue(id));
        return rs.IsOk() && rs.NextRow() ? rs.GetAsString(0) : wxString("<no row>");
    }
    mediaPanel* MakePanel(int topic)
    {
        MediaSuite::MakePanel(topic);
        fake = wxFakeMediaBackend::Of(panel->GetVlcCtrl());
        return panel;
    }
    MediaRadioChannelList* RadioList() const { return panel->GetRadioPanel()->GetList(); }
    static std::vector<int> Ids(const DBVlist* list)
    {
        std::vector<int> ids;
        for (int i = 0; i < static_cast<int>(list->GetItemCount()); ++i)
            ids.push_back(list->IdAt(i));
        return ids;
    }
    static void Press(wxWindow* target, int id)
    {
        testutil::PressButton(target, id);
    }
    // The mouse over row at x inside the row, then the button.
    static void Mouse(DBVlist* list, int row, int x, wxEventType button)
    {
        const wxRect r = list->GetItemRect(static_cast<size_t>(row));
        for (wxEventType type : {wxEventType(wxEVT_MOTION), button})
        {
            wxMouseEvent e(type);
            e.SetPosition(wxPoint(r.x + x, r.y + r.height / 2));
            e.SetEventObject(list);
            list->GetEventHandler()->ProcessEvent(e);
        }
    }
    // The context menu over row (-1: below the rows), answered with choice; returns its entries.
    static std::vector<int> Menu(DBVlist* list, int row, int choice)
    {
        std::vector<int> entries;
        SetPopupMenuChooser([&](wxWindow*, wxMenu& menu) {
            for (const wxMenuItem* item : menu.GetMenuItems())
                if (!item->IsSeparator() && item->GetId() >= 0) // not the title
                    entries.push_back(item->GetId());
            return choice;
        });
        if (row >= 0)
            Mouse(list, row, 5, wxEVT_RIGHT_UP);
        else
        {
            wxMouseEvent leave(wxEVT_LEAVE_WINDOW);
            list->GetEventHandler()->ProcessEvent(leave);
            wxMouseEvent up(wxEVT_RIGHT_UP);
            list->GetEventHandler()->ProcessEvent(up);
        }
        return entries;
    }
    std::vector<std::string> Loads() const
    {
        std::vector<std::string> loads;
        for (const std::string& c : fake->calls)
            if (c.rfind("LoadURI:", 0) == 0)
                loads.push_back(c.substr(8));
        return loads;
    }

    wxFakeMediaBackend* fake = nullptr;
    std::vector<std::string> checks;
};

} // namespace

TEST_F(StationsTest, FilterButtonsChooseTheRadioRows)
{
    const int de = Radio("Bayern", "de", 0, 5, "http://a.example/1");
    const int en = Radio("BBC", "en", 1, 2, "http://a.example/2");
    const int ch = Radio("SRF", "ch", 1, 1, "http://a.example/3");
    const int en2 = Radio("Absolute", "en", 0, 0, "http://a.example/4");
    MakePanel(MEDIA_TOPIC_RADIO);
    Press(panel, 6333);
    EXPECT_EQ(Ids(RadioList()), (std::vector<int>{en2, en}));
    Press(panel, 6338);
    EXPECT_EQ(Ids(RadioList()), std::vector<int>{ch});
    Press(panel, 6331);
    EXPECT_EQ(Ids(RadioList()), (std::vector<int>{ch, de, en2, en})); // language, then name
    Press(panel, 6330);
    EXPECT_EQ(Ids(RadioList()), (std::vector<int>{ch, en})); // favourites by the user's order
    EXPECT_EQ(panel->GetRadioFilter(), 6330);
    EXPECT_TRUE(panel->GetShownParts().radioPanel);
}

TEST_F(StationsTest, StarAndRemoveActOnlyWhereTheyAreDrawn)
{
    const int a = Radio("Alpha", "de", 0, 0, "http://a.example/1");
    const int b = Radio("Beta", "de", 1, 1, "http://a.example/2");
    MakePanel(MEDIA_TOPIC_RADIO);
    MediaRadioChannelList* list = RadioList();
    testutil::NoticeCatcher notices;

    Press(panel, 6331); // all: the star is active, no Remove
    ASSERT_FALSE(list->GetStarArea().IsEmpty());
    EXPECT_TRUE(list->GetRemoveArea().IsEmpty());
    const int star = list->GetStarArea().x + 4;
    Mouse(list, list->IndexOfId(a), star, wxEVT_LEFT_DOWN);
    EXPECT_EQ(Text("SELECT favorite FROM radiostreams WHERE id=?", a), "1");
    Mouse(list, list->IndexOfId(a), star, wxEVT_LEFT_DOWN);
    EXPECT_EQ(Text("SELECT favorite FROM radiostreams WHERE id=?", a), "0");
    EXPECT_TRUE(fake->calls.empty()); // a star click neither selects nor plays
    EXPECT_TRUE(notices.messages.empty());

    Press(panel, 6330); // favourites: Remove where the star was
    ASSERT_EQ(Ids(list), std::vector<int>{b});
    EXPECT_TRUE(list->GetStarArea().IsEmpty());
    const int remove = list->GetRemoveArea().x + 4;
    SetNoticeHandler([](const wxString&, const wxString&, long, wxWindow*) { return static_cast<int>(wxNO); });
    Mouse(list, 0, remove, wxEVT_LEFT_DOWN);
    EXPECT_EQ(Text("SELECT favorite FROM radiostreams WHERE id=?", b), "1"); // No keeps it
    int asked = 0;
    SetNoticeHandler([&](const wxString& text, const wxString&, long, wxWindow*) {
        ++asked;
        EXPECT_EQ(text, TextOf("MEDIA_STREAM_REMOVE_FAVORITE"));
        return static_cast<int>(wxYES);
    });
    Mouse(list, 0, remove, wxEVT_LEFT_DOWN);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Text("SELECT favorite FROM radiostreams WHERE id=?", b), "0");
    EXPECT_TRUE(Ids(list).empty());
    SetNoticeHandler(nullptr);
}

TEST_F(StationsTest, ContextMenusOfferWhatTheViewAllows)
{
    const int a = Radio("Alpha", "de", 1, 0, "http://a.example/1");
    Tv("Eins", "http://tv.example/1");
    MakePanel(MEDIA_TOPIC_RADIO);
    Press(panel, 6330);
    EXPECT_EQ(Menu(RadioList(), 0, wxID_NONE), (std::vector<int>{wxID_EDIT, wxID_DELETE, wxID_NEW, 6372}));
    EXPECT_EQ(Menu(RadioList(), -1, wxID_NONE), (std::vector<int>{wxID_NEW, 6372}));
    Press(panel, 6331);
    EXPECT_EQ(Menu(RadioList(), 0, wxID_NONE), (std::vector<int>{wxID_EDIT, wxID_DELETE, wxID_NEW}));
    EXPECT_EQ(Menu(panel->GetTvList(), -1, wxID_NONE), (std::vector<int>{wxID_NEW, 6372}));

    // Delete asks first; the list is read again after either answer.
    SetNoticeHandler([](const wxString&, const wxString&, long, wxWindow*) { return static_cast<int>(wxNO); });
    Menu(RadioList(), 0, wxID_DELETE);
    EXPECT_EQ(Ids(RadioList()), std::vector<int>{a});
    SetNoticeHandler([](const wxString&, const wxString&, long, wxWindow*) { return static_cast<int>(wxYES); });
    Menu(RadioList(), 0, wxID_DELETE);
    EXPECT_TRUE(Ids(RadioList()).empty());
    SetNoticeHandler(nullptr);
}

TEST_F(StationsTest, PlayingAStationAndWhatIsNeverPlayed)
{
    const int resolved = Radio("Resolved", "de", 0, 0, "http://r.example/list.m3u", "http://r.example/live");
    const int plain = Radio("Plain", "de", 0, 1, "http://r.example/plain");
    const int local = Radio("Local", "de", 0, 2, "file:///etc/passwd");
    const int empty = Radio("Empty", "de", 0, 3, "");
    const int tv = Tv("Eins", "https://tv.example/master.m3u8", "https://tv.example/other.m3u8");
    MakePanel(MEDIA_TOPIC_RADIO);
    PlayingRecorder playing;

    panel->playChannelById(0, resolved);
    panel->playChannelById(0, plain);
    panel->playChannelById(1, tv);
    EXPECT_EQ(Loads(), (std::vector<std::string>{"http://r.example/live", "http://r.example/plain",
                                                 "https://tv.example/master.m3u8"}));
    EXPECT_EQ(playing.seen, (std::vector<std::string>{std::to_string(resolved) + ":radio",
                                                      std::to_string(plain) + ":radio", std::to_string(tv) + ":tv"}));
    EXPECT_EQ(panel->GetCurrentStreamUrl(), "https://tv.example/master.m3u8");

    fake->calls.clear();
    playing.seen.clear();
    for (int id : {-1, local, empty, 999999})
        panel->playChannelById(0, id);
    EXPECT_TRUE(fake->calls.empty());
    EXPECT_TRUE(playing.seen.empty());

    // Selecting a row plays it through the list's event.
    MediaRadioChannelList* list = RadioList();
    Press(panel, 6331);
    list->SelectId(plain, true);
    EXPECT_EQ(Loads(), std::vector<std::string>{"http://r.example/plain"});
}

TEST_F(StationsTest, OnlyARadioStationMarksTheRadioList)
{
    const int a = Radio("Alpha", "de", 1, 0, "http://a.example/1");
    MakePanel(MEDIA_TOPIC_RADIO);
    SignalBus::Get().Emit(SIGNAL_CHANNEL_PLAYING, a, kPlayingRadio);
    EXPECT_EQ(RadioList()->GetPlayingId(), a);
    SignalBus::Get().Emit(SIGNAL_CHANNEL_PLAYING, a, kPlayingTv); // a TV station with the same id
    EXPECT_EQ(RadioList()->GetPlayingId(), -1);
}

TEST_F(StationsTest, ListsReloadOnTheGuiThreadWhenTheUpdateThreadSignals)
{
    MakePanel(MEDIA_TOPIC_RADIO);
    Press(panel, 6331);
    ASSERT_TRUE(Ids(RadioList()).empty());
    const int a = Radio("Alpha", "de", 0, 0, "http://a.example/1");
    const int tv = Tv("Eins", "http://tv.example/1");
    std::thread worker([] {
        SignalBus::Get().Emit(SIGNAL_RADIO_LIST_UPDATED, -1, wxString());
        SignalBus::Get().Emit(SIGNAL_TV_LIST_UPDATED, -1, wxString());
    });
    worker.join();
    EXPECT_TRUE(Ids(RadioList()).empty()); // nothing happened on the worker
    EXPECT_TRUE(testutil::RunEventsUntil([&] {
        return Ids(RadioList()) == std::vector<int>{a} && Ids(panel->GetTvList()) == std::vector<int>{tv};
    }));
}

TEST_F(StationsTest, EditingAStationKeepsItsLanguageAndMarksIt)
{
    const int ch = Radio("SRF", "ch", 1, 4, "http://a.example/ch", "http://a.example/resolved");
    const int it = Radio("RAI", "it", 0, 0, "http://a.example/it");
    {
        InternetStreamEditDialog dialog(running->frame, ch, false);
        EXPECT_EQ(dialog.GetLanguageChoice()->GetSelection(), InternetStreamEditDialog::ChoiceOfCode("ch"));
        EXPECT_EQ(dialog.GetNameText()->GetValue(), "SRF");
        wxTheApp->CallAfter([&] {
            dialog.GetNameText()->SetValue("  SRF 1 ");
            dialog.GetUrlText()->SetValue(" http://a.example/new\t");
            Press(&dialog, wxID_OK);
        });
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    }
    EXPECT_EQ(Text("SELECT language||'|'||label||'|'||url||'|'||real_url||'|'||dirty||'|'||user_entry||'|'||favorite||'|'||sort"
                   " FROM radiostreams WHERE id=?",
                   ch),
              "ch|SRF 1|http://a.example/new||1|1|1|4");
    EXPECT_EQ(checks, std::vector<std::string>{"skip:"});
    {
        InternetStreamEditDialog dialog(running->frame, it, false);
        EXPECT_EQ(dialog.GetLanguageChoice()->GetSelection(), InternetStreamEditDialog::ChoiceOfCode(""));
        wxTheApp->CallAfter([&] { Press(&dialog, wxID_OK); });
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    }
    EXPECT_EQ(Text("SELECT language FROM radiostreams WHERE id=?", it), "it"); // unknown, but not changed
    {
        InternetStreamEditDialog dialog(running->frame, it, false);
        wxTheApp->CallAfter([&] {
            dialog.GetLanguageChoice()->SetSelection(InternetStreamEditDialog::ChoiceOfCode("tr"));
            Press(&dialog, wxID_OK);
        });
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    }
    EXPECT_EQ(Text("SELECT language FROM radiostreams WHERE id=?", it), "tr");

    // The list download no longer reverts the user's address.
    gDB->ImportStreamList("radiostreams", R"([{"name":"SRF 1","language":"ch","stream_url":"http://list.example/srf"}])",
                          true);
    EXPECT_EQ(Text("SELECT url FROM radiostreams WHERE id=?", ch), "http://a.example/new");
}

TEST_F(StationsTest, NewStationsAndIncompleteForms)
{
    MakePanel(MEDIA_TOPIC_TV);
    {
        InternetStreamEditDialog dialog(running->frame, -1, true);
        EXPECT_EQ(dialog.GetNameText()->GetValue(), "");
        EXPECT_EQ(dialog.GetLanguageChoice()->GetSelection(), InternetStreamEditDialog::ChoiceOfCode(""));
        wxTheApp->CallAfter([&] {
            dialog.GetNameText()->SetValue("Neu");
            Press(&dialog, wxID_OK); // no address: a balloon, the dialog stays
            EXPECT_TRUE(dialog.IsModal());
            std::vector<wxString> balloons;
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* tip = dynamic_cast<wxRichToolTipFrame*>(w))
                    balloons.push_back(tip->GetMessage());
            EXPECT_NE(std::find(balloons.begin(), balloons.end(), TextOf("RADIO_EDIT_ENTER_URL")), balloons.end());
            EXPECT_TRUE(checks.empty());
            dialog.GetUrlText()->SetValue("http://tv.example/neu");
            Press(&dialog, wxID_OK);
        });
        EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    }
    DBRows rs = Sql(gDB)->Query("SELECT language,favorite,dirty,user_entry,label FROM tvstreams");
    ASSERT_TRUE(rs.IsOk() && rs.NextRow());
    EXPECT_EQ(rs.GetAsString(0), "");
    EXPECT_EQ(rs.GetInt(1), 0);
    EXPECT_EQ(rs.GetInt(2), 1);
    EXPECT_EQ(rs.GetInt(3), 1);
    EXPECT_EQ(rs.GetAsString(4), "Neu");
}

TEST_F(StationsTest, ASaveThatChangesNoRowTellsTheUserAndKeepsTheDialog)
{
    testutil::NoticeCatcher notices;
    const std::unique_ptr<DB> closed = std::make_unique<DB>(wxString(), SchemaDefaults());
    for (bool closedDatabase : {false, true})
    {
        SCOPED_TRACE(closedDatabase);
        const int gone = Radio("Gone", "de", 0, 0, "http://a.example/1");
        notices.messages.clear();
        checks.clear();
        InternetStreamEditDialog dialog(running->frame, gone, false);
        DB* real = gDB;
        int result = -1;
        wxTheApp->CallAfter([&] {
            if (closedDatabase)
                gDB = closed.get();
            else
                Sql(gDB)->Run("DELETE FROM radiostreams WHERE id=?", DBValue(gone)); // deleted meanwhile
            Press(&dialog, wxID_OK);
            gDB = real;
            EXPECT_TRUE(dialog.IsModal());
            Press(&dialog, wxID_CANCEL);
        });
        result = dialog.ShowModal();
        EXPECT_EQ(result, wxID_CANCEL);
        EXPECT_EQ(notices.messages, std::vector<wxString>{TextOf("MEDIA_STREAM_SAVE_FAILED")});
        EXPECT_TRUE(checks.empty());
    }
}

TEST_F(StationsTest, AStationThatFailsIsNoLongerMarkedAndTheUserIsTold)
{
    const int a = Radio("Alpha FM", "de", 0, 0, "http://a.example/live");
    const int b = Radio("Beta FM", "de", 0, 1, "http://b.example/live");
    MakePanel(MEDIA_TOPIC_RADIO);
    const auto failed = [&](const char* url) {
        wxMediaEvent error(EVT_VLC_ERROR, panel->GetVlcCtrl()->GetId());
        error.SetString(url);
        error.SetEventObject(panel->GetVlcCtrl());
        panel->GetVlcCtrl()->GetEventHandler()->ProcessEvent(error);
    };
    const auto balloons = [] {
        std::vector<wxString> texts;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* tip = dynamic_cast<wxRichToolTipFrame*>(w))
                texts.push_back(tip->GetMessage());
        return texts;
    };
    panel->playChannelById(0, a);
    panel->playChannelById(0, b);
    EXPECT_EQ(RadioList()->GetPlayingId(), b);
    failed("http://a.example/live"); // late, from the station before: says nothing about this one
    EXPECT_EQ(RadioList()->GetPlayingId(), b);
    EXPECT_EQ(panel->GetCurrentStreamUrl(), "http://b.example/live");

    failed("http://b.example/live");
    EXPECT_EQ(RadioList()->GetPlayingId(), -1);
    EXPECT_TRUE(panel->GetCurrentStreamUrl().empty());
    const wxString told = wxString::Format(TextOf("MEDIA_STATION_FAILED"), "Beta FM");
    EXPECT_TRUE(testutil::RunEventsUntil([&] {
        const std::vector<wxString> texts = balloons();
        return std::find(texts.begin(), texts.end(), told) != texts.end();
    }));
    EXPECT_EQ(checks, std::vector<std::string>({"skip:http://a.example/live", "skip:http://b.example/live"}))
        << "each failed address is worked out again";
}

// The menu and the edit dialog take the pointer, so the list never hears it leave: once they
// have closed with the pointer elsewhere, the row they were opened on is no longer lit.
TEST_F(StationsTest, ARowIsNoLongerLitOnceItsMenuOrItsEditDialogHasClosed)
{
    Radio("Alpha", "de", 0, 0, "http://a.example/1");
    Radio("Beta", "de", 0, 1, "http://a.example/2");
    MakePanel(MEDIA_TOPIC_RADIO);
    panel->Show();
    panel->Raise();
    MediaRadioChannelList* list = RadioList();
    ASSERT_TRUE(testutil::WaitUntilShown(list));
    ASSERT_TRUE(testutil::WaitUntilPlaced(running->frame));
    ASSERT_EQ(list->GetItemCount(), 2u);
    const wxRect row(list->ClientToScreen(list->GetItemRect(0).GetPosition()), list->GetItemRect(0).GetSize());
    // Over the screen's header, away from the list.
    const wxPoint away(row.x + 10, list->GetScreenRect().GetTop() - 20);
    ASSERT_FALSE(list->GetScreenRect().Contains(away));
    ASSERT_GE(away.y, 0);
    const auto lit = [&] { return testutil::ShareOfColourOnScreen(row, 192, 192, 192); };
    wxUIActionSimulator sim;

    struct Way
    {
        const char* name;
        PopupMenuChooser chooser;
    } ways[] = {
        {"menu closed with Escape",
         [&](wxWindow* window, wxMenu& menu) {
             window->CallAfter([&] {
                 sim.MouseMove(away);
                 testutil::Settle();
                 sim.Char(WXK_ESCAPE);
             });
             return window->GetPopupMenuSelectionFromUser(menu);
         }},
        {"edit dialog cancelled",
         [&](wxWindow*, wxMenu&) {
             wxTheApp->CallAfter([&] {
                 InternetStreamEditDialog* dialog = nullptr;
                 testutil::RunEventsUntil([&] {
                     for (wxWindow* w : wxTopLevelWindows)
                         if (auto* d = dynamic_cast<InternetStreamEditDialog*>(w); d && d->IsModal())
                             dialog = d;
                     return dialog != nullptr;
                 });
                 if (!dialog)
                     return;
                 testutil::WaitUntilShown(dialog);
                 sim.MouseMove(away);
                 testutil::Settle();
                 dialog->EndModal(wxID_CANCEL);
             });
             return static_cast<int>(wxID_EDIT);
         }},
    };
    for (const Way& way : ways)
    {
        SCOPED_TRACE(way.name);
        sim.MouseMove(row.GetPosition() + wxPoint(20, row.height / 2));
        ASSERT_TRUE(testutil::RunEventsUntil([&] {
            testutil::Settle();
            return lit() > 0.5;
        })) << "the row lights up under the pointer";
        bool closed = false;
        SetPopupMenuChooser([&](wxWindow* window, wxMenu& menu) {
            const int chosen = way.chooser(window, menu);
            closed = true;
            return chosen;
        });
        sim.MouseClick(wxMOUSE_BTN_RIGHT);
        ASSERT_TRUE(testutil::RunEventsUntil([&] { return closed; }));
        testutil::RunEventsUntil([] { return false; }, 300);
        testutil::Settle();
        EXPECT_FALSE(row.Contains(wxGetMousePosition()));
        EXPECT_TRUE(testutil::RunEventsUntil([&] { return lit() < 0.05; }, 5000)) << "the row stays lit: " << lit();
        SetPopupMenuChooser(nullptr);
    }
}
