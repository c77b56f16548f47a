#include "email/emailreceive.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include <wx/file.h>
#include <wx/filefn.h>

#include "app/debuglog.h"
#include "data/checkpoints.h"
#include "data/db.h"
#include "data/mailtables.h"
#include "data/transaction.h"
#include "email/emailpanel.h"
#include "email/mailread.h"
#include "platform/paths.h"

namespace {

using Clock = std::chrono::steady_clock;

static_assert(std::is_nothrow_move_constructible_v<ReceivedMail> && std::is_nothrow_move_constructible_v<MailPart>,
              "a vector of mails or parts that grows must move them, not copy their bytes");

// Requests kept in flight on the server's connection.
constexpr size_t kInFlight = 32;
// A message larger than this goes to a spool file as it comes instead of staying in memory.
constexpr size_t kInMemory = 8 * 1024 * 1024;

// A message as it came from the server: in memory, or in a spool file when it is large.
struct FetchedMail
{
    wxString uid;
    wxString path;
    std::unique_ptr<wxFile> file; // open while the message comes
    std::string raw;
    size_t bytes = 0;
    int index = 0; // in the server's list
};

// Takes the next block of a message: in memory up to a limit, then in the spool file of that
// name (in memory without a spool folder).
bool TakeBlock(FetchedMail& mail, const wxString& spoolFile, const char* data, size_t size)
{
    mail.bytes += size;
    if (!mail.file && (mail.raw.size() + size <= kInMemory || spoolFile.empty()))
    {
        mail.raw.append(data, size);
        return true;
    }
    if (!mail.file)
    {
        mail.file = std::make_unique<wxFile>();
        if (!mail.file->Create(spoolFile, true, wxS_IRUSR | wxS_IWUSR))
            return false;
        mail.path = spoolFile.Clone();
        if (mail.file->Write(mail.raw.data(), mail.raw.size()) != mail.raw.size())
            return false;
        std::string().swap(mail.raw);
    }
    return mail.file->Write(data, size) == size;
}

void DiscardFetched(FetchedMail& mail)
{
    mail.file.reset();
    if (!mail.path.empty())
        wxRemoveFile(mail.path);
    mail.path.clear();
}

// The message comes again from its start.
void Rewind(FetchedMail& mail)
{
    DiscardFetched(mail);
    mail.bytes = 0;
    mail.raw.clear();
}

// Whole: its spool file closed; false when that fails.
bool Complete(FetchedMail& mail)
{
    const bool ok = !mail.file || mail.file->Close();
    mail.file.reset();
    return ok;
}

// Reads and stores the fetched messages on a thread of its own while the next ones are being
// fetched. Mails are committed a batch at a time (one sync to disk per batch, not per mail);
// the batch limits keep the mails held in memory small and bring stored mail to the screen
// soon. The fetching thread learns which uids are committed, for their DELE. Once stopping
// says yes (the program is ending) it commits the mails of the batch already stored and drops
// the rest, which stay on the server for the next run: the end must not wait for them.
class MailStorer
{
public:
    MailStorer(int accountId, std::function<bool()> stopping)
        : m_accountId(accountId), m_stopping(std::move(stopping)), m_thread([this] { Work(); })
    {
    }
    ~MailStorer() { Finish(); }
    MailStorer(const MailStorer&) = delete;
    MailStorer& operator=(const MailStorer&) = delete;

    // Hands a message over, read, with the size it came in; waits while too much is waiting to
    // be stored. The mail itself moves from thread to thread by its pointer, never copied.
    void Add(std::unique_ptr<ReceivedMail> mail, size_t bytes)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [this] {
            return m_failed || m_ended || (m_queue.size() < kQueuedMails && m_queuedBytes < kQueuedBytes);
        });
        if (m_failed || m_ended)
            return;
        m_queuedBytes += bytes;
        m_queue.push_back({std::move(mail), bytes});
        m_wake.notify_all();
    }
    // The uids committed since the last call.
    std::vector<wxString> TakeCommitted()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<wxString> out;
        out.swap(m_committed);
        return out;
    }
    bool Failed()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_failed;
    }
    // Stores what is waiting and ends the thread; false when a COMMIT failed.
    bool Finish()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
            m_wake.notify_all();
        }
        if (m_thread.joinable())
            m_thread.join();
        return !m_failed;
    }
    int Stored() const { return m_stored; }

private:
    struct Queued
    {
        std::unique_ptr<ReceivedMail> mail;
        size_t bytes = 0;
    };

    static constexpr size_t kQueuedMails = 32;
    static constexpr size_t kQueuedBytes = 32 * 1024 * 1024;
    static constexpr size_t kBatchMails = 100;
    static constexpr size_t kBatchBytes = 16 * 1024 * 1024;
    static constexpr auto kBatchTime = std::chrono::seconds(1);

    void Work()
    {
        std::unique_ptr<DB> db = DB::OpenForThisThread();
        if (!db || !db->IsUsable())
            Fail();
        for (;;)
        {
            Queued queued;
            bool got = false, done = false;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                auto ready = [this] { return !m_queue.empty() || m_done; };
                if (m_batch.empty())
                    m_wake.wait(lock, ready);
                else
                    m_wake.wait_until(lock, m_batchSince + kBatchTime, ready);
                if (!m_queue.empty())
                {
                    queued = std::move(m_queue.front());
                    m_queue.pop_front();
                    m_queuedBytes -= queued.bytes;
                    got = true;
                    m_wake.notify_all();
                }
                done = m_done && m_queue.empty();
            }
            if (m_stopping())
            {
                DropAll();
                break;
            }
            if (got && !Failed())
            {
                if (m_batch.empty())
                    m_batchSince = Clock::now();
                m_batch.push_back(std::move(queued.mail));
                m_batchBytes += queued.bytes;
            }
            if (!m_batch.empty() && (done || BatchFull()))
                StoreBatch();
            if (done)
                break;
        }
    }

    bool BatchFull() const
    {
        return m_batch.size() >= kBatchMails || m_batchBytes >= kBatchBytes || Clock::now() - m_batchSince >= kBatchTime;
    }

    void DropAll()
    {
        m_batch.clear();
        m_batchBytes = 0;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.clear();
        m_queuedBytes = 0;
        m_ended = true;
        m_wake.notify_all();
    }

    void Fail()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failed = true;
        m_wake.notify_all();
    }

    void StoreBatch()
    {
        std::vector<std::unique_ptr<ReceivedMail>> batch;
        batch.swap(m_batch);
        m_batchBytes = 0;
        // Not stored, so not deleted: the next run fetches these again.
        DBTransaction transaction(CurrentDB());
        if (Failed() || !transaction.Active())
            return;
        std::vector<wxString> stored;
        for (const std::unique_ptr<ReceivedMail>& mail : batch)
        {
            if (m_stopping())
                break; // the mails stored so far are whole: kept
            switch (transaction.RunPart([&] { return StoreOne(*mail); }))
            {
            case DBTransaction::Part::Kept: stored.push_back(mail->uid.Clone()); break;
            case DBTransaction::Part::Skipped: break;
            case DBTransaction::Part::Undone:
                DLOG("EmailReceiveThread: message %s could not be stored", mail->uid);
                break;
            case DBTransaction::Part::Broken:
                DLOG("EmailReceiveThread: message %s could not be stored", mail->uid);
                Fail();
                return;
            }
        }
        if (!transaction.Commit())
        {
            Fail();
            return;
        }
        m_stored += static_cast<int>(stored.size());
        std::lock_guard<std::mutex> lock(m_mutex);
        m_committed.insert(m_committed.end(), stored.begin(), stored.end());
    }

    bool StoreOne(const ReceivedMail& mail)
    {
        const int id = AddEmail(EMAIL_FOLDER_INBOX, mail.uid, FormatMailbox(mail.senderName, mail.senderAddress),
                                FormatMailbox(mail.toName, mail.toAddress), mail.subject, mail.text,
                                KeptHtmlBody(mail.text, mail.html), mail.date, m_accountId);
        bool ok = id > 0;
        for (const MailPart& part : mail.attachments)
            ok = ok && AddAttachment(id, part.fileName, part.data.data(), static_cast<int64_t>(part.data.size()), true,
                                     true) > 0;
        for (const MailPart& part : mail.related)
            ok = ok && AddRelatedItem(id, part.fileName, part.contentId, part.data.data(),
                                      static_cast<int64_t>(part.data.size())) > 0;
        return ok;
    }

    const int m_accountId;
    const std::function<bool()> m_stopping;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Queued> m_queue; // guarded by m_mutex, as the five below
    size_t m_queuedBytes = 0;
    std::vector<wxString> m_committed;
    bool m_done = false;
    bool m_failed = false;
    bool m_ended = false; // stopped early: takes nothing more
    // The storing thread's own.
    std::vector<std::unique_ptr<ReceivedMail>> m_batch;
    size_t m_batchBytes = 0;
    Clock::time_point m_batchSince;
    int m_stored = 0;
    std::thread m_thread; // last: starts when everything above is in place
};

// The server's side of one receive: RETRs kept in flight in the list's order, each answer read
// and handed to the storer, and deletions posted once their mails are committed.
class ReceiveRun
{
public:
    ReceiveRun(platform::Pop3Mailbox& box, EmailThreadStatus& status, const Pop3Snapshot& snapshot,
               MailStorer& storer, const wxString& spoolDir)
        : m_box(box), m_status(status), m_snapshot(snapshot), m_storer(storer),
          // Only the message coming in may be in the spool file: it is read as soon as it is whole.
          m_spoolFile(spoolDir.empty() ? wxString() : spoolDir + "receive.eml")
    {
    }

    void PostDelete(const wxString& uid)
    {
        platform::Pop3Request request;
        request.kind = platform::Pop3Request::Dele;
        request.uid = std::string(uid.utf8_str());
        m_box.Post(std::move(request));
    }

    void PostCommittedDeletes()
    {
        if (m_snapshot.deleteOnServer)
            for (const wxString& uid : m_storer.TakeCommitted())
                PostDelete(uid);
    }

    // From listed[next] on, until kInFlight requests are pending: a RETR for each mail not had
    // yet, a deletion for each the server should no longer keep.
    void PostFetches(const wxArrayString& listed, size_t& next)
    {
        for (; next < listed.size() && m_box.Pending() < kInFlight; ++next)
        {
            const wxString& uid = listed[next];
            // Emptied from the trash: deleted on the server whatever the account says.
            if (EmailTombstoned(uid, m_snapshot.accountId))
            {
                PostDelete(uid);
                continue;
            }
            // Stored by an earlier run that ended before its deletion reached the server.
            if (EmailExistsByUid(uid, m_snapshot.accountId))
            {
                if (m_snapshot.deleteOnServer)
                    PostDelete(uid);
                continue;
            }
            PostFetch(uid, static_cast<int>(next));
        }
    }

    // Takes the oldest answer; false when none is awaited.
    bool TakeAnswer()
    {
        platform::Pop3Reply reply;
        if (!m_box.Next(reply))
            return false;
        if (reply.kind == platform::Pop3Request::Dele)
        {
            if (!reply.ok)
                DLOG("mailman.DeleteEmail lastErrorText: %s", wxString::FromUTF8(m_box.LastError()));
            return true;
        }
        FetchedMail fetched = std::move(m_fetching.front());
        m_fetching.pop_front();
        m_status.current = fetched.index;
        if (!reply.ok || !Complete(fetched))
        {
            DLOG("mailman.FetchEmail returned NULL. lastErrorText: %s", wxString::FromUTF8(m_box.LastError()));
            DiscardFetched(fetched);
            return true;
        }
        // Read here, while the server sends the next ones, so that storing is all the storing
        // thread does.
        auto mail = std::make_unique<ReceivedMail>();
        const bool read = !fetched.path.empty() ? ReadMailFile(fetched.path, fetched.uid, *mail)
                                                : ReadMail(fetched.raw.data(), fetched.raw.size(), fetched.uid, *mail);
        DiscardFetched(fetched);
        if (read)
            m_storer.Add(std::move(mail), fetched.bytes);
        else
            DLOG("EmailReceiveThread: message %s is no readable mail", fetched.uid);
        return true;
    }

private:
    void PostFetch(const wxString& uid, int index)
    {
        m_fetching.emplace_back();
        FetchedMail* mail = &m_fetching.back();
        // Texts of their own for the storing thread (wxString copies may share their buffer).
        mail->uid = uid.Clone();
        mail->index = index;
        platform::Pop3Request request;
        request.uid = std::string(uid.utf8_str());
        request.write = [mail, spoolFile = &m_spoolFile](const char* data, size_t size) {
            return TakeBlock(*mail, *spoolFile, data, size);
        };
        request.rewind = [mail] {
            Rewind(*mail);
            return true;
        };
        m_box.Post(std::move(request));
    }

    platform::Pop3Mailbox& m_box;
    EmailThreadStatus& m_status;
    const Pop3Snapshot& m_snapshot;
    MailStorer& m_storer;
    const wxString m_spoolFile;
    // The RETRs in flight, in the order of their answers (a deque keeps them in place).
    std::deque<FetchedMail> m_fetching;
};

} // namespace

EmailReceiveThread::EmailReceiveThread(EmailThreadStatus* status, const wxString& windowName, const Pop3Snapshot& snapshot)
    : EmailMailThread("EmailReceiveThread", status, windowName, snapshot)
{
    SetStatus(EMAIL_THREAD_CREATED);
}

void EmailReceiveThread::SetStatus(int state)
{
    // The extra value is read before the status is written: a final status may free the record.
    const long extra = state == EMAIL_THREAD_DONE ? m_status->newMailCount.load() : m_status->percent.load();
    m_status->status.store(state, std::memory_order_release);
    if (!m_windowName.empty() && !TestDestroy())
        PostEmailStatus(m_windowName, EVT_EMAIL_RECEIVE_STATUS, state, extra);
}

wxThread::ExitCode EmailReceiveThread::Entry()
{
    // After the status is final (nobody waits for this) and outside the mail job's gate; not
    // when the program is closing, whose last connection checkpoints as it closes.
    if (Receive() && !TestDestroy())
        if (std::unique_ptr<DB> db = DB::OpenForThisThread(); db->IsUsable())
            CheckpointNow(*db);
    return nullptr;
}

bool EmailReceiveThread::Receive()
{
    EmailThreadStatus& st = *m_status;
    st.RecomputePercent();
    st.total = 0;
    st.newMailCount = 0;
    SetStatus(EMAIL_THREAD_RUNNING);

    MailJobGateScope gate(this);
    std::unique_ptr<DB> db = gate.Entered() ? DB::OpenForThisThread() : nullptr;
    if (!db || !db->IsUsable())
    {
        SetStatus(EMAIL_THREAD_FAILED);
        return false;
    }

    std::unique_ptr<platform::Pop3Mailbox> box = platform::OpenPop3Mailbox(m_snapshot.account);
    EmailThreadProgress progress(m_status, this);
    box->SetProgress(&progress);
    progress.SetText(m_snapshot.progressText);

    int final = EMAIL_THREAD_DONE;
    int count = 0;
    std::vector<std::string> uids;
    if (!box->ListUids(uids))
    {
        DLOG("mailman.CheckMail GetUidls lastErrorText: %s", wxString::FromUTF8(box->LastError()));
        final = EMAIL_THREAD_FAILED;
    }
    else
        count = FetchAndStore(*box, uids, final);
    // Nothing may write into the record once its status is final: the progress goes first,
    // then QUIT, then the counts, and the status last.
    box->SetProgress(nullptr);
    if (!box->Quit())
        DLOG("mailman.Pop3EndSession lastErrorText: %s", wxString::FromUTF8(box->LastError()));
    box.reset();
    db.reset();
    st.newMailCount = count;
    SetStatus(final);
    return count > 0;
}

int EmailReceiveThread::FetchAndStore(platform::Pop3Mailbox& box, const std::vector<std::string>& uids, int& final)
{
    EmailThreadStatus& st = *m_status;
    wxArrayString listed;
    for (const std::string& uid : uids)
        listed.Add(wxString::FromUTF8(uid));
    ForgetUnlistedTombstones(m_snapshot.accountId, listed);
    st.total = static_cast<int>(uids.size());
    const wxString dir = m_snapshot.spoolDir.empty() ? wxString() : platform::PrivateDir(m_snapshot.spoolDir);
    // Before the storer, so that it lasts until the storer's thread has ended.
    const auto stopping = [this] { return TestDestroy(); };
    CheckpointPause pause(stopping);
    MailStorer storer(m_snapshot.accountId, stopping);
    ReceiveRun run(box, st, m_snapshot, storer, dir);
    size_t next = 0;
    bool stopped = false;
    for (;;)
    {
        run.PostCommittedDeletes();
        stopped = stopped || TestDestroy() || storer.Failed();
        if (!stopped)
            run.PostFetches(listed, next);
        if (!run.TakeAnswer() && (stopped || next >= listed.size()))
            break;
    }
    // Also after a stop request (which aborts what is in flight): what was committed is kept,
    // and deleted when asked.
    if (!storer.Finish())
        final = EMAIL_THREAD_FAILED;
    run.PostCommittedDeletes();
    while (run.TakeAnswer())
    {
    }
    if (!stopped && !listed.empty())
        st.current = static_cast<int>(listed.size() - 1);
    return storer.Stored();
}
