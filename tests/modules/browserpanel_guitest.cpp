// The Internet screen with the real WebKitGTK view, against page servers on 127.0.0.1 and on
// 127.0.0.2 (the ad host of a test list).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <glib-object.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <wx/combobox.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/webview.h>

#include "app/app.h"
#include "app/configwriter.h"
#include "app/resources.h"
#include "app/signalbus.h"
#include "app/svmanager.h"
#include "app/texts.h"
#include "data/db.h"
#include "data/private/statements.h"
#include "data/webtables.h"
#include "modules/bookmarkpanel.h"
#include "modules/browserpanel.h"
#include "platform/screengrab.h"
#include "support/buttonpress.h"
#include "support/fakemainwindow.h"
#include "support/guiutil.h"
#include "support/peerserver.h"
#include "support/testutil.h"
#include "ui/bitmapbutton.h"
#include "ui/bitmapcache.h"
#include "ui/popupmenu.h"
#include "ui/rearrangedialog.h"
#include "ui/thumbnailcache.h"
#include "ui/toolbar.h"

namespace {

// Sits between the engine and the screen's rules and notes what the engine reported.
class EngineSpy : public WebEngineListener
{
public:
    WebEngineListener* next = nullptr;
    std::vector<wxString> events;

    bool Saw(const wxString& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }
    // For failure messages: what the engine reported, in order.
    std::string Log() const
    {
        wxString log;
        for (const wxString& e : events)
            log += "\n  " + e;
        return log.utf8_string();
    }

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
    // Whether a connection waits to be accepted, i.e. a page is being asked of it.
    bool Holding() const
    {
        pollfd p{fd, POLLIN, 0};
        return fd >= 0 && poll(&p, 1, 0) > 0;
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
        DBRows rs = Sql(db)->Query("SELECT COUNT(*) FROM visited_urls WHERE url=?", DBValue(url));
        return rs.IsOk() && rs.NextRow() ? rs.GetInt(0) : -1;
    }
    int AllRows(const char* table)
    {
        DBRows rs = Sql(db)->Query(wxString::Format("SELECT COUNT(*) FROM %s", table));
        return rs.IsOk() && rs.NextRow() ? rs.GetInt(0) : -1;
    }
    void Press(int id)
    {
        testutil::PressButton(panel, id);
    }
    // A click into the middle of the page, repeated until cond holds (the first may come
    // before the page is laid out).
    bool ClickPageUntil(const std::function<bool()>& cond)
    {
        wxWindow* view = panel->GetEngine()->GetWindow();
        for (int i = 0; i < 20; ++i)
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
    ASSERT_TRUE(WaitFor([&] { return spy.Saw("error " + url); })) << spy.Log();
    // Whatever the engine shows for the failure is not recorded.
    ASSERT_TRUE(WaitFor([&] { return spy.events.back().StartsWith("loaded "); })) << spy.Log();
    // The page says so in the program's own words, not in the engine's.
    wxWebView* web = nullptr;
    for (wxWindow* child : panel->GetEngine()->GetWindow()->GetChildren())
        if (auto* view = dynamic_cast<wxWebView*>(child))
            web = view;
    ASSERT_NE(web, nullptr);
    const wxString expected = wxString::Format(TextOf("WEB_PAGE_NOT_LOADED"), url);
    wxString shown;
    EXPECT_TRUE(WaitFor([&] {
        wxLogNull quiet;
        return web->RunScript("document.body.innerText", &shown) && shown.Trim() == expected;
    })) << shown;
    EXPECT_EQ(Rows(url), 0);
    EXPECT_EQ(AllRows("url_infos"), 0);

    PageServer late(wxString::Format("127.0.0.1:%d", closed.port).ToStdString());
    ASSERT_EQ(late.Port(), closed.port);
    spy.events.clear();
    const wxString before = Current();
    Press(BROWSER_RELOAD);
    ASSERT_TRUE(WaitFor([&] { return spy.Saw("loaded " + url) && Rows(url) == 1; }))
        << "address before the reload: " << before << spy.Log();
    EXPECT_EQ(panel->GetAddressBox()->GetValue(), url);
    EXPECT_EQ(Rows(url), 1);
}

// Loading an address again while it is still on its way cancels the first load; that is no
// failure of the address, and the second load is recorded.
TEST_F(Browser, AnAddressLoadedAgainWhileOnItsWayIsRecorded)
{
    const wxString slow = Url("/slow?t=Slow");
    panel->LoadPage(slow);
    ASSERT_TRUE(WaitFor([&] { return spy.Saw("go " + slow); })) << spy.Log();
    panel->LoadPage(slow);
    ASSERT_TRUE(WaitFor([&] { return spy.Saw("loaded " + slow) && Rows(slow) == 1; })) << spy.Log();
    EXPECT_EQ(panel->GetAddressBox()->GetValue(), slow);
}

// The engine can report that a load failed only after the next page was asked for. That
// failure belongs to a replaced load: it shows nothing and is no failure of its address, and
// the page asked for comes.
TEST_F(Browser, ThePageAskedForWhileTheLastLoadsFailureIsOnItsWayComes)
{
    // Past the view's own blank page first: a load begun while it comes is not the case here.
    ASSERT_TRUE(Open(Url("/title?t=First"))) << spy.Log();
    SilentPort closed(false);
    const wxString refused = wxString::Format("http://127.0.0.1:%d/title?t=Refused", closed.port);
    const wxString next = Url("/title?t=Next");
    // Once the refused load has begun, the window's thread takes no report for a while, so the
    // refusal waits behind the next page's load (an idle machine refuses within a millisecond).
    struct Step
    {
        BrowserPanel* panel;
        wxString next;
        bool done = false;
    } step{panel, next};
    wxWindow* view = nullptr;
    for (wxWindow* child : panel->GetEngine()->GetWindow()->GetChildren())
        if (dynamic_cast<wxWebView*>(child))
            view = child;
    ASSERT_NE(view, nullptr);
    auto* native = static_cast<GObject*>(static_cast<wxWebView*>(view)->GetNativeBackend());
    const gulong handler = g_signal_connect(
        native, "load-changed", G_CALLBACK(+[](GObject*, int event, gpointer data) {
            constexpr int kStarted = 0; // WEBKIT_LOAD_STARTED
            auto* s = static_cast<Step*>(data);
            if (event != kStarted || s->done)
                return;
            s->done = true;
            wxMilliSleep(500);
            s->panel->LoadPage(s->next);
        }),
        &step);
    panel->LoadPage(refused);
    const bool came = WaitFor([&] { return spy.Saw("title " + next) && spy.Saw("loaded " + next); });
    g_signal_handler_disconnect(native, handler);
    ASSERT_TRUE(came) << spy.Log();
    EXPECT_FALSE(spy.Saw("error " + refused)) << spy.Log();
    EXPECT_EQ(panel->GetController()->GetFailedUrl(), "");
    EXPECT_EQ(Current(), next) << spy.Log();
    EXPECT_EQ(panel->GetAddressBox()->GetValue(), next);
    EXPECT_EQ(Rows(next), 1);
}

// Stop cuts the load short: no failure of the address (a new load of it would be ignored) and
// no visit of a page that never came.
TEST_F(Browser, AStoppedLoadIsNeitherAFailureNorAVisit)
{
    const wxString slow = Url("/slow?t=Stopped");
    panel->LoadPage(slow);
    ASSERT_TRUE(WaitFor([&] { return spy.Saw("go " + slow); })) << spy.Log();
    Press(BROWSER_STOP);
    const wxString after = Url("/title?t=After");
    ASSERT_TRUE(Open(after)) << spy.Log();
    EXPECT_FALSE(spy.Saw("error " + slow)) << spy.Log();
    EXPECT_FALSE(spy.Saw("loaded " + slow)) << spy.Log();
    EXPECT_EQ(Rows(slow), 0);
    EXPECT_EQ(panel->GetController()->GetFailedUrl(), "");
    EXPECT_EQ(Rows(after), 1);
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

TEST_F(Browser, APopupOfThePageALinkLedToIsOnlyOffered)
{
    // The click loaded the next page; that page's own pop-up a moment later is not the user's.
    const wxString popup = Url("/title?t=Popup");
    const wxString next = Url("/timedopen?to=" + Encode(popup));
    ASSERT_TRUE(Open(Url("/link?to=" + Encode(next))));
    ASSERT_TRUE(ClickPageUntil([&] { return spy.Saw("loaded " + next); }));
    ASSERT_TRUE(WaitFor([&] { return spy.Saw("newwindow " + popup); })) << spy.Log();
    testutil::RunEventsUntil([&] { return spy.Saw("loaded " + popup); }, 1000);
    EXPECT_FALSE(spy.Saw("loaded " + popup)) << "the pop-up replaced the page without asking";
    EXPECT_TRUE(panel->GetInfobar()->IsShown());
    EXPECT_EQ(panel->GetInfobar()->GetLabelText(), popup);
}

TEST_F(Browser, FileAndDataLinksAndTypedScriptsDoNothing)
{
    for (const char* to : {"file:///etc/hostname", "data:text/html,hello"})
    {
        const wxString page = Url("/link?to=" + Encode(to));
        ASSERT_TRUE(Open(page));
        // The engine may refuse such a link itself; either way nothing of it loads.
        EXPECT_TRUE(ClickPageUntil([&] { return spy.Saw("click"); })) << to << spy.Log();
        testutil::Settle();
        ASSERT_TRUE(Open(Url("/title?t=After"))) << to << spy.Log();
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
    // Another page is asked for once the host holds the request (the engine may lose two
    // addresses handed to it at the same moment, which is no hang).
    ASSERT_TRUE(WaitFor([&] { return silent.Holding(); })) << spy.Log();
    EXPECT_TRUE(Open(Url("/title?t=Other"))) << spy.Log();
    panel->LoadPage(stuck);
    // Closing the screen while a load hangs returns at once. A close that waited for the load
    // would return only when the host lets go: a watchdog makes it let go after a minute, far
    // beyond any close, and the test sees that it had to.
    std::mutex mutex;
    std::condition_variable done;
    bool closed = false;
    std::atomic<bool> hostLetGo{false};
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!done.wait_for(lock, std::chrono::seconds(60), [&] { return closed; }))
        {
            hostLetGo = true;
            shutdown(silent.fd, SHUT_RDWR); // resets the connections it never answered
        }
    });
    const auto start = std::chrono::steady_clock::now();
    ClosePanel();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    {
        std::lock_guard<std::mutex> lock(mutex);
        closed = true;
    }
    done.notify_all();
    watchdog.join();
    EXPECT_FALSE(hostLetGo.load()) << "the close waited for the page (" << took.count() << " ms)";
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

TEST_F(Browser, InfoBarIsMadeWithItsFirstOfferInTheBoldFont)
{
    ClosePanel();
    const wxFont oldBold = app.m_boldFont;
    app.m_boldFont = wxFont(wxFontInfo(13).Bold());
    struct Restore
    {
        lumoraApp& app;
        wxFont font;
        ~Restore() { app.m_boldFont = font; }
    } restore{app, oldBold};
    MakePanel();
    BrowserInfobar* bar = panel->GetInfobar();
    EXPECT_TRUE(bar->GetChildren().empty());
    EXPECT_EQ(bar->GetLabelText(), "");

    bar->AddUrl("http://a.example/one");
    ASSERT_TRUE(bar->IsShown());
    EXPECT_EQ(bar->GetLabelText(), "http://a.example/one");
    // The bar itself has the screen's font; its texts and buttons stay bold.
    ASSERT_EQ(bar->GetChildren().size(), 5u);
    for (wxWindow* child : bar->GetChildren())
    {
        EXPECT_EQ(child->GetFont().GetWeight(), wxFONTWEIGHT_BOLD) << child->GetName();
        EXPECT_EQ(child->GetFont().GetPointSize(), 13) << child->GetName();
    }
    // Laid out between the tool bar and the page, tall enough for its buttons.
    testutil::Settle();
    wxWindow* yes = bar->FindWindow(BROWSERINFOBAR_YES);
    ASSERT_NE(yes, nullptr);
    EXPECT_GE(bar->GetSize().y, yes->GetSize().y);
    EXPECT_TRUE(bar->GetClientRect().Contains(yes->GetRect()));
    EXPECT_GE(panel->GetEngine()->GetWindow()->GetPosition().y, bar->GetRect().GetBottom());

    // Shown again after it went: the same contents, not a second set.
    EXPECT_EQ(bar->PopUrl(), "http://a.example/one");
    EXPECT_FALSE(bar->IsShown());
    bar->AddUrl("http://a.example/two");
    EXPECT_EQ(bar->GetChildren().size(), 5u);
    EXPECT_EQ(bar->GetLabelText(), "http://a.example/two");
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

// ---- the bookmark column ----

// Runs trigger while a timer waits for the modal dialog of type D and hands it to act once.
template <class D>
bool AnswerDialog(const std::function<void(D&)>& act, const std::function<void()>& trigger)
{
    bool done = false;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<D*>(w); dialog && dialog->IsModal() && !done)
            {
                done = true;
                act(*dialog);
                return;
            }
    });
    timer.Start(20);
    trigger();
    timer.Stop();
    return done;
}

void PressIn(wxWindow* window, int id)
{
    testutil::PressButton(window, id);
}

// The program's thumbnail cache for one test.
struct ThumbnailScope
{
    ThumbnailCache cache;
    ThumbnailScope() { gThumbnailCache = &cache; }
    ~ThumbnailScope()
    {
        cache.StopThread();
        gThumbnailCache = nullptr;
    }
};

struct Bookmarks : Browser
{
    PopupMenuChooser oldRunner;
    std::vector<wxString> menuTitles;
    int menuAnswer = wxID_NONE;

    void SetUp() override
    {
        Browser::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(Sql(db)->Run("DELETE FROM bookmarks")); // the first-run bookmarks
        panel->GetBookmarkPanel()->Reload();
        oldRunner = SetPopupMenuChooser([this](wxWindow*, wxMenu& menu) {
            menuTitles.push_back(menu.GetTitle());
            return menuAnswer;
        });
        ShowColumn(true);
    }
    void TearDown() override
    {
        SetPopupMenuChooser(oldRunner);
        Browser::TearDown();
    }

    BookmarkListBox* List() { return panel->GetBookmarkPanel()->GetList(); }
    bitmapButton* Toggle() { return Toolbar::FindButton(panel, BROWSER_TOGGLE_BOOKMARKS); }
    // The toggle as a click leaves it: the new state, then its event.
    void ShowColumn(bool show)
    {
        ASSERT_NE(Toggle(), nullptr);
        Toggle()->SetValue(show, false);
        Press(BROWSER_TOGGLE_BOOKMARKS);
        ASSERT_TRUE(WaitFor([&] { return !show || List()->IsShownOnScreen(); }));
    }
    int Add(const wxString& url, const wxString& label)
    {
        AddBookmark(url, label, wxString());
        panel->GetBookmarkPanel()->Reload();
        return Sql(db)->QueryInt("SELECT MAX(id) FROM bookmarks", -1);
    }
    wxString Stored(const char* column, int id)
    {
        DBRows rs = Sql(db)->Query(wxString::Format("SELECT %s FROM bookmarks WHERE id=?", column), id);
        return rs.IsOk() && rs.NextRow() ? rs.GetAsString(0) : wxString("<no row>");
    }
    wxPoint RowCentre(int index)
    {
        const wxRect r = List()->GetItemRect(index);
        return List()->ClientToScreen(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
    }
    void Click(const wxPoint& at, int button = wxMOUSE_BTN_LEFT)
    {
        ASSERT_TRUE(testutil::WaitUntilPlaced(List()));
        wxUIActionSimulator sim;
        sim.MouseMove(at);
        testutil::Settle();
        sim.MouseClick(button);
        testutil::Settle();
    }
    int Loads(const wxString& url)
    {
        return static_cast<int>(std::count(spy.events.begin(), spy.events.end(), "loaded " + url));
    }
};

TEST_F(Bookmarks, AddStoresAddressLabelAndTitleAndTheRowGetsThePageIcon)
{
    ThumbnailScope thumbnails;
    int ready = 0;
    List()->Bind(EVT_THUMBNAIL_READY, [&](wxCommandEvent& e) {
        ++ready;
        e.Skip();
    });
    const wxString page = Url("/title?t=Shop");
    ASSERT_TRUE(Open(page));
    wxString shownUrl, shownLabel;
    ASSERT_TRUE(AnswerDialog<BookmarkEditDialog>(
        [&](BookmarkEditDialog& d) {
            shownUrl = d.GetUrlText()->GetValue();
            shownLabel = d.GetLabelText()->GetValue();
            d.GetLabelText()->SetValue("My shop");
            PressIn(&d, wxID_OK);
        },
        [&] { Press(BROWSER_ADD_BOOKMARK); }));
    EXPECT_EQ(shownUrl, page);
    EXPECT_EQ(shownLabel, "Shop");
    ASSERT_EQ(List()->GetItemCount(), 1u);
    const int id = List()->IdAt(0);
    EXPECT_EQ(Stored("url", id), page);
    EXPECT_EQ(Stored("label", id), "My shop");
    EXPECT_EQ(Stored("title", id), "Shop");

    // The row asks for the page's icon; once it is built the row is drawn again with it.
    List()->Refresh();
    EXPECT_TRUE(WaitFor([&] { return ready > 0; }));
    EXPECT_FALSE(Sql(db)->QueryString(wxString::Format("SELECT hex(bitmap) FROM bookmarks WHERE id=%d", id), "").empty());
    const wxRect row = List()->GetItemRect(0);
    const wxRect onScreen(List()->ClientToScreen(row.GetTopLeft()), row.GetSize());
    EXPECT_TRUE(WaitFor([&] {
        const wxImage shot = platform::GrabScreen(onScreen);
        if (!shot.IsOk())
            return false;
        for (int y = 0; y < shot.GetHeight(); ++y)
            for (int x = 0; x < 60 && x < shot.GetWidth(); ++x)
                if (shot.GetRed(x, y) > 220 && shot.GetGreen(x, y) < 40 && shot.GetBlue(x, y) < 40)
                    return true;
        return false;
    })) << "no red icon in the row";
}

TEST_F(Bookmarks, AClickOpensTheBookmarkAndASecondClickOpensItAgain)
{
    const wxString page = Url("/title?t=Twice");
    Add(page, "Twice");
    Click(RowCentre(0));
    ASSERT_TRUE(WaitFor([&] { return Loads(page) == 1; }));
    EXPECT_EQ(List()->GetFirstSelection(), wxNOT_FOUND);
    Click(RowCentre(0));
    EXPECT_TRUE(WaitFor([&] { return Loads(page) == 2; }));
}

TEST_F(Bookmarks, RightClickMenuTitleIsShortLabelEditKeepsItWhole)
{
    const wxString label = "A forty character label for the menu, ok";
    ASSERT_EQ(label.length(), 40u);
    const int id = Add("http://long.example/", label);
    Click(List()->ClientToScreen(wxPoint(20, List()->GetItemRect(0).GetBottom() + 30)), wxMOUSE_BTN_RIGHT);
    EXPECT_TRUE(menuTitles.empty()) << "a menu below the last row";

    menuAnswer = BOOKMARK_EDIT;
    wxString shown;
    ASSERT_TRUE(AnswerDialog<BookmarkEditDialog>(
        [&](BookmarkEditDialog& d) {
            shown = d.GetLabelText()->GetValue();
            PressIn(&d, wxID_OK);
        },
        [&] { Click(RowCentre(0), wxMOUSE_BTN_RIGHT); }));
    ASSERT_EQ(menuTitles.size(), 1u);
    EXPECT_EQ(menuTitles[0], label.Left(29) + "...");
    EXPECT_EQ(shown, label);
    EXPECT_EQ(Stored("label", id), label);
    EXPECT_EQ(Stored("url", id), "http://long.example/");
}

TEST_F(Bookmarks, DeleteAsksAndNoKeepsTheRow)
{
    const int id = Add("http://keep.example/", "Keep");
    wxCommandEvent menu(wxEVT_TOOL_RCLICKED, 0);
    menu.SetInt(0);
    menuAnswer = BOOKMARK_DELETE;
    answer = wxNO;
    List()->GetEventHandler()->ProcessEvent(menu);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Delete this bookmark?");
    EXPECT_EQ(Stored("id", id), wxString::Format("%d", id));
    EXPECT_EQ(List()->GetItemCount(), 1u);
    answer = wxYES;
    List()->GetEventHandler()->ProcessEvent(menu);
    EXPECT_EQ(Stored("id", id), "<no row>");
    EXPECT_EQ(List()->GetItemCount(), 0u);
}

TEST_F(Bookmarks, SetAsStartPageIsWhatHomeLoads)
{
    const wxString page = Url("/title?t=Start");
    Add(page, "Start");
    menuAnswer = BOOKMARK_SET_STARTPAGE;
    wxCommandEvent menu(wxEVT_TOOL_RCLICKED, 0);
    menu.SetInt(0);
    List()->GetEventHandler()->ProcessEvent(menu);
    EXPECT_EQ(app.GetString(SETTING_BROWSER_START_PAGE), page);
    Press(BROWSER_HOME);
    EXPECT_TRUE(WaitFor([&] { return Loads(page) == 1; }));
    app.SetString(SETTING_BROWSER_START_PAGE, kDefaultStartPage, false);
}

TEST_F(Bookmarks, ChangeOrderStoresTheNewOrder)
{
    const int a = Add("http://a.example/", "A"), b = Add("http://b.example/", "B");
    menuAnswer = BOOKMARK_CHANGE_ORDER;
    wxCommandEvent menu(wxEVT_TOOL_RCLICKED, 0);
    menu.SetInt(0);
    ASSERT_TRUE(AnswerDialog<RearrangeDbTableDialog>(
        [&](RearrangeDbTableDialog& d) {
            ASSERT_NE(d.GetList(), nullptr);
            d.GetList()->SelectIndex(0, true);
            PressIn(&d, wxID_DOWN);
            PressIn(&d, wxID_OK);
        },
        [&] { List()->GetEventHandler()->ProcessEvent(menu); }));
    EXPECT_EQ(List()->IdAt(0), b);
    EXPECT_EQ(List()->IdAt(1), a);
    EXPECT_LT(Sql(db)->QueryInt(wxString::Format("SELECT sort FROM bookmarks WHERE id=%d", b), -1),
              Sql(db)->QueryInt(wxString::Format("SELECT sort FROM bookmarks WHERE id=%d", a), -1));
}

TEST_F(Bookmarks, ImportSignalReloadsTheColumn)
{
    AddBookmark("http://imported.example/", "Imported", "Imported");
    EXPECT_EQ(List()->GetItemCount(), 0u);
    SignalBus::Get().Emit(SIGNAL_BOOKMARKS_CHANGED, -1, wxString());
    EXPECT_EQ(List()->GetItemCount(), 1u);
}

TEST_F(Bookmarks, ColumnVisibilitySurvivesARestart)
{
    EXPECT_TRUE(panel->IsBookmarkColumnShown());
    ClosePanel();
    CloseConfig();
    OpenConfig();
    MakePanel();
    EXPECT_TRUE(panel->GetBookmarkPanel()->IsShown());
    EXPECT_TRUE(Toggle()->GetValue());
    ShowColumn(false);
    EXPECT_FALSE(panel->GetBookmarkPanel()->IsShown());
    ClosePanel();
    CloseConfig();
    OpenConfig();
    EXPECT_EQ(config->GetConfig()->ReadLong("/browser/show_bookmarks", -1), 0);
    MakePanel();
    EXPECT_FALSE(panel->GetBookmarkPanel()->IsShown());
    EXPECT_FALSE(Toggle()->GetValue());
}

} // namespace
