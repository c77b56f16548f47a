#pragma once
// What the mail threads share: the status record the screen polls or is told about, the
// progress object the mail kit reports to, the one gate every mail job passes, and the
// account snapshot a run works with.
#include <atomic>
#include <mutex>

#include <wx/event.h>
#include <wx/string.h>

#include "platform/pop3.h"

#include "app/threads.h"

enum EmailThreadState
{
    EMAIL_THREAD_CREATED = 0,
    EMAIL_THREAD_RUNNING = 1,
    EMAIL_THREAD_DONE = 2,
    EMAIL_THREAD_FAILED = 3,
};

// Written by a worker, read by the GUI thread. The final status is the worker's last write
// (release); whoever sees it final (acquire) may read the counts and free the record.
struct EmailThreadStatus
{
    std::atomic<int> status{EMAIL_THREAD_CREATED};
    std::atomic<int> total{-1};
    std::atomic<int> current{0};
    std::atomic<int> percent{0};
    std::atomic<int> newMailCount{0};
    std::atomic<int> sentCount{0};
    std::atomic<int> failedCount{0};
    std::atomic<int> errorCode{0};

    void SetText(const wxString& text);
    wxString GetText() const;
    // percent from current and total: 0 for no total.
    void RecomputePercent();
    bool IsFinal() const
    {
        const int s = status.load(std::memory_order_acquire);
        return s == EMAIL_THREAD_DONE || s == EMAIL_THREAD_FAILED;
    }

private:
    mutable std::mutex m_textMutex;
    wxString m_text;
};

// The kit's progress reports, refined into the record's percent: the share of the item in
// work. Its answer to the abort query is the thread's stop request.
class EmailThreadProgress : public platform::MailProgress
{
public:
    EmailThreadProgress(EmailThreadStatus* status, ManagedThread* thread) : m_status(status), m_thread(thread) {}
    bool PercentDone(int percent) override;
    void SetText(const wxString& text);

private:
    EmailThreadStatus* m_status;
    ManagedThread* m_thread;
};

// One mail job at a time: receive, send and delete enter this gate on their worker thread, so
// two never share a POP3 maildrop or interleave their writes.
class MailJobGate
{
public:
    static MailJobGate& Get();
    // Waits for the gate; false when the thread was asked to stop meanwhile.
    bool Enter(ManagedThread* thread);
    void Leave();
    bool IsBusy() const { return m_busy.load(std::memory_order_acquire); }

private:
    std::timed_mutex m_mutex;
    std::atomic<bool> m_busy{false};
};

class MailJobGateScope
{
public:
    explicit MailJobGateScope(ManagedThread* thread) : m_entered(MailJobGate::Get().Enter(thread)) {}
    ~MailJobGateScope()
    {
        if (m_entered)
            MailJobGate::Get().Leave();
    }
    bool Entered() const { return m_entered; }

private:
    bool m_entered;
};

// The POP3 account as the settings hold it, taken on the GUI thread when a run is made.
struct Pop3Snapshot
{
    platform::Pop3Account account;
    int accountId = 0;
    bool deleteOnServer = false;
    wxString progressText;
    // Messages are spooled here (the private temporary folder); empty: kept in memory.
    wxString spoolDir;
};

// The port of the settings text: its leading decimal digits, fallback when there are none (or
// they are no port).
int ParseMailPort(const wxString& text, int fallback);
inline int ParsePop3Port(const wxString& text)
{
    return ParseMailPort(text, 110);
}
// Reads the settings, the POP3 password and the proxy (GUI thread only).
Pop3Snapshot TakePop3Snapshot(const wxString& progressTextKey);

// What every mail thread has: the record it writes (its own when the caller gives none) and
// the window told of its changes.
class EmailStatusThread : public ManagedThread
{
protected:
    EmailStatusThread(const wxString& threadName, EmailThreadStatus* status, const wxString& windowName);
    ~EmailStatusThread() override;

    EmailThreadStatus* m_status;
    bool m_ownsStatus;
    wxString m_windowName;
};

// The receive and delete threads work on the POP3 account's snapshot.
class EmailMailThread : public EmailStatusThread
{
protected:
    EmailMailThread(const wxString& threadName, EmailThreadStatus* status, const wxString& windowName,
                    const Pop3Snapshot& snapshot);

    Pop3Snapshot m_snapshot;
};

// Queues a status to the window of that name; the name is looked up on the GUI thread, when
// the event is handled, so a window gone meanwhile is simply not found.
void PostEmailStatus(const wxString& windowName, wxEventType type, int state, long extra);
