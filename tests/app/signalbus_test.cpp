// The signal bus: delivery order, duplicates, disconnecting during delivery and emitting from
// a worker thread while receivers come and go.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <chrono>
#include <thread>
#include <vector>

#include "app/signalbus.h"

namespace {

// One delivered signal. Receivers of a test append to the same log, so the order of its entries is
// the order of delivery across them. The text is a copy, because OnSignal only gets a reference.
struct Call
{
    int receiver;
    int code;
    int id;
    wxString text;
};

// Logs the call first and then runs the optional hook, so a call is recorded even if the hook
// disconnects this receiver or changes others. It has no disconnecting destructor of its own; the
// tests rely on destruction of the base class to take it off the bus.
class Recorder : public SignalReceiver
{
public:
    Recorder(int name, std::vector<Call>* log) : m_name(name), m_log(log) {}
    bool OnSignal(const int& code, int id, const wxString& text) override
    {
        m_log->push_back({m_name, code, id, text});
        if (m_onSignal)
            m_onSignal();
        return true;
    }
    std::function<void()> m_onSignal;

private:
    int m_name;
    std::vector<Call>* m_log;
};

std::vector<int> Receivers(const std::vector<Call>& log)
{
    std::vector<int> r;
    for (const Call& c : log)
        r.push_back(c.receiver);
    return r;
}

} // namespace

TEST(SignalBus, EveryCodeReachesOnlyItsOwnReceivers)
{
    // Two codes sharing a value would deliver one announcement to the other's receivers.
    const int codes[] = {SIGNAL_BOOKMARKS_CHANGED,       SIGNAL_MEDIA_FILES_CHANGED,   SIGNAL_CHANNEL_PLAYING,
                         SIGNAL_RADIO_LIST_UPDATED,      SIGNAL_TV_CHANNEL_SELECTED,   SIGNAL_TV_LIST_UPDATED,
                         SIGNAL_EXTAPPS_CHANGED,         SIGNAL_EMAIL_OPTIONS_CHANGED, SIGNAL_BROWSER_OPTIONS_CHANGED,
                         SIGNAL_SETTING_CHANGED};
    std::vector<Call> log;
    // The bus is given plain pointers, so each receiver needs a fixed address. Growing the vector
    // moves only the unique_ptrs, not the receivers they own.
    std::vector<std::unique_ptr<Recorder>> receivers;
    for (size_t i = 0; i < std::size(codes); ++i)
    {
        receivers.push_back(std::make_unique<Recorder>(static_cast<int>(i), &log));
        SignalBus::Get().Connect(codes[i], receivers.back().get());
    }
    for (size_t i = 0; i < std::size(codes); ++i)
    {
        log.clear();
        SignalBus::Get().Emit(codes[i], 5, "x");
        // Receiver i is connected to codes[i] alone, so exactly one entry is expected. If codes[2]
        // and codes[5] had the same value, the log would read {2, 5}.
        EXPECT_EQ(Receivers(log), std::vector<int>{static_cast<int>(i)}) << "code " << codes[i];
    }
}

TEST(SignalBus, EmittingACodeNobodyConnectedCallsNobody)
{
    std::vector<Call> log;
    Recorder r(1, &log);
    SignalBus::Get().Connect(SIGNAL_BOOKMARKS_CHANGED, &r);
    // Emit reports true even when there is no receiver, both for a code that others use and for a
    // number that was never connected.
    EXPECT_TRUE(SignalBus::Get().Emit(SIGNAL_EXTAPPS_CHANGED, -1, ""));
    EXPECT_TRUE(SignalBus::Get().Emit(99, -1, ""));
    EXPECT_TRUE(log.empty());
}

TEST(SignalBus, ReceiversRunInConnectionOrderWithThePayload)
{
    std::vector<Call> log;
    Recorder a(1, &log), b(2, &log), c(3, &log);
    const int code = SIGNAL_MEDIA_FILES_CHANGED;
    // Connected in another order than created, so the expected 2, 1, 3 can only come from the
    // order of connection.
    SignalBus::Get().Connect(code, &b);
    SignalBus::Get().Connect(code, &a);
    SignalBus::Get().Connect(code, &c);
    SignalBus::Get().Emit(code, -1, "/home/u/Pictures");
    EXPECT_EQ(Receivers(log), (std::vector<int>{2, 1, 3}));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0].code, code);
    EXPECT_EQ(log[0].id, -1);
    EXPECT_EQ(log[0].text, "/home/u/Pictures");
}

TEST(SignalBus, ReceiverConnectedTwiceIsCalledTwiceAndOneDisconnectRemovesBoth)
{
    std::vector<Call> log;
    Recorder a(1, &log);
    SignalBus::Get().Connect(SIGNAL_CHANNEL_PLAYING, &a);
    SignalBus::Get().Connect(SIGNAL_CHANNEL_PLAYING, &a);
    SignalBus::Get().Connect(SIGNAL_TV_CHANNEL_SELECTED, &a);
    SignalBus::Get().Emit(SIGNAL_CHANNEL_PLAYING, 7, "");
    EXPECT_EQ(log.size(), 2u);

    SignalBus::Get().Disconnect(&a);
    log.clear();
    SignalBus::Get().Emit(SIGNAL_CHANNEL_PLAYING, 7, "");
    SignalBus::Get().Emit(SIGNAL_TV_CHANNEL_SELECTED, 7, "");
    EXPECT_TRUE(log.empty()) << "disconnected from every code";
}

TEST(SignalBus, DestroyedReceiverIsNotReached)
{
    std::vector<Call> log;
    Recorder stays(1, &log);
    auto gone = std::make_unique<Recorder>(2, &log);
    SignalBus::Get().Connect(SIGNAL_EMAIL_OPTIONS_CHANGED, gone.get());
    SignalBus::Get().Connect(SIGNAL_EMAIL_OPTIONS_CHANGED, &stays);
    // Destroyed without an explicit Disconnect. Its connection came first, so the bus has to drop
    // it and still reach the one behind it.
    gone.reset();
    SignalBus::Get().Emit(SIGNAL_EMAIL_OPTIONS_CHANGED, -1, "");
    EXPECT_EQ(Receivers(log), (std::vector<int>{1}));
    EXPECT_EQ(SignalBus::Get().GetCount(SIGNAL_EMAIL_OPTIONS_CHANGED), 1u);
}

TEST(SignalBus, ChangesDuringDeliveryAreRespected)
{
    const int code = SIGNAL_BROWSER_OPTIONS_CHANGED;
    struct Case
    {
        const char* what;
        // The second receiver is passed as its owning pointer, so that a case can destroy it in
        // the middle of a delivery and not just disconnect it.
        std::function<void(Recorder& first, std::unique_ptr<Recorder>& second)> inFirst;
        std::vector<int> expected;
    };
    // The connections are first, second, first, so an undisturbed signal would log 1, 2, 1. If the
    // first leaves, its later turn is dropped, giving 1, 2. If the second leaves, the first still
    // gets its later turn, giving 1, 1; the hook then runs again and must cope with a second that
    // has already gone.
    const Case cases[] = {
        {"first disconnects itself (connected twice)",
         [](Recorder& first, std::unique_ptr<Recorder>&) { SignalBus::Get().Disconnect(&first); },
         {1, 2}},
        {"first disconnects the second", [](Recorder&, std::unique_ptr<Recorder>& second) {
             SignalBus::Get().Disconnect(second.get());
         },
         {1, 1}},
        {"first destroys the second", [](Recorder&, std::unique_ptr<Recorder>& second) { second.reset(); }, {1, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<Call> log;
        Recorder first(1, &log);
        auto second = std::make_unique<Recorder>(2, &log);
        SignalBus::Get().Connect(code, &first);
        SignalBus::Get().Connect(code, second.get());
        SignalBus::Get().Connect(code, &first);
        first.m_onSignal = [&] { c.inFirst(first, second); };
        SignalBus::Get().Emit(code, -1, "");
        first.m_onSignal = nullptr;
        // Two of the cases leave the first connected, so it is taken off before the next case uses
        // the same code.
        SignalBus::Get().Disconnect(&first);
        EXPECT_EQ(Receivers(log), c.expected);
    }
}

TEST(SignalBus, ReceiverConnectedDuringDeliveryWaitsForTheNextSignal)
{
    std::vector<Call> log;
    Recorder first(1, &log), late(2, &log);
    first.m_onSignal = [&] { SignalBus::Get().Connect(SIGNAL_BOOKMARKS_CHANGED, &late); };
    SignalBus::Get().Connect(SIGNAL_BOOKMARKS_CHANGED, &first);
    SignalBus::Get().Emit(SIGNAL_BOOKMARKS_CHANGED, -1, "");
    EXPECT_EQ(Receivers(log), (std::vector<int>{1}));
    // With the hook left in place, the next signal would connect the late receiver a second time.
    first.m_onSignal = nullptr;
    log.clear();
    SignalBus::Get().Emit(SIGNAL_BOOKMARKS_CHANGED, -1, "");
    EXPECT_EQ(Receivers(log), (std::vector<int>{1, 2}));
}

namespace {

// The counters live outside the receivers because these are destroyed while the test runs, and
// they are atomic because the worker writes what the test thread reads.
std::atomic<int> gCallsAfterDisconnect{0};
std::atomic<long> gCallsReceived{0};

// A receiver of a worker's signal; counts calls that arrive after its disconnection.
class WorkerSideReceiver : public SignalReceiver
{
public:
    // The order matters: Disconnect has to come first and must not return while a call to this
    // receiver is still running. Only then may the payload go. Leaving this to the base class
    // would be too late, since the members here are destroyed before its destructor runs.
    ~WorkerSideReceiver() override
    {
        SignalBus::Get().Disconnect(this);
        m_disconnected = true;
        m_payload.reset(); // freed memory: the sanitizer catches a call after this point
    }
    bool OnSignal(const int& code, int id, const wxString& text) override
    {
        if (m_disconnected)
            ++gCallsAfterDisconnect;
        ++*m_payload;
        ++gCallsReceived;
        if (*m_payload % 8 == 0)
            std::this_thread::yield(); // widen the window in which the GUI side may destroy it
        return true;
    }

private:
    std::atomic<bool> m_disconnected{false};
    std::unique_ptr<int> m_payload = std::make_unique<int>(0);
};

} // namespace

TEST(SignalBus, WorkerEmitsWhileTheGuiThreadConnectsAndDisconnects)
{
    std::atomic<bool> stop{false};
    std::atomic<long> emitted{0};
    std::thread worker([&] {
        while (!stop)
        {
            SignalBus::Get().Emit(SIGNAL_RADIO_LIST_UPDATED, -1, "");
            SignalBus::Get().Emit(SIGNAL_TV_LIST_UPDATED, -1, "");
            ++emitted;
        }
    });
    std::vector<std::unique_ptr<WorkerSideReceiver>> alive;
    for (int i = 0; i < 20000; ++i)
    {
        auto r = std::make_unique<WorkerSideReceiver>();
        SignalBus::Get().Connect(i % 2 ? SIGNAL_RADIO_LIST_UPDATED : SIGNAL_TV_LIST_UPDATED, r.get());
        alive.push_back(std::move(r));
        // Once six are alive one goes, so five remain after each round. The index varies: i = 5
        // gives 35 % 6 = 5, the newest, and i = 6 gives 42 % 6 = 0, the oldest.
        if (alive.size() > 5)
            alive.erase(alive.begin() + (i * 7) % alive.size()); // destroyed while signals fly
    }
    // On a loaded machine the worker may not have run yet: let it reach the receivers still
    // connected before they go.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The time limit turns a bus that delivers nothing into a failed check below instead of a test
    // that hangs.
    while (gCallsReceived.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    alive.clear();
    // The worker counts a round after both signals, whether or not anybody receives them, so this
    // wait ends with no receivers left.
    while (emitted.load() == 0)
        std::this_thread::yield();
    stop = true;
    // The worker uses stop and emitted by reference, so it has to end before they go out of scope.
    worker.join();
    EXPECT_GT(emitted.load(), 0);
    EXPECT_GT(gCallsReceived.load(), 0) << "the worker's signals reached receivers";
    EXPECT_EQ(gCallsAfterDisconnect.load(), 0);
    EXPECT_EQ(SignalBus::Get().GetCount(SIGNAL_RADIO_LIST_UPDATED), 0u);
    EXPECT_EQ(SignalBus::Get().GetCount(SIGNAL_TV_LIST_UPDATED), 0u);
}
