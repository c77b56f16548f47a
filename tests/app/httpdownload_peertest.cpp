// Downloads against a real HTTP server on loopback (tests/data/http/peer_server.py): replies
// that are not 2xx, redirects, limits, stalls, stopping a download thread, bookmark icons.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/mstream.h>
#include <wx/uri.h>

#include "app/app.h"
#include "app/httpdownload.h"
#include "support/httpsserver.h"
#include "support/peerserver.h"
#include "support/testutil.h"

namespace {

using Clock = std::chrono::steady_clock;

// Started by the first call and then shared by all tests in the process. The peer's counters
// therefore carry over from test to test, and the tests compare a count with an earlier one
// instead of expecting a fixed number.
PeerServer& Peer()
{
    static PeerServer server;
    return server;
}

// The body the peer sends for /ok. It repeats only every 251 bytes, a prime, so a lost, doubled or
// swapped block of a usual size shifts the pattern and shows up. For example, byte 36 is 252 % 251
// = 1.
std::string OkBody()
{
    std::string body(200000, '\0');
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>((i * 7) % 251);
    return body;
}

// Every name in a folder, hidden ones too: a download leaves nothing of its own behind.
std::vector<wxString> Names(const testutil::TempDir& dir)
{
    std::vector<wxString> names;
    wxDir folder(dir.Path());
    wxString name;
    for (bool more = folder.GetFirst(&name, wxString(), wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN); more;
         more = folder.GetNext(&name))
        names.push_back(name);
    // wxDir promises no order, so the names are sorted to compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

std::string Bytes(const wxMemoryBuffer& buffer)
{
    // The length is passed along because the body holds zero bytes, the very first one included;
    // as a C string it would come out empty.
    return std::string(static_cast<const char*>(buffer.GetData()), buffer.GetDataLen());
}

} // namespace

TEST(HttpDownloadPeer, OnlyAFinal2xxReplyIsADownload)
{
    // Stops the test at once, as without a server each row below would fail for the same unhelpful
    // reason.
    ASSERT_GT(Peer().Port(), 0) << "the peer server did not start";
    struct Case
    {
        const char* path;
        bool follow;
        bool ok;
        bool okBody;
    } cases[] = {
        {"/ok", false, true, true},
        {"/chunked", false, true, true}, // no length
        {"/302", true, true, true},
        {"/302", false, false, false},   // the redirect itself is no download
        {"/404", true, false, false},
        {"/500", true, false, false},    // an error page is no download
        {"/loop", true, false, false},   // ends after 10 redirects
        {"/tofile", true, false, false}, // only http and https, also on redirects
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.path) + (c.follow ? " following" : ""));
        HttpDownload download;
        wxMemoryBuffer buffer;
        // Old content must go in either outcome: a success leaves exactly the body, a failure
        // leaves nothing.
        buffer.AppendData("old", 3);
        // Progress starts at -1, a value no finished download reports, so the 100 expected below
        // must have been written by the call.
        std::atomic<int> status{0}, progress{-1};
        const auto start = Clock::now();
        EXPECT_EQ(download.DownloadToBuffer(Peer().Url(c.path), buffer, &status, &progress, c.follow), c.ok);
        // Mainly matters for /loop, which has to end by its redirect limit and not by running on.
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
        EXPECT_EQ(status.load(), c.ok ? DOWNLOAD_DONE : DOWNLOAD_FAILED);
        if (c.okBody)
        {
            EXPECT_EQ(Bytes(buffer), OkBody()) << "exactly the body, however it grew";
            EXPECT_EQ(progress.load(), 100);
        }
        else
        {
            EXPECT_EQ(buffer.GetDataLen(), 0u) << "nothing of an error page is kept";
            EXPECT_FALSE(download.GetErrorText().empty());
        }
    }
}

TEST(HttpDownloadPeer, InMemoryDownloadsHaveASizeCap)
{
    HttpDownload download;
    // 1048576 bytes. Going over the cap makes the whole download fail; it does not hand back the
    // part that fitted.
    download.SetMaxBufferSize(1 << 20);
    wxMemoryBuffer buffer;
    std::atomic<int> status{0};
    EXPECT_FALSE(download.DownloadToBuffer(Peer().Url("/huge"), buffer, &status, nullptr, true));
    EXPECT_EQ(status.load(), DOWNLOAD_FAILED);
    EXPECT_EQ(buffer.GetDataLen(), 0u);

    // The same object is used again after the failure, so nothing of the failed transfer may
    // disturb the next one. The limit is inclusive: 200000 bytes pass a cap of 200000.
    download.SetMaxBufferSize(200000); // exactly the body's size is still fine
    EXPECT_TRUE(download.DownloadToBuffer(Peer().Url("/ok"), buffer, &status, nullptr, true));
    EXPECT_EQ(buffer.GetDataLen(), 200000u);
}

TEST(HttpDownloadPeer, StreamGetsTheBodyAsItArrives)
{
    HttpDownload download;
    wxMemoryOutputStream out;
    // Status and progress are optional, and null is passed for both. /chunked announces no length,
    // so the stream must take the data without knowing the total.
    EXPECT_TRUE(download.DownloadToStream(Peer().Url("/chunked"), out, nullptr, nullptr, false));
    std::string got(out.GetLength(), '\0');
    out.CopyTo(got.data(), got.size());
    EXPECT_EQ(got, OkBody());
}

TEST(HttpDownloadPeer, FileAppearsOnlyWhenComplete)
{
    testutil::TempDir tmp;
    const wxString path = tmp.File("setup.bin");
    HttpDownload download;
    std::atomic<int> status{0};

    // A file from an earlier download: it may be replaced only once the new body has arrived in
    // full.
    ASSERT_TRUE(testutil::WriteFile(path, "previous"));
    EXPECT_FALSE(download.DownloadToFile(Peer().Url("/500"), path, &status, nullptr, true));
    EXPECT_EQ(status.load(), DOWNLOAD_FAILED);
    EXPECT_EQ(testutil::ReadFile(path), "previous") << "a failed download leaves the old file alone";
    // Lists the whole folder, so a temporary file left under any other name would show as well.
    EXPECT_EQ(Names(tmp), std::vector<wxString>{"setup.bin"});

    // Now without an old file, so that one created by the failing download would be noticed.
    wxRemoveFile(path);
    EXPECT_FALSE(download.DownloadToFile(Peer().Url("/404"), path, &status, nullptr, true));
    EXPECT_TRUE(Names(tmp).empty()) << "no error page saved as the file, no piece left";

    EXPECT_TRUE(download.DownloadToFile(Peer().Url("/302"), path, &status, nullptr, true));
    EXPECT_EQ(status.load(), DOWNLOAD_DONE);
    EXPECT_EQ(testutil::ReadFile(path), OkBody());
    EXPECT_EQ(Names(tmp), std::vector<wxString>{"setup.bin"});
}

TEST(HttpDownloadPeer, LinksPlantedAtTheTargetOrBesideItAreNeverFollowed)
{
    testutil::TempDir tmp;
    const wxString victim = tmp.File("victim.txt"), path = tmp.File("setup.bin");
    ASSERT_TRUE(testutil::WriteFile(victim, "keep me"));
    // Where an older version wrote its piece.
    ASSERT_EQ(symlink(victim.fn_str(), (path + ".part").fn_str()), 0);
    HttpDownload download;
    EXPECT_TRUE(download.DownloadToFile(Peer().Url("/ok"), path, nullptr, nullptr, true));
    EXPECT_EQ(testutil::ReadFile(victim), "keep me");
    EXPECT_EQ(testutil::ReadFile(path), OkBody());
    // The planted link is still there under its own name: the download neither used nor removed
    // it.
    EXPECT_EQ(Names(tmp), (std::vector<wxString>{"setup.bin", "setup.bin.part", "victim.txt"}));

    // The second half puts the link at the target itself, where the finished file has to take its
    // place.
    wxRemoveFile(path);
    ASSERT_EQ(symlink(victim.fn_str(), path.fn_str()), 0);
    EXPECT_TRUE(download.DownloadToFile(Peer().Url("/ok"), path, nullptr, nullptr, true));
    EXPECT_EQ(testutil::ReadFile(victim), "keep me") << "the link is replaced, not written through";
    EXPECT_EQ(testutil::ReadFile(path), OkBody());
    struct stat st;
    // lstat() looks at the path itself; stat() would follow a link and report a regular file even
    // if the link were still there.
    ASSERT_EQ(lstat(path.fn_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The finished file can be read and written by its owner and by nobody else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(HttpDownloadPeer, StalledServerTimesOut)
{
    HttpDownload download;
    // Short limits, so that the test takes seconds; the bound of 20 seconds below leaves room for
    // a slow machine.
    download.SetTimeouts(5, 2);
    wxMemoryBuffer buffer;
    std::atomic<int> status{0};
    const auto start = Clock::now();
    EXPECT_FALSE(download.DownloadToBuffer(Peer().Url("/stall"), buffer, &status, nullptr, true));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(20)) << "the stall did not end the transfer";
    EXPECT_EQ(status.load(), DOWNLOAD_FAILED);
    EXPECT_EQ(buffer.GetDataLen(), 0u);
}

TEST(HttpDownloadPeer, ThreadReportsProgressAndDone)
{
    testutil::TempDir tmp;
    const wxString path = tmp.File("ok.bin");
    // The thread gets pointers to these locals and writes through them while it runs, so they have
    // to outlive it. Starting at -1 shows that the constructor sets both.
    std::atomic<int> status{-1}, progress{-1};
    auto* thread = new DownloadThread(path, Peer().Url("/ok"), &status, &progress, false);
    // Checked before Start(): the values are already valid for a reader that polls before the
    // thread has run.
    EXPECT_EQ(status.load(), DOWNLOAD_NOT_STARTED);
    EXPECT_EQ(progress.load(), 0);
    ASSERT_TRUE(thread->Start());
    std::vector<int> seen;
    // Samples the progress until the download ends and keeps a value only when it differs from the
    // last one. The list therefore shows the steps seen, not how often each was read.
    ASSERT_TRUE(testutil::PollUntil(
        [&] {
            const int p = progress.load();
            if (seen.empty() || seen.back() != p)
                seen.push_back(p);
            // Also ends on states numbered above DOWNLOAD_DONE; the check after the wait tells
            // which one it was.
            return status.load() >= DOWNLOAD_DONE;
        },
        60000));
    EXPECT_EQ(status.load(), DOWNLOAD_DONE);
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](int p) { return p > 0 && p < 100; }))
        << "the server sends in blocks with pauses: some progress in between";
    // Progress may stand still but must not go back.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(testutil::ReadFile(path), OkBody());
    // The status can say done while the thread is still winding up, so its end is awaited
    // separately. Otherwise it could still be running in the next test, which stops all threads.
    EXPECT_TRUE(testutil::PollUntil([] { return !ThreadManager::Get().IsRunning("DownloadThread"); }, 60000));
}

// How many transfers of /stall the peer has sent their first bytes and then left waiting.
static int StalledCount()
{
    wxMemoryBuffer b;
    HttpDownload d;
    // The peer answers with a decimal number as text. A failed request leaves the buffer empty,
    // and atoi() turns that into 0.
    d.DownloadToBuffer(Peer().Url("/stalled"), b, nullptr, nullptr, false);
    return std::atoi(Bytes(b).c_str());
}

TEST(HttpDownloadPeer, StoppingAllThreadsDuringAStallEndsPromptly)
{
    testutil::TempDir tmp;
    // Other tests may have stalled on the same peer before, so only an increase counts.
    const int stalledBefore = StalledCount();
    const wxString path = tmp.File("stalled.bin");
    std::atomic<int> status{-1}, progress{-1};
    auto* thread = new DownloadThread(path, Peer().Url("/stall"), &status, &progress, true);
    ASSERT_TRUE(thread->Start());
    // Waits until the peer itself has seen the request. Stopping earlier could catch the thread
    // before its transfer and would prove nothing about a stalled one.
    ASSERT_TRUE(testutil::PollUntil([&] { return StalledCount() > stalledBefore; }, 60000)) << "the peer never saw the stall";
    EXPECT_EQ(status.load(), DOWNLOAD_RUNNING);

    const auto start = Clock::now();
    // The stop has to interrupt a transfer that receives no data; 0 means that no thread is left
    // after at most 30 seconds.
    EXPECT_EQ(ThreadManager::Get().DeleteAllThreads(30000), 0u) << "the stalled download must not outlive the stop";
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30)) << "not the stall's minute";
    // A stopped download ends as failed, so whoever polls the status does not wait for ever.
    EXPECT_EQ(status.load(), DOWNLOAD_FAILED);
    EXPECT_TRUE(Names(tmp).empty()) << "neither the file nor a piece of it";
}

TEST(HttpGetPeer, NeedsSchemeAndHost)
{
    wxMemoryBuffer buffer;
    // The three addresses lack, in turn, both scheme and host, the scheme, and the host. Each must
    // fail without a guess at the missing part.
    EXPECT_FALSE(HttpGet(wxURI("/ok"), buffer));
    EXPECT_FALSE(HttpGet(wxURI("127.0.0.1/ok"), buffer));
    EXPECT_FALSE(HttpGet(wxURI("http:///ok"), buffer));
    // No flag is passed here, so HttpGet() follows redirects by itself.
    EXPECT_TRUE(HttpGet(wxURI(Peer().Url("/302")), buffer));
    EXPECT_EQ(buffer.GetDataLen(), 200000u);
}

TEST(FaviconPeer, IconOfAPage)
{
    struct Case
    {
        const char* page;
        const char* icon; // expected bytes; empty: none found
    } cases[] = {
        {"/page/absolute", "\x89PNG-a"},
        {"/page/rooted", "\x89PNG-b"},    // the page's port is kept
        {"/page/relative", "\x89PNG-c"},  // relative to the page's folder
        {"/page/network", "\x89PNG-a"},   // "//host:port/..." takes the page's scheme
        {"/page/hrefFirst", "\x89PNG-b"}, // href before rel; the stylesheet's href is not taken
        {"/page/both", "\x89PNG-a"},      // the shortcut icon wins
        {"/page/none", "ICO-root"},       // the site's /favicon.ico
        {"/page/missing", "ICO-root"},
        {"/page/fileScheme", "ICO-root"}, // never a local file
        {"/404", "ICO-root"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.page);
        wxMemoryBuffer buffer;
        // Succeeds even for pages that cannot be loaded, such as /404: the site's own icon is then
        // tried. The buffer is new in each round, so the bytes come from this page's lookup.
        EXPECT_TRUE(DownloadFavicon(Peer().Url(c.page), buffer));
        EXPECT_EQ(Bytes(buffer), c.icon);
    }
}

// An https page's icon never comes over http: an http icon reference is not followed (the
// site's /favicon.ico is then asked for over https).
TEST(FaviconPeer, HttpsPageIconOnlyOverHttps)
{
    // This server has a certificate of its own, so each call below passes its CA file; without it
    // the connection would not be accepted.
    HttpsFileServer https;
    ASSERT_GT(https.Port(), 0);
    // A full http address on the other server, so the reference on the https page changes both
    // scheme and host.
    const wxString clearIcon = Peer().Url("/img/a.png");
    https.Serve("/clear", "<html><head><link rel=\"icon\" href=\"" + clearIcon.ToStdString() + "\"></head></html>");
    https.Serve("/own", "<html><head><link rel=\"icon\" href=\"/img/own.png\"></head></html>");
    https.Serve("/img/own.png", "\x89PNG-own");
    const wxString base = "https://" + https.Host();

    wxMemoryBuffer buffer;
    // Shows that the icon can be fetched, so the failure that follows comes from the page's scheme
    // and not from the icon. It also fills the buffer, which the failure must then empty.
    EXPECT_TRUE(DownloadFavicon(Peer().Url("/page/absolute"), buffer)); // the same icon for an http page
    // The https server was given no /favicon.ico, so the fallback finds nothing either and the
    // result is false.
    EXPECT_FALSE(DownloadFavicon(base + "/clear", buffer, https.CaFile()));
    EXPECT_EQ(buffer.GetDataLen(), 0u);
    // A reference without scheme or host takes both from the page and so stays on https.
    EXPECT_TRUE(DownloadFavicon(base + "/own", buffer, https.CaFile()));
    EXPECT_EQ(Bytes(buffer), "\x89PNG-own");
}

// The system proxy as the environment gives it (no desktop proxy settings in the test session):
// downloads go through it when it is to be used, except for addresses on the bypass list, and
// the settings' switch holds from the next download on.
TEST(ProxyPeer, DownloadsUseTheSystemProxyAndItsBypassList)
{
    lumoraApp app;
    // Downloads look up the proxy settings through the application object, so it has to be in
    // place and set up before the first one.
    wxApp::SetInstance(&app);
    app.Init(gSettingsTable, "/", false);
    // The peer's own base address: the same server plays both the proxy and the direct target.
    const wxString proxy = Peer().Url("");
    // The last argument replaces a value that the test session may already have set.
    setenv("http_proxy", proxy.utf8_str(), 1);
    setenv("no_proxy", "localhost,127.0.0.1", 1);
    auto proxiedCount = [] {
        wxMemoryBuffer b;
        HttpDownload d;
        d.DownloadToBuffer(Peer().Url("/proxied"), b, nullptr, nullptr, false);
        return std::atoi(Bytes(b).c_str());
    };
    const int before = proxiedCount();

    app.ReadSystemProxy(std::string(proxy.utf8_str()));
    app.SetBool(SETTING_USE_PROXY, true, false);
    HttpDownload download;
    wxMemoryBuffer buffer;
    // Names under .invalid never resolve, so this download can succeed only if the proxy answers
    // it.
    EXPECT_TRUE(download.DownloadToBuffer("http://lumora-test.invalid/ok", buffer, nullptr, nullptr, false))
        << download.GetErrorText();
    EXPECT_EQ(Bytes(buffer), OkBody());
    EXPECT_EQ(proxiedCount(), before + 1) << "through the proxy";

    EXPECT_TRUE(download.DownloadToBuffer(Peer().Url("/ok"), buffer, nullptr, nullptr, false));
    EXPECT_EQ(proxiedCount(), before + 1) << "127.0.0.1 is on the bypass list";

    // Switched off in the settings, the environment's proxy is not taken either.
    app.SetBool(SETTING_USE_PROXY, false, false);
    // The direct way is all that remains, and the host name does not resolve, so the download
    // fails and the count stands still.
    EXPECT_FALSE(download.DownloadToBuffer("http://lumora-test.invalid/ok", buffer, nullptr, nullptr, false));
    EXPECT_EQ(proxiedCount(), before + 1);
    // Environment and application instance belong to the whole process and would reach later
    // tests. The instance is cleared while app, a local, still exists; the checks above do not
    // return early, so these lines are reached.
    unsetenv("http_proxy");
    unsetenv("no_proxy");
    wxApp::SetInstance(nullptr);
}
