// The receive and delete runs against a fake maildrop and a real database file: what is
// fetched, stored and deleted in which order, the mail kept whole across failures, the
// tombstones of emptied mail, and what the stored rows of sample messages hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <wx/dir.h>
#include <wx/filename.h>

#include "app/threads.h"
#include "data/checkpoints.h"
#include "data/mailtables.h"
#include "app/datetexts.h"
#include "data/private/statements.h"
#include "data/tablefixture.h"
#include "email/emaildelete.h"
#include "email/emailreceive.h"
#include "platform/files.h"
#include "support/mailrun.h"
#include "support/dbcheck.h"
#include "support/fakepop3.h"

#include <sqlite3.h> // after wxsqlite3.h, which names its own constants alike

namespace {

using Calls = std::vector<std::string>;

std::string Mail(const std::string& subject)
{
    return "From: Anna <anna@example.org>\r\nTo: bert@example.org\r\nSubject: " + subject +
           "\r\nDate: Tue, 03 Mar 2026 10:20:30 +0000\r\n\r\nBody of " + subject + "\r\n";
}

struct Receive : TableFixture
{
    testutil::FakePop3 server;
    Pop3Snapshot snapshot;

    Receive()
    {
        snapshot.account.host = "pop.example.org";
        snapshot.account.user = "bert";
        snapshot.accountId = EmailAccountId("pop.example.org", "bert");
        snapshot.spoolDir = dir.File("spool");
        db->SetTempRoot(dir.File("spool"));
    }

    // Runs a thread to its end; the record is the caller's, as for a run in the foreground.
    template <typename Thread>
    int Run(EmailThreadStatus& status, const wxString& name)
    {
        return testutil::RunMailThread<Thread>(status, snapshot, name);
    }
    int ReceiveOnce(EmailThreadStatus& status) { return Run<EmailReceiveThread>(status, "EmailReceiveThread"); }
    int ReceiveOnce()
    {
        EmailThreadStatus status;
        return ReceiveOnce(status);
    }
    int EmptyTrash()
    {
        EmailThreadStatus status;
        return Run<EmailDeleteThread>(status, "EmailDeleteThread");
    }

    int Stored(const std::string& uid)
    {
        return Count("SELECT COUNT(*) FROM emails WHERE uid=?", DBValue(wxString::FromUTF8(uid)));
    }
    // As another process would see the file: only what is committed.
    int CommittedRows(const std::string& uid)
    {
        int n = -1;
        testutil::IntegrityOf(db->GetPath(), ("SELECT COUNT(*) FROM emails WHERE uid='" + uid + "'").c_str(), &n);
        return n;
    }
};

struct RunCase
{
    const char* name;
    std::vector<std::string> onServer;
    std::vector<std::string> storedBefore;
    bool down;
    bool deleteOnServer;
    Calls calls;
    int status, total, current, newMails;
    std::vector<std::string> leftOnServer;
};

} // namespace

TEST_F(Receive, RunsTable)
{
    const RunCase cases[] = {
        {"empty mailbox", {}, {}, false, false, {"UIDL", "QUIT"}, 2, 0, 0, 0, {}},
        {"server down", {"a"}, {}, true, false, {"UIDL", "QUIT"}, 3, 0, 0, 0, {"a"}},
        {"one of three stored", {"a", "b", "c"}, {"b"}, false, false, {"UIDL", "RETR a", "RETR c", "QUIT"}, 2, 3, 2, 2,
         {"a", "b", "c"}},
        // The stored one lingered after a run that ended between its COMMIT and its DELE; the
        // new ones are marked once their batch is committed.
        {"delete on server", {"a", "b", "c"}, {"b"}, false, true,
         {"UIDL", "RETR a", "DELE b", "RETR c", "DELE a", "DELE c", "QUIT"}, 2, 3, 2, 2, {}},
    };
    for (const RunCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Sql(db)->Run("DELETE FROM emails"));
        server.messages.clear();
        server.ClearCalls();
        for (const std::string& uid : c.onServer)
            server.Add(uid, Mail(uid));
        for (const std::string& uid : c.storedBefore)
            ASSERT_GT(AddEmail(1, uid, "x", "y", uid, "", "", wxDateTime::Now(), snapshot.accountId), 0);
        server.down = c.down;
        snapshot.deleteOnServer = c.deleteOnServer;
        EmailThreadStatus status;
        EXPECT_EQ(ReceiveOnce(status), c.status);
        EXPECT_EQ(server.Calls(), c.calls);
        EXPECT_EQ(status.total.load(), c.total);
        EXPECT_EQ(status.current.load(), c.current);
        EXPECT_EQ(status.newMailCount.load(), c.newMails);
        EXPECT_EQ(server.Uids(), c.leftOnServer);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM emails"), static_cast<int>(c.storedBefore.size()) + c.newMails);
    }
}

TEST_F(Receive, DeletionReachesTheServerOnlyAfterTheMailIsCommitted)
{
    for (const char* uid : {"m1", "m2", "m3"})
        server.Add(uid, Mail(uid));
    server.failFetchOnce = {"m2"};
    snapshot.deleteOnServer = true;
    std::vector<std::string> uncommittedDeletes;
    server.onCall = [&](const std::string& call) {
        if (call.rfind("DELE ", 0) == 0 && CommittedRows(call.substr(5)) != 1)
            uncommittedDeletes.push_back(call);
    };
    EXPECT_EQ(ReceiveOnce(), 2);
    EXPECT_EQ(server.Calls(), (Calls{"UIDL", "RETR m1", "RETR m2", "RETR m3", "DELE m1", "DELE m3", "QUIT"}));
    EXPECT_TRUE(uncommittedDeletes.empty());
    // The failed fetch is tried again by the next run and only then deleted.
    server.ClearCalls();
    EXPECT_EQ(ReceiveOnce(), 2);
    EXPECT_EQ(server.Calls(), (Calls{"UIDL", "RETR m2", "DELE m2", "QUIT"}));
    EXPECT_TRUE(server.Uids().empty());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails"), 3);
}

// The program's end stops a run in the middle: it ends without storing what it has fetched but
// not committed, which stays on the server, and the next run brings it once, deleting on the
// server only what is stored.
TEST_F(Receive, AStoppedRunLeavesWhatItDidNotCommitOnTheServerForTheNextRun)
{
    constexpr int kMails = 10;
    for (int i = 0; i < kMails; ++i)
        server.Add("m" + std::to_string(i), Mail("m" + std::to_string(i)));
    snapshot.deleteOnServer = true;
    std::vector<std::string> uncommittedDeletes;
    EmailThreadStatus status;
    auto* thread = new EmailReceiveThread(&status, wxString(), snapshot);
    server.onCall = [&](const std::string& call) {
        if (call == "RETR m5")
            thread->RequestStop(); // listed until the run has ended
        if (call.rfind("DELE ", 0) == 0 && CommittedRows(call.substr(5)) != 1)
            uncommittedDeletes.push_back(call);
    };
    ASSERT_TRUE(thread->Start());
    EXPECT_TRUE(testutil::PollUntil(
        [&] { return status.IsFinal() && !ThreadManager::Get().IsRunning("EmailReceiveThread"); }, 60000));
    const int stored = Count("SELECT COUNT(*) FROM emails");
    EXPECT_LT(stored, kMails) << "the run went on after the stop";
    EXPECT_EQ(server.Uids().size(), static_cast<size_t>(kMails - stored));
    server.onCall = [&](const std::string& call) {
        if (call.rfind("DELE ", 0) == 0 && CommittedRows(call.substr(5)) != 1)
            uncommittedDeletes.push_back(call);
    };
    EXPECT_EQ(ReceiveOnce(), 2);
    EXPECT_TRUE(server.Uids().empty());
    EXPECT_TRUE(uncommittedDeletes.empty());
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT uid) FROM emails"), kMails);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails"), kMails);
}

// Every connection opened while it lives checks foreign keys, the storing thread's too.
class ForeignKeysEverywhere
{
public:
    ForeignKeysEverywhere() { sqlite3_auto_extension(reinterpret_cast<void (*)()>(&On)); }
    ~ForeignKeysEverywhere() { sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(&On)); }

private:
    static int On(sqlite3* db, const char**, const sqlite3_api_routines*)
    {
        return sqlite3_exec(db, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
    }
};

TEST_F(Receive, AFailedCommitEndsTheRunWithoutDeletingTheMail)
{
    // A deferred constraint that only the COMMIT checks, broken by the second message's row:
    // the whole batch is lost to the database, so none of it may be deleted.
    ASSERT_TRUE(Sql(db)->Run("CREATE TABLE parent(id INTEGER PRIMARY KEY)"));
    ASSERT_TRUE(Sql(db)->Run("CREATE TABLE guard(ref INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)"));
    ASSERT_TRUE(Sql(db)->Run("CREATE TRIGGER poison AFTER INSERT ON emails WHEN NEW.uid='bad' "
                             "BEGIN INSERT INTO guard VALUES(42); END"));
    ForeignKeysEverywhere foreignKeys;
    for (const char* uid : {"good", "bad", "later"})
        server.Add(uid, Mail(uid));
    snapshot.deleteOnServer = true;
    EmailThreadStatus status;
    EXPECT_EQ(ReceiveOnce(status), 3);
    EXPECT_EQ(server.Calls(), (Calls{"UIDL", "RETR good", "RETR bad", "RETR later", "QUIT"}));
    EXPECT_EQ(server.Uids(), (std::vector<std::string>{"good", "bad", "later"}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails"), 0);
    EXPECT_EQ(status.newMailCount.load(), 0);
}

TEST_F(Receive, AMailThatCannotBeStoredStaysOnTheServerAndTheOthersOfItsBatchAreKept)
{
    // The row goes in, its attachment is refused: the mail must leave nothing behind.
    ASSERT_TRUE(Sql(db)->Run("CREATE TRIGGER refuse BEFORE INSERT ON attachments WHEN NEW.filename='no.bin' "
                             "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    server.Add("first", Mail("first"));
    server.Add("refused", "From: a@example.org\r\nSubject: refused\r\nMIME-Version: 1.0\r\n"
                          "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
                          "Content-Type: text/plain\r\n\r\ntext\r\n--b\r\nContent-Type: application/octet-stream\r\n"
                          "Content-Disposition: attachment; filename=\"no.bin\"\r\n\r\nxyz\r\n--b--\r\n");
    server.Add("last", Mail("last"));
    snapshot.deleteOnServer = true;
    EmailThreadStatus status;
    EXPECT_EQ(ReceiveOnce(status), 2);
    EXPECT_EQ(server.Calls(), (Calls{"UIDL", "RETR first", "RETR refused", "RETR last", "DELE first", "DELE last", "QUIT"}));
    EXPECT_EQ(server.Uids(), (std::vector<std::string>{"refused"}));
    EXPECT_EQ(Stored("first") + Stored("last"), 2);
    EXPECT_EQ(Stored("refused"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails WHERE subject='refused'"), 0);
    EXPECT_EQ(status.newMailCount.load(), 2);
}

TEST_F(Receive, AUidWithQuoteAndSemicolonIsStoredOnceAndSkippedNextRun)
{
    server.Add("a'b;c", Mail("quoted"));
    EXPECT_EQ(ReceiveOnce(), 2);
    EXPECT_EQ(Stored("a'b;c"), 1);
    server.ClearCalls();
    EXPECT_EQ(ReceiveOnce(), 2);
    EXPECT_EQ(server.Calls(), (Calls{"UIDL", "QUIT"}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails"), 1);
}

TEST_F(Receive, TheRecordIsFinalOnlyAfterQuitAndNoProgressReachesIt)
{
    server.Add("a", Mail("a"));
    EmailThreadStatus status;
    bool finalBeforeQuit = false;
    server.onCall = [&](const std::string& call) {
        if (call == "QUIT")
            finalBeforeQuit = status.IsFinal();
    };
    EXPECT_EQ(ReceiveOnce(status), 2);
    EXPECT_FALSE(finalBeforeQuit);
    const Calls calls = server.Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "PROGRESS DURING QUIT"), 0);
    EXPECT_EQ(calls.back(), "QUIT");
}

// The mails' blobs go into the write-ahead log while the run stores them and are copied into the
// file as it goes, never by the GUI thread; once the thread has ended, the log is empty.
TEST_F(Receive, TheLogIsCopiedWhileTheMailsAreStoredAndEmptyOnceTheRunHasEnded)
{
    // 60 KB each, some 1800 pages in all: more than the log holds before it is copied.
    std::string part;
    for (int line = 0; line < 1100; ++line)
        part += std::string(56, static_cast<char>('A' + line % 26)) + "\r\n";
    for (int i = 0; i < 120; ++i)
        server.Add("big" + std::to_string(i),
                   "From: a@example.org\r\nSubject: big\r\nMIME-Version: 1.0\r\n"
                   "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nhi\r\n"
                   "--b\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; "
                   "filename=\"a.bin\"\r\n\r\n" + part + "--b--\r\n");
    const auto size = [&](const char* suffix) { return platform::RegularFileSize(db->GetPath() + suffix); };
    const int64_t before = size("");
    int64_t largestLog = 0;
    server.onCall = [&](const std::string&) { largestLog = std::max(largestLog, size("-wal")); };
    EXPECT_EQ(ReceiveOnce(), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM attachments WHERE length(data) > 60000"), 120);
    EXPECT_LE(largestLog, int64_t{kLogRestartPages} * 4096 + 16 * 1024 * 1024);
    EXPECT_EQ(size("-wal"), 0);
    EXPECT_GT(size(""), before + 7 * 1024 * 1024);
}

// A reader of an older state (the background check of the whole file, another program) holds
// the log back through the whole run, so the copy at its end cannot be done. Once the reader has
// gone the log is emptied all the same, though nothing writes any more.
TEST_F(Receive, ALogHeldBackByAReaderIsEmptiedOnceTheReaderHasGone)
{
    std::string part;
    for (int line = 0; line < 1100; ++line)
        part += std::string(56, static_cast<char>('a' + line % 26)) + "\r\n";
    for (int i = 0; i < 40; ++i)
        server.Add("held" + std::to_string(i), "From: a@example.org\r\nSubject: held\r\n\r\n" + part);
    const auto log = [&] { return platform::RegularFileSize(db->GetPath() + "-wal"); };
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db->GetPath().utf8_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* read = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(reader, "SELECT id FROM emails UNION ALL SELECT 0;", -1, &read, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(read), SQLITE_ROW); // a read in progress: its state is kept

    EXPECT_EQ(ReceiveOnce(), 2);
    EXPECT_EQ(Stored("held39"), 1);
    EXPECT_GT(log(), 2 * 1024 * 1024) << "the reader did not hold the log back";
    sqlite3_finalize(read);
    sqlite3_close(reader);
    EXPECT_TRUE(testutil::PollUntil([&] { return log() == 0; }, 30000)) << "the log still holds " << log() << " bytes";
    EXPECT_EQ(CommittedRows("held39"), 1);
}

TEST_F(Receive, EmptiedMailIsDeletedOnTheServerAndNeverComesBack)
{
    for (const char* uid : {"r1", "r2"})
        server.Add(uid, Mail(uid));
    ASSERT_EQ(ReceiveOnce(), 2);
    const int written = AddEmail(2, "", "me", "you", "written here", "", "", wxDateTime::Now());
    ASSERT_GT(written, 0);
    ASSERT_GT(AddAttachment(written, "a.txt", "x", 1, true, false), 0);
    ASSERT_TRUE(Sql(db)->Run("UPDATE emails SET deleted=1"));

    // The server is down: the rows go all the same, the run says it failed, and the next
    // receive (server up again) neither fetches nor stores them, but deletes them there.
    server.down = true;
    server.ClearCalls();
    EXPECT_EQ(EmptyTrash(), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM attachments"), 0);
    server.down = false;
    server.ClearCalls();
    EXPECT_EQ(ReceiveOnce(), 2);
    EXPECT_EQ(server.Calls(), (Calls{"UIDL", "DELE r1", "DELE r2", "QUIT"}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails"), 0);
    EXPECT_TRUE(server.Uids().empty());
    // Once the server no longer lists them, the tombstones are forgotten.
    EXPECT_EQ(ReceiveOnce(), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM email_tombstones"), 0);
}

TEST_F(Receive, EmptyTrashDeletesOnlyListedUidsAndAnEmptyTrashAsksNoServer)
{
    EXPECT_EQ(EmptyTrash(), 2);
    EXPECT_TRUE(server.Calls().empty());

    server.Add("r1", Mail("r1"));
    server.Add("other", Mail("other"));
    ASSERT_EQ(ReceiveOnce(), 2);
    ASSERT_GT(AddEmail(1, "gone-already", "x", "y", "s", "", "", wxDateTime::Now(), snapshot.accountId), 0);
    ASSERT_GT(AddEmail(2, "", "me", "you", "written here", "", "", wxDateTime::Now()), 0);
    ASSERT_TRUE(Sql(db)->Run("UPDATE emails SET deleted=1 WHERE uid<>'other'"));
    server.ClearCalls();
    EXPECT_EQ(EmptyTrash(), 2);
    EXPECT_EQ(server.Calls(), (Calls{"UIDL", "DELE r1", "QUIT"}));
    EXPECT_EQ(server.Uids(), (std::vector<std::string>{"other"}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM email_tombstones"), 0);
}

TEST(Pop3Port, LeadingDigitsElse110)
{
    const std::pair<const char*, int> cases[] = {
        {"995", 995}, {"", 110}, {"abc", 110}, {"587x", 587}, {" 995", 110}, {"0", 110}, {"99999999999", 110},
    };
    for (const auto& [text, port] : cases)
        EXPECT_EQ(ParsePop3Port(text), port) << text;
}

TEST(Pop3Listing, MalformedLinesAreSkipped)
{
    const auto listed = platform::ParseUidlListing("1 abc\r\n2 d'e;f\r\nx y\r\n3\r\n4 two words\r\n0 zero\r\n5 last");
    EXPECT_EQ(listed, (std::vector<std::pair<long, std::string>>{{1, "abc"}, {2, "d'e;f"}, {5, "last"}}));
}

namespace {

struct FixtureRow
{
    const char* file;
    const char* sender;
    const char* receiver;
    const char* subject;
    const char* text;
    const char* html; // "" for an emptied HTML body
    const char* created; // "" for "about now"
    const char* attachments; // names joined by "|"
    const char* related;     // content ids joined by "|"
};

wxString Joined(DB& db, const wxString& sql, int id)
{
    wxString out;
    DBRows rs = Sql(db).Query(sql, DBValue(id));
    while (rs.IsOk() && rs.NextRow())
        out += (out.empty() ? "" : "|") + rs.GetAsString(0);
    return out;
}

} // namespace

TEST_F(Receive, SampleMessagesBecomeTheseRows)
{
    const wxString when = FormatDateTime(wxDateTime(static_cast<time_t>(1772533230)));
    const FixtureRow rows[] = {
        {"alternative.eml", "Anna Example <anna@example.org>", "Bert <bert@example.org>", "Alternative", "Plain body",
         "<html><body><p>HTML body</p></body></html>", "x", "", ""},
        {"related.eml", "anna@example.org", "bert@example.org", "Related", "",
         "<html><img src=\"cid:one@x\"><img src=\"cid:two@x\"></html>", "x", "", "one@x|two@x"},
        {"rfc2231.eml", "anna@example.org", "bert@example.org", "Name", "See attached", "", "x",
         "Grüße und mehr.txt", ""},
        {"latin1.eml", "anna@example.org", "bert@example.org", "Latin", "Grüße", "", "x", "", ""},
        {"subject2047.eml", "Jürgen <j@example.org>", "bert@example.org", "Grüße aus Köln", "Body", "", "x", "", ""},
        {"nodate.eml", "anna@example.org", "bert@example.org", "No date", "Body", "", "", "", ""},
        {"rfc822.eml", "anna@example.org", "bert@example.org", "Outer", "Forwarding", "", "x", "Inner note.eml", ""},
        {"doctype.eml", "anna@example.org", "bert@example.org", "Doctype", "Text", "<!doctype html><p>Page</p>", "x",
         "", ""},
        {"fragment.eml", "anna@example.org", "bert@example.org", "Fragment", "Text", "", "x", "", ""},
        {"fragmentonly.eml", "anna@example.org", "bert@example.org", "Fragment only", "", "<p>Fragment</p>", "x", "",
         ""},
        {"twoto.eml", "anna@example.org", "First <first@example.org>", "Two", "Body", "", "x", "", ""},
    };
    for (const FixtureRow& r : rows)
        server.Add(r.file, testutil::ReadFile(wxString(LUMORA_TEST_DATA_DIR "/email/") + r.file));
    const wxDateTime before = wxDateTime::Now() - wxTimeSpan::Minute();
    ASSERT_EQ(ReceiveOnce(), 2);
    for (const FixtureRow& r : rows)
    {
        SCOPED_TRACE(r.file);
        DBRows rs = Sql(db)->Query("SELECT id, sender, receiver, subject, content_text, content_html, created, "
                                          "folder_id, read, deleted FROM emails WHERE uid=?",
                                          DBValue(r.file));
        ASSERT_TRUE(rs.IsOk() && rs.NextRow());
        const int id = rs.GetInt(0);
        EXPECT_EQ(rs.GetAsString(1), wxString::FromUTF8(r.sender));
        EXPECT_EQ(rs.GetAsString(2), wxString::FromUTF8(r.receiver));
        EXPECT_EQ(rs.GetAsString(3), wxString::FromUTF8(r.subject));
        EXPECT_EQ(rs.GetAsString(4).Trim(), wxString::FromUTF8(r.text));
        EXPECT_EQ(rs.GetAsString(5).Trim(), wxString::FromUTF8(r.html));
        if (*r.created)
            EXPECT_EQ(rs.GetAsString(6), when);
        else
            EXPECT_GE(rs.GetAsString(6), FormatDateTime(before));
        EXPECT_EQ(rs.GetInt(7), 1);
        EXPECT_EQ(rs.GetInt(8) + rs.GetInt(9), 0);
        EXPECT_EQ(Joined(*db, "SELECT filename FROM attachments WHERE email_id=? AND visible=1 AND received=1 "
                              "ORDER BY id", id),
                  wxString::FromUTF8(r.attachments));
        EXPECT_EQ(Joined(*db, "SELECT cid FROM related_items WHERE email_id=? ORDER BY id", id),
                  wxString::FromUTF8(r.related));
    }
    // The parts' bytes as sent, and the inner message whole.
    EXPECT_EQ(Bytes("SELECT data FROM related_items WHERE cid='one@x'"), "\x01\x02\x03");
    EXPECT_EQ(Bytes("SELECT filename FROM related_items WHERE cid='two@x'"), "two.gif");
    EXPECT_NE(Bytes("SELECT data FROM attachments WHERE filename='Inner note.eml'").find("Subject: Inner note"),
              std::string::npos);
    EXPECT_EQ(Bytes("SELECT data FROM attachments WHERE filename LIKE 'Gr%'"), "data");
    // Nothing stays in the spool.
    EXPECT_FALSE(wxFileExists(dir.File("spool/receive.eml")));
}

TEST_F(Receive, MalformedMessagesAreStoredOrRefusedAndTheRunGoesOn)
{
    wxArrayString files;
    wxDir::GetAllFiles(LUMORA_TEST_DATA_DIR "/email/malformed", &files, "*.eml", wxDIR_FILES);
    ASSERT_FALSE(files.empty());
    for (const wxString& f : files)
        server.Add(std::string(wxFileName(f).GetName().utf8_str()), testutil::ReadFile(f));
    server.Add("big-header", "From: a@example.org\r\nX-Long: " + std::string(1 << 20, 'a') +
                                 "\r\nSubject: Big header\r\n\r\nbody\r\n");
    std::string nested = "From: a@example.org\r\nSubject: Nested\r\nMIME-Version: 1.0\r\n";
    for (int i = 0; i < 100; ++i)
        nested += "Content-Type: multipart/mixed; boundary=\"b" + std::to_string(i) + "\"\r\n\r\n--b" +
                  std::to_string(i) + "\r\n";
    nested += "Content-Type: text/plain\r\n\r\ndeep\r\n";
    for (int i = 99; i >= 0; --i)
        nested += "--b" + std::to_string(i) + "--\r\n";
    server.Add("nested", nested);
    server.Add("zz-last", Mail("last"));

    ASSERT_EQ(ReceiveOnce(), 2);
    EXPECT_EQ(Stored("zz-last"), 1);
    EXPECT_EQ(Stored("big-header"), 1);
    EXPECT_EQ(Text("SELECT content_text FROM emails WHERE uid='charset'").Left(5), wxString::FromUTF8("Grüße"));
    DBRows rs = Sql(db)->Query("SELECT filename FROM attachments UNION ALL SELECT filename FROM related_items");
    std::set<wxString> names;
    while (rs.IsOk() && rs.NextRow())
    {
        const wxString name = rs.GetAsString(0);
        EXPECT_FALSE(name.empty() || name.StartsWith(".") || name.Contains("/") || name.Contains("\\")) << name;
        names.insert(name);
    }
    for (const char* expected : {"evil2047.txt", "evil2231", "passwd"})
        EXPECT_TRUE(names.count(expected)) << expected;
    // Nothing was written beside the database but the (now empty) spool folder.
    wxArrayString left;
    wxDir::GetAllFiles(dir.Path(), &left, wxEmptyString, wxDIR_FILES | wxDIR_DIRS);
    for (const wxString& f : left)
        EXPECT_TRUE(wxFileName(f).GetFullName().StartsWith("tables.db")) << f;
}

// Damaged and foreign mail as it really arrives: each is stored (and so deleted on the server)
// and reads as its sender meant it.
TEST_F(Receive, DamagedAndForeignMailIsStoredAndReadAsSent)
{
    struct Case
    {
        const char* file;
        const char* sender;
        const char* subject;
        const char* text;        // line ends as "\n", blanks around trimmed
        const char* attachments; // names joined by "|"
    };
    const char* body = "Hello Bert,\nthe body starts at once.\nAnna";
    const Case cases[] = {
        // The body starts at the first line, with and without delivery lines in front.
        {"bodyfirst.eml", "", "", body, ""},
        {"bodyfirst-delivered.eml", "", "", body, ""},
        {"spacefirst.eml", "Anna <anna@example.org>", "Leading blank", "First body line", ""},
        {"spacefirst-delivered.eml", "Anna <anna@example.org>", "Leading blank", "First body line", ""},
        {"noblank.eml", "Anna <anna@example.org>", "No blank line", "First body line\nsecond", ""},
        // A bounce from an empty address, carrying a message without header lines.
        {"bounce.eml", "Mail Delivery System", "Undelivered Mail Returned to Sender", "This is the mail system.",
         "message.eml"},
        // The second encoded word follows one that ends in base64 padding.
        {"japanese.eml", "山田 <yamada@example.jp>", "ご注文ありがとうございました。", "ありがとうございました。", ""},
        // Raw 8-bit headers: by the charset of the body, or recognised without one.
        {"gb2312.eml", "张伟 <zhang@example.cn>", "会议通知", "明天上午开会。", ""},
        {"gb2312-nocharset.eml", "zhang@example.cn", "会议通知", "Body", ""},
        {"big5.eml", "anna@example.org", "Big5", "你好，明天見。", ""},
        {"baretext.eml", "anna@example.org", "Bare text", "Bare body", ""},
        {"emptyparts.eml", "anna@example.org", "Empty parts", "Body", ""},
        // The HTML fragment is not kept; its picture is still there to open.
        {"droppedhtml.eml", "anna@example.org", "Dropped HTML", "Plain", "pic.gif"},
    };
    for (const Case& c : cases)
        server.Add(c.file, testutil::ReadFile(wxString(LUMORA_TEST_DATA_DIR "/email/") + c.file));
    for (const char* file : {"notmail.eml", "notmail-delivered.eml"})
        server.Add(file, testutil::ReadFile(wxString(LUMORA_TEST_DATA_DIR "/email/") + file));
    snapshot.deleteOnServer = true;
    EmailThreadStatus status;
    ASSERT_EQ(ReceiveOnce(status), 2);
    EXPECT_EQ(status.newMailCount.load(), static_cast<int>(std::size(cases)) + 2);
    EXPECT_TRUE(server.Uids().empty());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        DBRows rs = Sql(db)->Query(
            "SELECT id, sender, subject, content_text, content_html, folder_id FROM emails WHERE uid=?", DBValue(c.file));
        ASSERT_TRUE(rs.IsOk() && rs.NextRow());
        const int id = rs.GetInt(0);
        EXPECT_EQ(rs.GetAsString(1), wxString::FromUTF8(c.sender));
        EXPECT_EQ(rs.GetAsString(2), wxString::FromUTF8(c.subject));
        wxString text = rs.GetAsString(3);
        text.Replace("\r\n", "\n");
        EXPECT_EQ(text.Trim().Trim(false), wxString::FromUTF8(c.text));
        EXPECT_EQ(rs.GetAsString(4), "");
        EXPECT_EQ(rs.GetInt(5), EMAIL_FOLDER_INBOX);
        EXPECT_EQ(Joined(*db, "SELECT filename FROM attachments WHERE email_id=? ORDER BY id", id),
                  wxString::FromUTF8(c.attachments));
        EXPECT_EQ(Joined(*db, "SELECT filename FROM related_items WHERE email_id=? ORDER BY id", id), "");
    }
    EXPECT_EQ(Bytes("SELECT a.data FROM attachments a JOIN emails e ON e.id=a.email_id WHERE e.uid='bounce.eml'"),
              "Message removed");
    EXPECT_EQ(Bytes("SELECT data FROM attachments WHERE filename='pic.gif'").size(), 14u);
    // What is no mail at all is its text, every line of it, delivery lines or not.
    for (const char* file : {"notmail.eml", "notmail-delivered.eml"})
    {
        const wxString text = Text("SELECT content_text FROM emails WHERE uid=?", DBValue(file));
        EXPECT_TRUE(text.StartsWith("%PDF-1.4\n%")) << text;
        EXPECT_TRUE(text.Contains("/Type /Catalog >> endobj")) << text;
    }

    server.ClearCalls();
    ASSERT_EQ(ReceiveOnce(), 2);
    EXPECT_EQ(server.Calls(), Calls({"UIDL", "QUIT"}));
}

// A message too big for memory comes through the spool file: without headers it is still
// stored whole as its text.
TEST_F(Receive, ASpooledMessageWithoutHeadersIsStoredWholeAsItsText)
{
    const std::string body = "Hello Bert,\r\n" + std::string(9 * 1024 * 1024, 'a') + "\r\nend\r\n";
    server.Add("big", "Delivered-To: bert@example.org\r\n" + body);
    ASSERT_EQ(ReceiveOnce(), 2);
    ASSERT_EQ(Stored("big"), 1);
    const wxString text = Text("SELECT content_text FROM emails WHERE uid='big'");
    EXPECT_EQ(text.length(), body.size());
    EXPECT_TRUE(text.StartsWith("Hello Bert,\r\naaa"));
    EXPECT_TRUE(text.EndsWith("a\r\nend\r\n"));
}

// Raw text in a legacy charset of the user's language: a Japanese user reads Shift_JIS.
TEST_F(Receive, ABodyWithoutCharsetIsReadInTheCharsetOfTheUsersLanguage)
{
    const char* before = getenv("LANGUAGE");
    const std::string saved = before ? before : "";
    setenv("LANGUAGE", "ja_JP", 1);
    server.Add("sjis", testutil::ReadFile(LUMORA_TEST_DATA_DIR "/email/shiftjis.eml"));
    EXPECT_EQ(ReceiveOnce(), 2);
    if (before)
        setenv("LANGUAGE", saved.c_str(), 1);
    else
        unsetenv("LANGUAGE");
    EXPECT_EQ(Text("SELECT content_text FROM emails WHERE uid='sjis'").Trim(),
              wxString::FromUTF8("こんにちは、田中です。"));
}
