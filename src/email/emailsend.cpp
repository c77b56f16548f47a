/*
 * Sends the e-mails of the outbox on a worker thread and reports the run through a shared status
 * record. The GUI thread first takes a snapshot of account, footers and texts, because the worker
 * works from that copy and not from the settings. Send then enters the mail gate, opens a database
 * connection for this thread, reads the outbox ids and opens one SMTP connection. For each id
 * SendOne reads the row, turns it into an OutgoingMail, adds the attachments, sends it and moves
 * it to the sent folder. Errors meet in one code that keeps the first one, and the final status is
 * stored last.
 */
#include "email/emailsend.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <wx/regex.h>
#include <wx/tokenzr.h>

#include "app/addresses.h"
#include "app/app.h"
#include "app/debuglog.h"
#include "app/svmanager.h"
#include "app/texts.h"
#include "data/db.h"
#include "data/mailqueries.h"
#include "data/mailtables.h"

// NoteFailReason walks this list up to the null reason, so that entry must stay last. The words
// are compared exactly, case included.
const SmtpFailReasonEntry SmtpFailReasonMap[] = {
    {"Success", SEND_ERROR_NONE},
    {"NoValidRecipients", SEND_ERROR_RECEIVERS},
    {"NoRecipients", SEND_ERROR_RECEIVERS},
    {"SomeBadRecipients", SEND_ERROR_RECEIVERS},
    {"DataFailure", SEND_ERROR_RECEIVERS},
    {"NoFrom", SEND_ERROR_SENDER},
    {"FromFailure", SEND_ERROR_SENDER},
    {"NoCredentials", SEND_ERROR_LOGIN},
    {"AuthFailure", SEND_ERROR_LOGIN},
    {"NoSmtpHostname", SEND_ERROR_SERVER},
    {"ConnectFailed", SEND_ERROR_SERVER},
    {"StartTlsFailed", SEND_ERROR_TLS},
    {nullptr, 0},
};

// A footer text without these placeholders comes back as it is; Replace fills in each occurrence
// when one is used more than once.
wxString MailFooter(const wxString& key)
{
    wxString footer = TextOf(key);
    footer.Replace("#OEMAPPNAME#", TextOf("OEMAPPNAME"));
    footer.Replace("#OEMAPPURL#", TextOf("OEMAPPURL"));
    return footer;
}

SmtpSnapshot TakeSmtpSnapshot()
{
    lumoraApp& app = wxGetApp();
    SmtpSnapshot s;
    // Blanks around the host are dropped, but login and password are taken as typed, since a blank
    // may belong to them.
    s.account.host = std::string(app.GetString(SETTING_EMAIL_SMTPSERVER).Strip(wxString::both).utf8_str());
    s.account.user = std::string(app.GetString(SETTING_EMAIL_SMTP_LOGIN).utf8_str());
    wxString password;
    // When no password is to be had, the account keeps its empty one and the snapshot is still
    // returned.
    if (app.GetSmtpPassword(password))
        s.account.password = std::string(password.utf8_str());
    s.account.port = ParseSmtpPort(app.GetString(SETTING_EMAIL_SMTPPORT));
    s.account.implicitTls = app.GetBool(SETTING_EMAIL_SMTPSSL);
    s.account.startTls = app.GetBool(SETTING_EMAIL_SMTPSTARTTLS);
    if (app.UseProxyForEmail())
        s.account.proxy = std::string(app.GetProxyString().utf8_str());
    s.mailer = wxString::Format("%s ( http://%s )", app.GetDisplayName(), app.GetVendorHost());
    // With the setting off both footers stay empty, so MakeOutgoingMail can append them without
    // asking.
    if (app.GetBool(SETTING_EMAIL_ADD_FOOTER))
    {
        s.footerText = MailFooter("EMAIL_FOOTER_TEXT");
        s.footerHtml = MailFooter("EMAIL_FOOTER_HTML");
    }
    // Looked up here so that the worker needs no text lookup of its own while it runs.
    s.connectingText = TextOf("EMAIL_CONNECTING_SERVER");
    s.sendingText = TextOf("EMAIL_SEND_PROGRESS");
    return s;
}

// The output is cleared first and filled only at the end, so a refused part leaves an empty
// address and no half-read name.
bool ParseReceiverPart(const wxString& part, MailAddress& out)
{
    out = MailAddress();
    // Name and address end up in mail headers and SMTP commands, both of which are line based; a
    // line break inside would begin a new line there.
    if (part.find_first_of("\r\n") != wxString::npos)
        return false;
    // Compiled per call: a wxRegEx keeps its last match and is used on the send thread.
    const wxRegEx named("(.*?) <(.+)>", wxRE_ADVANCED);
    wxString name, address;
    // Three matches are the whole text and the two groups. A part of this shape is judged by its
    // brackets alone: "Ann <ann>" is refused for the missing "@" and does not fall through to the
    // search below.
    if (named.Matches(part) && named.GetMatchCount() == 3)
    {
        name = named.GetMatch(part, 1).Strip(wxString::both);
        address = named.GetMatch(part, 2).Strip(wxString::both);
        // What goes between the brackets of the envelope must be one address.
        if (address.find_first_of(" \t<>\"") != wxString::npos || !address.Contains("@"))
            return false;
    }
    else
    {
        address = FindEmailAddress(part);
        if (address.empty())
            return false;
    }
    out.name = name;
    out.address = address;
    return true;
}

// One bad receiver refuses the whole mail, so it never goes out to just some of its receivers. The
// error code is written only on failure, and a refused mail may be left partly filled.
bool MakeOutgoingMail(const wxString& sender, const wxString& receiver, const wxString& subject,
                      const wxString& text, const wxString& html, const SmtpSnapshot& snapshot, OutgoingMail& mail,
                      int& errorCode)
{
    mail = OutgoingMail();
    if (!ParseReceiverPart(sender, mail.from))
    {
        errorCode = SEND_ERROR_SENDER;
        return false;
    }
    // With wxTOKEN_STRTOK empty parts are skipped: "a;;b;" gives the two parts "a" and "b".
    wxStringTokenizer parts(receiver, ";", wxTOKEN_STRTOK);
    while (parts.HasMoreTokens())
    {
        MailAddress to;
        if (!ParseReceiverPart(parts.GetNextToken(), to))
        {
            errorCode = SEND_ERROR_RECEIVERS;
            return false;
        }
        mail.to.push_back(to);
    }
    // Reached with an empty list when the receiver text is empty or holds nothing but semicolons.
    if (mail.to.empty())
    {
        errorCode = SEND_ERROR_RECEIVERS;
        return false;
    }
    mail.subject = subject;
    mail.mailer = snapshot.mailer;
    mail.text = text + snapshot.footerText;
    // A plain mail must keep an empty HTML text; adding the footer regardless would give it an
    // HTML version made of the footer alone.
    if (!html.empty())
        mail.html = html + snapshot.footerHtml;
    return true;
}

EmailSendThread::EmailSendThread(EmailThreadStatus* status, const wxString& windowName, const SmtpSnapshot& snapshot)
    : EmailStatusThread("EmailSendThread", status, windowName), m_snapshot(snapshot)
{
    // Texts of their own: wxString shares its buffer between copies, and the GUI thread keeps its.
    m_snapshot.mailer = snapshot.mailer.Clone();
    m_snapshot.footerText = snapshot.footerText.Clone();
    m_snapshot.footerHtml = snapshot.footerHtml.Clone();
    m_snapshot.connectingText = snapshot.connectingText.Clone();
    m_snapshot.sendingText = snapshot.sendingText.Clone();
    m_status->status.store(EMAIL_THREAD_CREATED, std::memory_order_release);
}

// Since a code once set is kept, callers may report every result in turn. After "AuthFailure" has
// set SEND_ERROR_LOGIN, a later "ConnectFailed" changes nothing.
void EmailSendThread::NoteFailReason(const std::string& reason, int& code)
{
    if (code != SEND_ERROR_NONE)
        return;
    for (const SmtpFailReasonEntry* entry = SmtpFailReasonMap; entry->reason; ++entry)
        if (reason == entry->reason)
        {
            code = entry->code;
            return;
        }
    code = SEND_ERROR_GENERIC;
}

wxThread::ExitCode EmailSendThread::Entry()
{
    Send();
    return nullptr;
}

void EmailSendThread::Send()
{
    EmailThreadStatus& st = *m_status;
    st.RecomputePercent();
    st.total = 0;
    st.status.store(EMAIL_THREAD_RUNNING, std::memory_order_release);

    // Declared first, so it is released last: the next mail job can enter only after this run has
    // dropped its connections and stored its final status.
    MailJobGateScope gate(this);
    // A stop request during the wait leaves the gate unentered. No database is opened then, and
    // the run ends as failed, just as when the database is unusable.
    std::unique_ptr<DB> db = gate.Entered() ? DB::OpenForThisThread() : nullptr;
    if (!db || !db->IsUsable())
    {
        db.reset();
        st.status.store(EMAIL_THREAD_FAILED, std::memory_order_release);
        return;
    }

    // The list is read once. A mail put into the outbox later is not part of this run, so the
    // total stays fixed.
    const std::vector<int> ids = OutboxMailIds();
    st.total = static_cast<int>(ids.size());

    std::unique_ptr<platform::SmtpConnection> smtp = platform::MakeSmtpConnection(m_snapshot.account);
    EmailThreadProgress progress(m_status, this);
    smtp->SetProgress(&progress);
    progress.SetText(m_snapshot.connectingText);

    int errorCode = SEND_ERROR_NONE;
    int failed = 0;
    // Without a connection no mail is tried: all stay in the outbox and the failed count remains
    // 0. The run still ends as DONE, and only the error code tells of the failure.
    if (!smtp->Open())
    {
        DLOG("mailman.OpenSmtpConnection smtpFailReason: %s", wxString::FromUTF8(smtp->FailReason()));
        NoteFailReason(smtp->FailReason(), errorCode);
    }
    else
    {
        progress.SetText(m_snapshot.sendingText);
        for (size_t i = 0; i < ids.size() && !TestDestroy(); ++i)
        {
            // Set before the mail is sent, because PercentDone adds the share of the mail in work
            // to the mails already behind it.
            st.current = static_cast<int>(i);
            if (!SendOne(*smtp, ids[i], errorCode))
                ++failed;
        }
        // Taken off before closing, so that the farewell to the server neither moves the percent
        // nor is broken off by a stop request.
        smtp->SetProgress(nullptr);
        if (!smtp->Close())
            NoteFailReason(smtp->FailReason(), errorCode);
    }
    // Nothing may write into the record once its status is final.
    smtp->SetProgress(nullptr);
    smtp.reset();
    db.reset();
    // DONE means that the run came to its end, not that every mail went out. A run stopped early
    // ends this way too, so readers must look at the counts and the error code.
    st.failedCount = failed;
    st.errorCode = errorCode;
    st.status.store(EMAIL_THREAD_DONE, std::memory_order_release);
}

bool EmailSendThread::SendOne(platform::SmtpConnection& smtp, int id, int& errorCode)
{
    const std::optional<MailContent> stored = ReadMail(id);
    if (!stored)
    {
        // "Failed" is not in the reason map and so gives SEND_ERROR_GENERIC.
        NoteFailReason("Failed", errorCode);
        return false;
    }
    OutgoingMail mail;
    // MakeOutgoingMail overwrites the code it is given, so it gets a local one; the run's code
    // takes it over only while no earlier error is noted.
    int refused = SEND_ERROR_NONE;
    if (!MakeOutgoingMail(stored->sender, stored->receiver, stored->subject, stored->text, stored->html, m_snapshot,
                          mail, refused))
    {
        DLOG("EmailSendThread: e-mail %d has no usable %s", id, refused == SEND_ERROR_SENDER ? "sender" : "receiver");
        if (errorCode == SEND_ERROR_NONE)
            errorCode = refused;
        return false;
    }
    std::vector<MailAttachmentData> files;
    // Never a mail without some of its attachments: it stays in the outbox.
    if (!MailAttachmentContents(id, files))
    {
        DB* db = CurrentDB();
        DLOG("EmailSendThread: the attachments of e-mail %d cannot be read: %s", id,
             db ? db->GetLastError() : wxString());
        NoteFailReason("Failed", errorCode);
        return false;
    }
    // Names and bytes are moved, not copied, so large attachments are not held twice while the
    // message is built.
    for (MailAttachmentData& file : files)
    {
        MailPart part;
        part.fileName = std::move(file.fileName);
        part.data = std::move(file.data);
        mail.attachments.push_back(std::move(part));
    }
    // The envelope takes bare addresses; the display names stay in the mail itself.
    std::vector<std::string> to;
    for (const MailAddress& receiverAddress : mail.to)
        to.push_back(std::string(receiverAddress.address.utf8_str()));
    const std::string message = BuildMail(mail);
    if (message.empty())
    {
        DLOG("EmailSendThread: the mail could not be built (GMime cannot be loaded)");
        return false;
    }
    const bool sent = smtp.Send(std::string(mail.from.address.utf8_str()), to, message);
    DLOG("mailman.SendEmail smtpFailReason: %d %s", sent ? 1 : 0, wxString::FromUTF8(smtp.FailReason()));
    // Called for accepted mails too: "Success" changes nothing, while any other word is noted even
    // if the mail went out.
    NoteFailReason(smtp.FailReason(), errorCode);
    if (!sent)
        return false;
    // Counted as soon as the server has accepted the mail, before the move. If the move fails, the
    // mail still counts as sent and only the error code shows the trouble.
    m_status->sentCount.fetch_add(1);
    // Committed at once: a later crash must not send this mail again.
    if (!MoveMailToSent(id))
    {
        DB* db = CurrentDB();
        DLOG("EmailSendThread: e-mail %d was sent but stays in the outbox: %s", id,
             db ? db->GetLastError() : wxString());
        NoteFailReason("Failed", errorCode);
    }
    TouchEmailReceiver(stored->receiver);
    return true;
}
