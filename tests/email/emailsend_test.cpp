// The send run against a fake SMTP server and a real database file, the rules that turn an
// outbox row into a mail, and the mail as it goes on the wire.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <tuple>

#include "app/threads.h"
#include "data/mailtables.h"
#include "data/private/statements.h"
#include "data/tablefixture.h"
#include "email/emailsend.h"
#include "email/mailread.h"
#include "email/mailwrite.h"
#include "platform/smtp.h"
#include "support/dbcheck.h"
#include "support/fakesmtp.h"
#include "support/mailrun.h"

#include <curl/curl.h>

namespace {

using Calls = std::vector<std::string>;

struct Send : TableFixture
{
    testutil::FakeSmtp server;
    SmtpSnapshot snapshot;
    // Set only while SendAll runs, so that a server.onCall hook can ask the thread to stop in the
    // middle of a run. It is null at other times.
    EmailSendThread* running = nullptr;

    Send()
    {
        snapshot.account.host = "smtp.example.org";
        snapshot.mailer = "Lumora ( http://lumora.example )";
    }

    // Adds a plain text mail to the outbox and returns its row id. The text is derived from the
    // subject, so "first" has the body "Text of first"; the HTML part stays empty.
    int Outbox(const wxString& receiver, const wxString& subject, const wxString& sender = "Me <me@example.org>")
    {
        return AddEmail(EMAIL_FOLDER_OUTBOX, "", sender, receiver, subject, "Text of " + subject, "",
                        wxDateTime::Now());
    }
    int Folder(int id) { return Int("SELECT folder_id FROM emails WHERE id=?", id); }
    // The folder as another process sees the file: only what is committed.
    int CommittedFolder(int id)
    {
        // Starts at -1, so a query that yields no value is not mistaken for a folder. The result
        // of the integrity check itself is not used here.
        int n = -1;
        testutil::IntegrityOf(db->GetPath(),
                              ("SELECT folder_id FROM emails WHERE id=" + std::to_string(id)).c_str(), &n);
        return n;
    }

    // Starts a run on the current snapshot and blocks until it is over. Hooks and failures have to
    // be set on server before the call.
    int SendAll(EmailThreadStatus& status)
    {
        auto* thread = new EmailSendThread(&status, wxString(), snapshot);
        // Set before Start(), because the hook may be called as soon as the thread is running.
        running = thread;
        EXPECT_TRUE(thread->Start());
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Waits for the final status and for the thread to leave the manager. Tests that run twice
        // would otherwise start a second thread beside the first, and the status on the test's
        // stack could go while it is still used.
        while (!(status.IsFinal() && !ThreadManager::Get().IsRunning("EmailSendThread")) &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        running = nullptr;
        EXPECT_TRUE(status.IsFinal());
        return status.status.load();
    }
};

} // namespace

TEST(SmtpFailReason, EachWordGivesItsCodeAndOnlyTheFirstErrorCounts)
{
    // The words are matched whole and with their case: "success" is an unknown word and gives 1,
    // as does the empty one, while "Success" gives 0.
    const std::pair<const char*, int> cases[] = {
        {"Success", 0},       {"NoValidRecipients", 2}, {"NoRecipients", 2},   {"SomeBadRecipients", 2},
        {"DataFailure", 2},   {"NoFrom", 3},            {"FromFailure", 3},    {"NoCredentials", 4},
        {"AuthFailure", 4},   {"NoSmtpHostname", 5},    {"ConnectFailed", 5},  {"StartTlsFailed", 6},
        {"SomethingElse", 1}, {"", 1},                  {"success", 1},
    };
    for (const auto& [reason, code] : cases)
    {
        // Has to be 0 for each word, since NoteFailReason leaves an error that is already set
        // alone.
        int error = 0;
        EmailSendThread::NoteFailReason(reason, error);
        EXPECT_EQ(error, code) << reason;
    }
    // The login error comes first and stays: the failed connection does not replace it, and a
    // later success does not reset it to 0.
    int error = 0;
    EmailSendThread::NoteFailReason("AuthFailure", error);
    EmailSendThread::NoteFailReason("ConnectFailed", error);
    EmailSendThread::NoteFailReason("Success", error);
    EXPECT_EQ(error, SEND_ERROR_LOGIN);
}

TEST(SmtpFailReason, CurlResultsAndRepliesGiveTheWords)
{
    // The inputs are curl's result, the last SMTP command, the numbers of refused and accepted
    // receivers, and the server's last reply code.
    struct Case
    {
        int code;
        const char* command;
        int refused, accepted, reply;
        const char* word;
    };
    // The curl result alone does not decide. CURLE_SEND_ERROR after MAIL means missing credentials
    // with reply 530 but a refused sender with 553, and after RCPT with two refused and none
    // accepted it means no valid receiver. Even CURLE_OK becomes SomeBadRecipients when one of two
    // was refused.
    const Case cases[] = {
        {CURLE_OK, "DATA", 0, 2, 250, "Success"},
        {CURLE_OK, "DATA", 1, 1, 250, "SomeBadRecipients"},
        {CURLE_COULDNT_CONNECT, "", 0, 0, 0, "ConnectFailed"},
        {CURLE_OPERATION_TIMEDOUT, "", 0, 0, 0, "ConnectFailed"},
        {CURLE_COULDNT_RESOLVE_HOST, "", 0, 0, 0, "ConnectFailed"},
        {CURLE_USE_SSL_FAILED, "EHLO", 0, 0, 250, "StartTlsFailed"},
        {CURLE_PEER_FAILED_VERIFICATION, "STARTTLS", 0, 0, 220, "StartTlsFailed"},
        {CURLE_LOGIN_DENIED, "AUTH", 0, 0, 535, "AuthFailure"},
        {CURLE_SEND_ERROR, "MAIL", 0, 0, 530, "NoCredentials"},
        {CURLE_SEND_ERROR, "MAIL", 0, 0, 553, "FromFailure"},
        {CURLE_SEND_ERROR, "RCPT", 2, 0, 550, "NoValidRecipients"},
        {CURLE_WEIRD_SERVER_REPLY, "DATA", 0, 1, 554, "DataFailure"},
        {CURLE_RECV_ERROR, "DATA", 0, 1, 354, "DataFailure"},
        {CURLE_SEND_ERROR, "NOOP", 0, 0, 500, "Failed"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::SmtpFailWord(c.code, c.command, c.refused, c.accepted, c.reply), c.word)
            << c.code << " " << c.command;
}

TEST(SmtpPort, LeadingDigitsElse25)
{
    // Digits are read up to the first other character, so "587 " gives 587. Text without leading
    // digits falls back to 25, and so does "0", which is no usable port.
    const std::pair<const char*, int> cases[] = {{"", 25}, {"abc", 25}, {"587 ", 587}, {"465", 465}, {"0", 25}};
    for (const auto& [text, port] : cases)
        EXPECT_EQ(ParseSmtpPort(text), port) << text;
}

TEST(ReceiverPart, NamedFormBareAddressOrNothing)
{
    struct Case
    {
        const char* part;
        bool ok;
        const char* name;
        const char* address;
    };
    const Case cases[] = {
        {"A <a@b.de>", true, "A", "a@b.de"},
        {"a@b.de", true, "", "a@b.de"},
        {"Max a@b.de", true, "", "a@b.de"},
        {"<a@b.de>", true, "", "a@b.de"},
        {"Jörg Groß <jg@b.de>", true, "Jörg Groß", "jg@b.de"},
        {"garbage", false, "", ""},
        // Split at ";" first: "Doe" has no address, " John <j@d.de>" is a named receiver.
        {"Doe", false, "", ""},
        {" John <j@d.de>", true, "John", "j@d.de"},
        {"x@y.de\r\nBcc: z@w.de", false, "", ""},
        {"Eve <e@v.de>\nBcc: z@w.de", false, "", ""},
        {"Two <a@b.de> <c@d.de>", false, "", ""},
    };
    for (const Case& c : cases)
    {
        // A fresh object for each case, as name and address are compared on failure too and must
        // then be empty.
        MailAddress out;
        EXPECT_EQ(ParseReceiverPart(wxString::FromUTF8(c.part), out), c.ok) << c.part;
        EXPECT_EQ(out.name, wxString::FromUTF8(c.name)) << c.part;
        EXPECT_EQ(out.address, wxString::FromUTF8(c.address)) << c.part;
    }
}

TEST(OutgoingMail, FootersReceiversAndRefusals)
{
    SmtpSnapshot snapshot;
    snapshot.footerText = "\n\n---\nfooter";
    snapshot.footerHtml = "<br>footer";
    OutgoingMail mail;
    int error = 0;
    // The empty parts between and after the semicolons are skipped, so this field gives two
    // receivers and no error.
    ASSERT_TRUE(MakeOutgoingMail("Me <me@x.de>", "a@b.de;;B <b@c.de>;", "S", "", "", snapshot, mail, error));
    EXPECT_EQ(mail.text, "\n\n---\nfooter"); // appended to an empty body too
    EXPECT_TRUE(mail.html.empty());           // no HTML: plain text only
    ASSERT_EQ(mail.to.size(), 2u);
    EXPECT_EQ(mail.to[1].name, "B");
    // The same mail object is filled again: the old receivers, text and HTML must be replaced, not
    // added to. With an HTML body present, the HTML footer is now used as well.
    ASSERT_TRUE(MakeOutgoingMail("me@x.de", "a@b.de", "S", "T", "<p>H</p>", snapshot, mail, error));
    EXPECT_EQ(mail.text, "T\n\n---\nfooter");
    EXPECT_EQ(mail.html, "<p>H</p><br>footer");
    EXPECT_EQ(error, 0);

    // One unusable part refuses the whole mail: "Doe" has no address, so John does not get it
    // either. A field with nothing but semicolons counts as having no receiver.
    const std::tuple<const char*, const char*, int> refused[] = {
        {"Me <me@x.de>", "Doe; John <j@d.de>", SEND_ERROR_RECEIVERS},
        {"Me <me@x.de>", "", SEND_ERROR_RECEIVERS},
        {"Me <me@x.de>", ";;", SEND_ERROR_RECEIVERS},
        {"Me <me@x.de>", "x@y.de\r\nBcc: z@w.de", SEND_ERROR_RECEIVERS},
        {"Me\r\nBcc: z@w.de <me@x.de>", "a@b.de", SEND_ERROR_SENDER},
        {"nobody", "a@b.de", SEND_ERROR_SENDER},
    };
    for (const auto& [sender, receiver, code] : refused)
    {
        // Reset so that the code compared below comes from this row and not from the one before.
        error = 0;
        EXPECT_FALSE(MakeOutgoingMail(sender, receiver, "S", "T", "", snapshot, mail, error)) << receiver;
        EXPECT_EQ(error, code) << sender << " / " << receiver;
    }
}

// Builds a mail without any server, checks the raw text, then parses it with ReadMail and compares
// the parts with what went in.
TEST(BuildMail, HeadersStructureAndBytesSurviveTheRoundTrip)
{
    OutgoingMail mail;
    mail.from = {wxString::FromUTF8("Jörg Müller"), "jm@example.org"};
    mail.to = {{wxString::FromUTF8("Änne"), "a@example.org"}, {"", "b@example.org"}};
    mail.subject = wxString::FromUTF8("Grüße\r\nBcc: evil@example.org");
    mail.text = "line one\nline two\n.\nend";
    mail.html = "<html><body><p>Hi</p></body></html>";
    mail.mailer = "Lumora ( http://lumora.example )";
    // 7 and 256 have no common factor, so i * 7 runs through all 256 byte values in each 256
    // steps. The 3000 bytes therefore contain NUL, CR and LF, which an attachment handled as text
    // would lose or change.
    std::string binary;
    for (int i = 0; i < 3000; ++i)
        binary += static_cast<char>(i * 7);
    mail.attachments = {{wxString::FromUTF8("Übersicht.pdf"), "", binary}, {"b.txt", "", "two"}};

    const std::string raw = BuildMail(mail);
    // CRLF only, and no header line the subject could have smuggled in.
    for (size_t i = 0; i < raw.size(); ++i)
    {
        if (raw[i] == '\n')
        {
            // The test for i > 0 comes first, because i - 1 would wrap around at index 0.
            ASSERT_TRUE(i > 0 && raw[i - 1] == '\r') << "bare LF at " << i;
        }
    }
    const std::string head = raw.substr(0, raw.find("\r\n\r\n") + 2);
    // This search needs a line break before the name and so misses a Bcc in the very first line.
    // The rfind from position 0 in the next check covers that one.
    EXPECT_EQ(head.find("\r\nBcc:"), std::string::npos);
    EXPECT_EQ(head.rfind("Bcc:", 0), std::string::npos);
    // The "=?" after Subject opens an encoded word: the umlauts in the subject must not go out as
    // raw bytes.
    for (const char* name : {"Date: ", "Message-Id: ", "MIME-Version: 1.0", "X-Mailer: Lumora", "Subject: =?"})
        EXPECT_NE(head.find(name), std::string::npos) << name;
    EXPECT_NE(raw.find("multipart/mixed"), std::string::npos);
    EXPECT_NE(raw.find("multipart/alternative"), std::string::npos);
    // The name as RFC 2231 gives it, not as an encoded word.
    EXPECT_NE(raw.find("filename*="), std::string::npos);

    ReceivedMail back;
    ASSERT_TRUE(ReadMail(raw.data(), raw.size(), "u", back));
    EXPECT_EQ(back.senderName, wxString::FromUTF8("Jörg Müller"));
    EXPECT_EQ(back.senderAddress, "jm@example.org");
    EXPECT_EQ(back.toName, wxString::FromUTF8("Änne"));
    // The line break came back as a single space, which leaves the injected text inside the
    // subject.
    EXPECT_EQ(back.subject, wxString::FromUTF8("Grüße Bcc: evil@example.org"));
    wxString text = back.text;
    text.Replace("\r\n", "\n");
    EXPECT_EQ(text, "line one\nline two\n.\nend");
    EXPECT_EQ(back.html, "<html><body><p>Hi</p></body></html>");
    ASSERT_EQ(back.attachments.size(), 2u);
    EXPECT_EQ(back.attachments[0].fileName, wxString::FromUTF8("Übersicht.pdf"));
    EXPECT_EQ(back.attachments[0].data, binary);
    EXPECT_EQ(back.attachments[1].data, "two");
}

TEST_F(Send, FirstOfTwoRefusedOnlyTheSecondMovesToSent)
{
    const int bad = Outbox("bad@example.org", "first");
    const int good = Outbox("Good <good@example.org>", "second");
    EmailThreadStatus status;
    EXPECT_EQ(SendAll(status), EMAIL_THREAD_DONE);
    // Both mails go over one connection: it is opened once, stays in use after the refusal and is
    // closed once.
    EXPECT_EQ(server.Calls(),
              (Calls{"OPEN", "SEND me@example.org bad@example.org", "SEND me@example.org good@example.org", "CLOSE"}));
    EXPECT_EQ(status.total.load(), 2);
    EXPECT_EQ(status.sentCount.load(), 1);
    EXPECT_EQ(status.failedCount.load(), 1);
    EXPECT_EQ(status.errorCode.load(), SEND_ERROR_RECEIVERS);
    EXPECT_EQ(Folder(bad), EMAIL_FOLDER_OUTBOX);
    EXPECT_EQ(Folder(good), EMAIL_FOLDER_SENT);
    // The receiver of the accepted mail is stored in the form it was typed, with the name, and
    // just once.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM email_receivers WHERE email='Good <good@example.org>'"), 1);
}

TEST_F(Send, EachAcceptedMailIsCommittedAtOnceAndAStopEndsTheRunBetweenMails)
{
    const int ids[] = {Outbox("a@example.org", "one"), Outbox("b@example.org", "two"),
                       Outbox("c@example.org", "three")};
    int sends = 0;
    std::vector<int> committedBeforeNext;
    // Runs on each server call and checks, when the second mail is sent, that the first is already
    // committed. The first SEND records nothing and sets sends to 1; the second records the folder
    // of ids[0], sets sends to 2 and asks for the stop. A third SEND would add a second entry and
    // fail the comparison below.
    server.onCall = [&](const std::string& call) {
        if (call.rfind("SEND", 0) != 0)
            return;
        // Read through the file and not through the test's own connection, which could show
        // changes that are not committed yet.
        if (sends > 0)
            committedBeforeNext.push_back(CommittedFolder(ids[sends - 1]));
        if (++sends == 2)
            running->RequestStop();
    };
    EmailThreadStatus status;
    EXPECT_EQ(SendAll(status), EMAIL_THREAD_DONE);
    EXPECT_EQ(committedBeforeNext, (std::vector<int>{EMAIL_FOLDER_SENT}));
    // The stop came during the second SEND, yet that mail is finished and moved. Only the third
    // one, not begun, is left in the outbox.
    EXPECT_EQ(status.sentCount.load(), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails WHERE folder_id=3"), 2);
    EXPECT_EQ(CommittedFolder(ids[1]), EMAIL_FOLDER_SENT);
    EXPECT_EQ(Folder(ids[2]), EMAIL_FOLDER_OUTBOX);

    // Without the hook the second run adds nothing to committedBeforeNext, and Clear() drops the
    // first run's calls, so the list compared below belongs to the second run alone.
    server.onCall = nullptr;
    server.Clear();
    EmailThreadStatus again;
    EXPECT_EQ(SendAll(again), EMAIL_THREAD_DONE);
    // The next run picks up just the mail that was left; those already sent are not sent again.
    EXPECT_EQ(server.Calls(), (Calls{"OPEN", "SEND me@example.org c@example.org", "CLOSE"}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails WHERE folder_id=3"), 3);
}

TEST_F(Send, RowsWithoutUsableAddressesFailBeforeSending)
{
    // The order matters for the error code: the first row fails on its receiver, so the sender
    // error of the third must not show up in errorCode.
    const int ids[] = {Outbox("garbage", "no address"), Outbox("x@y.de\r\nBcc: z@w.de", "injected"),
                       Outbox("ok@example.org", "bad sender", "Me\nBcc: z@w.de <me@example.org>")};
    EmailThreadStatus status;
    EXPECT_EQ(SendAll(status), EMAIL_THREAD_DONE);
    // The connection is opened before the rows are looked at, so OPEN and CLOSE appear although no
    // mail gets as far as SEND.
    EXPECT_EQ(server.Calls(), (Calls{"OPEN", "CLOSE"}));
    EXPECT_EQ(status.failedCount.load(), 3);
    EXPECT_EQ(status.sentCount.load(), 0);
    EXPECT_EQ(status.errorCode.load(), SEND_ERROR_RECEIVERS);
    for (int id : ids)
        EXPECT_EQ(Folder(id), EMAIL_FOLDER_OUTBOX);
}

// Covers both forms of an empty attachment, zero length data and a null pointer. Neither may fail
// the mail or show up in it.
TEST_F(Send, EmptyAttachmentsAreLeftOutAndTheMailStillGoes)
{
    const int id = Outbox("a@example.org", "with files");
    ASSERT_GT(AddAttachment(id, "empty.txt", "", 0, true, false), 0);
    ASSERT_GT(AddAttachment(id, "null.bin", nullptr, 0, true, false), 0);
    ASSERT_GT(AddAttachment(id, "full.txt", "data", 4, true, false), 0);
    EmailThreadStatus status;
    EXPECT_EQ(SendAll(status), EMAIL_THREAD_DONE);
    ASSERT_EQ(server.Accepted().size(), 1u);
    ReceivedMail back;
    // Kept in a local string, so the pointer handed to ReadMail stays valid while it reads.
    const std::string raw = server.Accepted()[0];
    ASSERT_TRUE(ReadMail(raw.data(), raw.size(), "u", back));
    ASSERT_EQ(back.attachments.size(), 1u);
    EXPECT_EQ(back.attachments[0].fileName, "full.txt");
    EXPECT_EQ(Folder(id), EMAIL_FOLDER_SENT);
}

TEST_F(Send, ConnectionFailuresAndAnEmptyOutbox)
{
    // openFails and closeFails are the words with which the server's open and close fail; empty
    // means success. After a failed open there is no SEND and no CLOSE.
    const struct
    {
        const char* openFails;
        const char* closeFails;
        bool withMail;
        Calls calls;
        int error;
    } cases[] = {
        {"ConnectFailed", "", true, {"OPEN"}, SEND_ERROR_SERVER},
        {"StartTlsFailed", "", true, {"OPEN"}, SEND_ERROR_TLS},
        {"AuthFailure", "", true, {"OPEN"}, SEND_ERROR_LOGIN},
        {"", "", false, {"OPEN", "CLOSE"}, SEND_ERROR_NONE},
        // A failed close after good sends is an error; after an earlier one it changes nothing.
        {"", "Failed", false, {"OPEN", "CLOSE"}, SEND_ERROR_GENERIC},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.openFails);
        ASSERT_TRUE(Sql(db)->Run("DELETE FROM emails"));
        if (c.withMail)
            Outbox("a@example.org", "waiting");
        server.Clear();
        server.openFails = c.openFails;
        server.closeFails = c.closeFails;
        EmailThreadStatus status;
        EXPECT_EQ(SendAll(status), EMAIL_THREAD_DONE);
        EXPECT_EQ(server.Calls(), c.calls);
        EXPECT_EQ(status.errorCode.load(), c.error);
        // Neither count can be negative, so a sum of 0 means both are 0: a mail that waits behind
        // a failed connection does not count as failed.
        EXPECT_EQ(status.sentCount.load() + status.failedCount.load(), 0);
    }
    // The refused mail sets its error first and the failing close comes second. As only the first
    // error counts, the receiver error stays and not the generic one.
    server.openFails.clear();
    server.closeFails = "Failed";
    ASSERT_TRUE(Sql(db)->Run("DELETE FROM emails"));
    Outbox("bad@example.org", "refused");
    EmailThreadStatus status;
    SendAll(status);
    EXPECT_EQ(status.errorCode.load(), SEND_ERROR_RECEIVERS);
}

// The only run in these tests that ends as FAILED and not DONE. The empty call list shows that the
// database is checked before any connection is opened.
TEST_F(Send, AClosedDatabaseFailsTheRunWithoutAServer)
{
    UseClosedDatabase();
    EmailThreadStatus status;
    EXPECT_EQ(SendAll(status), EMAIL_THREAD_FAILED);
    EXPECT_TRUE(server.Calls().empty());
}
