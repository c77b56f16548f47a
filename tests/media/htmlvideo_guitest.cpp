// The HTML video player in a real web view under Xvfb, on a loopback page that records the
// calls it gets: commands arrive as script calls (the volume with a period), the page's titles
// raise the full-screen events, "fullscreenexit" ends the full-screen dialog, and the page
// cannot move to another host. The Media screen plays TV through it and keeps its pause state.
#include <gtest/gtest.h>

#include <wx/mediactrl.h>
#include <wx/uri.h>
#include <wx/webview.h>

#include "app/app.h"
#include "app/svmanager.h"
#include "app/texts.h"
#include "data/db.h"
#include "data/private/statements.h"
#include "media/player/htmlvideo.h"
#include "media/player/mediapanel.h"
#include "media/player/playerdialog.h"
#include "media/player/vlcbackend.h"
#include "support/buttonpress.h"
#include "support/fakemainwindow.h"
#include "support/fakemediabackend.h"
#include "support/httpsserver.h"
#include "support/mediasuite.h"
#include "support/testutil.h"

namespace {


// Each function appends its name to the global array, which Calls() reads back joined with commas,
// so a test sees both which commands arrived and in what order. The array doubles as the sign that
// this page's script ran: "typeof calls" gives "object" here and "undefined" on a page without it.
const char* const kPage = R"(<html><head><title>page</title><script>
var calls = [];
function Play() { calls.push('Play'); }
function Pause() { calls.push('Pause'); }
function Stop() { calls.push('Stop'); }
function SetVolume(v) { calls.push('SetVolume(' + v + ')'); }
</script></head><body>video</body></html>)";

// Every test gets its own plain server and a page base that points at it. The base is static in
// the backend and so outlives a test, which is why TearDown clears it while the server member
// still exists.
struct HtmlVideoTest : testutil::MediaSuite
{
    // The program is started once for the whole suite, so settings and database rows changed by
    // one test are still there for the next unless they are put back.
    static void SetUpTestSuite() { StartProgram("wxFakeMediaBackend"); }
    void SetUp() override
    {
        MediaSuite::SetUp();
        server.ServeAs("/video/video.php", kPage, "text/html");
        server.ServeAs("/video/second.html", "<html><head><title>second</title></head></html>", "text/html");
        wxHtmlVideoMediaBackend::SetPageBase(server.Url(""));
    }
    void TearDown() override
    {
        wxHtmlVideoMediaBackend::SetPageBase(wxString());
        MediaSuite::TearDown();
    }

    // Looks at direct children only and returns the first web view, or null if there is none;
    // callers assert on the result before using it.
    static wxWebView* ViewOf(wxWindow* ctrl)
    {
        for (wxWindow* child : ctrl->GetChildren())
            if (auto* view = dynamic_cast<wxWebView*>(child))
                return view;
        return nullptr;
    }
    // Waits until the view shows the video page (with the page's functions defined).
    static bool WaitForPage(wxWebView* view)
    {
        const bool ok = WaitForPageOnly(view);
        if (!ok)
        {
            wxString out;
            // Runs once more after the wait has failed, so that the message tells a script that
            // could not run from one that ran on the wrong page.
            const bool ran = view->RunScript("typeof calls", &out);
            ADD_FAILURE() << "url " << view->GetCurrentURL() << " busy " << view->IsBusy() << " script " << ran << " "
                          << out;
        }
        return ok;
    }
    static bool WaitForPageOnly(wxWebView* view)
    {
        return testutil::RunEventsUntil(
            [&] {
                wxString out;
                // The order matters: the script is tried only once the address matches and loading
                // has ended, so it does not ask a document that is still being replaced.
                return view->GetCurrentURL().Contains("/video/video.php") && !view->IsBusy() &&
                       view->RunScript("typeof calls", &out) && out == "object";
            });
    }
    // Reading does not empty the array, so the expected text must list every call since the page
    // was loaded.
    static wxString Calls(wxWebView* view)
    {
        wxString out;
        view->RunScript("calls.join(',')", &out);
        return out;
    }

    HttpsFileServer server{false};
};

} // namespace

TEST_F(HtmlVideoTest, CommandsTitlesAndNavigation)
{
    auto* frame = new wxFrame(running->frame, wxID_ANY, "player", wxDefaultPosition, wxSize(640, 480));
    auto* ctrl = new wxMediaCtrl();
    ASSERT_TRUE(ctrl->Create(frame, 4711, wxString(), wxDefaultPosition, wxDefaultSize, 0, "wxHtmlVideoMediaBackend"));
    frame->Show();
    int entered = 0, exited = 0;
    frame->Bind(EVT_HTML_VIDEO_FULLSCREEN_ENTER, [&](wxCommandEvent& e) {
        EXPECT_EQ(e.GetId(), 4711);
        EXPECT_EQ(e.GetEventObject(), ctrl);
        ++entered;
    });
    frame->Bind(EVT_HTML_VIDEO_FULLSCREEN_EXIT, [&](wxCommandEvent&) { ++exited; });

    ASSERT_TRUE(ctrl->Load(wxURI("http://tv.example/live.m3u8")));
    wxWebView* view = ViewOf(ctrl);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitForPage(view));
    // The stream address is percent-encoded in lower case, dots included: ':' becomes %3a, '/'
    // becomes %2f and '.' becomes %2e.
    EXPECT_EQ(view->GetCurrentURL(),
              server.Url("/video/video.php?url=http%3a%2f%2ftv%2eexample%2flive%2em3u8"));

    ctrl->Play();
    ctrl->SetVolume(0.5);
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return Calls(view) == "Play,SetVolume(0.5)"; }));
    EXPECT_EQ(ctrl->GetState(), wxMEDIASTATE_STOPPED);

    // The volume title must not count as entering full screen: if it did, the title after it would
    // bring the count to 2 and the later check for 1 would fail.
    view->RunScript("document.title='volume=0.3'");
    view->RunScript("document.title='fullscreenenter'");
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return entered == 1; }));
    view->RunScript("document.title='fullscreenexit'");
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return exited == 1; }));
    EXPECT_EQ(entered, 1);

    // Another host is refused; the page's own server is not.
    HttpsFileServer other{false};
    other.ServeAs("/other", "<html><head><title>other</title></head></html>", "text/html");
    // Counts the attempts to leave, so that the empty request log below means a refused navigation
    // and not one that never began.
    int seen = 0;
    view->Bind(wxEVT_WEBVIEW_NAVIGATING, [&](wxWebViewEvent& e) {
        if (e.GetURL().Contains("/other"))
            ++seen;
        // This handler only watches; skipping lets the event's other handlers run too.
        e.Skip();
    });
    view->RunScript("location.href='" + other.Url("/other") + "'");
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return seen == 1; }));
    // Going on to a second page of the own server shows that the view still works after the
    // refusal, and gives a wrongly allowed request time to reach the other server.
    view->RunScript("location.href='" + server.Url("/video/second.html") + "'");
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return view->GetCurrentTitle() == "second"; }));
    EXPECT_EQ(other.Requests(), "");
    EXPECT_FALSE(ctrl->Load(wxString("/tmp/film.mp4"))); // no local files
    frame->Destroy();
}

TEST_F(HtmlVideoTest, FullScreenDialogEndsWhenThePageLeavesFullScreen)
{
    MediaPlayerBrowserDialog dialog(running->frame, "http://tv.example/live");
    wxWebView* view = ViewOf(dialog.GetMediaCtrl());
    ASSERT_NE(view, nullptr);
    wxString url;
    testing::AssertionResult fullScreen = testing::AssertionFailure() << "never looked";
    // Queued before ShowModal because that call blocks; the lambda then runs inside the dialog's
    // own event loop, and the locals it captures by reference are still alive.
    wxTheApp->CallAfter([&] {
        fullScreen = testutil::CoversTheScreen(&dialog);
        if (WaitForPage(view))
        {
            url = view->GetCurrentURL();
            view->RunScript("document.title='fullscreenexit'");
        }
        else
            dialog.EndModal(wxID_ABORT);
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_TRUE(fullScreen);
    // The '&' before fullscreen is not encoded, so it starts a parameter of its own and is not
    // part of the stream address.
    EXPECT_TRUE(url.EndsWith("tv%2eexample%2flive&fullscreen=1")) << url;
}

TEST_F(HtmlVideoTest, TheMediaScreenPlaysTvInThePageAndKeepsItsPauseState)
{
    wxGetApp().SetBool(SETTING_USE_HTML_TVPLAYER, true, false);
    Sql(gDB)->Run("DELETE FROM tvstreams");
    Sql(gDB)->Run("INSERT INTO tvstreams (label,url,real_url) VALUES('Eins','http://tv.example/eins','')");
    const int id = static_cast<int>(gDB->GetLastRowId());
    // The player is chosen when the screen is made; the setting is put back at once.
    panel = new mediaPanel(&owner, running->frame->GetMainPanel());
    wxGetApp().SetBool(SETTING_USE_HTML_TVPLAYER, false, false);
    panel->SetSize(running->frame->GetMainPanel()->GetClientSize());
    panel->SetTopic(MEDIA_TOPIC_TV, wxString());
    ASSERT_NE(panel->GetHtmlCtrl(), nullptr);
    EXPECT_TRUE(panel->GetShownParts().htmlControl);
    EXPECT_FALSE(panel->GetShownParts().vlcControl);
    EXPECT_EQ(panel->GetMediaCtrl(), panel->GetHtmlCtrl());

    panel->playChannelById(1, id);
    wxWebView* view = ViewOf(panel->GetHtmlCtrl());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(WaitForPage(view));
    EXPECT_TRUE(view->GetCurrentURL().EndsWith("tv%2eexample%2feins"));
    // The first press must pause, as the channel is already playing, and each press then flips the
    // state: Pause, Play, Pause. A Play recorded at the start would make the comparison fail.
    for (int i = 0; i < 3; ++i)
    {
        testutil::PressButton(panel, ID_MEDIA_PAUSE);
    }
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return Calls(view) == "Pause,Play,Pause"; }));
}

// The station server's page over TLS: a certificate the system does not know is refused with
// the program's own words, and taken when the station lists' certificate file signs it.
TEST_F(HtmlVideoTest, TheStationListsCertificatesHoldAndFailuresAreInOurWords)
{
    HttpsFileServer secure; // a throw-away certificate of its own
    secure.ServeAs("/video/video.php", kPage, "text/html");
    wxHtmlVideoMediaBackend::SetPageBase(secure.Url(""));
    // Both rounds share one server, so the refused round goes first, while its request log is
    // still empty.
    for (bool withCaFile : {false, true})
    {
        SCOPED_TRACE(withCaFile);
        wxGetApp().SetString(SETTING_STATION_CA_FILE, withCaFile ? secure.CaFile() : wxString(), false);
        auto* frame = new wxFrame(running->frame, wxID_ANY, "player", wxDefaultPosition, wxSize(640, 480));
        auto* ctrl = new wxMediaCtrl();
        ASSERT_TRUE(ctrl->Create(frame, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                 "wxHtmlVideoMediaBackend"));
        frame->Show();
        ASSERT_TRUE(ctrl->Load(wxURI("http://tv.example/live.m3u8")));
        wxWebView* view = ViewOf(ctrl);
        ASSERT_NE(view, nullptr);
        if (withCaFile)
            EXPECT_TRUE(WaitForPage(view));
        else
        {
            // The text names the page (as the engine writes its address).
            const wxString text = TextOf("WEB_PAGE_CERTIFICATE_REFUSED");
            // Cuts the text around its placeholder; Mid(1) drops the letter after the percent
            // sign, so "A %s B" would give "A " and " B".
            const wxString before = text.BeforeFirst('%'), after = text.AfterFirst('%').Mid(1);
            wxString shown;
            EXPECT_TRUE(testutil::RunEventsUntil(
                [&] {
                    // Keeps script errors out of the log while the view is polled before its text
                    // is there.
                    wxLogNull quiet;
                    return view->RunScript("document.body.innerText", &shown) &&
                           shown.Trim().StartsWith(before + secure.Url("/video/video.php")) && shown.EndsWith(after);
                },
                60000))
                << shown;
            EXPECT_EQ(secure.Requests(), "");
        }
        frame->Destroy();
        // Destroy only schedules the frame's deletion; handling events here lets it go before the
        // next round changes the setting.
        testutil::Settle();
    }
    wxGetApp().SetString(SETTING_STATION_CA_FILE, wxString(), false);
}
