#include "email/emaildelete.h"

#include <memory>
#include <string>
#include <vector>

#include "app/debuglog.h"
#include "data/db.h"
#include "data/mailqueries.h"
#include "data/mailtables.h"
#include "email/emailpanel.h"

EmailDeleteThread::EmailDeleteThread(EmailThreadStatus* status, const wxString& windowName, const Pop3Snapshot& snapshot)
    : EmailMailThread("EmailDeleteThread", status, windowName, snapshot)
{
    SetState(EMAIL_THREAD_CREATED);
}

void EmailDeleteThread::SetState(int state)
{
    m_status->status.store(state, std::memory_order_release);
    if (!m_windowName.empty() && !TestDestroy())
        PostEmailStatus(m_windowName, EVT_EMAIL_DELETE_STATUS, state, 0);
}

wxThread::ExitCode EmailDeleteThread::Entry()
{
    Delete();
    return nullptr;
}

void EmailDeleteThread::Delete()
{
    MailJobGateScope gate(this);
    std::unique_ptr<DB> db = gate.Entered() ? DB::OpenForThisThread() : nullptr;
    if (!db || !db->IsUsable())
    {
        SetState(EMAIL_THREAD_FAILED);
        return;
    }
    const int inTrash = TrashCount();
    const int tombstones = TombstoneCount();
    if (inTrash <= 0 && tombstones <= 0)
    {
        db.reset();
        SetState(EMAIL_THREAD_DONE);
        return;
    }
    m_status->RecomputePercent();
    m_status->total = 0;
    SetState(EMAIL_THREAD_RUNNING);
    if (inTrash > 0 && !EmptyEmailTrash())
    {
        DLOG("EmailDeleteThread: the trash could not be emptied: %s", db->GetLastError());
        db.reset();
        SetState(EMAIL_THREAD_FAILED);
        return;
    }
    const bool serverOk = DeleteOnServer();
    db.reset();
    SetState(serverOk ? EMAIL_THREAD_DONE : EMAIL_THREAD_FAILED);
}

bool EmailDeleteThread::DeleteOnServer()
{
    std::unique_ptr<platform::Pop3Mailbox> box = platform::OpenPop3Mailbox(m_snapshot.account);
    EmailThreadProgress progress(m_status, this);
    box->SetProgress(&progress);
    progress.SetText(m_snapshot.progressText);
    std::vector<std::string> uids;
    bool ok = box->ListUids(uids);
    if (!ok)
        DLOG("mailman.DeleteMultiple lastErrorText: %s", wxString::FromUTF8(box->LastError()));
    wxArrayString deleted;
    if (ok)
    {
        wxArrayString listed;
        for (const std::string& uid : uids)
            listed.Add(wxString::FromUTF8(uid));
        ForgetUnlistedTombstones(m_snapshot.accountId, listed);
        // Only what the server lists goes out, so an unknown id cannot fail the others.
        for (const wxString& uid : listed)
        {
            if (TestDestroy() || !EmailTombstoned(uid, m_snapshot.accountId))
                continue;
            DLOG("deleting email by uidl: %s", uid);
            if (box->Delete(std::string(uid.utf8_str())))
                deleted.Add(uid);
            else
            {
                DLOG("mailman.DeleteMultiple lastErrorText: %s", wxString::FromUTF8(box->LastError()));
                ok = false;
            }
        }
    }
    box->SetProgress(nullptr);
    if (!box->Quit())
    {
        DLOG("mailman.Pop3EndSession lastErrorText: %s", wxString::FromUTF8(box->LastError()));
        return false;
    }
    // The server confirmed: those messages are gone.
    for (const wxString& uid : deleted)
        ForgetTombstone(uid, m_snapshot.accountId);
    return ok;
}
