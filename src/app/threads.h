#pragma once
// Worker threads and the manager that stops them.
//
// Every worker derives from ManagedThread: a detached thread with a name and a stop flag,
// listed by the ThreadManager while it exists. Threads stop cooperatively only: the manager
// raises the stop flag and waits; a thread is never killed, because a killed thread may hold
// a lock (SQLite's, curl's, the heap's) that the rest of the shut-down then waits for. A thread
// still running after the wait is logged and left alone, and the caller is told so.
// A thread that has left the list is still counted until the toolkit's part of it has ended:
// the toolkit frees its thread bookkeeping when the program ends, and a thread still inside it
// then would use freed memory.
#include <atomic>
#include <mutex>
#include <vector>

#include <wx/string.h>
#include <wx/thread.h>

class ManagedThread : public wxThread
{
public:
    explicit ManagedThread(const wxString& name = wxString());
    ~ManagedThread() override;

    // The stop request; thread bodies poll it (also from curl's progress callback and between
    // socket reads) and return from Entry when it is set.
    bool TestDestroy() override { return m_stopRequested.load(std::memory_order_acquire); }
    void RequestStop() { m_stopRequested.store(true, std::memory_order_release); }

    const wxString& GetName() const { return m_name; }

    // Creates and runs the thread; when either fails, the object is deleted (so it is not left
    // listed) and false is returned. Either way the caller must not use the pointer afterwards:
    // a running detached thread deletes itself when its body returns.
    bool Start();

protected:
    void OnDelete() override {}
    void OnKill() override {}
    void OnExit() override {}

private:
    std::atomic<bool> m_stopRequested{false};
    const wxString m_name;
};

using ManagedThreadList = std::vector<ManagedThread*>;

class ThreadManager
{
public:
    static ThreadManager& Get();

    // Whether a thread of that name exists.
    bool IsRunning(const wxString& name) const;
    // Stops one thread: raises its flag (when it is listed) and waits until it has left the
    // list or the timeout has passed. Returns true when it is gone. The pointer is only
    // compared, never used, unless the thread is still listed.
    bool DeleteThread(ManagedThread* thread, int timeoutMs);
    // Stops every thread in the same way and waits until they have ended, the toolkit's part
    // of them too; returns the number still running after the timeout.
    size_t DeleteAllThreads(int timeoutMs);

    // Threads listed or still ending.
    size_t GetCount() const;

private:
    friend class ManagedThread;
    friend struct ThreadEndNotice;
    ThreadManager() = default;
    void Add(ManagedThread* thread);
    void Remove(ManagedThread* thread, bool stillEnding);
    bool IsListed(ManagedThread* thread) const; // call with the lock held
    void Ended();
    // Waits, up to timeoutMs, until no unlisted thread is still in the toolkit's part of its end.
    void WaitForEnding(int timeoutMs);
    friend class ThreadEndModule;

    mutable std::mutex m_mutex;
    ManagedThreadList m_threads;
    size_t m_ending = 0; // unlisted, still running their toolkit's exit
};
