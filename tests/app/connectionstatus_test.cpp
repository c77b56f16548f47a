// When the connection is checked (a monotonic schedule without bursts), and the checking
// thread against a fake network state: idle while disabled, stopped when its owner goes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "app/connectionstatus.h"
#include "platform/network.h"

namespace {

class FakeNetwork : public platform::NetworkState
{
public:
    bool IsConnected() override
    {
        ++asked;
        return online.load();
    }
    std::atomic<bool> online{true};
    std::atomic<int> asked{0};
};

struct FakeNetworkScope
{
    FakeNetworkScope() : fake(std::make_shared<FakeNetwork>()) { old = platform::SetNetworkState(fake); }
    ~FakeNetworkScope() { platform::SetNetworkState(old); }
    std::shared_ptr<FakeNetwork> fake;
    std::shared_ptr<platform::NetworkState> old;
};

} // namespace

TEST(ConnectionSchedule, FiveSecondsOfflineThirtyOnlineAndNoBurstAfterAPause)
{
    ConnectionSchedule s(1000);
    EXPECT_TRUE(s.IsDue(1000));
    s.Checked(1000, false);
    EXPECT_FALSE(s.IsDue(5999));
    EXPECT_TRUE(s.IsDue(6000)) << "offline: again after 5 s";
    s.Checked(6000, true);
    EXPECT_FALSE(s.IsDue(35999));
    EXPECT_TRUE(s.IsDue(36000)) << "online: again after 30 s";
    // A late check (the thread was held up by 150 ms) keeps the rhythm of the due times.
    s.Checked(36150, true);
    EXPECT_EQ(s.GetDue(), 66000);

    // Ten minutes without checks (disabled, or the machine asleep): one check, then the rhythm
    // starts from that check instead of catching up every 200 ms.
    const int64_t later = 66000 + 10 * 60 * 1000;
    ASSERT_TRUE(s.IsDue(later));
    s.Checked(later, true);
    EXPECT_FALSE(s.IsDue(later + 200));
    EXPECT_EQ(s.GetDue(), later + 30000);
}

TEST(ConnectionStatus, ThreadStartsWithTheFirstEnableFollowsTheNetworkAndTheOwnerStopsIt)
{
    FakeNetworkScope net;
    net.fake->online = false;
    {
        ConnectionStatus status(nullptr);
        EXPECT_FALSE(status.IsThreadRunning()) << "no thread while nothing is shown";
        EXPECT_FALSE(ThreadManager::Get().IsRunning("ConnectionStatusThread"));
        EXPECT_TRUE(status.IsConnected()) << "online until a check says otherwise";

        status.Enable();
        ASSERT_TRUE(status.IsThreadRunning());
        EXPECT_TRUE(ThreadManager::Get().IsRunning("ConnectionStatusThread"));
        ASSERT_TRUE(testutil::PollUntil([&] { return !status.IsConnected(); }, 15000))
            << "the first check follows at once, not after the online interval of 30 s";
        EXPECT_EQ(status.GetCheckCount(), 1);

        status.Disable();
        net.fake->online = true;
        const int loops = status.GetLoopCount();
        ASSERT_TRUE(testutil::PollUntil([&] { return status.GetLoopCount() >= loops + 3; }, 60000));
        EXPECT_FALSE(status.IsConnected()) << "disabled: the last value stays";
        EXPECT_EQ(status.GetCheckCount(), 1);
        EXPECT_EQ(net.fake->asked.load(), 1) << "disabled: the network is not asked";

        status.Enable(); // the same thread goes on; the owner then goes while it is enabled
        EXPECT_EQ(ThreadManager::Get().GetCount(), 1u);
    }
    EXPECT_FALSE(ThreadManager::Get().IsRunning("ConnectionStatusThread")) << "stopped before the owner went";
    EXPECT_EQ(ThreadManager::Get().GetCount(), 0u);
}

TEST(ConnectionStatus, TheNetworkStateIsTakenAtTheFirstEnableNotWhenMade)
{
    // Every header makes one, most never show the state: the system's monitor waits for the
    // network service's answer, so the state in use is the one installed at the first Enable.
    ConnectionStatus status(nullptr);
    FakeNetworkScope net;
    net.fake->online = false;
    status.Enable();
    ASSERT_TRUE(testutil::PollUntil([&] { return status.GetCheckCount() >= 1; }, 15000));
    EXPECT_GE(net.fake->asked.load(), 1) << "the state installed before the first Enable is asked";
    EXPECT_FALSE(status.IsConnected());
}
