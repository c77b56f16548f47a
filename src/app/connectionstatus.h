#pragma once
// Whether the computer is online, for the header. A worker thread asks the network state while
// the header wants it: every 30 seconds while online, every 5 seconds while offline; the answer
// and the switch are atomics shared with the thread, and the owner stops and waits for the
// thread before it goes.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "app/threads.h"

class wxWindow;
namespace platform {
class NetworkState;
}

// When the checks are due, on a monotonic clock in milliseconds. After a pause (disabled, or a
// stalled machine) the next check is one interval after the late one, never a burst of checks
// to catch up.
class ConnectionSchedule
{
public:
    static constexpr int64_t ONLINE_INTERVAL_MS = 30000;
    static constexpr int64_t OFFLINE_INTERVAL_MS = 5000;

    explicit ConnectionSchedule(int64_t now) : m_due(now) {}
    bool IsDue(int64_t now) const { return now >= m_due; }
    // A check made at now gave connected.
    void Checked(int64_t now, bool connected);
    int64_t GetDue() const { return m_due; }

private:
    int64_t m_due;
};

// What the thread and its owner share; it lives as long as either of them.
struct ConnectionShared
{
    std::atomic<bool> connected{true}; // online until the first check says otherwise
    std::atomic<bool> enabled{false};
    std::atomic<int> checks{0};         // how many times the network state was asked
    std::atomic<int> loops{0};          // passes of the thread's loop
    std::shared_ptr<platform::NetworkState> network;
    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false; // under mutex
};

class ConnectionStatusThread : public ManagedThread
{
public:
    explicit ConnectionStatusThread(std::shared_ptr<ConnectionShared> shared);

protected:
    ExitCode Entry() override;

private:
    std::shared_ptr<ConnectionShared> m_shared;
};

class ConnectionStatus
{
public:
    // The network state in use (platform::GetNetworkState) is asked by a thread that starts
    // with the first Enable: most headers never show the state, and none needs it before the
    // window is up.
    explicit ConnectionStatus(wxWindow* header);
    ~ConnectionStatus();
    ConnectionStatus(const ConnectionStatus&) = delete;
    ConnectionStatus& operator=(const ConnectionStatus&) = delete;

    // The first check follows within 200 ms of enabling when one is due.
    void Enable();
    void Disable() { m_shared->enabled.store(false); }
    bool IsEnabled() const { return m_shared->enabled.load(); }
    bool IsConnected() const { return m_shared->connected.load(); }
    bool IsThreadRunning() const { return m_running; }
    int GetCheckCount() const { return m_shared->checks.load(); }
    int GetLoopCount() const { return m_shared->loops.load(); }

private:
    wxWindow* m_header;
    std::shared_ptr<ConnectionShared> m_shared;
    ManagedThread* m_thread = nullptr; // set once a start was tried; compared only: the thread deletes itself
    bool m_running = false;
};
