// The database object: binding, failure values, the checks after opening, per-thread
// connections and the clean-up at destruction.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <semaphore>
#include <thread>
#include <vector>

#include <wx/filename.h>

#include "app/notice.h"
#include "data/checkpoints.h"
#include "data/db.h"
#include "data/private/statements.h"
#include "platform/files.h"
#include "support/dbcheck.h"
#include "support/emailfixture.h"
#include "support/globaldb.h"
#include "support/testutil.h"

// After wxsqlite3.h, whose enums reuse names that sqlite3.h defines as macros.
#include <sqlite3.h>

namespace {

using testutil::GlobalDB;

struct DBFixture : ::testing::Test
{
    testutil::TempDir dir;
    testutil::NoticeCatcher notices;
    wxString path = dir.File("test.db");
};

// ---------------------------------------------------------------------------------------------
struct BindCase
{
    const char* name;
    std::vector<DBValue> values;
    const char* expected; // typeof and quote of ?1 and ?2
};

TEST_F(DBFixture, BindsNonEmptyParametersInOrder)
{
    DB db(path);
    ASSERT_TRUE(db.IsUsable());
    static const unsigned char bytes[] = {0x00, 0xff, 0x41};
    const std::vector<BindCase> cases = {
        {"text then integer among empties", {DBValue(), DBValue("x"), DBValue(), DBValue(5), DBValue(), DBValue()},
         "text 'x' integer 5"},
        {"integers", {DBValue(-7), DBValue(2147483647), DBValue(), DBValue(), DBValue(), DBValue()},
         "integer -7 integer 2147483647"},
        {"blob with a zero byte", {DBValue(bytes, 3), DBValue(""), DBValue(), DBValue(), DBValue(), DBValue()},
         "blob X'00FF41' text ''"},
        {"quote inside text", {DBValue("it's"), DBValue(), DBValue(), DBValue(), DBValue(), DBValue(0)},
         "text 'it''s' integer 0"},
        {"all empty", {DBValue(), DBValue(), DBValue(), DBValue(), DBValue(), DBValue()}, "null NULL null NULL"},
    };
    for (const BindCase& c : cases)
    {
        const auto& v = c.values;
        DBRows rs = Sql(db).Query("SELECT typeof(?1) || ' ' || quote(?1) || ' ' || typeof(?2) || ' ' || quote(?2)",
                                  v[0], v[1], v[2], v[3], v[4], v[5]);
        ASSERT_TRUE(rs.IsOk()) << c.name;
        ASSERT_TRUE(rs.NextRow()) << c.name;
        EXPECT_EQ(rs.GetAsString(0), c.expected) << c.name;
    }
}

TEST_F(DBFixture, TextGoesInAsUtf8AndCountsItsBytes)
{
    const wxString text = wxString::FromUTF8("\xc3\x84rger \xe2\x82\xac");
    DBValue v(text);
    EXPECT_EQ(v.kind, DBValue::Text);
    EXPECT_EQ(v.value, 10); // Ä and € take 2 and 3 bytes
    DB db(path);
    EXPECT_EQ(Sql(db).QueryInt("SELECT 1", 0), 1);
    DBRows rs = Sql(db).Query("SELECT ?, length(?1), length(CAST(?1 AS BLOB))", v);
    ASSERT_TRUE(rs.NextRow());
    EXPECT_EQ(rs.GetAsString(0), text);
    EXPECT_EQ(rs.GetInt(1), 7);
    EXPECT_EQ(rs.GetInt(2), 10);
}

TEST_F(DBFixture, TypedQueriesGiveTheirValues)
{
    DB db(path);
    // One row whose column is NULL: 0, not the default.
    EXPECT_EQ(Sql(db).QueryInt("SELECT MAX(sort) FROM bookmarks WHERE id < 0", 42), 0);
    EXPECT_EQ(Sql(db).QueryInt("SELECT id FROM bookmarks WHERE id < 0", 42), 42);
    EXPECT_EQ(Sql(db).QueryInt("SELECT nonsense FROM nowhere", 42), 42);
    EXPECT_TRUE(db.LastStatementFailed());
    EXPECT_EQ(Sql(db).QueryString("SELECT NULL", "d"), "");
    EXPECT_EQ(Sql(db).QueryString("SELECT label FROM bookmarks WHERE id < 0", "d"), "d");
    EXPECT_EQ(Sql(db).QueryString("SELEC", "d"), "d");
    const wxArrayString row = Sql(db).GetRowAsStrings("SELECT 1, NULL, 'a b', 2.5");
    ASSERT_EQ(row.size(), 4u);
    EXPECT_EQ(row[0], "1");
    EXPECT_EQ(row[1], "");
    EXPECT_EQ(row[2], "a b");
    EXPECT_EQ(row[3], "2.5");
    EXPECT_TRUE(Sql(db).GetRowAsStrings("SELECT 1 WHERE 0").empty());
    EXPECT_TRUE(Sql(db).GetRowAsStrings("broken").empty());
}

TEST_F(DBFixture, FailedStatementsGiveZeroAndAreRecorded)
{
    DB db(path);
    ASSERT_TRUE(Sql(db).Execute("CREATE TABLE u (k TEXT NOT NULL UNIQUE);"));
    EXPECT_EQ(Sql(db).Update("INSERT INTO u (k) VALUES(?);", DBValue("a")), 1);
    EXPECT_FALSE(db.LastStatementFailed());

    // A constraint violation gives 0, but is not mistaken for "no row matched".
    EXPECT_EQ(Sql(db).Update("INSERT INTO u (k) VALUES(?);", DBValue("a")), 0);
    EXPECT_TRUE(db.LastStatementFailed());
    EXPECT_TRUE(db.GetLastError().Contains("UNIQUE")) << db.GetLastError();

    EXPECT_EQ(Sql(db).Update("DELETE FROM u WHERE k=?;", DBValue("zzz")), 0);
    EXPECT_FALSE(db.LastStatementFailed());

    EXPECT_EQ(Sql(db).Update("INSERT INTO missing VALUES(1);"), 0);
    EXPECT_TRUE(db.LastStatementFailed());
    DBRows rs = Sql(db).Query("SELECT * FROM missing");
    EXPECT_FALSE(rs.IsOk());
}

TEST_F(DBFixture, ExecuteAndExecuteSqlReportSqlErrors)
{
    DB db(path);
    GlobalDB global(&db);
    EXPECT_TRUE(Sql(db).Execute("CREATE TABLE a (x); INSERT INTO a VALUES(1); INSERT INTO a VALUES(2);"));
    EXPECT_EQ(Sql(db).QueryInt("SELECT count(*) FROM a", -1), 2);
    EXPECT_FALSE(Sql(db).Execute("INSERT INTO a VALUES(3); INSERT INTO nowhere VALUES(1);"));
    EXPECT_FALSE(Sql(db).Execute("this is not sql"));

    EXPECT_TRUE(ExecuteSql("DELETE FROM a WHERE x=99;")); // no row, no error
    EXPECT_FALSE(ExecuteSql("DELETE FROM nowhere;"));
    EXPECT_FALSE(ExecuteSql("COMMIT;")); // no transaction open: changes 0 rows and must not read as success
    EXPECT_TRUE(ExecuteSql("BEGIN;"));
    EXPECT_TRUE(ExecuteSql("INSERT INTO a VALUES(4);"));
    EXPECT_TRUE(ExecuteSql("COMMIT;"));
    EXPECT_EQ(Sql(db).QueryInt("SELECT count(*) FROM a WHERE x=4", -1), 1);
}

TEST_F(DBFixture, AFailedCommitIsAFailureAndLeavesNoTransactionOpen)
{
    DB db(path);
    GlobalDB global(&db);
    ASSERT_TRUE(Sql(db).Execute("PRAGMA foreign_keys=ON; CREATE TABLE p (id INTEGER PRIMARY KEY);"
                                "CREATE TABLE c (pid INTEGER REFERENCES p(id) DEFERRABLE INITIALLY DEFERRED);"));
    ASSERT_TRUE(ExecuteSql("BEGIN;"));
    ASSERT_TRUE(ExecuteSql("INSERT INTO c VALUES(5);"));
    EXPECT_FALSE(ExecuteSql("COMMIT;")); // the deferred key check fails here
    EXPECT_TRUE(Sql(db).GetConnection()->GetAutoCommit());
    EXPECT_EQ(Sql(db).QueryInt("SELECT count(*) FROM c", -1), 0);
    // The next transaction starts cleanly instead of joining the failed one.
    EXPECT_TRUE(ExecuteSql("BEGIN;"));
    EXPECT_TRUE(ExecuteSql("INSERT INTO p VALUES(1);"));
    EXPECT_TRUE(ExecuteSql("COMMIT;"));
    EXPECT_EQ(Sql(db).QueryInt("SELECT count(*) FROM p", -1), 1);

    ASSERT_EQ(Sql(db).Update("BEGIN;"), 0);
    ASSERT_EQ(Sql(db).Update("INSERT INTO c VALUES(6);"), 1);
    EXPECT_EQ(Sql(db).Update("END;"), 0);
    EXPECT_TRUE(db.LastStatementFailed());
    EXPECT_TRUE(Sql(db).GetConnection()->GetAutoCommit());
}

TEST_F(DBFixture, UnopenablePathTellsTheUserAndEveryOperationFails)
{
    const wxString bad = dir.File("no-such-folder/test.db");
    DB db(bad);
    GlobalDB global(&db);
    ASSERT_EQ(notices.messages.size(), 1u);
    EXPECT_EQ(notices.messages[0], "DB_COULD_NOT_OPEN");
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(db.GetState(), DB::State::NotOpened);
    EXPECT_FALSE(db.MayBeBackedUp());
    EXPECT_FALSE(Sql(db).Query("SELECT 1").IsOk());
    EXPECT_EQ(Sql(db).Update("CREATE TABLE x (a)"), -1);
    EXPECT_EQ(Sql(db).QueryInt("SELECT 1", 7), 7);
    EXPECT_EQ(Sql(db).QueryString("SELECT 'a'", "d"), "d");
    EXPECT_TRUE(Sql(db).GetRowAsStrings("SELECT 1").empty());
    EXPECT_FALSE(Sql(db).Execute("SELECT 1"));
    EXPECT_FALSE(ExecuteSql("SELECT 1"));
    EXPECT_FALSE(db.CreateSchema());
    EXPECT_EQ(Sql(db).GetConnection(), nullptr);
    EXPECT_FALSE(wxFileName::Exists(dir.File("no-such-folder")));
    EXPECT_EQ(notices.messages.size(), 1u);
}

// Opened on another thread, the object keeps its notice until the GUI thread takes it over.
TEST_F(DBFixture, OpenedOffTheGuiThreadTellsTheUserOnlyWhenTakenOver)
{
    std::unique_ptr<DB> db;
    std::thread([&] { db = std::make_unique<DB>(dir.File("no-such-folder/test.db"), SchemaDefaults(), DB::OffGuiThread()); })
        .join();
    EXPECT_EQ(db->GetState(), DB::State::NotOpened);
    EXPECT_TRUE(notices.messages.empty());
    db->FinishOpening();
    ASSERT_EQ(notices.messages.size(), 1u);
    EXPECT_EQ(notices.messages[0], "DB_COULD_NOT_OPEN");
    db->FinishOpening();
    EXPECT_EQ(notices.messages.size(), 1u);
}

// A file that is not a database, and a database with a damaged page.
TEST_F(DBFixture, DamagedFileIsReportedLeftAloneAndNotBackedUp)
{
    std::string damaged;
    {
        const wxString good = dir.File("good.db");
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(good.utf8_str(), &raw), SQLITE_OK);
        sqlite3_exec(raw, "CREATE TABLE t (a TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
                          "WHERE i < 2000) INSERT INTO t SELECT printf('%0100d', i) FROM n;",
                     nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        damaged = testutil::ReadFile(good);
        ASSERT_GT(damaged.size(), 4096u * 3);
        for (size_t i = 4096 * 2 + 8; i < 4096 * 2 + 600; ++i) // scribble over a b-tree page
            damaged[i] = static_cast<char>(i * 7);
    }
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"text file", std::string("These are not the bytes of a database. ", 40) + std::string(4000, 'x')},
        {"damaged page", damaged},
    };
    for (const auto& [name, bytes] : cases)
    {
        notices.messages.clear();
        const wxString file = dir.File(wxString(name) + ".db");
        ASSERT_TRUE(testutil::WriteFile(file, bytes));
        {
            DB db(file);
            EXPECT_EQ(db.GetState(), DB::State::Damaged) << name;
            EXPECT_FALSE(db.IsOpen()) << name;
            EXPECT_FALSE(db.MayBeBackedUp()) << name;
            EXPECT_EQ(Sql(db).Update("CREATE TABLE x (a)"), -1) << name;
            ASSERT_EQ(notices.messages.size(), 1u) << name;
            EXPECT_EQ(notices.messages[0], "DB_DAMAGED") << name;
        }
        EXPECT_TRUE(testutil::ReadFile(file) == bytes) << name << ": the file was changed";
        EXPECT_FALSE(wxFileName::FileExists(file + "-wal")) << name;
    }
}

// A healthy database that cannot be written is read, never reported damaged, and the user is
// told once that changes are not kept. Run in a child that is not root (root may write
// anywhere).
TEST_F(DBFixture, UnwritableDatabaseIsOpenedForReadingAndTheUserIsTold)
{
    struct Case
    {
        const char* what;
        mode_t folderMode, fileMode;
        bool walLeftOver; // an unclean exit left committed rows in the -wal file
    } cases[] = {
        {"folder cannot be written", 0555, 0666, false},
        {"file cannot be written", 0777, 0444, false},
        {"folder cannot be written, -wal left over", 0555, 0666, true},
    };
    ASSERT_EQ(chmod(dir.Path().fn_str(), 0755), 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const wxString folder = dir.File(wxString::Format("ro%o%o%d/", c.folderMode, c.fileMode, c.walLeftOver));
        const wxString file = folder + "lumora.db";
        ASSERT_TRUE(wxFileName::Mkdir(folder, 0755));
        {
            DB db(file);
            ASSERT_TRUE(Sql(db).Run("INSERT INTO bookmarks (url) VALUES('https://mine.example/');"));
        }
        if (c.walLeftOver)
        {
            const testutil::ChildResult killed = testutil::RunInChild([&] {
                DB db(file);
                Sql(db).Execute("PRAGMA wal_autocheckpoint=0;");
                Sql(db).Run("INSERT INTO bookmarks (url) VALUES('https://late.example/');");
                raise(SIGKILL);
                return std::string();
            });
            ASSERT_TRUE(WIFSIGNALED(killed.status));
            ASSERT_TRUE(wxFileName::FileExists(file + "-wal"));
            for (const char* extra : {"-wal", "-shm"})
                ASSERT_EQ(chmod((file + extra).fn_str(), 0644), 0);
        }
        ASSERT_EQ(chmod(file.fn_str(), c.fileMode), 0);
        ASSERT_EQ(chmod(folder.fn_str(), c.folderMode), 0);
        const std::string bytes = testutil::ReadFile(file);

        const testutil::ChildResult child = testutil::RunInChild([&] {
            if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
                return std::string("cannot leave root");
            testutil::NoticeCatcher told;
            DB db(file);
            GlobalDB global(&db);
            int workerRows = -1;
            std::thread worker([&] {
                std::unique_ptr<DB> own = DB::OpenForThisThread();
                workerRows = Sql(own)->QueryInt("SELECT count(*) FROM bookmarks", -1);
            });
            worker.join();
            const bool written = Sql(db).Run("INSERT INTO bookmarks (url) VALUES('https://lost.example/');");
            wxString out = wxString::Format("usable %d, read-only %d, rows %d, worker rows %d, written %d, told:",
                                            db.IsUsable(), db.IsReadOnly(),
                                            Sql(db).QueryInt("SELECT count(*) FROM bookmarks", -1), workerRows, written);
            for (const wxString& m : told.messages)
                out << " " << m;
            return out.utf8_string();
        });
        const int rows = c.walLeftOver ? 5 : 4;
        EXPECT_EQ(child.output, wxString::Format("usable 1, read-only 1, rows %d, worker rows %d, written 0, told: "
                                                 "DB_READ_ONLY",
                                                 rows, rows)
                                    .utf8_string());
        EXPECT_TRUE(WIFEXITED(child.status));
        EXPECT_TRUE(testutil::ReadFile(file) == bytes) << "the file was changed";
        if (!c.walLeftOver)
        {
            EXPECT_FALSE(wxFileName::FileExists(file + "-wal"));
        }
        chmod(folder.fn_str(), 0755);
    }
}

// Fills a table over many pages and leaves it with a clean close; the root page of that table.
long long MakeClosedDatabase(const wxString& path)
{
    DB db(path);
    EXPECT_TRUE(Sql(db).Execute("CREATE TABLE t (a TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n "
                                "WHERE i < 2000) INSERT INTO t SELECT printf('%0100d', i) FROM n;"));
    return Sql(db).QueryInt("SELECT rootpage FROM sqlite_master WHERE name = 't'", 0);
}

bool WaitForCheck(const DB& db)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (db.IsCheckPending() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    return !db.IsCheckPending();
}

struct UncleanExitCase
{
    const char* name;
    bool crashed;                                  // the crash marker was found at start-up
    std::function<void(const wxString&)> meddle;   // what happened to the files after the close
    bool checkedAtOpen;
};

TEST_F(DBFixture, OnlyAnUncleanExitChecksTheWholeFileBeforeUse)
{
    const auto nothing = [](const wxString&) {};
    const std::vector<UncleanExitCase> cases = {
        {"clean close", false, nothing, false},
        {"crash marker found", true, nothing, true},
        {"killed while open: no mark",
         false, [](const wxString& p) { ::unlink(DB::CleanCloseMarkPath(p).fn_str()); }, true},
        {"mark of another file", false,
         [](const wxString& p) { testutil::WriteFile(DB::CleanCloseMarkPath(p), "1 2 3 4.5\n"); }, true},
        {"write-ahead log left behind", false,
         [](const wxString& p) { testutil::WriteFile(p + "-wal", std::string(4096, 'w')); }, true},
    };
    for (const UncleanExitCase& c : cases)
    {
        const wxString file = dir.File(wxString(c.name).BeforeFirst(':') + ".db");
        const long long page = MakeClosedDatabase(file);
        ASSERT_GT(page, 1) << c.name;
        ASSERT_TRUE(wxFileName::FileExists(DB::CleanCloseMarkPath(file))) << c.name;
        testutil::DamagePageSilently(file, page);
        c.meddle(file);
        notices.messages.clear();

        SchemaDefaults defaults;
        defaults.lastRunCrashed = c.crashed;
        DB db(file, defaults);
        EXPECT_FALSE(db.MayBeBackedUp()) << c.name;
        if (c.checkedAtOpen)
        {
            EXPECT_EQ(db.GetState(), DB::State::Damaged) << c.name;
            EXPECT_EQ(notices.messages.size(), 1u) << c.name;
            continue;
        }
        EXPECT_EQ(db.GetState(), DB::State::Open) << c.name;
        // Gone while the file is open, so that a crash leaves none.
        EXPECT_FALSE(wxFileName::FileExists(DB::CleanCloseMarkPath(file))) << c.name;
        db.StartBackgroundCheck();
        ASSERT_TRUE(WaitForCheck(db)) << c.name;
        EXPECT_FALSE(db.MayBeBackedUp()) << c.name;
    }
    // The damage found in the background leaves no mark: the next start checks before use.
    const wxString file = dir.File("clean close.db");
    EXPECT_FALSE(wxFileName::FileExists(DB::CleanCloseMarkPath(file)));
    DB again(file, SchemaDefaults());
    EXPECT_EQ(again.GetState(), DB::State::Damaged);
}

TEST_F(DBFixture, SoundFileClosedCleanlyPassesTheBackgroundCheck)
{
    MakeClosedDatabase(path);
    DB db(path, SchemaDefaults());
    ASSERT_TRUE(db.IsUsable());
    EXPECT_FALSE(db.MayBeBackedUp()); // not vouched for yet
    db.StartBackgroundCheck();
    ASSERT_EQ(Sql(db).Update("INSERT INTO t VALUES('written while the check runs')"), 1);
    ASSERT_TRUE(WaitForCheck(db));
    EXPECT_TRUE(db.MayBeBackedUp());
    EXPECT_TRUE(notices.messages.empty());
}

// Mails over some hundred pages, closed cleanly; a leaf page of the mail table halfway through it.
long long MakeClosedMailDatabase(const wxString& path, int mails)
{
    DB db(path);
    testutil::EmailFixtureShape shape;
    shape.count = mails;
    EXPECT_TRUE(testutil::FillEmailFixture(db, shape));
    return testutil::MiddleMailPage(db);
}

// A page that turns out damaged while rows are read (the file was closed cleanly, so nothing
// checked it): the rows end where it lies, the statement counts as failed, the user is told
// once and only after the event at hand, and the file is checked whole at the next start.
TEST_F(DBFixture, DamagedPageMetWhileReadingEndsTheRowsAndIsTold)
{
    constexpr int kMails = 600;
    for (const bool onWorker : {false, true})
    {
        SCOPED_TRACE(onWorker ? "a worker's connection" : "the GUI thread's connection");
        const wxString file = dir.File(onWorker ? "worker.db" : "gui.db");
        const long long page = MakeClosedMailDatabase(file, kMails);
        ASSERT_GT(page, 1);
        testutil::DamagePageSilently(file, page);
        notices.messages.clear();
        {
            DB db(file, SchemaDefaults());
            ASSERT_EQ(db.GetState(), DB::State::Open);
            GlobalDB global(&db);
            int read = 0;
            bool failed = false, lastFailed = false, sumDefault = false;
            wxString error;
            const auto readAll = [&] {
                DB* on = CurrentDB();
                DBRows rs = Sql(on)->Query("SELECT id, subject FROM emails ORDER BY id");
                while (rs.NextRow())
                    ++read;
                failed = rs.Failed() && !rs.IsOk() && rs.Eof() && !rs.NextRow();
                lastFailed = on->LastStatementFailed();
                error = wxString(on->GetLastError().c_str());
                // Met on the first row, inside the query itself.
                sumDefault = Sql(on)->QueryInt("SELECT sum(length(content_text)) FROM emails", -1) == -1;
            };
            if (onWorker)
            {
                std::thread worker([&] {
                    std::unique_ptr<DB> own = DB::OpenForThisThread();
                    readAll();
                });
                worker.join();
            }
            else
            {
                readAll();
                // A list's ids end where the page lies too, and count as a failed statement (the
                // condition reads the rows, not only an index).
                const std::vector<int> ids = ListedRowIds(
                    {.idQuery = "SELECT id FROM emails", .where = "subject<>''", .orderBy = "id"}, 0, kMails);
                EXPECT_GT(ids.size(), 0u);
                EXPECT_LT(ids.size(), static_cast<size_t>(kMails));
                EXPECT_TRUE(db.LastStatementFailed());
            }
            EXPECT_GT(read, 0);
            EXPECT_LT(read, kMails);
            EXPECT_TRUE(failed);
            EXPECT_TRUE(lastFailed);
            EXPECT_NE(error.Find("malformed"), wxNOT_FOUND) << error;
            EXPECT_TRUE(sumDefault);
            EXPECT_TRUE(notices.messages.empty()) << "told within the event at hand";
            wxAppConsole::GetInstance()->ProcessPendingEvents(); // a console app here: wxTheApp would be a bad downcast
            EXPECT_EQ(notices.messages, onWorker ? std::vector<wxString>{} : std::vector<wxString>{"DB_READ_FAILED"});
            EXPECT_FALSE(db.MayBeBackedUp());
        }
        EXPECT_FALSE(wxFileName::FileExists(DB::CleanCloseMarkPath(file)));
    }
}

// SQL in a buffer: the same address later holding another statement must run that statement.
TEST_F(DBFixture, ReusedSqlBufferRunsItsNewStatement)
{
    DB db(path);
    ASSERT_TRUE(Sql(db).Execute("CREATE TABLE a (x TEXT); CREATE TABLE b (x TEXT);"));
    char sql[64];
    for (const char* table : {"a", "b", "a"})
    {
        std::snprintf(sql, sizeof sql, "INSERT INTO %s (x) VALUES (?) -- padded past short texts", table);
        ASSERT_EQ(Sql(db).Update(sql, DBValue(table)), 1) << table;
    }
    EXPECT_EQ(Sql(db).QueryInt("SELECT count(*) FROM a", -1), 2);
    EXPECT_EQ(Sql(db).QueryInt("SELECT count(*) FROM b", -1), 1);
}

// Texts go in and come out as UTF-8, whatever the process's locale.
TEST_F(DBFixture, NonAsciiTextsRoundTripAsUtf8)
{
    DB db(path);
    ASSERT_TRUE(Sql(db).Execute("CREATE TABLE t (x TEXT);"));
    const std::string utf8 = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93 \xF0\x9F\x98\x80";
    const wxString text = wxString::FromUTF8(utf8);
    ASSERT_EQ(Sql(db).Update("INSERT INTO t (x) VALUES (?), (?) -- from wxString and from UTF-8", DBValue(text),
                             DBValue(utf8.c_str())),
              2);
    EXPECT_EQ(Sql(db).QueryInt("SELECT count(*) FROM t WHERE length(x) = 9", -1), 2); // characters, not bytes
    DBRows rs = Sql(db).Query("SELECT x FROM t WHERE x = ?", DBValue(text));
    int rows = 0;
    while (rs.NextRow())
    {
        EXPECT_EQ(TextUtf8(rs, 0), utf8);
        EXPECT_EQ(rs.GetAsString(0), text);
        ++rows;
    }
    EXPECT_EQ(rows, 2);
}

TEST_F(DBFixture, NewFileIsPrivateAndInWalMode)
{
    {
        DB db(path);
        ASSERT_TRUE(db.IsUsable());
        EXPECT_TRUE(db.MayBeBackedUp());
        EXPECT_EQ(Sql(db).QueryString("PRAGMA journal_mode;", ""), "wal");
        struct stat st{};
        ASSERT_EQ(stat(path.fn_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        ASSERT_EQ(stat((path + "-wal").fn_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    EXPECT_TRUE(notices.messages.empty());
}

TEST_F(DBFixture, MySearchIsACaseSensitiveSubstringTest)
{
    DB db(path);
    const std::vector<std::tuple<DBValue, DBValue, int>> cases = {
        {DBValue("Hello"), DBValue("ell"), 1}, {DBValue("Hello"), DBValue("ELL"), 0},
        {DBValue("x"), DBValue(""), 1},        {DBValue("x"), DBValue("xy"), 0},
        {DBValue(), DBValue(""), 1}, // NULL reads as ""
        {DBValue(), DBValue("a"), 0},
    };
    for (const auto& [a, b, expected] : cases)
    {
        const wxString sql = wxString("SELECT MYSEARCH(") + (a.kind ? "?" : "NULL") + ", ?)";
        DBRows rs = Sql(db).Query(sql, a, b);
        ASSERT_TRUE(rs.IsOk() && rs.NextRow()) << sql;
        EXPECT_EQ(rs.GetInt(0), expected) << a.text << " / " << b.text;
    }
}

TEST_F(DBFixture, DestroyingRemovesRememberedFilesAndEmptyFolders)
{
    const wxString alone = dir.File("tmp/aaaa1111/doc.pdf");
    const wxString shared = dir.File("tmp/bbbb2222/pic.jpg");
    const wxString other = dir.File("tmp/bbbb2222/keep.txt");
    for (const wxString& f : {alone, shared, other})
        ASSERT_TRUE(testutil::WriteFile(f, "data"));
    {
        DB db(path);
        db.RememberTempFile(alone);
        db.RememberTempFile(alone);
        db.RememberTempFile(shared);
        db.RememberTempFile(dir.File("tmp/gone/never-written.txt"));
        EXPECT_EQ(db.GetTempFiles().size(), 3u);
    }
    EXPECT_FALSE(wxFileName::FileExists(alone));
    EXPECT_FALSE(wxFileName::DirExists(dir.File("tmp/aaaa1111")));
    EXPECT_FALSE(wxFileName::FileExists(shared));
    EXPECT_TRUE(wxFileName::FileExists(other));
    EXPECT_TRUE(wxFileName::DirExists(dir.File("tmp")));
}

// ---------------------------------------------------------------------------------------------
TEST_F(DBFixture, WorkerConnectionIsTheThreadsCurrentDatabase)
{
    EXPECT_EQ(CurrentDB(), nullptr);
    {
        std::unique_ptr<DB> orphan = DB::OpenForThisThread(); // no gDB: closed, and silent
        EXPECT_FALSE(orphan->IsOpen());
        EXPECT_FALSE(ExecuteSql("SELECT 1"));
    }
    DB main(path);
    GlobalDB global(&main);
    EXPECT_EQ(CurrentDB(), &main);
    DB* seen = nullptr;
    bool open = false;
    std::thread worker([&] {
        std::unique_ptr<DB> own = DB::OpenForThisThread();
        seen = CurrentDB();
        open = own->IsUsable() && own.get() != &main;
        own.reset();
        if (CurrentDB() != nullptr) // never the GUI thread's connection
            open = false;
    });
    worker.join();
    EXPECT_TRUE(open);
    EXPECT_NE(seen, &main);
    EXPECT_EQ(CurrentDB(), &main);
    EXPECT_TRUE(notices.messages.empty());
}

// A worker that did not open its own connection must not slip into the GUI thread's one (its
// statements would join the GUI thread's transaction): the call fails.
TEST_F(DBFixture, WorkerWithoutItsOwnConnectionGetsNone)
{
    DB main(path);
    GlobalDB global(&main);
    ASSERT_TRUE(ExecuteSql("CREATE TABLE t (x);"));
    DB* seen = &main;
    bool executed = true;
    std::thread worker([&] {
        seen = CurrentDB();
        executed = ExecuteSql("INSERT INTO t VALUES(1);");
    });
    worker.join();
    EXPECT_EQ(seen, nullptr);
    EXPECT_FALSE(executed);
    EXPECT_EQ(Sql(main).QueryInt("SELECT count(*) FROM t;", -1), 0);
    EXPECT_EQ(CurrentDB(), &main) << "the GUI thread keeps gDB";
}

// A transaction takes the write lock at BEGIN, so it cannot fail later at its first write
// because another connection wrote after it had read.
TEST_F(DBFixture, BeginTakesTheWriteLockAtOnce)
{
    DB db(path);
    ASSERT_TRUE(Sql(db).Execute("CREATE TABLE a (x);"));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.utf8_str(), &other), SQLITE_OK);
    sqlite3_busy_timeout(other, 0);
    ASSERT_EQ(Sql(db).Update("BEGIN;"), 0);
    ASSERT_FALSE(db.LastStatementFailed());
    EXPECT_EQ(sqlite3_exec(other, "INSERT INTO a VALUES(1);", nullptr, nullptr, nullptr), SQLITE_BUSY);
    EXPECT_EQ(Sql(db).Update("INSERT INTO a VALUES(2);"), 1);
    EXPECT_EQ(Sql(db).Update("COMMIT;"), 0);
    EXPECT_FALSE(db.LastStatementFailed());
    EXPECT_EQ(sqlite3_exec(other, "INSERT INTO a VALUES(3);", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
}

// The mail thread stores e-mails with attachments on its own connection while the GUI thread
// adds bookmarks: each thread's new row id must be its own. The threads take turns in a fixed
// order so that the other thread's insert always falls between an insert and its row id.
TEST_F(DBFixture, TwoThreadsEachGetTheirOwnRowIds)
{
    DB main(path);
    GlobalDB global(&main);
    ASSERT_TRUE(main.IsUsable());
    constexpr int kRounds = 5;
    std::binary_semaphore toMain(0), toMail(0);
    const auto pass = [](std::binary_semaphore& s) { return s.try_acquire_for(std::chrono::seconds(60)); };
    std::atomic<int> failures{0};
    // Bookmark ids run ahead of e-mail ids, so a row id taken from the wrong table shows.
    for (int i = 0; i < 3; ++i)
        Sql(main).Update("INSERT INTO bookmarks (url, label, sort) VALUES('https://example.org/', 'a', 0);");
    std::thread mail([&] {
        std::unique_ptr<DB> db = DB::OpenForThisThread();
        for (int i = 0; i < kRounds; ++i)
        {
            const wxString subject = wxString::Format("mail %d", i);
            bool ok = Sql(db)->Update("INSERT INTO emails (folder_id, subject) VALUES(1, ?);", DBValue(subject)) == 1;
            toMain.release(); // the GUI thread inserts a bookmark now
            if (!pass(toMail))
            {
                ++failures;
                return;
            }
            const int id = static_cast<int>(db->GetLastRowId());
            ok = ok && ExecuteSql("BEGIN;");
            for (int k = 0; ok && k < 3; ++k)
            {
                const char bytes[] = {char(i), char(k)};
                ok = Sql(db)->Update("INSERT INTO attachments (email_id, filename, data) VALUES(?, ?, ?);", DBValue(id),
                                     DBValue(subject), DBValue(bytes, 2)) == 1;
            }
            ok = ExecuteSql("COMMIT;") && ok;
            if (!ok)
                ++failures;
            toMain.release(); // and reads its own row id after these inserts
        }
    });
    for (int i = 0; i < kRounds; ++i)
    {
        if (!pass(toMain))
        {
            ADD_FAILURE() << "the mail thread did not insert in round " << i;
            break;
        }
        EXPECT_EQ(Sql(main).Update("INSERT INTO bookmarks (url, label, sort) VALUES(?, ?, ?);",
                                   DBValue("https://example.org/"), DBValue("b"), DBValue(1000 + i)),
                  1);
        toMail.release();
        if (!pass(toMain))
        {
            ADD_FAILURE() << "the mail thread did not finish round " << i;
            break;
        }
        EXPECT_EQ(main.GetLastRowId(), Sql(main).QueryInt(wxString::Format("SELECT id FROM bookmarks WHERE sort=%d", 1000 + i), -1))
            << "round " << i;
    }
    mail.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(Sql(main).QueryInt("SELECT count(*) FROM emails", -1), kRounds);
    EXPECT_EQ(Sql(main).QueryInt("SELECT count(*) FROM attachments", -1), kRounds * 3);
    EXPECT_EQ(Sql(main).QueryInt("SELECT count(*) FROM attachments a LEFT JOIN emails e ON e.id = a.email_id "
                                 "WHERE e.subject IS NULL OR e.subject <> a.filename",
                                 -1),
              0);
}

} // namespace

// While a pause lives, a worker's long run of commits is copied into the file as it goes: the
// log never holds much more than the pages at which it starts over, whatever the run writes, and
// CheckpointNow empties it; the GUI thread's commits meanwhile leave the copying to the others.
// Without a pause SQLite's own checkpoint after a large commit is back.
TEST_F(DBFixture, DuringAPauseTheLogIsCopiedAsTheRunGoesAndStaysSmall)
{
    DB db(path);
    ASSERT_TRUE(db.IsUsable());
    GlobalDB global(&db);
    ASSERT_TRUE(Sql(db).Run("CREATE TABLE blobs (data BLOB);"));
    const int pageSize = Sql(db).QueryInt("PRAGMA page_size;", -1);
    const std::string bytes(4 * 1024 * 1024, 'b');
    const int64_t restart = static_cast<int64_t>(kLogRestartPages) * pageSize;
    const int64_t logBound = restart + 2 * static_cast<int64_t>(bytes.size());
    const int rounds = static_cast<int>(3 * logBound / 2 / static_cast<int64_t>(bytes.size()));
    const auto size = [&](const char* suffix) { return platform::RegularFileSize(path + suffix); };
    const auto insert = [&](DB& on) {
        return Sql(on).Run("INSERT INTO blobs VALUES (?);", DBValue(bytes.data(), static_cast<int>(bytes.size())));
    };
    const int64_t empty = size("");
    {
        CheckpointPause pause;
        int64_t largest = 0;
        std::thread([&] {
            std::unique_ptr<DB> worker = DB::OpenForThisThread();
            ASSERT_TRUE(worker->IsUsable());
            for (int i = 0; i < rounds; ++i)
            {
                ASSERT_TRUE(insert(*worker));
                largest = std::max(largest, size("-wal"));
            }
        }).join();
        EXPECT_LE(largest, logBound) << "the log grew with the run";
        EXPECT_GT(size(""), empty + restart) << "nothing was copied while the run went on";
        ASSERT_TRUE(insert(db)); // the GUI thread's commit at a large log returns at once
        // On a connection of its own that has read nothing yet, as the receive's thread does it.
        std::thread([&] {
            std::unique_ptr<DB> fresh = DB::OpenForThisThread();
            EXPECT_TRUE(CheckpointNow(*fresh));
        }).join();
        EXPECT_EQ(size("-wal"), 0);
        EXPECT_GT(size(""), empty + (rounds + 1) * static_cast<int64_t>(bytes.size()));
    }
    const int64_t copied = size("");
    ASSERT_TRUE(insert(db));
    EXPECT_GT(size(""), copied + 3 * 1024 * 1024) << "no checkpoint of its own after the pause";
    EXPECT_EQ(Sql(db).QueryInt("SELECT COUNT(*) FROM blobs;", -1), rounds + 2);
}
