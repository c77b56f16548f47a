#pragma once
// The send run: every e-mail of the outbox goes out over one SMTP connection. A mail moves to
// the sent folder only once the server has accepted it, and that move is committed at once on
// the thread's own connection, so a crash re-sends at most the one mail accepted but not yet
// moved. A stop request is honoured between mails. The first failure's reason becomes the
// run's error code.
#include <string>

#include <wx/string.h>

#include "email/emailthreads.h"
#include "email/mailwrite.h"
#include "platform/smtp.h"

enum EmailSendError
{
    SEND_ERROR_NONE = 0,
    SEND_ERROR_GENERIC = 1,
    SEND_ERROR_RECEIVERS = 2,
    SEND_ERROR_SENDER = 3,
    SEND_ERROR_LOGIN = 4,
    SEND_ERROR_SERVER = 5,
    SEND_ERROR_TLS = 6,
};

struct SmtpFailReasonEntry
{
    const char* reason;
    int code;
};
// The SMTP failure words and the error codes they give; a word not listed gives
// SEND_ERROR_GENERIC.
extern const SmtpFailReasonEntry SmtpFailReasonMap[];

// The SMTP account and what each mail carries besides its row, taken on the GUI thread.
struct SmtpSnapshot
{
    platform::SmtpAccount account;
    wxString mailer;                 // X-Mailer
    wxString footerText, footerHtml; // empty: no footer
    wxString connectingText, sendingText;
};

// Port 25 when the settings text does not begin with a port number.
inline int ParseSmtpPort(const wxString& text)
{
    return ParseMailPort(text, 25);
}
// A footer text of the tables with the product's name and web host filled in.
wxString MailFooter(const wxString& key);
// Reads the settings, the SMTP password and the proxy (GUI thread only).
SmtpSnapshot TakeSmtpSnapshot();

// One ";"-separated part of a receiver text: "name <address>" gives both; anything else gives
// the address found in it (FindEmailAddress) and no name. False when there is no address or
// the part holds a line break.
bool ParseReceiverPart(const wxString& part, MailAddress& out);

// The mail of one outbox row. False with the error code when it cannot be sent: the sender
// (SEND_ERROR_SENDER) or a receiver part (SEND_ERROR_RECEIVERS) yields no usable address.
bool MakeOutgoingMail(const wxString& sender, const wxString& receiver, const wxString& subject,
                      const wxString& text, const wxString& html, const SmtpSnapshot& snapshot, OutgoingMail& mail,
                      int& errorCode);

class EmailSendThread : public EmailStatusThread
{
public:
    // A null status makes the thread own a record of its own. The send run posts nothing to
    // the window; the screen polls the record.
    EmailSendThread(EmailThreadStatus* status, const wxString& windowName, const SmtpSnapshot& snapshot);

    // Keeps the first error: while code is 0, the reason's code from SmtpFailReasonMap
    // ("Success" leaves 0, an unknown word gives SEND_ERROR_GENERIC).
    static void NoteFailReason(const std::string& reason, int& code);

protected:
    ExitCode Entry() override;

private:
    void Send();
    // Sends one outbox row; true when the server accepted it.
    bool SendOne(platform::SmtpConnection& smtp, int id, int& errorCode);

    SmtpSnapshot m_snapshot;
};
