// The send run against a real SMTP server (aiosmtpd) on loopback under a test CA: over
// STARTTLS and smtps, what arrives byte for byte, and the failures that must not send or log in.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include <wx/filefn.h>

#include "app/threads.h"
#include "data/mailtables.h"
#include "data/private/statements.h"
#include "data/tablefixture.h"
#include "email/emailsend.h"
#include "email/mailread.h"
#include "support/peerserver.h"
#include "support/testca.h"
#include "support/testutil.h"

namespace {

// The server of tests/data/smtp/smtp_peer.py in one of its modes.
class SmtpPeer
{
public:
    // Certificates are written to the temporary directory first, because the script gets their
    // paths as arguments. A constructor cannot hold a gtest ASSERT, so a failure just leaves
    // m_script null. Port() then gives 0, and the tests stop at their ASSERT_GT on the port.
    explicit SmtpPeer(const std::string& mode)
    {
        const std::string root(m_dir.Path().utf8_str());
        if (!testutil::MakeTestCertificates(root))
            return;
        m_script = std::make_unique<LoopbackScript>(
            "smtp/smtp_peer.py", std::vector<std::string>{mode, root, root + "cert.pem", root + "key.pem"});
    }
    int Port() const { return m_script ? m_script->Port() : 0; }
    std::string CaFile() const { return std::string(m_dir.File("ca.pem").utf8_str()); }
    std::string Log() const { return testutil::ReadFile(m_dir.File("log.txt")); }
    // The messages that arrived, in order, with the envelope's receivers.
    std::vector<std::pair<std::string, std::string>> Messages() const
    {
        // Files are numbered from 000 without gaps, so the first missing .eml ends the list: with
        // 000.eml and 001.eml present, n stops at 2.
        std::vector<std::pair<std::string, std::string>> out;
        for (int n = 0; wxFileExists(m_dir.File(wxString::Format("%03d.eml", n))); ++n)
            out.emplace_back(testutil::ReadFile(m_dir.File(wxString::Format("%03d.eml", n))),
                             testutil::ReadFile(m_dir.File(wxString::Format("%03d.rcpt", n))));
        return out;
    }

private:
    // Declared before m_script so that it is destroyed after it: members go in reverse order, and
    // the script works with files in this directory.
    testutil::TempDir m_dir;
    std::unique_ptr<LoopbackScript> m_script;
};

struct PeerSend : TableFixture
{
    SmtpSnapshot snapshot;

    // Call this before SendAll, which hands the snapshot to the thread. The two TLS flags are
    // independent here; the tests set exactly one of them.
    void Account(const SmtpPeer& peer, bool implicitTls, bool startTls, const std::string& password = "secret")
    {
        // Starting from a fresh account keeps values of an earlier pass, such as a cleared caFile,
        // from leaking into the next one.
        snapshot.account = platform::SmtpAccount();
        snapshot.account.host = "127.0.0.1";
        snapshot.account.port = peer.Port();
        snapshot.account.user = "bert";
        snapshot.account.password = password;
        snapshot.account.implicitTls = implicitTls;
        snapshot.account.startTls = startTls;
        snapshot.account.caFile = peer.CaFile();
        snapshot.mailer = "Lumora ( http://lumora.example )";
    }

    // Runs one send thread to its end and returns its final status. The caller's status object is
    // written by the thread, so it has to outlive the run.
    int SendAll(EmailThreadStatus& status)
    {
        auto* thread = new EmailSendThread(&status, wxString(), snapshot);
        EXPECT_TRUE(thread->Start());
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // A final status alone is not enough: the thread may still be registered at that moment.
        // Waiting until its name is gone as well lets the next pass start its own thread and keeps
        // status alive long enough. The deadline turns a hanging run into a failed test.
        while (!(status.IsFinal() && !ThreadManager::Get().IsRunning("EmailSendThread")) &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(status.IsFinal());
        return status.status.load();
    }
    int Folder(int id) { return Int("SELECT folder_id FROM emails WHERE id=?", id); }
};

// A linear congruential generator, so the same seed gives the same bytes in each run. Unsigned
// arithmetic wraps by definition. Bits 16 to 23 are taken for each byte: seed 1 gives 1103527590,
// shifted 16838, and so 0xC6 as the first byte.
std::string RandomBytes(int seed, size_t size)
{
    std::string bytes(size, '\0');
    unsigned value = static_cast<unsigned>(seed);
    for (char& c : bytes)
    {
        value = value * 1103515245u + 12345u;
        c = static_cast<char>(value >> 16);
    }
    return bytes;
}

} // namespace

TEST_F(PeerSend, AMailWithUmlautsHtmlAndTwoAttachmentsArrivesOnceOverStartTlsAndSmtps)
{
    for (const char* mode : {"starttls", "smtps"})
    {
        SCOPED_TRACE(mode);
        SmtpPeer peer(mode);
        ASSERT_GT(peer.Port(), 0);
        // Exactly one kind of TLS is on: implicit for smtps, the STARTTLS upgrade for the other
        // mode.
        const bool smtps = std::string(mode) == "smtps";
        Account(peer, smtps, !smtps);
        // Both passes share one database. Emptying the tables keeps the mail and files of the
        // first pass out of the second one's counts.
        ASSERT_TRUE(Sql(db)->Run("DELETE FROM attachments"));
        ASSERT_TRUE(Sql(db)->Run("DELETE FROM emails"));
        // The values are chosen to break a careless writer: umlauts in names, two receivers in one
        // field, a line break in the subject that would start a Bcc header, and a body line
        // holding just a dot, which ends the data in SMTP unless it is escaped.
        const int id = AddEmail(EMAIL_FOLDER_OUTBOX, "", wxString::FromUTF8("Jörg Müller <jm@example.org>"),
                                wxString::FromUTF8("Änne Groß <a@example.org>;b@example.org"),
                                wxString::FromUTF8("Grüße\r\nBcc: x@example.org"), "Text\n.\nend",
                                "<html><body><b>Fett</b></body></html>", wxDateTime::Now());
        ASSERT_GT(id, 0);
        // Different seeds and sizes make swapped or mixed up attachments show; the 200000 bytes
        // also make the message a large one.
        const std::string first = RandomBytes(1, 200000), second = RandomBytes(2, 3);
        ASSERT_GT(AddAttachment(id, wxString::FromUTF8("Bild ä.jpg"), first.data(), first.size(), true, false), 0);
        ASSERT_GT(AddAttachment(id, "b.bin", second.data(), second.size(), true, false), 0);

        EmailThreadStatus status;
        EXPECT_EQ(SendAll(status), EMAIL_THREAD_DONE);
        EXPECT_EQ(status.errorCode.load(), SEND_ERROR_NONE) << peer.Log();
        EXPECT_EQ(status.sentCount.load(), 1);
        EXPECT_EQ(Folder(id), EMAIL_FOLDER_SENT);
        EXPECT_NE(peer.Log().find("AUTH ok"), std::string::npos);

        const auto messages = peer.Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].second, "a@example.org,b@example.org");
        const std::string& raw = messages[0].first;
        // The +2 keeps the line break of the last header and drops the blank line. Without any
        // blank line, npos + 2 wraps to 1, head is a single character and the header checks below
        // fail.
        const std::string head = raw.substr(0, raw.find("\r\n\r\n") + 2);
        // Each name starts with a line feed so that it matches only at the start of a line. The
        // one put before head lets the very first header match too.
        for (const char* name : {"\nDate: ", "\nMessage-Id: <", "\nMIME-Version: 1.0", "\nX-Mailer: Lumora"})
            EXPECT_NE(("\n" + head).find(name), std::string::npos) << name;
        EXPECT_EQ(("\n" + head).find("\nBcc:"), std::string::npos);
        // Equal first and last positions mean that the header is not repeated. A missing one would
        // pass here, but the subject comparison below would catch it.
        EXPECT_EQ(("\n" + head).find("\nSubject:"), ("\n" + head).rfind("\nSubject:"));
        EXPECT_NE(raw.find("multipart/mixed"), std::string::npos);
        EXPECT_NE(raw.find("multipart/alternative"), std::string::npos);

        ReceivedMail back;
        ASSERT_TRUE(ReadMail(raw.data(), raw.size(), "u", back));
        EXPECT_EQ(back.senderName, wxString::FromUTF8("Jörg Müller"));
        EXPECT_EQ(back.toName, wxString::FromUTF8("Änne Groß"));
        // The line break in the subject has become one space, so the Bcc text is plain subject
        // text and no header.
        EXPECT_EQ(back.subject, wxString::FromUTF8("Grüße Bcc: x@example.org"));
        wxString text = back.text;
        // Line ends may come back as CRLF, so they are brought to LF before the comparison with
        // the stored text.
        text.Replace("\r\n", "\n");
        EXPECT_EQ(text, "Text\n.\nend");
        EXPECT_EQ(back.html, "<html><body><b>Fett</b></body></html>");
        ASSERT_EQ(back.attachments.size(), 2u);
        EXPECT_EQ(back.attachments[0].fileName, wxString::FromUTF8("Bild ä.jpg"));
        EXPECT_EQ(back.attachments[0].data, first);
        EXPECT_EQ(back.attachments[1].data, second);
    }
}

TEST_F(PeerSend, FailuresKeepTheMailAndNameTheirCause)
{
    // The last four fields are expectations: the error code, the run's sent count, the messages
    // found at the server, and whether the log mentions AUTH at all.
    const struct
    {
        const char* name;
        const char* mode;
        const char* receiver;
        std::string password;
        bool trustCa;
        int error;
        int sent;
        int arrived;
        bool authSeen;
    } cases[] = {
        {"refused receiver", "starttls", "bad@example.org", "secret", true, SEND_ERROR_RECEIVERS, 0, 0, true},
        // The others get it; the refused one is reported.
        {"one of two refused", "starttls", "bad@example.org;good@example.org", "secret", true, SEND_ERROR_RECEIVERS,
         1, 1, true},
        {"wrong password", "starttls", "a@example.org", "wrong", true, SEND_ERROR_LOGIN, 0, 0, true},
        {"no STARTTLS offered", "plain", "a@example.org", "secret", true, SEND_ERROR_TLS, 0, 0, false},
        {"unknown CA", "starttls", "a@example.org", "secret", false, SEND_ERROR_TLS, 0, 0, false},
        {"dropped in DATA", "drop", "a@example.org", "secret", true, SEND_ERROR_RECEIVERS, 0, 0, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new server for each case, so its log and its messages start empty.
        SmtpPeer peer(c.mode);
        ASSERT_GT(peer.Port(), 0);
        // STARTTLS is demanded in each case, also from the "plain" server that does not offer it.
        // That run has to end with a TLS error before the password goes out.
        Account(peer, false, true, c.password);
        if (!c.trustCa)
            snapshot.account.caFile.clear(); // the system's CAs do not know the test CA
        ASSERT_TRUE(Sql(db)->Run("DELETE FROM emails"));
        const int id = AddEmail(EMAIL_FOLDER_OUTBOX, "", "Me <me@example.org>", c.receiver, "S", "T", "",
                                wxDateTime::Now());
        EmailThreadStatus status;
        // DONE only says that the run came to its end. Whether mails failed is told by errorCode
        // and the counts.
        EXPECT_EQ(SendAll(status), EMAIL_THREAD_DONE);
        EXPECT_EQ(status.errorCode.load(), c.error) << peer.Log();
        EXPECT_EQ(status.sentCount.load(), c.sent);
        // A mail that at least one receiver got goes to Sent even though an error is reported, as
        // in "one of two refused"; otherwise it stays in the outbox.
        EXPECT_EQ(Folder(id), c.sent ? EMAIL_FOLDER_SENT : EMAIL_FOLDER_OUTBOX);
        EXPECT_EQ(peer.Messages().size(), static_cast<size_t>(c.arrived));
        // Just "AUTH" is searched, not "AUTH ok", so a rejected login counts as seen. For the two
        // TLS failures it must be absent: no login was tried.
        EXPECT_EQ(peer.Log().find("AUTH") != std::string::npos, c.authSeen) << peer.Log();
    }
}
