// Managed threads and their cooperative stop, with real threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <wx/utils.h>

#include "app/threads.h"

namespace {

using Clock = std::chrono::steady_clock;

long MsSince(Clock::time_point t)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// Polls its stop flag like every well-behaved worker.
class PollingThread : public ManagedThread
{
public:
    explicit PollingThread(const wxString& name) : ManagedThread(name) {}
    ExitCode Entry() override
    {
        while (!TestDestroy())
            wxMilliSleep(5);
        return nullptr;
    }
};

// Ignores its stop flag until the test lets it go (or a fixed time has passed).
class StubbornThread : public ManagedThread
{
public:
    StubbornThread(const wxString& name, std::atomic<bool>* release, int runMs = -1)
        : ManagedThread(name), m_release(release), m_runMs(runMs)
    {
    }
    ExitCode Entry() override
    {
        const auto start = Clock::now();
        while (!(m_release && m_release->load()))
        {
            if (m_runMs >= 0 && MsSince(start) >= m_runMs)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return nullptr;
    }

private:
    std::atomic<bool>* m_release;
    int m_runMs;
};

// The toolkit's own lock of a thread object, which its thread destructor takes; private, so
// reached the one way the language leaves open (an explicit instantiation skips access checks).
wxCriticalSection wxThread::*ToolkitLockMember();
template <wxCriticalSection wxThread::*Member>
struct ToolkitLockAccess
{
    friend wxCriticalSection wxThread::*ToolkitLockMember() { return Member; }
};
template struct ToolkitLockAccess<&wxThread::m_critsect>;

// Its destructor waits until the test has taken the toolkit's own lock of the thread, so the
// toolkit's part of the thread's end (after our destructor) waits for the test.
class SlowToEndThread : public ManagedThread
{
public:
    explicit SlowToEndThread(std::atomic<int>* stage) : ManagedThread("slow to end"), m_stage(stage) {}
    ~SlowToEndThread() override
    {
        m_stage->store(1);
        while (m_stage->load() != 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ExitCode Entry() override { return nullptr; }
    wxCriticalSection& ToolkitLock() { return this->*ToolkitLockMember(); }

private:
    std::atomic<int>* m_stage;
};

// Waits, without a timeout of the manager, until every test thread has gone.
bool WaitForNoThreads(int timeoutMs = 60000)
{
    const auto start = Clock::now();
    while (ThreadManager::Get().GetCount() > 0)
    {
        if (MsSince(start) > timeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class ManagedThreads : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(ThreadManager::Get().GetCount(), 0u); }
    void TearDown() override { EXPECT_TRUE(WaitForNoThreads()); }
};

} // namespace

TEST_F(ManagedThreads, IsRunningByName)
{
    ASSERT_TRUE((new PollingThread("EmailReceiveThread"))->Start());
    EXPECT_TRUE(ThreadManager::Get().IsRunning("EmailReceiveThread"));
    EXPECT_FALSE(ThreadManager::Get().IsRunning("EmailSendThread"));
    EXPECT_FALSE(ThreadManager::Get().IsRunning("emailreceivethread")) << "names compare exactly";
    EXPECT_EQ(ThreadManager::Get().DeleteAllThreads(20000), 0u);
    EXPECT_FALSE(ThreadManager::Get().IsRunning("EmailReceiveThread")) << "gone once stopped";
}

TEST_F(ManagedThreads, ThreadCountsUntilTheToolkitsPartOfItHasEnded)
{
    // The program's end frees the toolkit's thread bookkeeping once every thread is counted out:
    // a thread still inside the toolkit's destructor then would use freed memory.
    std::atomic<int> stage{0};
    auto* thread = new SlowToEndThread(&stage);
    wxCriticalSection& toolkitLock = thread->ToolkitLock();
    ASSERT_TRUE(thread->Start());
    while (stage.load() != 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    toolkitLock.Enter();
    stage.store(2);
    EXPECT_EQ(ThreadManager::Get().DeleteAllThreads(200), 1u) << "counted out before the toolkit let it go";
    EXPECT_EQ(ThreadManager::Get().GetCount(), 1u);
    toolkitLock.Leave();
    EXPECT_EQ(ThreadManager::Get().DeleteAllThreads(20000), 0u);
    EXPECT_EQ(ThreadManager::Get().GetCount(), 0u);
}

TEST_F(ManagedThreads, NoThreadsReturnsAtOnce)
{
    const auto start = Clock::now();
    EXPECT_EQ(ThreadManager::Get().DeleteAllThreads(20000), 0u);
    EXPECT_EQ(ThreadManager::Get().DeleteThread(nullptr, 20000), true);
    EXPECT_LT(MsSince(start), 1000);
}

TEST_F(ManagedThreads, PollingThreadsEndLongBeforeTheTimeout)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE((new PollingThread(wxString::Format("poller%d", i)))->Start());
    EXPECT_EQ(ThreadManager::Get().GetCount(), 3u);
    const auto start = Clock::now();
    EXPECT_EQ(ThreadManager::Get().DeleteAllThreads(20000), 0u);
    EXPECT_LT(MsSince(start), 10000) << "the wait ends when the list is empty, not at the timeout";
    EXPECT_EQ(ThreadManager::Get().GetCount(), 0u);
}

TEST_F(ManagedThreads, StubbornThreadIsLeftRunningAfterTheTimeoutAndEndsLater)
{
    std::atomic<bool> release{false};
    ASSERT_TRUE((new PollingThread("polite"))->Start());
    ASSERT_TRUE((new StubbornThread("stubborn", &release))->Start());

    const auto start = Clock::now();
    EXPECT_EQ(ThreadManager::Get().DeleteAllThreads(150), 1u) << "the stubborn one is reported, not killed";
    EXPECT_GE(MsSince(start), 150);
    EXPECT_TRUE(ThreadManager::Get().IsRunning("stubborn"));
    EXPECT_FALSE(ThreadManager::Get().IsRunning("polite"));

    release = true; // it finishes its work and leaves the list by itself
    EXPECT_TRUE(WaitForNoThreads());
}

TEST_F(ManagedThreads, DeleteThreadStopsOnlyThatThread)
{
    std::atomic<bool> release{false};
    auto* target = new PollingThread("target");
    ASSERT_TRUE((new StubbornThread("other", &release))->Start());
    ASSERT_TRUE(target->Start());

    EXPECT_TRUE(ThreadManager::Get().DeleteThread(target, 20000));
    EXPECT_FALSE(ThreadManager::Get().IsRunning("target"));
    EXPECT_TRUE(ThreadManager::Get().IsRunning("other"));

    // The pointer now names an ended thread: it is only compared, and nothing waits.
    const auto start = Clock::now();
    EXPECT_TRUE(ThreadManager::Get().DeleteThread(target, 20000));
    EXPECT_LT(MsSince(start), 1000);

    auto* stubborn = new StubbornThread("stubborn", &release);
    ASSERT_TRUE(stubborn->Start());
    EXPECT_FALSE(ThreadManager::Get().DeleteThread(stubborn, 60)) << "still running after the timeout";
    release = true;
    EXPECT_TRUE(WaitForNoThreads());
}

TEST_F(ManagedThreads, ThreadEndingAtTheDeadlineIsHandledCleanly)
{
    // Each thread ignores the flag and ends right around the manager's deadline; whichever side
    // of it the end falls on, the thread leaves the list once and the manager never touches it
    // afterwards (the sanitizer build checks the second part).
    for (int round = 0; round < 60; ++round)
    {
        const int timeoutMs = 10 + round % 5;
        ASSERT_TRUE((new StubbornThread("deadline", nullptr, timeoutMs))->Start());
        const size_t left = ThreadManager::Get().DeleteAllThreads(timeoutMs);
        EXPECT_LE(left, 1u);
        ASSERT_TRUE(WaitForNoThreads());
    }
}

TEST_F(ManagedThreads, NewThreadStartedDuringTheWaitIsAlsoStopped)
{
    // A worker that starts another one while it stops: the new thread gets the stop request too.
    class Spawner : public ManagedThread
    {
    public:
        Spawner() : ManagedThread("spawner") {}
        ExitCode Entry() override
        {
            while (!TestDestroy())
                wxMilliSleep(2);
            (new PollingThread("child"))->Start();
            return nullptr;
        }
    };
    ASSERT_TRUE((new Spawner())->Start());
    EXPECT_EQ(ThreadManager::Get().DeleteAllThreads(20000), 0u);
}
