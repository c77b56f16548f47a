// The Internet screen with the real WebKitGTK view, against page servers on 127.0.0.1 and on
// 127.0.0.2 (the ad host of a test list).
#include <gtest/gtest.h>

#include <memory>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <wx/combobox.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include "app/app.h"
#include "app/configwriter.h"
#include "app/resources.h"
#include "app/signalbus.h"
#include "app/svmanager.h"
#include "app/texts.h"
#include "data/db.h"
#include "modules/browserpanel.h"
#include "platform/screengrab.h"
#include "support/fakemainwindow.h"
#include "support/guiutil.h"
#include "support/peerserver.h"
#include "support/testutil.h"
#include "ui/bitmapbutton.h"
#include "ui/bitmapcache.h"
#include "ui/toolbar.h"

namespace {

// Sits between the engine and the screen's rules and notes what the engine reported.
class EngineSpy : public WebEngineListener
{
public:
    WebEngineListener* next = nullptr;
    std::vector<wxString> events;

    bool Saw(const wxString& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }

    bool OnNavigating(const wxString& url) override
    {
        const bool go = next->OnNavigating(url);
        events.push_back((go ? "go " : "refused ") + url);
        return go;
    }
    void OnNavigated(const wxString& url) override { next->OnNavigated(url); }
    void OnLoaded(const wxString& url) override
    {
        events.push_back("loaded " + url);
        next->OnLoaded(url);
    }
    void OnError(const wxString& url) override
    {
        events.push_back("error " + url);
        next->OnError(url);
    }
    void OnNewWindow(const wxString& url) override
    {
        events.push_back("newwindow " + url);
        next->OnNewWindow(url);
    }
    void OnUserClick() override
    {
        events.push_back("click");
        next->OnUserClick();
    }
    void OnTitleChanged(const wxString& url, const wxString& title) override
    {
        events.push_back("title " + url);
        next->OnTitleChanged(url, title);
    }
};

// A port on 127.0.0.1 that accepts connections and never answers; and one nobody listens on.
struct SilentPort
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int port = 0;
    explicit SilentPort(bool listening)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
        if (listening)
            listen(fd, 8);
        else
        {
            close(fd);
            fd = -1;
        }
    }
    ~SilentPort()
    {
        if (fd >= 0)
            close(fd);
    }
};

// The test pages on one loopback address (tests/data/http/browser_pages.py).
class PageServer
{
public:
    explicit PageServer(const std::string& hostAndPort)
        : m_host(hostAndPort.substr(0, hostAndPort.find(':'))), m_script("http/browser_pages.py", {hostAndPort})
    {
    }
    int Port() const { return m_script.Port(); }
    wxString Url(const wxString& path) const { return wxString::Format("http://%s:%d%s", m_host, Port(), path); }

private:
    wxString m_host;
    LoopbackScript m_script;
};

// Every byte but letters and digits as %hh, so the address comes back from the engine as given.
wxString Encode(const wxString& text)
{
    wxString out;
    for (unsigned char c : std::string(text.utf8_str()))
        out += isalnum(c) ? wxString(static_cast<char>(c)) : wxString::Format("%%%02X", c);
    return out;
}

struct Browser : ::testing::Test
{
    lumoraApp& app = wxGetApp();
    testutil::TempDir dir;
    std::unique_ptr<DB> db;
    std::unique_ptr<ConfigWriterList> config;
    std::unique_ptr<TextManager> texts;
    std::unique_ptr<bitmapCache> icons;
    testutil::FakeMainWindow owner;
    PageServer pages{"127.0.0.1"};
    PageServer adPages{"127.0.0.2"};
    AdHostList ads{"127.0.0.2"};
    EngineSpy spy;
    wxFrame* frame = nullptr;
    BrowserPanel* panel = nullptr;
    int answer = wxNO;
    std::vector<wxString> questions;
    NoticeHandler oldNotices;

    void SetUp() override
    {
        ASSERT_GT(pages.Port(), 0);
        ASSERT_GT(adPages.Port(), 0);
        PutBuiltInMemoryFiles("applogo_lumora");
        texts = std::make_unique<TextManager>("en");
        gTexts = texts.get();
        bitmapCache::LoadIconPack();
        icons = std::make_unique<bitmapCache>(32, 32);
        icons->Load(wxString(), 1, IconFileTable);
        gIcons32 = icons.get();
        app.Init(gSettingsTable, "/", false);
        app.SetBool(SETTING_BROWSER_HISTORY_ENABLED, true, false);
        app.SetBool(SETTING_BROWSER_SHOW_ZOOM_BUTTONS, true, false);
        db = std::make_unique<DB>(dir.File("browser.db"), SchemaDefaults());
        gDB = db.get();
        OpenConfig();
        gAdHosts = &ads;
        oldNotices = SetNoticeHandler([this](const wxString& message, const wxString&, long style, wxWindow*) {
            questions.push_back(message);
            return (style & wxYES_NO) ? answer : wxOK;
        });
        MakePanel();
    }
    void TearDown() override
    {
        ClosePanel();
        SetNoticeHandler(oldNotices);
        gAdHosts = nullptr;
        CloseConfig();
        gDB = nullptr;
        db.reset();
        gIcons32 = nullptr;
        gTexts = nullptr;
    }

    void OpenConfig()
    {
        config = std::make_unique<ConfigWriterList>("Lumora", "Kestrine", dir.File("lumora.ini"));
        gConfigWriters = config.get();
        ConfigWriter::s_joinList = config.get();
    }
    void CloseConfig()
    {
        config.reset();
        gConfigWriters = nullptr;
        ConfigWriter::s_joinList = nullptr;
    }
    void MakePanel()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Internet", wxPoint(0, 0), wxSize(1280, 800), wxBORDER_NONE);
        panel = new BrowserPanel(&owner, frame);
        frame->Show();
        ASSERT_TRUE(testutil::WaitUntilShown(frame));
        ASSERT_NE(panel->GetEngine()->GetWindow(), nullptr) << "no web view";
        spy.events.clear();
        spy.next = panel->GetController();
        panel->GetEngine()->SetListener(&spy);
    }
    void ClosePanel()
    {
        if (!frame)
            return;
        testutil::DestroyAndWait(frame);
        frame = nullptr;
        panel = nullptr;
    }

    // A generous limit: WebKit on a busy two-core machine can take many seconds for a page.
    bool WaitFor(const std::function<bool()>& pred) { return testutil::RunEventsUntil(pred, 60000); }
    wxString Url(const wxString& path) { return pages.Url(path); }
    wxString Current() { return panel->GetEngine()->GetCurrentURL(); }
    // Loads url through the screen and waits until its title came.
    bool Open(const wxString& url)
    {
        panel->LoadPage(url);
        return WaitFor([&] { return spy.Saw("title " + url) && spy.Saw("loaded " + url); });
    }
    int Rows(const wxString& url)
    {
        wxSQLite3ResultSet rs = db->Query("SELECT COUNT(*) FROM visited_urls WHERE url=?", DBValue(url));
        return rs.IsOk() && rs.NextRow() ? rs.GetInt(0) : -1;
    }
    int AllRows(const char* table)
    {
        wxSQLite3ResultSet rs = db->Query(wxString::Format("SELECT COUNT(*) FROM %s", table));
        return rs.IsOk() && rs.NextRow() ? rs.GetInt(0) : -1;
    }
    void Press(int id)
    {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(panel);
        panel->GetEventHandler()->ProcessEvent(event);
    }
    // A click into the middle of the page, repeated until cond holds (the first may come
    // before the page is laid out).
    bool ClickPageUntil(const std::function<bool()>& cond)
    {
        wxWindow* view = panel->GetEngine()->GetWindow();
        for (int i = 0; i < 5; ++i)
        {
            testutil::ClickCentre(view);
            if (testutil::RunEventsUntil(cond, 3000))
                return true;
        }
        return false;
    }
};

// The engine's processes start only for a page, not with the desktop.
TEST_F(Browser, TheViewIsMadeWhenAPageIsFirstLoaded)
{
    EXPECT_EQ(wxWindow::FindWindowByName("wxWebView", panel), nullptr);
    ASSERT_TRUE(Open(Url("/title?t=First")));
    EXPECT_NE(wxWindow::FindWindowByName("wxWebView", panel), nullptr);
}

TEST_F(Browser, TypedAddressGivesOneVisitedRowNoneWithHistoryOff)
{
    const wxString url = Url("/title?t=Typed");
    wxComboBox* box = panel->GetAddressBox();
    box->SetFocus();
    box->ChangeValue(url.Mid(7)); // without "http://"
    testutil::Settle();
    wxUIActionSimulator sim;
    sim.Char(WXK_RETURN);
    ASSERT_TRUE(WaitFor([&] { return spy.Saw("title " + url) && spy.Saw("loaded " + url); }));
    EXPECT_EQ(Rows(url), 1);
    EXPECT_EQ(box->GetValue(), url);

    app.SetBool(SETTING_BROWSER_HISTORY_ENABLED, false, false);
    const wxString off = Url("/title?t=Off");
    box->ChangeValue(off);
    Press(BROWSER_GO);
    ASSERT_TRUE(WaitFor([&] { return spy.Saw("title " + off) && spy.Saw("loaded " + off); }));
    EXPECT_EQ(Rows(off), 0);
    EXPECT_EQ(AllRows("visited_urls"), 1);
    EXPECT_EQ(AllRows("url_infos"), 1);
}

TEST_F(Browser, LinksAndScriptsToTheAdHostAreRefused)
{
    const wxString ad = adPages.Url("/title?t=Ad");
    const wxString linkPage = Url("/link?to=" + Encode(ad));
    ASSERT_TRUE(Open(linkPage));
    EXPECT_TRUE(ClickPageUntil([&] { return spy.Saw("refused " + ad); }));
    const wxString scriptPage = Url("/script?to=" + Encode(ad));
    spy.events.clear();
    panel->LoadPage(scriptPage);
    EXPECT_TRUE(WaitFor([&] { return spy.Saw("refused " + ad); }));
    EXPECT_EQ(Current(), scriptPage);
    EXPECT_EQ(Rows(ad), 0);
}

TEST_F(Browser, ClosedPortRecordsNothingUntilItAnswers)
{
    SilentPort closed(false);
    const wxString url = wxString::Format("http://127.0.0.1:%d/title?t=Later", closed.port);
    panel->LoadPage(url);
    ASSERT_TRUE(WaitFor([&] { return spy.Saw("error " + url); }));
    // Whatever the engine shows for the failure is not recorded.
    ASSERT_TRUE(WaitFor([&] { return spy.events.back().StartsWith("loaded "); }));
    EXPECT_EQ(Rows(url), 0);
    EXPECT_EQ(AllRows("url_infos"), 0);

    PageServer late(wxString::Format("127.0.0.1:%d", closed.port).ToStdString());
    ASSERT_EQ(late.Port(), closed.port);
    spy.events.clear();
    Press(BROWSER_RELOAD);
    ASSERT_TRUE(WaitFor([&] { return spy.Saw("loaded " + url) && Rows(url) == 1; }));
    EXPECT_EQ(panel->GetAddressBox()->GetValue(), url);
    EXPECT_EQ(Rows(url), 1);
}

TEST_F(Browser, MailtoLinkReachesTheComposerAndThePageStays)
{
    const wxString link = "mailto:jo@example.org?subject=Hi%20there%26x&body=Line&attachment=%2Fetc%2Fpasswd";
    const wxString page = Url("/link?to=" + Encode(link));
    ASSERT_TRUE(Open(page));
    answer = wxYES;
    ASSERT_TRUE(ClickPageUntil([&] { return !owner.calls.empty(); }));
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Write email to: jo@example.org ?");
    EXPECT_EQ(owner.calls[0], "ComposeEmailFromMailto(body_text=Line;receiver=jo@example.org;subject=Hi there&x;)");
    EXPECT_EQ(Current(), page);
}

TEST_F(Browser, BlankTargetClickLoadsHereTimedPopupGoesToTheInfoBar)
{
    const wxString target = Url("/title?t=Blank");
    ASSERT_TRUE(Open(Url("/blanklink?to=" + Encode(target))));
    ASSERT_TRUE(ClickPageUntil([&] { return spy.Saw("loaded " + target); }));
    EXPECT_TRUE(spy.Saw("click"));
    EXPECT_FALSE(panel->GetInfobar()->IsShown());

    // A script's window.open on a click loads here as well (the engine would end the program
    // if such a window were declined the toolkit's way).
    const wxString opened = Url("/title?t=Opened");
    ASSERT_TRUE(Open(Url("/clickopen?to=" + Encode(opened))));
    ASSERT_TRUE(ClickPageUntil([&] { return spy.Saw("loaded " + opened); }));
    EXPECT_FALSE(panel->GetInfobar()->IsShown());

    const wxString popup = Url("/title?t=Popup");
    ASSERT_TRUE(Open(Url("/timedopen?to=" + Encode(popup))));
    ASSERT_TRUE(WaitFor([&] { return panel->GetInfobar()->IsShown(); }));
    EXPECT_EQ(panel->GetInfobar()->GetLabelText(), popup);
    EXPECT_FALSE(spy.Saw("loaded " + popup));
    wxWindow* yes = panel->GetInfobar()->FindWindow(BROWSERINFOBAR_YES);
    ASSERT_NE(yes, nullptr);
    testutil::ClickCentre(yes);
    ASSERT_TRUE(WaitFor([&] { return spy.Saw("loaded " + popup); }));
    EXPECT_FALSE(panel->GetInfobar()->IsShown());
}

TEST_F(Browser, FileAndDataLinksAndTypedScriptsDoNothing)
{
    for (const char* to : {"file:///etc/hostname", "data:text/html,hello"})
    {
        const wxString page = Url("/link?to=" + Encode(to));
        ASSERT_TRUE(Open(page));
        // The engine may refuse such a link itself; either way nothing of it loads.
        EXPECT_TRUE(ClickPageUntil([&] { return spy.Saw("click"); })) << to;
        testutil::Settle();
        ASSERT_TRUE(Open(Url("/title?t=After")));
        EXPECT_FALSE(spy.Saw("go " + wxString(to))) << to;
        EXPECT_FALSE(spy.Saw("loaded " + wxString(to))) << to;
    }
    const wxString before = Current();
    spy.events.clear();
    panel->GetAddressBox()->ChangeValue("javascript:document.title='x'");
    Press(BROWSER_GO);
    testutil::Settle();
    for (const wxString& e : spy.events)
        EXPECT_FALSE(e.Contains("javascript")) << e;
    EXPECT_EQ(Current(), before);
}

TEST_F(Browser, HostThatNeverAnswersBlocksNothingAndClosingIsPrompt)
{
    SilentPort silent(true);
    const wxString stuck = wxString::Format("http://127.0.0.1:%d/", silent.port);
    panel->LoadPage(stuck);
    EXPECT_TRUE(Open(Url("/title?t=Other")));
    panel->LoadPage(stuck);
    // Closing the screen while a load hangs returns (the test would time out otherwise).
    ClosePanel();
}

TEST_F(Browser, BigPageAndHugeTitleLeaveItResponsive)
{
    // While the 20 MB page still comes in, the screen handles its events.
    const wxString big = Url("/big");
    panel->LoadPage(big);
    ASSERT_TRUE(WaitFor([&] { return spy.Saw("title " + big); }));
    bool ran = false;
    panel->CallAfter([&] { ran = true; });
    EXPECT_TRUE(WaitFor([&] { return ran; }));
    Press(BROWSER_STOP);
    const wxString longTitle = Url("/longtitle");
    ASSERT_TRUE(Open(longTitle));
    EXPECT_EQ(Rows(longTitle), 1);
    ran = false;
    panel->CallAfter([&] { ran = true; });
    EXPECT_TRUE(WaitFor([&] { return ran; }));
}

TEST_F(Browser, BackAndForwardStepThroughRealPages)
{
    const wxString a = Url("/title?t=A"), b = Url("/title?t=B"), c = Url("/title?t=C");
    ASSERT_TRUE(Open(a));
    ASSERT_TRUE(Open(b));
    ASSERT_TRUE(Open(c));
    spy.events.clear();
    Press(BROWSER_BACK);
    ASSERT_TRUE(WaitFor([&] { return spy.Saw("loaded " + b); }));
    Press(BROWSER_BACK);
    ASSERT_TRUE(WaitFor([&] { return spy.Saw("loaded " + a); }));
    spy.events.clear();
    Press(BROWSER_FORWARD);
    ASSERT_TRUE(WaitFor([&] { return spy.Saw("loaded " + b); }));
    EXPECT_EQ(panel->GetController()->GetHistory().GetEntries().size(), 3u);
    EXPECT_EQ(panel->GetAddressBox()->GetValue(), b);
}

TEST_F(Browser, ZoomSurvivesARestart)
{
    Press(BROWSER_ZOOM_IN);
    Press(BROWSER_ZOOM_IN);
    EXPECT_EQ(panel->GetController()->GetZoomIndex(), 4);
    ClosePanel();
    CloseConfig();
    OpenConfig();
    EXPECT_EQ(config->GetConfig()->ReadLong("/browser/zoom_level", -1), 4);
    MakePanel();
    EXPECT_EQ(panel->GetController()->GetZoomIndex(), 4);
}

TEST_F(Browser, OldStartPageKeyMovesIntoTheSettingsOnce)
{
    ClosePanel();
    config->GetConfig()->Write("/browser/start_page", "http://old.example/");
    MakePanel();
    EXPECT_EQ(app.GetString(SETTING_BROWSER_START_PAGE), "http://old.example/");
    EXPECT_FALSE(config->GetConfig()->HasEntry("/browser/start_page"));
    app.SetString(SETTING_BROWSER_START_PAGE, kDefaultStartPage, false);
}

TEST_F(Browser, OptionsSignalShowsAndHidesTheZoomButtons)
{
    bitmapButton* out = Toolbar::FindButton(panel, BROWSER_ZOOM_OUT);
    bitmapButton* in = Toolbar::FindButton(panel, BROWSER_ZOOM_IN);
    ASSERT_TRUE(out && in);
    app.SetBool(SETTING_BROWSER_SHOW_ZOOM_BUTTONS, false, false);
    SignalBus::Get().Emit(SIGNAL_BROWSER_OPTIONS_CHANGED, -1, wxString());
    EXPECT_FALSE(out->IsShown());
    EXPECT_FALSE(in->IsShown());
    app.SetBool(SETTING_BROWSER_SHOW_ZOOM_BUTTONS, true, false);
    SignalBus::Get().Emit(SIGNAL_BROWSER_OPTIONS_CHANGED, -1, wxString());
    EXPECT_TRUE(out->IsShown());
    EXPECT_TRUE(in->IsShown());
}

TEST_F(Browser, InfoBarLabelFollowsTheFirstOffer)
{
    BrowserInfobar* bar = panel->GetInfobar();
    bar->AddUrl("http://a.example/one");
    bar->AddUrl("http://a.example/one");
    bar->AddUrl("about:blank");
    bar->AddUrl("http://a.example/two");
    EXPECT_EQ(bar->GetCount(), 2u);
    EXPECT_TRUE(bar->IsShown());
    EXPECT_EQ(bar->GetLabelText(), "http://a.example/one");
    wxTimerEvent tick;
    bar->OnTimer(tick);
    EXPECT_EQ(bar->GetLabelText(), "http://a.example/two");
    EXPECT_EQ(bar->PopUrl(), "http://a.example/two");
    EXPECT_FALSE(bar->IsShown());
    EXPECT_EQ(bar->PopUrl(), "");
}

TEST_F(Browser, ScreenshotOfALoopbackPage)
{
    panel->GetInfobar()->AddUrl(Url("/title?t=Offered"));
    ASSERT_TRUE(Open(Url("/title?t=Welcome%20to%20the%20loopback%20page")));
    testutil::Settle();
    // The page is painted a moment after it loaded.
    // The page is painted a moment after it loaded: wait for its dark heading.
    wxImage shot;
    const wxRect rect = frame->GetScreenRect();
    const wxRect view = panel->GetEngine()->GetWindow()->GetScreenRect();
    EXPECT_TRUE(WaitFor([&] {
        shot = platform::GrabScreen(rect);
        if (!shot.IsOk())
            return false;
        for (int y = view.y - rect.y; y < view.y - rect.y + 120; ++y)
            for (int x = view.x - rect.x; x < view.x - rect.x + 400; ++x)
                if (shot.GetRed(x, y) < 60)
                    return true;
        return false;
    }));
    ASSERT_TRUE(shot.IsOk());
    const wxString folder = wxString(LUMORA_BINARY_DIR) + "/screenshots";
    wxFileName::Mkdir(folder, 0755, wxPATH_MKDIR_FULL);
    EXPECT_TRUE(shot.SaveFile(folder + "/internet.png", wxBITMAP_TYPE_PNG));
}

} // namespace
