/*
 * Polls the network state on a worker thread and publishes the answer through atomics in a block
 * that thread and owner hold jointly. The first Enable fetches the network state before starting
 * the thread, so the loop reads that pointer without a lock. On destruction, stop is set and
 * signalled before the thread is deleted.
 */
#include "app/connectionstatus.h"

#include <chrono>

#include "platform/network.h"

static int64_t MonotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void ConnectionSchedule::Checked(int64_t now, bool connected)
{
    const int64_t interval = connected ? ONLINE_INTERVAL_MS : OFFLINE_INTERVAL_MS;
    // Counted from the due time, so lateness does not add up: due at 1000 and checked at 1150
    // while online, the next is due at 31000. A sum already past restarts from now.
    m_due += interval;
    if (m_due <= now)
        m_due = now + interval;
}

ConnectionStatusThread::ConnectionStatusThread(std::shared_ptr<ConnectionShared> shared)
    : ManagedThread("ConnectionStatusThread"), m_shared(std::move(shared))
{
}

wxThread::ExitCode ConnectionStatusThread::Entry()
{
    ConnectionShared& s = *m_shared;
    ConnectionSchedule schedule(MonotonicMs());
    while (!TestDestroy())
    {
        const int64_t now = MonotonicMs();
        if (s.enabled.load() && schedule.IsDue(now) && s.network)
        {
            const bool connected = s.network->IsConnected();
            s.connected.store(connected);
            s.checks.fetch_add(1);
            schedule.Checked(now, connected);
        }
        s.loops.fetch_add(1);
        std::unique_lock<std::mutex> lock(s.mutex);
        if (s.wake.wait_for(lock, std::chrono::milliseconds(200), [&] { return s.stop; }))
            break;
    }
    return 0;
}

ConnectionStatus::ConnectionStatus(wxWindow* header)
    : m_header(header), m_shared(std::make_shared<ConnectionShared>())
{
}

void ConnectionStatus::Enable()
{
    m_shared->enabled.store(true);
    if (m_thread)
        return; // started already, or could not start: not tried again
    // Made here, not with the header: GIO's monitor asks NetworkManager over the system bus and
    // waits for its answer, which held up the main window's first paint.
    m_shared->network = platform::GetNetworkState();
    auto* thread = new ConnectionStatusThread(m_shared);
    m_thread = thread;
    m_running = thread->Start();
}

ConnectionStatus::~ConnectionStatus()
{
    {
        // Held so that stop cannot change between the loop's test of it and its sleep, which would
        // lose the wake-up.
        std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->stop = true;
    }
    m_shared->wake.notify_all();
    if (m_running)
        ThreadManager::Get().DeleteThread(m_thread, 3000);
}
