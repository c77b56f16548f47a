#pragma once
// Empties the trash: the e-mails in it go from the database (with their attachments and inline
// parts, in one committed transaction), each received one leaving its uid as a tombstone; then
// the server is asked to delete those messages. A tombstone stays until the server no longer
// lists its message, and receive skips it meanwhile, so emptied mail never returns.
#include <wx/string.h>

#include "email/emailthreads.h"

class EmailDeleteThread : public EmailMailThread
{
public:
    // As the receive thread: a null status makes the thread own one; a window name gets every
    // change as EVT_EMAIL_DELETE_STATUS.
    EmailDeleteThread(EmailThreadStatus* status, const wxString& windowName, const Pop3Snapshot& snapshot);

    void SetState(int state);

protected:
    ExitCode Entry() override;

private:
    void Delete();
    // The server part: true when the server confirmed every deletion asked of it.
    bool DeleteOnServer();
};
