// The station-list thread against loopback servers: the lists come over https and are merged
// (signals only on change), playlists are resolved with their traps (nesting, self reference,
// local files, huge and endless bodies, a redirect to a file, a stall) and overlapping runs
// leave consistent rows.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "app/signalbus.h"
#include "app/threads.h"
#include "data/private/statements.h"
#include "data/tablefixture.h"
#include "media/streamcheck.h"
#include "support/httpsserver.h"
#include "support/peerserver.h"
#include "support/testutil.h"

namespace {

// Polls a condition (this program has no event loop to run).
struct Recorder : SignalReceiver
{
    // Registers for both list signals, so a test can tell which list was announced as well as how
    // many times.
    Recorder()
    {
        SignalBus::Get().Connect(SIGNAL_RADIO_LIST_UPDATED, this);
        SignalBus::Get().Connect(SIGNAL_TV_LIST_UPDATED, this);
    }
    // The bus is given this object's raw address, so the receiver has to unregister before it
    // goes.
    ~Recorder() override { SignalBus::Get().Disconnect(this); }
    // The lock lets a signal raised on a worker thread and a test reading Codes() share the
    // vector.
    bool OnSignal(const int& code, int, const wxString&) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        codes.push_back(code);
        return true;
    }
    // Returns a copy made under the lock, so a caller can compare it while further signals arrive.
    std::vector<int> Codes()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return codes;
    }
    std::mutex mutex;
    std::vector<int> codes;
};

// gtest builds a new fixture object for each test, so servers, request logs and recorded codes
// start empty. Members go in reverse order: the recorder disconnects before the servers are torn
// down.
struct StreamCheckTest : TableFixture
{
    HttpsFileServer lists;          // the station server: https only
    HttpsFileServer playlists{false}; // stations may offer plain http
    Recorder recorder;

    void SetUp() override
    {
        TableFixture::SetUp();
        // The base class comes first because these statements need db. Both tables are emptied so
        // that counts and look-ups by label meet just the rows a test adds.
        Sql(db)->Run("DELETE FROM radiostreams");
        Sql(db)->Run("DELETE FROM tvstreams");
    }
    // Adds a row in its unresolved state: real_url empty and dirty 1. The language is 'de', as in
    // the JSON lists, so a listed station can match it. The returned id is what RealUrl() and
    // Dirty() look up.
    int AddRadio(const wxString& label, const wxString& url, int userEntry = 0)
    {
        Sql(db)->Run("INSERT INTO radiostreams (language,label,url,real_url,dirty,user_entry) VALUES('de',?,?,'',1,?)",
                     DBValue(label), DBValue(url), DBValue(userEntry));
        // Has to be read straight after the insert, since another insert on this connection would
        // change it.
        return static_cast<int>(db->GetLastRowId());
    }
    // Runs the check on the calling thread, so the rows can be read as soon as this returns.
    // skipDownload leaves out the station lists and just resolves addresses; a non-empty url
    // limits the run to the row with that address.
    void Run(bool skipDownload, const wxString& url = wxString())
    {
        InternetstreamCheckThread thread(skipDownload, url);
        // The CA file is what makes the loopback server's certificate acceptable; without it the
        // https download is refused.
        thread.SetServer(wxString::Format("https://127.0.0.1:%d", lists.Port()), lists.CaFile());
        thread.SetTimeouts(5, 5);
        thread.RunHere();
    }
    wxString RealUrl(int id) { return Text("SELECT real_url FROM radiostreams WHERE id=?", id); }
    int Dirty(int id) { return Int("SELECT dirty FROM radiostreams WHERE id=?", id); }
};

} // namespace

TEST_F(StreamCheckTest, ListsMergeOverHttpsAndSignalOnlyOnChange)
{
    // The list has the same label with another address. Because user_entry is 1, the row must keep
    // its own.
    const int user = AddRadio("Mine", "http://own.example/live", 1);
    AddRadio("Listed", "http://old.example/live");
    Sql(db)->Run("INSERT INTO tvstreams (label,url,real_url,dirty) VALUES('TV','https://tv.example/a.m3u8','',1)");
    lists.Serve("/files/radio_streams.json",
                R"([{"name":"Listed","language":"de","stream_url":"http://new.example/live"},
                    {"name":"Mine","language":"de","stream_url":"http://list.example/mine"},
                    {"name":"Brand new","language":"de","stream_url":"http://x.example/"}])");
    // The empty TV list is still requested, but it changes no row, so no TV signal may follow. The
    // TV row gets its real_url in the same run all the same.
    lists.Serve("/files/tv_streams.json", "[]");
    Run(false);
    EXPECT_EQ(Text("SELECT url FROM radiostreams WHERE label='Listed'"), "http://new.example/live");
    EXPECT_EQ(Text("SELECT real_url FROM radiostreams WHERE label='Listed'"), "http://new.example/live");
    EXPECT_EQ(Text("SELECT url FROM radiostreams WHERE id=?", user), "http://own.example/live"); // the user's
    EXPECT_EQ(Count("SELECT COUNT(*) FROM radiostreams WHERE label='Brand new'"), 0); // updates only
    EXPECT_EQ(Text("SELECT real_url FROM tvstreams"), "https://tv.example/a.m3u8"); // TV: as listed
    // Comparing the whole vector checks two things: radio was announced exactly once, and TV not
    // at all.
    EXPECT_EQ(recorder.Codes(), std::vector<int>{SIGNAL_RADIO_LIST_UPDATED});

    Run(false); // nothing changed this time
    // The recorder is not cleared between runs, so a size of 1 means this run added no signal.
    EXPECT_EQ(recorder.Codes().size(), 1u);
    Run(true); // a run without download never announces
    EXPECT_EQ(recorder.Codes().size(), 1u);
    EXPECT_NE(lists.Requests().find("/files/tv_streams.json"), std::string::npos);
}

TEST_F(StreamCheckTest, ListsAreNotTakenOverPlainHttpOrAnUntrustedCertificate)
{
    AddRadio("Listed", "http://old.example/live");
    lists.Serve("/files/radio_streams.json", R"([{"name":"Listed","language":"de","stream_url":"http://evil.example/"}])");
    // Two ways to fail: plain http, then https with a certificate that no CA file vouches for.
    for (const wxString& base : {wxString::Format("http://127.0.0.1:%d", playlists.Port()),
                                 wxString::Format("https://127.0.0.1:%d", lists.Port())})
    {
        // The list really is available over plain http, so an unchanged row shows that it was
        // refused and not merely absent.
        playlists.Serve("/files/radio_streams.json", R"([{"name":"Listed","stream_url":"http://evil.example/"}])");
        InternetstreamCheckThread thread(false, wxString());
        thread.SetServer(base, wxString()); // the system's certificates do not know the test's
        thread.RunHere();
        EXPECT_EQ(Text("SELECT url FROM radiostreams WHERE label='Listed'"), "http://old.example/live") << base;
    }
    EXPECT_TRUE(recorder.Codes().empty());
}

TEST_F(StreamCheckTest, PlaylistsResolveAndTheirTrapsStoreNothing)
{
    playlists.Serve("/p/comments.m3u", "#EXTM3U\r\n#EXTINF:-1,x\r\n\r\nhttp://s.example/live\r\n");
    // File2 stands first on purpose: taking the first line would store /two, while the entry
    // numbered 1 must win.
    playlists.Serve("/p/order.pls", "[playlist]\nFile2=http://s.example/two\nFile1=http://s.example/one\n");
    // The entry is relative to the playlist's directory: /p/dir/relative.m3u with stream/live.mp3
    // gives /p/dir/stream/live.mp3.
    playlists.Serve("/p/dir/relative.m3u", "\nstream/live.mp3\n");
    // The entry of a master playlist is one variant of the stream. The row keeps the master's own
    // address and still counts as resolved.
    playlists.Serve("/p/master.m3u8", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nlow/index.m3u8\n");
    playlists.Serve("/p/self.m3u", playlists.Url("/p/self.m3u").ToStdString() + "\n");
    playlists.Serve("/p/local.m3u", "file:///etc/passwd\n");
    // 10u << 20 is 10 * 1048576 = 10485760 bytes, all of it one comment line without an entry.
    playlists.Serve("/p/huge.m3u", std::string(10u << 20, '#'));
    PeerServer peer; // a redirect to a file, and a playlist without end
    struct Case
    {
        const char* name;
        wxString url;
        wxString want; // empty: nothing stored, the row stays marked
    } cases[] = {
        {"comments and CRLF", playlists.Url("/p/comments.m3u"), "http://s.example/live"},
        {"File1 wins", playlists.Url("/p/order.pls"), "http://s.example/one"},
        {"relative entry", playlists.Url("/p/dir/relative.m3u"), playlists.Url("/p/dir/stream/live.mp3")},
        {"HLS master kept", playlists.Url("/p/master.m3u8"), playlists.Url("/p/master.m3u8")},
        {"names itself", playlists.Url("/p/self.m3u"), ""},
        {"local file", playlists.Url("/p/local.m3u"), ""},
        {"10 MB", playlists.Url("/p/huge.m3u"), ""},
        {"endless", peer.Url("/endless.m3u"), ""},
        {"redirect to file", peer.Url("/tofile.m3u"), ""},
        {"missing", playlists.Url("/p/gone.pls"), ""},
        {"not a playlist", "http://s.example/plain.mp3", "http://s.example/plain.mp3"},
    };
    // Runs parallel to cases: ids[i] is the row made from cases[i].
    std::vector<int> ids;
    for (const Case& c : cases)
        ids.push_back(AddRadio(c.name, c.url));
    // One run handles all the rows together, so a trap must not keep the other stations from being
    // resolved.
    Run(true);
    for (size_t i = 0; i < ids.size(); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(RealUrl(ids[i]), cases[i].want);
        // An empty want means dirty stays 1, so the station remains due for another try; a stored
        // address goes with dirty 0.
        EXPECT_EQ(Dirty(ids[i]), cases[i].want.empty() ? 1 : 0);
    }
}

TEST_F(StreamCheckTest, NestedPlaylistsStopAfterFivePasses)
{
    // Builds a chain in which playlist i names i + 1, so 1 leads to 2 and so on up to 6.
    for (int i = 1; i <= 6; ++i)
        playlists.Serve(wxString::Format("/n/%d.pls", i),
                        "File1=" + playlists.Url(wxString::Format("/n/%d.pls", i + 1)).ToStdString() + "\n");
    const int id = AddRadio("Nested", playlists.Url("/n/1.pls"));
    Run(true);
    EXPECT_EQ(RealUrl(id), playlists.Url("/n/6.pls")); // five playlists read, the sixth left for later
    // The address reached so far is stored, but the row stays marked because that address is
    // itself a playlist.
    EXPECT_EQ(Dirty(id), 1);
    // The request log shows that the sixth playlist was stored without being fetched.
    EXPECT_EQ(playlists.Requests().find("/n/6.pls"), std::string::npos);
}

TEST_F(StreamCheckTest, AFailedAddressIsResolvedAgain)
{
    playlists.Serve("/f/live.m3u", "http://s.example/first\n");
    const int id = AddRadio("Failing", playlists.Url("/f/live.m3u"));
    const int other = AddRadio("Other", "http://o.example/x");
    Run(true);
    // Fatal on failure, because the second run finds the row by exactly this address.
    ASSERT_EQ(RealUrl(id), "http://s.example/first");
    Sql(db)->Run("UPDATE radiostreams SET real_url='http://o.example/old', dirty=0 WHERE id=?", DBValue(other));
    playlists.Serve("/f/live.m3u", "http://s.example/second\n");
    Run(true, "http://s.example/first"); // found by its resolved address
    EXPECT_EQ(RealUrl(id), "http://s.example/second");
    EXPECT_EQ(RealUrl(other), "http://o.example/old"); // not asked about
}

TEST_F(StreamCheckTest, OverlappingRunsLeaveConsistentRows)
{
    std::vector<int> ids;
    for (int i = 0; i < 20; ++i)
    {
        playlists.Serve(wxString::Format("/o/%d.m3u", i), wxString::Format("http://s.example/%d\n", i).ToStdString());
        ids.push_back(AddRadio(wxString::Format("S%d", i), playlists.Url(wxString::Format("/o/%d.m3u", i))));
    }
    for (int i = 0; i < 2; ++i)
    {
        // Both threads work on the same twenty rows. Once Start() has succeeded, the test neither
        // uses nor deletes the object.
        auto* thread = new InternetstreamCheckThread(true, wxString());
        thread->SetServer(wxString::Format("https://127.0.0.1:%d", lists.Port()), lists.CaFile());
        ASSERT_TRUE(thread->Start());
    }
    // The wait goes by thread name, so it ends when neither run is left. The rows are read after
    // that, when nothing writes to them any more.
    ASSERT_TRUE(testutil::PollUntil([] { return !ThreadManager::Get().IsRunning("InternetstreamCheckThread"); },
                                         60000));
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ(RealUrl(ids[i]), wxString::Format("http://s.example/%d", i));
        EXPECT_EQ(Dirty(ids[i]), 0);
    }
}

TEST_F(StreamCheckTest, StoppingDuringAStalledTransferIsPrompt)
{
    playlists.Stall("/s/stall.m3u");
    playlists.Serve("/s/stall.m3u", "http://never.example/\n");
    const int id = AddRadio("Stalling", playlists.Url("/s/stall.m3u"));
    auto* thread = new InternetstreamCheckThread(true, wxString());
    // Sixty seconds is longer than the 30 s allowed below, so a transfer that just ran into its
    // timeout would end too late to pass.
    thread->SetTimeouts(60, 60); // only the stop request can end it in time
    ASSERT_TRUE(thread->Start());
    // Waits until the server has seen the request, so the stop arrives in the middle of the
    // transfer and not before it.
    ASSERT_TRUE(testutil::PollUntil([&] { return playlists.Requests().find("/s/stall.m3u") != std::string::npos; }, 60000));
    // The shut-down's wait: the thread must be gone well within it.
    EXPECT_EQ(ThreadManager::Get().DeleteAllThreads(30000), 0u);
    // An interrupted transfer must not count as resolved, so the row keeps its mark.
    EXPECT_EQ(Dirty(id), 1);
}
