// The Internet screen's rules with a fake engine and a fake screen, over a fresh database.
#include <gtest/gtest.h>

#include <functional>

#include <wx/defs.h>

#include "app/texts.h"
#include "app/svmanager.h"
#include "data/private/statements.h"
#include "data/tablefixture.h"
#include "data/webtables.h"
#include "modules/browsercontroller.h"
#include "support/fakemainwindow.h"
#include "support/fakewebengine.h"

namespace {

// Drives the browser controller by hand, with a fake engine below it, a fake screen above it and a
// clock that moves when a test says so. Tests call the controller as the screen would, or call its
// listener as the engine would, and then look at the recorded engine calls, the screen's fields,
// the questions asked and the history tables. Work the controller defers is held until
// RunDeferred, so a test can look at the state before and after it. The fakes load nothing, so a
// page arrives when a test plays its events.
class FakeScreen : public BrowserScreen
{
public:
    void SetAddressText(const wxString& url) override { address = url; }
    // Counted instead of carried out, as are the focus timers, so a test can tell how often the
    // controller asked.
    void ApplyZoomButtons() override { ++zoomButtonUpdates; }
    void StartFocusTimer() override { ++focusTimers; }
    void OfferPopup(const wxString& url) override { offers.push_back(url.ToStdString()); }
    // Notes the requested delay without starting a timer; a test calls WritePendingTitle itself
    // when the time has come.
    void ScheduleTitleWrite(int ms) override { titleWriteIn = ms; }
    void Defer(std::function<void()> fn) override { deferred.push_back(std::move(fn)); }
    wxWindow* GetDialogParent() override { return nullptr; }

    void RunDeferred()
    {
        // The list is moved out first, so a function that defers more work adds to the fresh list
        // and does not disturb this loop; that work waits for the next call. The clear gives the
        // moved-from vector a known state.
        auto fns = std::move(deferred);
        deferred.clear();
        for (auto& fn : fns)
            fn();
    }

    wxString address;
    int zoomButtonUpdates = 0;
    int focusTimers = 0;
    // -1 means that no delayed write has been asked for.
    int titleWriteIn = -1;
    std::vector<std::string> offers;
    std::vector<std::function<void()>> deferred;
};

struct BrowserRules : TableFixture
{
    // A copy of the settings table, so a test's changes stay out of the shared one. The settings
    // manager is given a pointer into this vector, so it must not be resized and has to outlive
    // that use.
    std::vector<SettingEntry> rows{gSettingsTable, gSettingsTable + gSettingsTableSize};
    SVManager settings;
    testutil::FakeWebEngine engine;
    FakeScreen screen;
    testutil::FakeMainWindow owner;
    // The controller's clock in milliseconds; it stands still unless a test adds to it.
    int64_t now = 100000;
    std::unique_ptr<BrowserController> browser;
    // Collects plain notices as well as yes/no questions.
    std::vector<wxString> questions;
    // No is the default, so a test that wants something to go ahead has to set wxYES.
    int answer = wxNO;
    NoticeHandler oldHandler;
    AdHostList ads{"127.0.0.2"};

    // The settings are filled before the controller is built on them, and history is switched on
    // because most tests count recorded visits.
    BrowserRules()
    {
        settings.Init(rows.data(), "/", false);
        settings.SetBool(SETTING_BROWSER_HISTORY_ENABLED, true, false);
        browser = std::make_unique<BrowserController>(engine, screen, &owner, settings, "Lumora",
                                                      [this] { return now; });
        oldHandler = SetNoticeHandler([this](const wxString& message, const wxString&, long style, wxWindow*) {
            questions.push_back(message);
            // Only a box with Yes and No gets the chosen answer; a plain notice is closed with OK.
            return (style & wxYES_NO) ? answer : wxOK;
        });
        gAdHosts = &ads;
    }
    // The controller holds a reference to the settings, so it is deleted before they are detached
    // from their rows. The earlier notice handler is put back because the one set here refers to
    // this fixture.
    ~BrowserRules() override
    {
        gAdHosts = nullptr;
        SetNoticeHandler(oldHandler);
        browser.reset();
        settings.Init(nullptr, "/", false);
    }

    int Visited() { return Count("SELECT COUNT(*) FROM visited_urls"); }
    int Infos() { return Count("SELECT COUNT(*) FROM url_infos"); }
    // Gives "" when nothing was called, so a table can state "nothing loaded" as an empty string.
    std::string LastCall() { return engine.calls.empty() ? "" : engine.calls.back(); }
};

TEST_F(BrowserRules, TypedAddressesGoThroughOneNormaliser)
{
    struct Case
    {
        const char* typed;
        const char* call; // "" for nothing loaded
        bool told;        // the user hears that it is not opened
    };
    // A missing scheme becomes http, and the colon in "localhost:8080" is read as a port, not as
    // the end of a scheme. "HTTPS" comes out in lower case. An empty entry is ignored silently,
    // while a refused scheme is explained to the user.
    const Case cases[] = {
        {"example.com", "LoadURL(http://example.com)", false},
        {"localhost:8080", "LoadURL(http://localhost:8080)", false},
        {"HTTPS://x", "LoadURL(https://x)", false},
        {"", "", false},
        {"javascript:alert(1)", "", true},
        {"data:text/html,x", "", true},
        {"file:///etc/passwd", "", true},
    };
    for (const Case& c : cases)
    {
        engine.calls.clear();
        questions.clear();
        // OpenTyped must return true exactly when the row expects a load, that is when its call
        // text is not empty.
        EXPECT_EQ(browser->OpenTyped(c.typed), *c.call != 0) << c.typed;
        EXPECT_EQ(LastCall(), c.call) << c.typed;
        EXPECT_EQ(questions, c.told ? std::vector<wxString>{TextOf("BROWSER_ADDRESS_REFUSED")}
                                    : std::vector<wxString>{})
            << c.typed;
        // Cleared so that the load made by OpenTyped cannot pass for one made by LoadPage, which
        // must follow the same rules.
        engine.calls.clear();
        browser->LoadPage(c.typed);
        EXPECT_EQ(LastCall(), c.call) << "LoadPage " << c.typed;
    }
    // A typed mailto link asks for an e-mail and loads nothing.
    engine.calls.clear();
    questions.clear();
    // True means that the address was dealt with, not that a page loads. The question comes at
    // once here, without RunDeferred, unlike one for a link reported by the engine.
    EXPECT_TRUE(browser->OpenTyped("mailto:a@b"));
    EXPECT_TRUE(engine.calls.empty());
    ASSERT_EQ(questions.size(), 1u);
}

TEST_F(BrowserRules, HomeLoadsTheStartPageNormalised)
{
    settings.SetString(SETTING_BROWSER_START_PAGE, "start.example", false);
    browser->Home();
    EXPECT_EQ(LastCall(), "LoadURL(http://start.example)");
    engine.calls.clear();
    // With no start page set, Home does nothing rather than load an empty address.
    settings.SetString(SETTING_BROWSER_START_PAGE, "", false);
    browser->Home();
    EXPECT_TRUE(engine.calls.empty());
}

TEST_F(BrowserRules, ZoomStepsAndBounds)
{
    // The last real step is 7. An index past it is shown at 100 and is not corrected on load, so
    // zooming out steps from 9 to 8, still at 100.
    browser->SetZoomIndex(9); // stored out of range
    engine.Visit("http://a/", "A");
    EXPECT_EQ(LastCall(), "SetZoomFactor(100)");
    browser->ZoomOut();
    EXPECT_EQ(browser->GetZoomIndex(), 8);
    EXPECT_EQ(LastCall(), "SetZoomFactor(100)");
    engine.calls.clear();
    // At either end the index stays put and the engine is not called at all, which the cleared
    // call list makes visible.
    browser->SetZoomIndex(7);
    browser->ZoomIn();
    EXPECT_EQ(browser->GetZoomIndex(), 7);
    EXPECT_TRUE(engine.calls.empty());
    browser->SetZoomIndex(0);
    browser->ZoomOut();
    EXPECT_EQ(browser->GetZoomIndex(), 0);
    EXPECT_TRUE(engine.calls.empty());
    // From index 0 one step up is index 1, which stands for 75.
    browser->ZoomIn();
    EXPECT_EQ(LastCall(), "SetZoomFactor(75)");
}

TEST_F(BrowserRules, ErrorPageRecordsNothingUntilTheAddressLoadsAgain)
{
    // After an error the engine goes on to report its own error page as navigated, loaded and
    // titled, under the address that failed. None of that may reach the history, the address box
    // or the back list.
    engine.listener->OnNavigating("http://a/");
    engine.listener->OnError("http://a/");
    engine.listener->OnNavigated("http://a/");
    engine.listener->OnLoaded("http://a/");
    engine.listener->OnTitleChanged("http://a/", "Problem loading page");
    EXPECT_EQ(Visited(), 0);
    EXPECT_EQ(Infos(), 0);
    EXPECT_EQ(screen.focusTimers, 0);
    EXPECT_TRUE(browser->GetHistory().GetEntries().empty());
    EXPECT_EQ(screen.address, "");

    // Reload starts a new load of the address: it counts again. The engine shows an empty
    // page after a failure, so the address is loaded again rather than the empty page.
    engine.currentUrl = "about:blank";
    browser->Reload();
    EXPECT_EQ(LastCall(), "LoadURL(http://a/)");
    // The mark left by the failure is gone, so the same address now counts as a normal visit.
    EXPECT_TRUE(engine.Visit("http://a/", "A"));
    EXPECT_EQ(Visited(), 1);
    EXPECT_EQ(Infos(), 1);
    EXPECT_EQ(screen.address, "http://a/");
    EXPECT_EQ(screen.focusTimers, 1);

    // A link to an address that failed before clears it as well.
    engine.listener->OnError("http://b/");
    EXPECT_TRUE(engine.Visit("http://b/", "B"));
    // One row for each of the two addresses; the failure before the second left no trace.
    EXPECT_EQ(Visited(), 2);
}

TEST_F(BrowserRules, LoadWithoutATitleIsRecordedOnce)
{
    // A page without a title sends no title event, so the visit has to be recorded when loading
    // ends.
    engine.listener->OnNavigating("http://a/");
    engine.listener->OnNavigated("http://a/");
    engine.listener->OnLoaded("http://a/");
    EXPECT_EQ(Visited(), 1);
    EXPECT_EQ(screen.address, "http://a/");
    EXPECT_EQ(browser->GetHistory().GetEntries().size(), 1u);
    // A repeated end-of-load event belongs to the same load and adds no second row.
    engine.listener->OnLoaded("http://a/");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM visited_urls"), 1);
}

TEST_F(BrowserRules, NothingRecordedWhileHistoryIsOff)
{
    // Switched off after the controller was built, so the setting has to be read at the time of
    // the visit.
    settings.SetBool(SETTING_BROWSER_HISTORY_ENABLED, false, false);
    engine.Visit("http://a/", "A");
    EXPECT_EQ(Visited(), 0);
    EXPECT_EQ(Infos(), 0);
    // The back/forward list and the address box still follow the page.
    EXPECT_EQ(browser->GetHistory().GetEntries().size(), 1u);
    EXPECT_EQ(screen.address, "http://a/");
}

TEST_F(BrowserRules, LongAddressesAreNeverRecordedLongTitlesAreCut)
{
    const wxString longUrl = "http://a/" + wxString('x', 4100);
    engine.Visit(longUrl, "T");
    EXPECT_EQ(Visited(), 0);
    EXPECT_EQ(Infos(), 0);
    // A title may be shortened without harm: 5004 characters go in and 1024 are stored.
    engine.Visit("http://b/", "http" + wxString('t', 5000));
    EXPECT_EQ(Visited(), 1);
    EXPECT_EQ(Int("SELECT length(title) FROM url_infos"), 1024);
}

TEST_F(BrowserRules, TitleChangesWriteAtMostOnceASecondAndOneVisitPerLoad)
{
    engine.Visit("http://a/", "http 1");
    // 19 changes, 10 ms apart, all fall within 190 ms of the first write. The table keeps "http 1"
    // while the newest title waits.
    for (int i = 2; i <= 20; ++i)
    {
        now += 10;
        engine.listener->OnTitleChanged("http://a/", wxString::Format("http %d", i));
    }
    EXPECT_EQ(Visited(), 1);
    EXPECT_EQ(Text("SELECT title FROM url_infos"), "http 1");
    // The screen was asked for a later write, and within a second, so the last title is not left
    // waiting for another change.
    EXPECT_GT(screen.titleWriteIn, 0);
    EXPECT_LE(screen.titleWriteIn, 1000);
    now += 1000;
    // Plays the screen's timer firing; of all the titles held back, the newest is stored.
    browser->WritePendingTitle();
    EXPECT_EQ(Text("SELECT title FROM url_infos"), "http 20");
    // A new load of the same address a second later is a new visit.
    now += 1000;
    engine.Visit("http://a/", "http 21");
    // The count stays at 1 because a repeated address keeps a single row. The new title is stored
    // at once, as a full second has passed since the last write.
    EXPECT_EQ(Visited(), 1);
    EXPECT_EQ(Text("SELECT title FROM url_infos"), "http 21");
}

TEST_F(BrowserRules, MailtoLinksAreAlwaysRefusedAndAskFirst)
{
    // The return value tells the engine not to load the link, whatever the user answers later. The
    // capital letters show that the scheme is matched in any case.
    EXPECT_FALSE(engine.listener->OnNavigating("MAILTO:jo@x.org?subject=Hi&body=Text&attachment=/etc/passwd"));
    EXPECT_TRUE(questions.empty()); // asked after the engine's callback
    screen.RunDeferred();
    ASSERT_EQ(questions.size(), 1u);
    // The default answer is No, so no mail is begun.
    EXPECT_TRUE(owner.calls.empty()); // No

    answer = wxYES;
    EXPECT_FALSE(engine.listener->OnNavigating("mailto:jo@x.org?subject=Hi&body=Text&attachment=/etc/passwd"));
    screen.RunDeferred();
    ASSERT_EQ(owner.calls.size(), 1u);
    // Receiver, subject and body are taken over; the attachment named in the link is dropped, so a
    // page cannot have a local file attached.
    EXPECT_EQ(owner.calls[0], "ComposeEmailFromMailto(body_text=Text;receiver=jo@x.org;subject=Hi;)");
    EXPECT_TRUE(engine.calls.empty());
}

TEST_F(BrowserRules, RefusedNavigations)
{
    EXPECT_FALSE(engine.listener->OnNavigating("file:///etc/passwd"));
    EXPECT_FALSE(engine.listener->OnNavigating("data:text/html,<b>x</b>"));
    // The blocked host is matched without its port, and the neighbouring address on the next line
    // shows that the whole host has to match.
    EXPECT_FALSE(engine.listener->OnNavigating("http://127.0.0.2:8000/ad"));
    EXPECT_TRUE(engine.listener->OnNavigating("http://127.0.0.1:8000/page"));
    EXPECT_TRUE(engine.listener->OnNavigating("about:blank"));
}

TEST_F(BrowserRules, PopupsAfterARealClickLoadHereOthersAreOffered)
{
    // A click allows one new window for a short time: 400 ms later it still counts, 1500 ms later
    // it no longer does. Without a click that counts, the address is offered to the user instead
    // of being loaded.
    engine.listener->OnUserClick();
    now += 400;
    engine.listener->OnNewWindow("http://a/blank");
    EXPECT_EQ(LastCall(), "LoadURL(http://a/blank)");
    // The click is used up.
    engine.calls.clear();
    engine.listener->OnNewWindow("http://a/second");
    EXPECT_TRUE(engine.calls.empty());
    EXPECT_EQ(screen.offers, std::vector<std::string>{"http://a/second"});

    engine.listener->OnUserClick();
    now += 1500;
    engine.listener->OnNewWindow("http://a/late");
    EXPECT_TRUE(engine.calls.empty());
    // Schemes that may not be opened are dropped without even an offer, so the list of offers ends
    // with the late one.
    engine.listener->OnNewWindow("javascript:alert(1)");
    engine.listener->OnNewWindow("file:///etc/passwd");
    EXPECT_EQ(screen.offers, (std::vector<std::string>{"http://a/second", "http://a/late"}));

    // Plays the user accepting the offer, which loads the page without needing a recent click.
    browser->OpenPopup("http://a/late");
    EXPECT_EQ(LastCall(), "LoadURL(http://a/late)");
}

TEST_F(BrowserRules, AClickThatNavigatedIsUsedUpByThatNavigation)
{
    // A link click loads the next page; that page's own pop-up right after is only offered.
    engine.listener->OnUserClick();
    now += 100;
    EXPECT_TRUE(engine.listener->OnNavigating("http://a/next"));
    engine.calls.clear();
    // The new window comes 400 ms after the click, a delay that was accepted in the test above, so
    // here it is turned down because the navigation has used up the click.
    now += 300;
    engine.listener->OnNewWindow("http://a/popup");
    EXPECT_TRUE(engine.calls.empty());
    EXPECT_EQ(screen.offers, std::vector<std::string>{"http://a/popup"});
}

TEST_F(BrowserRules, BackAndForwardUseTheScreensOwnList)
{
    engine.Visit("http://a/", "A");
    engine.Visit("http://b/", "B");
    // Going back is an ordinary load of the address from the controller's own list; the engine's
    // history is not used.
    browser->Back();
    EXPECT_EQ(LastCall(), "LoadURL(http://a/)");
    // The arrival of a page reached by Back must not be added as a new entry. If it were, Back
    // would have somewhere to go and Forward would not lead to the second page.
    engine.Visit("http://a/", "A");
    engine.calls.clear();
    browser->Back(); // at the start: nothing
    EXPECT_TRUE(engine.calls.empty());
    browser->Forward();
    EXPECT_EQ(LastCall(), "LoadURL(http://b/)");
}

TEST_F(BrowserRules, PrintHidesTheKeyboardFirst)
{
    browser->Print();
    // The calls are compared in order: the keyboard is made inactive before it is hidden.
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"SetKeyboardActive(false)", "ShowKeyboard(false)"}));
    EXPECT_EQ(LastCall(), "Print");
}

// These tests need the tables but no controller, so they use the plain table fixture under a name
// of their own.
struct VisitedList : TableFixture
{
};

TEST_F(VisitedList, LimitKeepsTheNewest)
{
    // Later numbers get later days, so number 4 is the newest and a limit of 2 must give 4 and
    // then 3.
    for (int i = 0; i < 5; ++i)
        Sql(db)->Update("INSERT INTO visited_urls (url, lastused) VALUES (?, ?)", DBValue(wxString::Format("http://h/%d", i)),
                        DBValue(wxString::Format("2024-01-0%d 10:00.00", i + 1)));
    wxArrayString urls;
    ListVisitedUrls(urls, wxString(), 2);
    EXPECT_EQ(urls, Strings({"http://h/4", "http://h/3"}));
    ListVisitedUrls(urls, "h/", 3);
    EXPECT_EQ(urls.size(), 3u);
    // Without a limit and with an empty filter the whole list comes back.
    ListVisitedUrls(urls, wxString());
    EXPECT_EQ(urls.size(), 5u);
}

} // namespace

TEST_F(BrowserRules, TheAddressBoxShowsTheAddressBeingLoadedBeforeThePageArrives)
{
    // No engine event has been played yet, so the address box is filled by the request itself, in
    // its normalised form.
    ASSERT_TRUE(browser->LoadPage("www.example.com/start"));
    EXPECT_EQ(LastCall(), "LoadURL(http://www.example.com/start)");
    EXPECT_EQ(screen.address, "http://www.example.com/start");
    // The page's own address (after a redirect) replaces it once the page shows.
    engine.Visit("https://www.example.com/start", "Start");
    EXPECT_EQ(screen.address, "https://www.example.com/start");
}

// The start page loaded ahead, before the screen first shows: a failure is tried again at that
// showing, but only while nothing else was asked for; a page asked for in between stays.
TEST_F(BrowserRules, AStartPageLoadedAheadGivesWayToAnyPageAskedForAndIsRetriedOnlyAlone)
{
    const wxString start = "http://start.example/", link = "http://link.example/";
    // The engine's two events for a load that fails: it begins and then reports the error.
    const auto fail = [&] {
        engine.listener->OnNavigating(start);
        engine.listener->OnError(start);
    };
    const auto succeed = [&] { engine.Visit(start, "Start"); };
    struct Case
    {
        const char* name;
        std::function<void()> between; // after the load ahead, before the screen shows
        std::vector<std::string> calls; // the loads asked of the engine, from the load ahead on
    };
    const std::string loadStart = "LoadURL(http://start.example/)", loadLink = "LoadURL(http://link.example/)";
    // In the first case the load ahead fails and the first showing asks again, hence two loads. A
    // load still running or already finished is left alone. Once a link or a typed address was
    // asked for, the failure of the start page no longer matters, whether it came before or after
    // that request.
    const Case cases[] = {
        {"failed", fail, {loadStart, loadStart}},
        {"still loading", [] {}, {loadStart}},
        {"loaded", succeed, {loadStart}},
        {"failed, then a link", [&] { fail(), browser->LoadPage(link); }, {loadStart, loadLink}},
        {"a link, then the load ahead failed late", [&] { browser->LoadPage(link), fail(); }, {loadStart, loadLink}},
        {"failed, then an address typed", [&] { fail(), browser->OpenTyped("link.example/"); },
         {loadStart, loadLink}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        engine.calls.clear();
        // Without this the new controller would be built while the old one still lives, and the
        // old one's end would then cut the engine off from the new one.
        browser.reset(); // its end lets go of the engine
        browser = std::make_unique<BrowserController>(engine, screen, &owner, settings, "Lumora",
                                                      [this] { return now; });
        ASSERT_TRUE(browser->LoadAhead("start.example/"));
        EXPECT_TRUE(browser->HasPage()) << "the first showing loads nothing more";
        c.between();
        browser->OnShown();
        browser->OnShown(); // later showings never try again
        std::vector<std::string> loads;
        for (const std::string& call : engine.calls)
            if (call.rfind("LoadURL(", 0) == 0)
                loads.push_back(call);
        EXPECT_EQ(loads, c.calls);
    }

    // Nothing ahead once a page was asked for, and never a mail address (its question would come
    // over another screen).
    engine.calls.clear();
    // The controller left over from the last case already has a page, so loading ahead is refused
    // even for a valid address.
    EXPECT_FALSE(browser->LoadAhead(start));
    browser.reset();
    // A fresh controller has no page yet, so the refusal below is due to the mail address alone.
    browser = std::make_unique<BrowserController>(engine, screen, &owner, settings, "Lumora", [this] { return now; });
    EXPECT_FALSE(browser->LoadAhead("mailto:a@example.org"));
    EXPECT_FALSE(browser->HasPage());
    EXPECT_TRUE(engine.calls.empty());
    EXPECT_TRUE(questions.empty());
}
