#pragma once
// The receive run: lists the messages on the POP3 server, stores each one not stored yet in
// the inbox and, when the account says so, deletes it on the server. Requests are kept in
// flight on the connection (pipelined where the server allows it). The thread reads each
// message as it comes whole while the server sends the next ones, and a helper thread stores
// them a batch at a time in one transaction on its own connection, each mail's row, its attachments and its inline
// parts whole or not at all. The server is asked to delete a message only after the
// transaction holding it has been committed, and QUIT (which makes the deletions real) comes
// last. A mail not fully stored is never deleted. The write-ahead log is not checkpointed
// while the mails are stored (each blob is written once, into the log); the thread copies it
// into the database once the run has reported its end.
#include <string>
#include <vector>

#include <wx/string.h>

#include "email/emailthreads.h"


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
    // True when something was stored, so the log wants its checkpoint.
    bool Receive();
    // The mails listed on the server fetched, read and stored; the number stored. final
    // becomes EMAIL_THREAD_FAILED when storing failed.
    int FetchAndStore(platform::Pop3Mailbox& box, const std::vector<std::string>& uids, int& final);
};
