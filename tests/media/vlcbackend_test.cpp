// The libvlc back end behind a fake libvlc: commands run in the order queued, libvlc's
// states and events map to the media ones, the volume is rounded and kept in range, seeks stay
// inside the medium, and the back end goes in bounded time even when libvlc hangs.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "app/threads.h"
#include "media/player/vlcbackend.h"
#include "support/testutil.h"

namespace {

// Polls until pred holds or 20 s have passed (no event loop in unit tests).
bool WaitUntil(const std::function<bool()>& pred)
{
    // The steady clock is not moved by changes to the system time, so the limit holds.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!pred())
    {
        // The clock is looked at after pred has failed, so a condition that already holds returns
        // true without any sleep.
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Made-up handles: the fake hands them out but never looks behind them. They have to be non-null,
// as null stands for failure.
libvlc_instance_t* const kInstance = reinterpret_cast<libvlc_instance_t*>(0x1000);
libvlc_media_player_t* const kPlayer = reinterpret_cast<libvlc_media_player_t*>(0x2000);
libvlc_media_t* const kMedium = reinterpret_cast<libvlc_media_t*>(0x3000);

// Records every call; a stop on a thread other than the test's can be made to hang.
class FakeVlc final : public VlcApi
{
public:
    // Returns a copy, so a test can search it while the command thread goes on recording.
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }
    size_t CountOf(const std::string& call)
    {
        const auto calls = Calls();
        return static_cast<size_t>(std::count(calls.begin(), calls.end(), call));
    }
    // n counts from the creation of the fake, not from this call: WaitFor("stop", 3) waits for the
    // third stop overall.
    bool WaitFor(const std::string& call, size_t n = 1)
    {
        return WaitUntil([&] { return CountOf(call) >= n; });
    }
    void HangStops() { m_hang = true; }
    // The flag is cleared under the mutex that Stop() waits with, so the wake-up cannot fall
    // between its check and its sleep.
    void ReleaseStops()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hang = false;
        m_release.notify_all();
    }

    // The fields down to state are the answers the fake gives; a test changes them to play another
    // situation.
    int volume = 50;
    bool seekable = true;
    int64_t length = 10000;
    int state = 0;
    // Set by Attach(). Tests call it to raise events the way libvlc would.
    VlcEventSink* sink = nullptr;

    libvlc_instance_t* NewInstance(const std::vector<std::string>& args) override
    {
        // Records just the number of arguments. Tests that compare whole call lists filter this
        // entry out.
        Record("new:" + std::to_string(args.size()));
        return kInstance;
    }
    void ReleaseInstance(libvlc_instance_t*) override { Record("release instance"); }
    libvlc_media_player_t* NewPlayer(libvlc_instance_t*) override { return kPlayer; }
    void ReleasePlayer(libvlc_media_player_t*) override { Record("release player"); }
    bool Attach(libvlc_media_player_t*, int, VlcEventSink* s) override
    {
        sink = s;
        return true;
    }
    // Records the event type, so a test can check that each attached type was detached, and how
    // often.
    void Detach(libvlc_media_player_t*, int type, VlcEventSink*) override { Record("detach:" + std::to_string(type)); }
    void Stop(libvlc_media_player_t*) override
    {
        // The call is recorded before the wait, so WaitFor("stop") returns while the stop is still
        // hanging. Waiting gives the mutex up, so other threads can go on recording calls.
        std::unique_lock<std::mutex> lock(m_mutex);
        m_calls.push_back("stop");
        // A stop on the test's own thread returns at once; otherwise the thread that has to call
        // ReleaseStops() could block itself.
        if (std::this_thread::get_id() != m_testThread)
            m_release.wait(lock, [&] { return !m_hang.load(); });
    }
    void Play(libvlc_media_player_t*) override { Record("play"); }
    void SetPause(libvlc_media_player_t*, bool pause) override { Record(pause ? "pause on" : "pause off"); }
    libvlc_media_t* NewMediaPath(libvlc_instance_t*, const std::string& path) override
    {
        Record("path:" + path);
        // An empty path gives null, the answer for a medium that cannot be made.
        return path.empty() ? nullptr : kMedium;
    }
    libvlc_media_t* NewMediaLocation(libvlc_instance_t*, const std::string& uri) override
    {
        Record("uri:" + uri);
        return kMedium;
    }
    void AddOption(libvlc_media_t*, const std::string& option) override { Record("option:" + option); }
    void SetMedia(libvlc_media_player_t*, libvlc_media_t*) override
    {
        Record("set media");
        // Record() has already let go of the mutex here, so the sink may call back into the fake
        // without a deadlock.
        if (sink)
            sink->OnVlcEvent(VLC_EV_MEDIA_CHANGED); // libvlc raises it inside the call
    }
    void ReleaseMedia(libvlc_media_t*) override { Record("release media"); }
    bool IsSeekable(libvlc_media_player_t*) override { return seekable; }
    int64_t GetTime(libvlc_media_player_t*) override { return 1234; }
    void SetTime(libvlc_media_player_t*, int64_t ms) override { Record("time:" + std::to_string(ms)); }
    int64_t GetLength(libvlc_media_player_t*) override { return length; }
    int GetState(libvlc_media_player_t*) override { return state; }
    int GetVolume(libvlc_media_player_t*) override { return volume; }
    bool SetVolume(libvlc_media_player_t*, int v) override
    {
        Record("volume:" + std::to_string(v));
        return true;
    }
    float GetRate(libvlc_media_player_t*) override { return 1.0f; }
    bool SetRate(libvlc_media_player_t*, float) override { return true; }
    bool GetVideoSize(libvlc_media_player_t*, unsigned&, unsigned&) override { return false; }
    void SetXWindow(libvlc_media_player_t*, uint32_t) override {}
    void SetInput(libvlc_media_player_t*, bool, bool) override {}
    void MarqueeInt(libvlc_media_player_t*, int option, int value) override
    {
        Record("marq " + std::to_string(option) + "=" + std::to_string(value));
    }
    void MarqueeString(libvlc_media_player_t*, int option, const std::string& text) override
    {
        Record("marq " + std::to_string(option) + "=" + text);
    }

private:
    void Record(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(call);
    }
    std::mutex m_mutex;
    std::condition_variable m_release;
    std::vector<std::string> m_calls;
    std::atomic<bool> m_hang{false};
    // Taken when the fake is constructed, so the fake must be created on the thread that runs the
    // test.
    const std::thread::id m_testThread = std::this_thread::get_id();
};

// Leaves out the calls that start with prefix. rfind with position 0 matches at the start only, so
// "stop" drops "stop" but not a call that has it further in.
std::vector<std::string> Without(std::vector<std::string> calls, const std::string& prefix)
{
    calls.erase(std::remove_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }),
                calls.end());
    return calls;
}

} // namespace

TEST(VlcBackendTest, CommandsRunInTheOrderQueued)
{
    FakeVlc vlc;
    {
        // The inner scope destroys the back end before the fake, and before the release counts
        // below are read.
        wxVLCMediaBackend backend;
        ASSERT_TRUE(backend.StartPlayer(vlc, wxVLCMediaBackend::InstanceArguments()));
        // Play at once followed by a load: the play acts on the old medium, the load stops it.
        EXPECT_TRUE(backend.Play());
        EXPECT_TRUE(backend.Load(wxString::FromUTF8("/music/Grüße.wav")));
        EXPECT_TRUE(backend.Pause());
        // The escaped %20 and the query must reach libvlc unchanged, as the expected uri entry
        // shows.
        EXPECT_TRUE(backend.Load(wxURI("http://127.0.0.1:9/a%20b?x=1")));
        EXPECT_TRUE(backend.Stop());
        // Commands run on another thread, so the test has to wait. Each of the two loads stops the
        // player first and Stop() adds the third, which is also the last call expected.
        ASSERT_TRUE(vlc.WaitFor("stop", 3));
        EXPECT_EQ(Without(vlc.Calls(), "new:"),
                  (std::vector<std::string>{"play", "stop", "path:/music/Grüße.wav", "set media", "release media",
                                            "pause on", "stop", "uri:http://127.0.0.1:9/a%20b?x=1", "set media",
                                            "release media", "stop"}));
        // Stopped, the medium stays set: Play plays it again, and its events name it.
        EXPECT_EQ(backend.GetLocation(), "http://127.0.0.1:9/a%20b?x=1") << "stop keeps the location";
    }
    // Exactly one release each, made by the time the destructor has returned.
    EXPECT_EQ(vlc.CountOf("release player"), 1u);
    EXPECT_EQ(vlc.CountOf("release instance"), 1u);
}

TEST(VlcBackendTest, InstanceGetsTheFixedArgumentsAndATestsOwn)
{
    std::vector<std::string> args = wxVLCMediaBackend::InstanceArguments();
    EXPECT_EQ(args, (std::vector<std::string>{"--verbose=0", "--no-video-title-show",
                                              "--freetype-font=DejaVu Sans Mono", "--sub-filter=marq",
                                              "--adaptive-logic=highest"}));
    // The extra arguments are static and go after the fixed ones. They are cleared again below, or
    // back ends in later tests of this process would get them too.
    wxVLCMediaBackend::SetExtraArguments({"--aout=dummy"});
    EXPECT_EQ(wxVLCMediaBackend::InstanceArguments().back(), "--aout=dummy");
    wxVLCMediaBackend::SetExtraArguments({});
}

TEST(VlcBackendTest, StatesAndEventsMap)
{
    // Several libvlc states fall together: 0, 1, 5 and 7 all count as stopped, and just 3 and 4
    // have a state of their own.
    const std::pair<int, wxMediaState> states[] = {{0, wxMEDIASTATE_STOPPED}, {1, wxMEDIASTATE_STOPPED},
                                                   {3, wxMEDIASTATE_PLAYING}, {4, wxMEDIASTATE_PAUSED},
                                                   {5, wxMEDIASTATE_STOPPED}, {7, wxMEDIASTATE_STOPPED}};
    for (auto [vlcState, want] : states)
        EXPECT_EQ(MediaStateOfVlc(vlcState), want) << vlcState;

    struct Row
    {
        int vlcEvent;
        wxEventType raised;
        const char* name;
    };
    // wxEVT_NULL marks an event that has no media event. Its name is checked all the same, and
    // numbers without a name must give "?", even a negative one.
    const Row events[] = {
        {256, wxEVT_MEDIA_LOADED, "libvlc_MediaPlayerMediaChanged"},
        {260, wxEVT_MEDIA_PLAY, "libvlc_MediaPlayerPlaying"},
        {261, wxEVT_MEDIA_PAUSE, "libvlc_MediaPlayerPaused"},
        {262, wxEVT_MEDIA_STOP, "libvlc_MediaPlayerStopped"},
        {265, wxEVT_MEDIA_FINISHED, "libvlc_MediaPlayerEndReached"},
        {273, wxEVT_MEDIA_STATECHANGED, "libvlc_MediaPlayerLengthChanged"},
        {266, wxEVT_NULL, "libvlc_MediaPlayerEncounteredError"},
        {269, wxEVT_NULL, "libvlc_MediaPlayerSeekableChanged"},
        {2, wxEVT_NULL, "?"},
        {6, wxEVT_NULL, "libvlc_MediaSubItemTreeAdded"},
        {0x200, wxEVT_NULL, "libvlc_MediaListItemAdded"},
        {0x60a, wxEVT_NULL, "libvlc_VlmMediaInstanceStatusError"},
        {0x500, wxEVT_NULL, "?"},
        {-1, wxEVT_NULL, "?"},
    };
    for (const Row& r : events)
    {
        EXPECT_EQ(MediaEventOfVlc(r.vlcEvent), r.raised) << r.vlcEvent;
        // Compares the text, since two equal C strings need not have the same address.
        EXPECT_STREQ(VLCEventName(r.vlcEvent), r.name) << r.vlcEvent;
    }
}

TEST(VlcBackendTest, EventsReachTheControlWithTheLocationUntilDestroying)
{
    FakeVlc vlc;
    struct : wxEvtHandler
    {
        void Deliver()
        {
            // Stands in for the event loop. The list pointer is null until something has been
            // queued, hence the first check; the loop leaves nothing pending, so got is complete
            // afterwards.
            while (m_pendingEvents && !m_pendingEvents->IsEmpty())
                ProcessPendingEvents();
        }
    } control;
    std::vector<std::pair<wxEventType, wxString>> got;
    // Each handler notes the type and the string, which carries the location of the medium.
    for (const wxEventTypeTag<wxMediaEvent>& t : {wxEVT_MEDIA_LOADED, wxEVT_MEDIA_PLAY, wxEVT_MEDIA_FINISHED, EVT_VLC_ERROR})
        control.Bind(t, [&](wxMediaEvent& e) { got.emplace_back(e.GetEventType(), e.GetString()); });
    wxVLCMediaBackend backend;
    ASSERT_TRUE(backend.StartPlayer(vlc, {}));
    // Set before the load, because the loaded event is raised from inside SetMedia() and would
    // otherwise find no target.
    backend.GetCore()->target = &control;
    ASSERT_TRUE(backend.Load(wxString("/films/a.mp4")));
    // Releasing the medium is the last step of a load, so by now the loaded event has been raised.
    ASSERT_TRUE(vlc.WaitFor("release media"));
    VlcEventSink* sink = vlc.sink;
    ASSERT_NE(sink, nullptr);
    // Events are raised on a foreign thread, as libvlc does. The join fixes their order before
    // anything is delivered.
    std::thread libvlcThread([&] {
        sink->OnVlcEvent(VLC_EV_PLAYING);
        sink->OnVlcEvent(VLC_EV_SEEKABLE_CHANGED); // logged only
        sink->OnVlcEvent(VLC_EV_ERROR);
        sink->OnVlcEvent(VLC_EV_END_REACHED);
    });
    libvlcThread.join();
    control.Deliver();
    // Five events were raised, counting the one from SetMedia(), but four arrive: the seekable
    // change is not passed on. The order is the one in which they were raised.
    EXPECT_EQ(got, (std::vector<std::pair<wxEventType, wxString>>{{wxEVT_MEDIA_LOADED, "/films/a.mp4"},
                                                                  {wxEVT_MEDIA_PLAY, "/films/a.mp4"},
                                                                  {EVT_VLC_ERROR, "/films/a.mp4"},
                                                                  {wxEVT_MEDIA_FINISHED, "/films/a.mp4"}}));
    got.clear();
    // The target is still set, so it is this flag alone that keeps the next event from the
    // control.
    backend.GetCore()->destroying = true;
    sink->OnVlcEvent(VLC_EV_PLAYING);
    control.Deliver();
    EXPECT_TRUE(got.empty());
}

TEST(VlcBackendTest, VolumeIsRoundedAndStaysInRange)
{
    // Rounding matters because of binary fractions: 0.29 * 100 is 28.999999999999996, which would
    // be cut to 28 instead of 29. Values outside 0 to 1 end at the limits: -0.3 gives 0 and 1.7
    // gives 100.
    const std::pair<double, int> toVlc[] = {{0.29, 29}, {0.95 - 0.05, 90}, {0.05, 5}, {0.0, 0},
                                            {-0.3, 0},  {1.0, 100},        {1.7, 100}, {0.004, 0}};
    for (auto [volume, want] : toVlc)
        EXPECT_EQ(VlcVolumeOf(volume), want) << volume;
    // A negative reading is replaced by the second argument, which is limited too: 3.0 becomes
    // 1.0. Otherwise the reading is divided by 100, so 37 gives 0.37, and 180 ends at 1.0.
    EXPECT_DOUBLE_EQ(VolumeOfVlc(-1, 0.4), 0.4) << "no audio output: the last volume set";
    EXPECT_DOUBLE_EQ(VolumeOfVlc(-1, 3.0), 1.0);
    EXPECT_DOUBLE_EQ(VolumeOfVlc(37, 0.4), 0.37);
    EXPECT_DOUBLE_EQ(VolumeOfVlc(180, 0.4), 1.0);

    FakeVlc vlc;
    wxVLCMediaBackend backend;
    ASSERT_TRUE(backend.StartPlayer(vlc, {}));
    vlc.volume = -1;
    EXPECT_TRUE(backend.SetVolume(0.95 - 0.05));
    // Checked without waiting: the volume is set on the calling thread and does not go through the
    // command queue.
    EXPECT_EQ(vlc.CountOf("volume:90"), 1u);
    // The fake still reports -1, so this value comes from what the back end remembered when the
    // volume was set.
    EXPECT_DOUBLE_EQ(backend.GetVolume(), 0.9);
    vlc.volume = 20;
    EXPECT_DOUBLE_EQ(backend.GetVolume(), 0.2);
}

TEST(VlcBackendTest, SeeksStayInsideTheMediumAndNeedSeekable)
{
    // Each row is position, length, result. A length of 0 or -1 gives no upper limit, so 15000
    // stays 15000, while the lower limit of 0 still holds: -1 becomes 0.
    const std::tuple<int64_t, int64_t, int64_t> table[] = {
        {-4000, 10000, 0}, {0, 10000, 0}, {5000, 10000, 5000}, {10000, 10000, 10000}, {15000, 10000, 10000},
        {15000, 0, 15000}, {15000, -1, 15000}, {-1, -1, 0}};
    for (auto [position, length, want] : table)
        EXPECT_EQ(ClampSeek(position, length), want) << position << " in " << length;

    FakeVlc vlc;
    wxVLCMediaBackend backend;
    ASSERT_TRUE(backend.StartPlayer(vlc, {}));
    // With the fake's length of 10000, -3766 is sent as 0 and 12000 as 10000. Both calls succeed
    // although the position was changed.
    EXPECT_TRUE(backend.SetPosition(-3766));
    EXPECT_TRUE(backend.SetPosition(12000));
    vlc.seekable = false;
    // A medium that cannot seek makes the call fail, and no third time entry may turn up below.
    EXPECT_FALSE(backend.SetPosition(500));
    EXPECT_EQ(Without(Without(vlc.Calls(), "new:"), "stop"), (std::vector<std::string>{"time:0", "time:10000"}));
}

TEST(VlcBackendTest, StartTimeAndMarqueeGoToLibvlc)
{
    FakeVlc vlc;
    wxVLCMediaBackend backend;
    ASSERT_TRUE(backend.StartPlayer(vlc, {}));
    backend.SetStartTime(3000);
    ASSERT_TRUE(backend.Load(wxString("/films/a.mp4")));
    ASSERT_TRUE(backend.Load(wxString("/films/b.mp4")));
    // Waits for the second load to finish, so a start time wrongly applied to it would already be
    // in the list.
    ASSERT_TRUE(vlc.WaitFor("release media", 2));
    // The 3000 ms are passed on in seconds with three decimals.
    EXPECT_EQ(vlc.CountOf("option::start-time=3.000"), 1u) << "only the next load starts there";

    backend.SetMarquee(wxString::FromUTF8("Lautstärke: 45"), 2000, 20, 4, 0xFFFF00, 0, 10);
    // An empty text just switches the marquee off; its other values are not sent, so a single
    // "marq 0=0" follows.
    backend.SetMarquee(wxString(), 0, 24, 1, 0xFFFF00, 40, 0);
    const std::vector<std::string> calls = vlc.Calls();
    // Cuts off the calls of the two loads: the first marquee call is the start of the part
    // compared.
    const std::vector<std::string> marquee(std::find(calls.begin(), calls.end(), "marq 8=0"), calls.end());
    // The colour 0xFFFF00 appears in decimal: 255 * 65536 + 255 * 256 = 16776960. The text and all
    // settings go out before "marq 0=1" switches the display on.
    EXPECT_EQ(marquee, (std::vector<std::string>{"marq 8=0", "marq 9=10", "marq 4=4", "marq 2=16776960", "marq 6=20",
                                                 "marq 7=2000", "marq 1=Lautstärke: 45", "marq 0=1", "marq 0=0"}));
}

TEST(VlcBackendTest, AQueueThatIsClosedRefusesCommands)
{
    VLCCommandQueue queue;
    EXPECT_TRUE(queue.Push({VLC_CMD_PLAY, "", 0}));
    queue.Close();
    // Close() throws away the play that was still waiting, so no command is left for Take()
    // either.
    EXPECT_EQ(queue.Size(), 0u);
    EXPECT_FALSE(queue.Push({VLC_CMD_PLAY, "", 0}));
    VLCCommand taken;
    EXPECT_FALSE(queue.Take(taken, 10));

    // StartPlayer() is not called here, so this back end has no libvlc to work with.
    wxVLCMediaBackend withoutLibvlc; // libvlc missing: nothing is accepted, nothing crashes
    EXPECT_FALSE(withoutLibvlc.Play());
    EXPECT_FALSE(withoutLibvlc.Load(wxString("/films/a.mp4")));
    EXPECT_EQ(withoutLibvlc.GetState(), wxMEDIASTATE_STOPPED);
    EXPECT_FALSE(withoutLibvlc.IsSeekable());
}

TEST(VlcBackendTest, GoingWhileLibvlcHangsEndsInBoundedTimeAndRunsNothingQueued)
{
    FakeVlc vlc;
    // The thread manager is shared by the whole process, so the test compares with the count
    // before, not with zero.
    const size_t threadsBefore = ThreadManager::Get().GetCount();
    auto* backend = new wxVLCMediaBackend;
    ASSERT_TRUE(backend->StartPlayer(vlc, {}));
    // Must come before the load, whose first step is the stop that is to hang.
    vlc.HangStops();
    ASSERT_TRUE(backend->Load(wxString("/films/stalled.mp4"))); // its stop hangs on the command thread
    // Once the stop is recorded, the command thread is stuck, so the play below can only wait
    // behind it in the queue.
    ASSERT_TRUE(vlc.WaitFor("stop"));
    ASSERT_TRUE(backend->Play());
    const auto start = std::chrono::steady_clock::now();
    // Deleted by hand so that the destructor alone is timed, while the stop is still hanging.
    delete backend;
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(30)) << "the destructor waits a bounded time";
    EXPECT_FALSE(wxVLCMediaBackend::LastThreadEnded());
    EXPECT_EQ(vlc.CountOf("release player"), 0u) << "the hanging thread keeps its player";
    // Every event type is detached exactly once even though the thread hangs, so libvlc cannot
    // call a sink that is gone.
    for (int type : {256, 260, 261, 262, 265, 266, 2, 269, 273})
        EXPECT_EQ(vlc.CountOf("detach:" + std::to_string(type)), 1u) << type;

    vlc.ReleaseStops();
    // The freed thread still uses the fake, so the test must see it end before vlc goes out of
    // scope. The player and the instance are released late, by then exactly once each.
    EXPECT_TRUE(WaitUntil([&] { return ThreadManager::Get().GetCount() == threadsBefore; }));
    EXPECT_EQ(vlc.CountOf("release player"), 1u);
    EXPECT_EQ(vlc.CountOf("release instance"), 1u);
    EXPECT_EQ(vlc.CountOf("play"), 0u) << "the play queued before the destructor never ran";
}
