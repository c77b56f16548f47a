#pragma once
// The receive run: lists the messages on the POP3 server, stores each one not stored yet in
// the inbox and, when the account says so, deletes it on the server. Fetched mails are stored
// a batch at a time in one transaction on the thread's own connection, each mail's row, its
// attachments and its inline parts whole or not at all; the server is asked to delete a
// message only after the transaction holding it has been committed, and QUIT (which makes the
// deletions real) comes last. A mail not fully stored is never deleted.
#include <chrono>
#include <vector>

#include <wx/string.h>

#include "email/emailthreads.h"

#include "email/mailread.h"

class EmailReceiveThread : public EmailMailThread
{
public:
    // A null status makes the thread own a record of its own. With a window name, every
    // change of status is queued to that window as EVT_EMAIL_RECEIVE_STATUS.
    EmailReceiveThread(EmailThreadStatus* status, const wxString& windowName, const Pop3Snapshot& snapshot);

    void SetStatus(int state);

protected:
    ExitCode Entry() override;

private:
    void Receive();
    // Fetches and reads one message; *bytes gets its size on the server.
    bool Fetch(platform::Pop3Mailbox& box, const wxString& uid, ReceivedMail& mail, size_t* bytes);
    // Whether the batch should be stored now, before the next message is fetched.
    bool BatchFull() const;
    // Stores the batch in one transaction, then marks its mails for deletion when the account
    // says so; false when the COMMIT failed (nothing of the batch is marked then).
    bool StoreBatch(platform::Pop3Mailbox& box, int* count);
    bool StoreOne(const ReceivedMail& mail);
    void DeleteOnServer(platform::Pop3Mailbox& box, const wxString& uid);

    std::vector<ReceivedMail> m_batch;
    size_t m_batchBytes = 0;
    std::chrono::steady_clock::time_point m_batchSince;
};
