// Receive and empty trash against a real Dovecot on loopback: plain, STLS and pop3s under a
// test CA, attachments arriving byte for byte, the failures that must not log in, and a line
// that drops in the middle of a session.
#include <gtest/gtest.h>

#include <random>

#include <wx/base64.h>

#include "app/threads.h"
#include "data/mailtables.h"
#include "data/private/statements.h"
#include "data/tablefixture.h"
#include "email/emaildelete.h"
#include "email/emailreceive.h"
#include "support/cuttingproxy.h"
#include "support/mailrun.h"
#include "support/dovecot.h"

namespace {

std::string Payload(int i, size_t size)
{
    std::mt19937 random(static_cast<unsigned>(i));
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// Message i; every fifth carries an attachment of 100 KB.
std::string Message(int i)
{
    std::string m = "From: Sender <sender@example.org>\r\nTo: bert@example.org\r\nSubject: Message " +
                    std::to_string(i) + "\r\nDate: Tue, 03 Mar 2026 10:20:30 +0000\r\nMIME-Version: 1.0\r\n";
    if (i % 5 != 0)
        return m + "Content-Type: text/plain\r\n\r\nBody " + std::to_string(i) + "\r\n.leading dot\r\n";
    const std::string data = Payload(i, 100 * 1024);
    const std::string encoded(wxBase64Encode(data.data(), data.size()).utf8_str());
    m += "Content-Type: multipart/mixed; boundary=\"xx\"\r\n\r\n--xx\r\nContent-Type: text/plain\r\n\r\nBody " +
         std::to_string(i) + "\r\n--xx\r\nContent-Type: application/octet-stream\r\n"
         "Content-Disposition: attachment; filename=\"part" + std::to_string(i) +
         ".bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    for (size_t p = 0; p < encoded.size(); p += 76)
        m += encoded.substr(p, 76) + "\r\n";
    return m + "--xx--\r\n";
}

struct DovecotReceive : TableFixture
{
    Pop3Snapshot snapshot;

    void Account(int port, const std::string& password = "secret")
    {
        snapshot = testutil::DovecotSnapshot(port, dir.File("spool"));
        snapshot.account.password = password;
    }

    template <typename Thread>
    int Run(EmailThreadStatus& status, const wxString& name)
    {
        return testutil::RunMailThread<Thread>(status, snapshot, name, 60000);
    }
    int ReceiveOnce(int* newMails = nullptr)
    {
        EmailThreadStatus status;
        const int result = Run<EmailReceiveThread>(status, "EmailReceiveThread");
        if (newMails)
            *newMails = status.newMailCount.load();
        return result;
    }
    int EmptyTrash()
    {
        EmailThreadStatus status;
        return Run<EmailDeleteThread>(status, "EmailDeleteThread");
    }
};

} // namespace

TEST_F(DovecotReceive, PlainStlsAndPop3sReceiveEveryMailOnceAndDeleteItWhenAsked)
{
    constexpr int kMails = 50;
    struct Case
    {
        const char* name;
        bool tlsServer, useTlsPort, implicitTls, startTls;
    };
    const Case cases[] = {
        {"plain", false, false, false, false},
        {"STLS", true, false, false, true},
        {"pop3s", true, true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Sql(db)->Run("DELETE FROM emails"));
        ASSERT_TRUE(Sql(db)->Run("DELETE FROM attachments"));
        testutil::Dovecot server(c.tlsServer);
        ASSERT_TRUE(server.Running()) << server.Log();
        for (int i = 0; i < kMails; ++i)
            server.Deliver("m" + std::to_string(i), Message(i));
        Account(c.useTlsPort ? server.TlsPort() : server.Port());
        snapshot.account.implicitTls = c.implicitTls;
        snapshot.account.startTls = c.startTls;
        if (c.tlsServer)
            snapshot.account.caFile = server.CaFile();

        int newMails = -1;
        ASSERT_EQ(ReceiveOnce(&newMails), 2) << server.Log();
        EXPECT_EQ(newMails, kMails);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM emails"), kMails);
        for (int i = 0; i < kMails; i += 5)
            EXPECT_EQ(Bytes("SELECT data FROM attachments WHERE filename=?", DBValue(wxString::Format("part%d.bin", i))),
                      Payload(i, 100 * 1024))
                << i;
        EXPECT_EQ(Text("SELECT content_text FROM emails WHERE subject='Message 1'").Trim(), "Body 1\r\n.leading dot");

        ASSERT_EQ(ReceiveOnce(&newMails), 2);
        EXPECT_EQ(newMails, 0);
        EXPECT_EQ(server.Count(), static_cast<size_t>(kMails));

        snapshot.deleteOnServer = true;
        ASSERT_EQ(ReceiveOnce(&newMails), 2);
        EXPECT_EQ(newMails, 0);
        EXPECT_EQ(server.Count(), 0u);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM emails"), kMails);
    }
}

TEST_F(DovecotReceive, RefusedConnectionsFailWithoutALoginInTheClear)
{
    testutil::Dovecot plainServer(false), tlsServer(true);
    ASSERT_TRUE(plainServer.Running()) << plainServer.Log();
    ASSERT_TRUE(tlsServer.Running()) << tlsServer.Log();
    plainServer.Deliver("m", Message(1));
    tlsServer.Deliver("m", Message(1));

    Account(plainServer.Port(), "wrong");
    EXPECT_EQ(ReceiveOnce(), 3);

    // STLS required, the server offers none: no credentials may go out.
    Account(plainServer.Port());
    snapshot.account.startTls = true;
    EXPECT_EQ(ReceiveOnce(), 3);
    const std::string log = plainServer.Log();
    EXPECT_EQ(log.find("Login: user=<bert>"), std::string::npos) << log;

    // A certificate no trusted CA signed.
    Account(tlsServer.TlsPort());
    snapshot.account.implicitTls = true;
    EXPECT_EQ(ReceiveOnce(), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails"), 0);
    EXPECT_EQ(tlsServer.Log().find("Login: user=<bert>"), std::string::npos);
}

TEST_F(DovecotReceive, EmptyTrashDeletesOnTheServerAndMailEmptiedWhileItIsDownStaysGone)
{
    testutil::Dovecot server(false);
    ASSERT_TRUE(server.Running()) << server.Log();
    for (int i = 0; i < 4; ++i)
        server.Deliver("m" + std::to_string(i), Message(i + 1));
    Account(server.Port());
    ASSERT_EQ(ReceiveOnce(), 2);
    ASSERT_EQ(Count("SELECT COUNT(*) FROM emails"), 4);

    ASSERT_TRUE(Sql(db)->Run("UPDATE emails SET deleted=1 WHERE subject IN ('Message 1', 'Message 2')"));
    EXPECT_EQ(EmptyTrash(), 2);
    EXPECT_EQ(server.Count(), 2u);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails"), 2);

    // The server cannot be reached: the rows go, the run says it failed, and the next receive
    // does not bring them back but deletes them there.
    ASSERT_TRUE(Sql(db)->Run("UPDATE emails SET deleted=1"));
    Account(testutil::FreeLoopbackPort());
    EXPECT_EQ(EmptyTrash(), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails"), 0);
    Account(server.Port());
    int newMails = -1;
    EXPECT_EQ(ReceiveOnce(&newMails), 2);
    EXPECT_EQ(newMails, 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails"), 0);
    EXPECT_EQ(server.Count(), 0u);
}

TEST_F(DovecotReceive, AConnectionDroppedMidSessionIsListedAnewAndNoMailIsLostOrStoredTwice)
{
    constexpr int kMails = 30;
    struct Case
    {
        const char* name;
        const char* command; // cut when the client sends it for the nth time; null: after
        int nth;             // nth bytes of the server's answers
        bool renumber;       // another client removes the first message while the line is down
    };
    const Case cases[] = {
        // The requests in flight are asked again in a new session.
        {"during RETR", "RETR", 8, false},
        // A message half received comes again whole, from its start.
        {"inside a message", nullptr, 250 * 1024, false},
        // The marks go with the session; the new session makes them again.
        {"during DELE", "DELE", 10, false},
        // The new session numbers the messages otherwise: no message is fetched or marked by
        // a number of the old one.
        {"renumbered", "RETR", 8, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Sql(db)->Run("DELETE FROM emails"));
        ASSERT_TRUE(Sql(db)->Run("DELETE FROM attachments"));
        testutil::Dovecot server(false);
        ASSERT_TRUE(server.Running()) << server.Log();
        for (int i = 0; i < kMails; ++i)
            server.Deliver("m" + std::to_string(i), Message(i));
        testutil::CuttingProxy line(server.Port());
        ASSERT_GT(line.Port(), 0);
        std::string removed;
        if (c.command)
            line.CutAt(0, c.command, c.nth, [&] {
                if (c.renumber)
                    removed = server.RemoveFirstMessage();
            });
        else
            line.CutAtServerBytes(0, static_cast<size_t>(c.nth));
        Account(line.Port());
        snapshot.deleteOnServer = true;

        // The run goes on in a new session and ends with every message stored and deleted.
        int newMails = -1;
        EXPECT_EQ(ReceiveOnce(&newMails), 2) << server.Log();
        EXPECT_TRUE(line.Cut());
        EXPECT_EQ(line.Sent("UIDL"), 2); // once more in the new session
        EXPECT_EQ(server.Count(), 0u);
        if (c.renumber)
            EXPECT_EQ(removed, "m0");
        // The message the other client removed may have come before the cut.
        const int expected = kMails - (removed.empty() ? 0 : 1 - Count("SELECT COUNT(*) FROM emails WHERE uid='m0'"));
        EXPECT_EQ(newMails, expected);

        EXPECT_EQ(ReceiveOnce(&newMails), 2) << server.Log();
        EXPECT_EQ(newMails, 0);
        // Every message once, each under its own uid (the name it was delivered under): a row
        // holding another message's text would leave that message stored twice and its own never.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM emails"), expected);
        EXPECT_EQ(Count("SELECT COUNT(DISTINCT uid) FROM emails"), expected);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM emails WHERE subject <> 'Message ' || substr(uid, 2)"), 0);
        for (int i = 5; i < kMails; i += 5)
            EXPECT_EQ(Bytes("SELECT data FROM attachments WHERE filename=?", DBValue(wxString::Format("part%d.bin", i))),
                      Payload(i, 100 * 1024))
                << i;
    }
}
