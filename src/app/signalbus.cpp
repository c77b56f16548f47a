/*
 * Delivers signals on the emitting thread without holding the lock during a receiver's call. Emit
 * copies the code's connections, then for each one checks under the mutex that it still exists and
 * records the call in m_active. Disconnect removes the connections and waits on m_callEnded until
 * no other thread has a recorded call to that receiver.
 */
#include "app/signalbus.h"

#include <algorithm>

SignalReceiver::~SignalReceiver()
{
    SignalBus::Get().Disconnect(this);
}

SignalBus& SignalBus::Get()
{
    // Never destroyed: receivers and worker threads that outlive main() may still reach it.
    static SignalBus* bus = new SignalBus();
    return *bus;
}

bool SignalBus::Connect(const int& code, SignalReceiver* receiver)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lists[code].push_back({receiver, m_nextSerial++});
    return true;
}

// Expects m_mutex to be held. Compares serials, since a new receiver may have been created at a
// destroyed one's address.
bool SignalBus::IsConnected(int code, const Connection& c) const
{
    auto it = m_lists.find(code);
    if (it == m_lists.end())
        return false;
    return std::any_of(it->second.begin(), it->second.end(),
                       [&](const Connection& x) { return x.serial == c.serial; });
}

bool SignalBus::Emit(const int& code, int id, const wxString& text)
{
    const int theCode = code; // the caller's variable may change while receivers run
    std::vector<Connection> receivers;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_lists.find(theCode);
        if (it == m_lists.end())
            return true;
        // Working on a copy lets receivers connect and disconnect during delivery; connections
        // added meanwhile miss this signal.
        receivers = it->second;
    }
    const std::thread::id self = std::this_thread::get_id();
    for (const Connection& c : receivers)
    {
        {
            // Check and entry share one lock. Otherwise Disconnect could return between them and
            // the call would start on a receiver already gone.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!IsConnected(theCode, c))
                continue;
            m_active.push_back({c.receiver, self});
        }
        struct CallEnd // also when the receiver throws
        {
            SignalBus& bus;
            SignalReceiver* receiver;
            std::thread::id thread;
            ~CallEnd()
            {
                {
                    std::lock_guard<std::mutex> lock(bus.m_mutex);
                    // Erases one entry only: nested emits can enter the same receiver twice on one
                    // thread.
                    auto a = std::find_if(bus.m_active.begin(), bus.m_active.end(), [&](const ActiveCall& x) {
                        return x.receiver == receiver && x.thread == thread;
                    });
                    if (a != bus.m_active.end())
                        bus.m_active.erase(a);
                }
                bus.m_callEnded.notify_all();
            }
        } end{*this, c.receiver, self};
        c.receiver->OnSignal(theCode, id, text);
    }
    return true;
}

// Expects m_mutex to be held, as it is inside the wait in Disconnect.
bool SignalBus::CalledElsewhere(SignalReceiver* receiver) const
{
    const std::thread::id self = std::this_thread::get_id();
    return std::any_of(m_active.begin(), m_active.end(),
                       [&](const ActiveCall& a) { return a.receiver == receiver && a.thread != self; });
}

bool SignalBus::Disconnect(SignalReceiver* receiver)
{
    // A unique_lock, because the wait must release the mutex for CallEnd to remove its entry.
    std::unique_lock<std::mutex> lock(m_mutex);
    for (auto& [code, list] : m_lists)
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const Connection& c) { return c.receiver == receiver; }),
                   list.end());
    // A call on this same thread (a receiver disconnecting itself) must not wait for itself.
    m_callEnded.wait(lock, [&] { return !CalledElsewhere(receiver); });
    return true;
}

size_t SignalBus::GetCount(int code) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_lists.find(code);
    return it == m_lists.end() ? 0 : it->second.size();
}
