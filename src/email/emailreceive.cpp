#include "email/emailreceive.h"

#include <memory>
#include <string>
#include <vector>

#include <wx/file.h>
#include <wx/filefn.h>

#include "app/debuglog.h"
#include "data/db.h"
#include "data/mailtables.h"
#include "email/emailpanel.h"
#include "email/mailread.h"
#include "platform/paths.h"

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
    Receive();
    return nullptr;
}

void EmailReceiveThread::Receive()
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
        return;
    }

    std::unique_ptr<platform::Pop3Mailbox> box = platform::OpenPop3Mailbox(m_snapshot.account);
    EmailThreadProgress progress(m_status, this);
    box->SetProgress(&progress);
    progress.SetText(m_snapshot.progressText);

    int final = EMAIL_THREAD_DONE;
    int count = 0;
    m_batch.clear();
    m_batchBytes = 0;
    std::vector<std::string> uids;
    if (!box->ListUids(uids))
    {
        DLOG("mailman.CheckMail GetUidls lastErrorText: %s", wxString::FromUTF8(box->LastError()));
        final = EMAIL_THREAD_FAILED;
    }
    else
    {
        wxArrayString listed;
        for (const std::string& uid : uids)
            listed.Add(wxString::FromUTF8(uid));
        ForgetUnlistedTombstones(m_snapshot.accountId, listed);
        st.total = static_cast<int>(uids.size());
        for (size_t i = 0; i < listed.size() && !TestDestroy(); ++i)
        {
            st.current = static_cast<int>(i);
            const wxString& uid = listed[i];
            // Emptied from the trash: deleted on the server whatever the account says.
            if (EmailTombstoned(uid, m_snapshot.accountId))
            {
                DeleteOnServer(*box, uid);
                continue;
            }
            // Stored by an earlier run that ended before its deletion reached the server.
            if (EmailExistsByUid(uid, m_snapshot.accountId))
            {
                if (m_snapshot.deleteOnServer)
                    DeleteOnServer(*box, uid);
                continue;
            }
            ReceivedMail mail;
            size_t bytes = 0;
            if (!Fetch(*box, uid, mail, &bytes))
                continue;
            if (m_batch.empty())
                m_batchSince = std::chrono::steady_clock::now();
            m_batch.push_back(std::move(mail));
            m_batchBytes += bytes;
            if (BatchFull() && !StoreBatch(*box, &count))
            {
                final = EMAIL_THREAD_FAILED;
                break;
            }
        }
        // Also after a stop request: what was fetched whole is kept.
        if (final != EMAIL_THREAD_FAILED && !StoreBatch(*box, &count))
            final = EMAIL_THREAD_FAILED;
    }
    // Nothing may write into the record once its status is final: the progress goes first,
    // then QUIT, then the counts, and the status last.
    box->SetProgress(nullptr);
    if (!box->Quit())
        DLOG("mailman.Pop3EndSession lastErrorText: %s", wxString::FromUTF8(box->LastError()));
    box.reset();
    db.reset();
    st.newMailCount = count;
    SetStatus(final);
}

bool EmailReceiveThread::Fetch(platform::Pop3Mailbox& box, const wxString& uid, ReceivedMail& mail, size_t* bytes)
{
    const std::string id(uid.utf8_str());
    bool fetched = false, read = false;
    const wxString dir = m_snapshot.spoolDir.empty() ? wxString() : platform::PrivateDir(m_snapshot.spoolDir);
    if (!dir.empty())
    {
        const wxString path = dir + "receive.eml";
        wxFile file;
        if (file.Create(path, true, wxS_IRUSR | wxS_IWUSR))
        {
            fetched = box.Fetch(id, [&file, bytes](const char* data, size_t size) {
                *bytes += size;
                return file.Write(data, size) == size;
            });
            fetched = file.Close() && fetched;
            read = fetched && ReadMailFile(path, uid, mail);
        }
        wxRemoveFile(path);
    }
    else
    {
        std::string raw;
        fetched = box.Fetch(id, [&raw](const char* data, size_t size) {
            raw.append(data, size);
            return true;
        });
        *bytes = raw.size();
        read = fetched && ReadMail(raw.data(), raw.size(), uid, mail);
    }
    if (!fetched)
    {
        DLOG("mailman.FetchEmail returned NULL. lastErrorText: %s", wxString::FromUTF8(box.LastError()));
        return false;
    }
    if (!read)
    {
        DLOG("EmailReceiveThread: message %s is no readable mail", uid);
        return false;
    }
    return true;
}

bool EmailReceiveThread::BatchFull() const
{
    // One COMMIT (and its sync to disk) per batch, not per mail; the limits keep the mails
    // held in memory small and bring stored mail to the screen soon.
    constexpr size_t kMails = 100;
    constexpr size_t kBytes = 16 * 1024 * 1024;
    constexpr auto kTime = std::chrono::seconds(1);
    return m_batch.size() >= kMails || m_batchBytes >= kBytes || std::chrono::steady_clock::now() - m_batchSince >= kTime;
}

bool EmailReceiveThread::StoreBatch(platform::Pop3Mailbox& box, int* count)
{
    if (m_batch.empty())
        return true;
    std::vector<ReceivedMail> batch;
    batch.swap(m_batch);
    m_batchBytes = 0;
    DB* db = CurrentDB();
    // Not stored, so not deleted: the next run fetches these again.
    if (!db || !db->Run("BEGIN IMMEDIATE;"))
        return true;
    wxArrayString stored;
    for (const ReceivedMail& mail : batch)
    {
        if (!db->Run("SAVEPOINT mail;"))
            continue;
        if (StoreOne(mail))
        {
            db->Run("RELEASE mail;");
            stored.Add(mail.uid);
        }
        else
        {
            DLOG("EmailReceiveThread: message %s could not be stored", mail.uid);
            // A failure that ended the whole transaction leaves no savepoint to go back to.
            if (!db->Run("ROLLBACK TO mail;") || !db->Run("RELEASE mail;"))
            {
                db->Run("ROLLBACK;");
                return false;
            }
        }
    }
    if (!db->Run("COMMIT;"))
    {
        DLOG("EmailReceiveThread: COMMIT failed: %s", db->GetLastError());
        db->Run("ROLLBACK;");
        return false;
    }
    *count += static_cast<int>(stored.size());
    if (m_snapshot.deleteOnServer)
        for (const wxString& uid : stored)
            DeleteOnServer(box, uid);
    return true;
}

bool EmailReceiveThread::StoreOne(const ReceivedMail& mail)
{
    const int id = AddEmail(EMAIL_FOLDER_INBOX, mail.uid, FormatMailbox(mail.senderName, mail.senderAddress),
                            FormatMailbox(mail.toName, mail.toAddress), mail.subject, mail.text,
                            KeptHtmlBody(mail.text, mail.html), mail.date, m_snapshot.accountId);
    bool ok = id > 0;
    for (const MailPart& part : mail.attachments)
        ok = ok && AddAttachment(id, part.fileName, part.data.data(), static_cast<int64_t>(part.data.size()), true,
                                 true) > 0;
    for (const MailPart& part : mail.related)
        ok = ok && AddRelatedItem(id, part.fileName, part.contentId, part.data.data(),
                                  static_cast<int64_t>(part.data.size())) > 0;
    return ok;
}

void EmailReceiveThread::DeleteOnServer(platform::Pop3Mailbox& box, const wxString& uid)
{
    if (!box.Delete(std::string(uid.utf8_str())))
        DLOG("mailman.DeleteEmail lastErrorText: %s", wxString::FromUTF8(box.LastError()));
}
