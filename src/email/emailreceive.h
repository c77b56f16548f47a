#pragma once
// The receive run: lists the messages on the POP3 server, stores each one not stored yet in
// the inbox and, when the account says so, deletes it on the server. A mail's row, its
// attachments and its inline parts are one transaction on the thread's own connection; the
// server is asked to delete a message only after that transaction has been committed, and
// QUIT (which makes the deletions real) comes last. A mail not fully stored is never deleted.
#include <wx/string.h>

#include "email/emailthreads.h"

struct ReceivedMail;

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
    enum class Stored { Yes, No, CommitFailed };
    void Receive();
    Stored FetchAndStore(platform::Pop3Mailbox& box, const wxString& uid);
    Stored Store(const ReceivedMail& mail);
    void DeleteOnServer(platform::Pop3Mailbox& box, const wxString& uid);
};
