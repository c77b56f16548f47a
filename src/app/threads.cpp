#include "app/threads.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <wx/module.h>

#include "app/debuglog.h"

namespace {

constexpr auto kPollStep = std::chrono::milliseconds(20);

using Clock = std::chrono::steady_clock;

// Polls done() under the lock until it holds or the time is up.
template <class Done>
void PollUntil(std::mutex& mutex, int timeoutMs, Clock::duration step, Done done)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (done())
                return;
        }
        if (Clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(step);
    }
}

} // namespace

// Lives until the very end of a worker's thread: thread-local objects are destroyed after the
// thread function, and with it the toolkit's thread destructor, has returned.
struct ThreadEndNotice
{
    bool armed = false;
    ~ThreadEndNotice()
    {
        if (armed)
            ThreadManager::Get().Ended();
    }
};

namespace {

thread_local ThreadEndNotice tEndNotice;

} // namespace

ManagedThread::ManagedThread(const wxString& name) : wxThread(wxTHREAD_DETACHED), m_name(name)
{
    ThreadManager::Get().Add(this);
}

ManagedThread::~ManagedThread()
{
    // Runs after the derived part is gone, so a waiting shut-down sees the thread listed until
    // nothing of it is left but this base. A detached thread deletes itself on its own thread;
    // the toolkit's destructor and thread exit come after this, so it stays counted until the
    // thread's own end. (A thread that never ran is deleted by its creator.)
    const bool onOwnThread = wxThread::This() == this;
    ThreadManager::Get().Remove(this, onOwnThread);
    if (onOwnThread)
        tEndNotice.armed = true;
}

bool ManagedThread::Start()
{
    if (Create() != wxTHREAD_NO_ERROR)
    {
        DLOG("ManagedThread::Start: cannot create thread '%s'", m_name);
        delete this;
        return false;
    }
    if (Run() != wxTHREAD_NO_ERROR)
    {
        DLOG("ManagedThread::Start: cannot run thread '%s'", m_name);
        delete this;
        return false;
    }
    return true;
}

ThreadManager& ThreadManager::Get()
{
    // Never destroyed: a thread left running at exit still unlists itself when it ends.
    static ThreadManager* manager = new ThreadManager();
    return *manager;
}

void ThreadManager::Add(ManagedThread* thread)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_threads.push_back(thread);
}

void ThreadManager::Remove(ManagedThread* thread, bool stillEnding)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A thread leaves the list exactly once, here, when its object is destroyed.
    auto it = std::find(m_threads.begin(), m_threads.end(), thread);
    if (it != m_threads.end())
        m_threads.erase(it);
    if (stillEnding)
        ++m_ending;
}

void ThreadManager::Ended()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_ending > 0)
        --m_ending;
}

void ThreadManager::WaitForEnding(int timeoutMs)
{
    PollUntil(m_mutex, timeoutMs, std::chrono::milliseconds(1), [&] { return m_ending == 0; });
}

// The toolkit frees its thread bookkeeping in its own module's clean-up, which runs after this
// one: a worker that has left the list but is still inside the toolkit's end of a thread would
// then use freed memory, however the program ends (a caller that waited only for the list).
// Such a thread is a few calls from its end, so the wait is short.
class ThreadEndModule : public wxModule
{
public:
    ThreadEndModule() { AddDependency("wxThreadModule"); }
    bool OnInit() override { return true; }
    void OnExit() override { ThreadManager::Get().WaitForEnding(5000); }

private:
    wxDECLARE_DYNAMIC_CLASS(ThreadEndModule);
};

wxIMPLEMENT_DYNAMIC_CLASS(ThreadEndModule, wxModule);

bool ThreadManager::IsListed(ManagedThread* thread) const
{
    return std::find(m_threads.begin(), m_threads.end(), thread) != m_threads.end();
}

bool ThreadManager::IsRunning(const wxString& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::any_of(m_threads.begin(), m_threads.end(),
                       [&](const ManagedThread* t) { return t->GetName() == name; });
}

size_t ThreadManager::GetCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_threads.size() + m_ending;
}

bool ThreadManager::DeleteThread(ManagedThread* thread, int timeoutMs)
{
    DLOGF("ThreadManager::DeleteThread (%d)", static_cast<int>(GetCount()));
    if (!thread)
        return true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!IsListed(thread))
            return true; // already ended: nothing to wait for
        DLOGF("ThreadManager::DeleteThread: delete thread %p '%s'", static_cast<void*>(thread), thread->GetName());
        thread->RequestStop();
    }
    DLOGF("ThreadManager::DeleteThread: waiting: %d", static_cast<int>(GetCount()));
    PollUntil(m_mutex, timeoutMs, kPollStep, [&] { return !IsListed(thread); });
    std::lock_guard<std::mutex> lock(m_mutex);
    DLOGF("ThreadManager::DeleteThread, pass 1: still running=%d", static_cast<int>(m_threads.size()));
    if (!IsListed(thread))
        return true;
    DLOGF("ThreadManager::DeleteThread: left running %p '%s'", static_cast<void*>(thread), thread->GetName());
    return false;
}

size_t ThreadManager::DeleteAllThreads(int timeoutMs)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        DLOGF("ThreadManager::DeleteAllThreads (%d)", static_cast<int>(m_threads.size()));
        for (ManagedThread* t : m_threads)
        {
            DLOGF("ThreadManager::DeleteAllThreads: delete thread %p '%s'", static_cast<void*>(t), t->GetName());
            t->RequestStop();
        }
        if (m_threads.empty() && m_ending == 0)
            return 0;
        DLOGF("ThreadManager::DeleteAllThreads: waiting: %d", static_cast<int>(m_threads.size()));
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        size_t count;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            count = m_threads.size() + m_ending;
            for (ManagedThread* t : m_threads)
                t->RequestStop(); // also a thread that a stopping worker has just started
        }
        if (count < 1 || Clock::now() >= deadline)
            break;
        DLOGF("ThreadManager::DeleteAllThreads: waiting: %d", static_cast<int>(count));
        std::this_thread::sleep_for(kPollStep);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    DLOGF("ThreadManager::DeleteAllThreads, pass 1: still running=%d", static_cast<int>(m_threads.size()));
    for (ManagedThread* t : m_threads)
        DLOGF("ThreadManager::DeleteAllThreads: left running %p '%s'", static_cast<void*>(t), t->GetName());
    return m_threads.size() + m_ending;
}
