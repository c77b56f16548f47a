// Schema creation and upgrade: a new file matches the golden schema, a second start changes
// nothing, files of earlier formats are upgraded, and a schema that cannot be built makes the
// database unusable.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <cstring>
#include <filesystem>

#include <wx/filename.h>

#include "app/notice.h"
#include "data/db.h"
#include "data/private/statements.h"
#include "support/testutil.h"

// After wxsqlite3.h, whose enums reuse names that sqlite3.h defines as macros.
#include <sqlite3.h>

namespace {

// Builds a fixture file of an earlier format with plain SQLite.
void MakeFile(const wxString& path, const char* sql)
{
    // An ASSERT here leaves only this helper, not the calling test, so a file that cannot be
    // opened shows up again in the checks that follow.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(path.utf8_str(), &raw), SQLITE_OK);
    // sqlite3_exec sets this only on failure and allocates the text itself. It must go back
    // through sqlite3_free, which accepts the null left by success.
    char* error = nullptr;
    const int rc = sqlite3_exec(raw, sql, nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    // Closed before the test opens the same path through DB, so no second connection holds the
    // file during the upgrade.
    sqlite3_close(raw);
}

// Gives each row as one line with its columns joined by "|", so (1, 'x') becomes "1|x" and a
// newline. A query that fails gives the same empty text as one without rows.
wxString Rows(DB& db, const wxString& sql)
{
    wxString out;
    DBRows rs = Sql(db).Query(sql);
    while (rs.IsOk() && rs.NextRow())
    {
        for (int i = 0; i < rs.GetColumnCount(); ++i)
            out << (i ? "|" : "") << rs.GetAsString(i);
        out << "\n";
    }
    return out;
}

wxString SchemaText(DB& db)
{
    // Indexes that SQLite makes for itself have no SQL text, hence the ifnull. Ordering by rowid
    // keeps the order of the catalogue, so making the same objects in another order changes this
    // text too.
    return Rows(db, "SELECT type, name, tbl_name, ifnull(sql, '') FROM sqlite_master ORDER BY rowid");
}

// Every object and every row of every table, for "nothing changed" comparisons.
wxString Dump(DB& db)
{
    wxString out = SchemaText(db);
    // The names are gathered first and the tables read afterwards, so the reads do not run inside
    // the loop over the catalogue. Names go unquoted into the SELECT, so a table name that needs
    // quoting would break the dump.
    DBRows rs = Sql(db).Query("SELECT name FROM sqlite_master WHERE type='table' ORDER BY name");
    wxArrayString tables;
    while (rs.IsOk() && rs.NextRow())
        tables.Add(rs.GetAsString(0));
    for (const wxString& t : tables)
        out << "== " << t << "\n" << Rows(db, "SELECT * FROM " + t);
    return out;
}

// The members are built in this order and path is made from dir, so dir has to stay above it. A DB
// local to a test is destroyed before the fixture, and so closes while its directory still exists.
struct SchemaFixture : ::testing::Test
{
    testutil::TempDir dir;
    testutil::NoticeCatcher notices;
    wxString path = dir.File("test.db");
};

TEST_F(SchemaFixture, NewFileMatchesTheGoldenSchema)
{
    DB db(path);
    ASSERT_TRUE(db.IsUsable());
    const wxString actual = SchemaText(db);
    const std::string golden = testutil::ReadFile(wxString(LUMORA_TEST_DATA_DIR) + "/db/schema_golden.txt");
    // Written only on a mismatch, so the two texts can be compared as files. A wanted schema
    // change needs the golden file changed along with it.
    if (actual.utf8_string() != golden)
        testutil::WriteFile(wxString(LUMORA_BINARY_DIR) + "/schema_actual.txt", actual.utf8_string());
    EXPECT_EQ(actual.utf8_string(), golden) << "actual schema written to the build folder's schema_actual.txt";
    EXPECT_EQ(Sql(db).QueryInt("SELECT count(*) FROM sqlite_master WHERE type='table'", 0), 16);
    // crc is the last column of attachments from the first start, as in an upgraded file.
    EXPECT_EQ(Sql(db).QueryString("SELECT name FROM pragma_table_info('attachments') ORDER BY cid DESC LIMIT 1", ""), "crc");
    EXPECT_TRUE(notices.messages.empty());
}

TEST_F(SchemaFixture, FirstBookmarksFollowTheVariant)
{
    struct Case
    {
        bool german;
        const char* labels;
    };
    // Each variant gets its own file, because first bookmarks go in only when the table is made; a
    // second variant on the same file would still show the first one's rows.
    for (const Case& c : {Case{false, "Web Search,Wikipedia,Vendor Ltd"},
                          Case{true, "Suchen,Wikipedia,ZDF Live,Das Erste Live,Vendor Ltd"}})
    {
        const wxString file = dir.File(c.german ? "de.db" : "en.db");
        SchemaDefaults defaults;
        defaults.germanDefaults = c.german;
        defaults.vendorName = "Vendor Ltd";
        defaults.vendorHost = "www.vendor.example";
        DB db(file, defaults);
        EXPECT_EQ(Sql(db).QueryString("SELECT group_concat(label) FROM (SELECT label FROM bookmarks ORDER BY id)", ""),
                  c.labels);
        // A count cannot be -1, so with that as the default a failed query is not mistaken for "no
        // row has another sort value".
        EXPECT_EQ(Sql(db).QueryInt("SELECT count(*) FROM bookmarks WHERE sort <> 0", -1), 0);
        EXPECT_EQ(Sql(db).QueryString("SELECT url FROM bookmarks ORDER BY id DESC LIMIT 1", ""), "https://www.vendor.example");
    }
}

TEST_F(SchemaFixture, SecondStartChangesNothingAndDeletedBookmarksStayDeleted)
{
    wxString before;
    {
        DB db(path);
        // The deletion must hit a row, or the rest of the test would prove nothing. The dump is
        // taken after it, so a bookmark brought back by the next start makes the dumps differ.
        ASSERT_GT(Sql(db).Update("DELETE FROM bookmarks WHERE label='Wikipedia';"), 0);
        before = Dump(db);
    }
    // The first DB is closed by its scope before this one opens, which makes this a real second
    // start on a file that already has every table.
    DB again(path);
    ASSERT_TRUE(again.IsUsable());
    EXPECT_EQ(Dump(again), before);
    EXPECT_EQ(Sql(again).QueryInt("SELECT count(*) FROM bookmarks WHERE label='Wikipedia'", -1), 0);
}

TEST_F(SchemaFixture, OldEmailsTableGainsAccountIdOnceItHoldsARow)
{
    // Twelve columns and no account_id; the upgrade adds the thirteenth that is counted below.
    const char* oldEmails =
        "CREATE TABLE emails (id INTEGER NOT NULL PRIMARY KEY, folder_id INTEGER NOT NULL DEFAULT 0, "
        "uid TEXT NOT NULL DEFAULT '', read INT NOT NULL DEFAULT 0, deleted INT NOT NULL DEFAULT 0, "
        "sender TEXT NOT NULL DEFAULT '', receiver TEXT NOT NULL DEFAULT '', subject TEXT NOT NULL DEFAULT '', "
        "content_text TEXT NOT NULL DEFAULT '', content_html TEXT NOT NULL DEFAULT '', "
        "created CHAR(20) NOT NULL DEFAULT '', received CHAR(20) NOT NULL DEFAULT '');";
    const wxString empty = dir.File("empty.db");
    MakeFile(empty, oldEmails);
    {
        DB db(empty);
        EXPECT_TRUE(db.IsUsable());
        EXPECT_FALSE(db.ColumnExists("emails", "account_id")); // no row shows no columns: left for later
        // Inserted after the start has finished its upgrade, so the column is still missing when
        // this scope closes the file.
        Sql(db).Update("INSERT INTO emails (subject) VALUES('hello');");
    }
    // Two ways to the same result: the first file was opened while empty and got its row
    // afterwards, so this is its second start; the other is made with a row and is upgraded on its
    // first start.
    for (const wxString& file : {empty, path})
    {
        if (file == path)
            MakeFile(path, (std::string(oldEmails) + "INSERT INTO emails (subject) VALUES('hello');").c_str());
        DB db(file);
        EXPECT_TRUE(db.IsUsable());
        EXPECT_TRUE(db.ColumnExists("emails", "account_id"));
        EXPECT_EQ(db.ColumnCount("emails"), 13);
        EXPECT_EQ(Sql(db).QueryInt("SELECT count(*) FROM sqlite_master WHERE name='email_idx10'", 0), 1);
        // Joining a NULL with || gives NULL, so "hello0" shows that the old row kept its subject
        // and that its new account_id is 0.
        EXPECT_EQ(Sql(db).QueryString("SELECT subject || account_id FROM emails", ""), "hello0");
    }
}

TEST_F(SchemaFixture, AFolderListReadsOnlyAnIndexAlsoInAnOlderFile)
{
    {
        DB db(path);
        ASSERT_TRUE(db.IsUsable());
        // Dropping the index turns the current file into one from before it existed. The next
        // start has to make it again although the table is already there.
        ASSERT_TRUE(Sql(db).Run("DROP INDEX email_idx11"));
    }
    DB db(path);
    ASSERT_TRUE(db.IsUsable());
    // The list of a folder, newest first, as the Email screen asks for it.
    const wxString plan = Rows(db, "EXPLAIN QUERY PLAN SELECT id FROM emails WHERE folder_id=1 AND deleted=0 "
                                   "ORDER BY created DESC");
    // A covering index answers the query without touching the table, so the large text columns of
    // emails are not read for a list. The missing temporary B-tree shows that the index also
    // delivers the rows in order, with no sort step.
    EXPECT_TRUE(plan.Contains("COVERING INDEX email_idx11")) << plan;
    EXPECT_FALSE(plan.Contains("TEMP B-TREE")) << plan;
}

TEST_F(SchemaFixture, AttachmentsWithoutCrcGetOneBesideTheRowWhenAsked)
{
    MakeFile(path,
             "CREATE TABLE attachments (id INTEGER NOT NULL PRIMARY KEY, email_id INTEGER NOT NULL DEFAULT 0, "
             "filename TEXT NOT NULL DEFAULT '', data BLOB, visible INTEGER NOT NULL DEFAULT 1, "
             "received INTEGER NOT NULL DEFAULT 1, created CHAR(20) NOT NULL DEFAULT '');"
             "CREATE INDEX attachments_idx2 ON attachments (email_id);"
             "INSERT INTO attachments (id, filename, data) VALUES (1, 'nine', CAST('123456789' AS BLOB));"
             "INSERT INTO attachments (id, filename, data) VALUES (2, 'null', NULL);"
             "INSERT INTO attachments (id, filename, data) VALUES (3, 'empty', X'');");
    const auto never = [] { return false; };
    // The macro is SQL text joined to the literals around it, and it refers to the attachments
    // table by the alias a, so each query that uses it must name the table that way.
    const char* effective = "SELECT a.id, " ATTACHMENT_CRC_OF_A " FROM attachments a ORDER BY a.id";
    DB db(path);
    ASSERT_TRUE(db.IsUsable());
    EXPECT_EQ(Sql(db).QueryInt("SELECT count(*) FROM sqlite_master WHERE name='attachments_idx6'", 0), 1);
    // Opening reads no attachment: the rows wait for the filling thread.
    EXPECT_EQ(Rows(db, effective), "1|\n2|\n3|\n");
    // The return value counts the rows handled, and the row with NULL data is one of them.
    EXPECT_EQ(db.FillMissingAttachmentCrcs(never), 3);
    // cbf43926 is the well-known CRC-32 check value of the text 123456789. NULL and an empty blob
    // both count as zero bytes, whose CRC-32 is 0, so they get a real value instead of staying
    // open.
    EXPECT_EQ(Rows(db, effective), "1|cbf43926\n2|00000000\n3|00000000\n");
    EXPECT_EQ(Rows(db, "SELECT id FROM attachments WHERE crc=''"), "1\n2\n3\n") << "the rows are not written";
    // A row stored later without one is filled by the next run; one with its own is left alone.
    Sql(db).Update("INSERT INTO attachments (id, data) VALUES (4, ?);", DBValue("a", 1));
    // feedbeef is not the CRC-32 of "b", so finding it again below proves that a stored value is
    // used as it is and not computed anew.
    Sql(db).Update("INSERT INTO attachments (id, data, crc) VALUES (5, ?, 'feedbeef');", DBValue("b", 1));
    EXPECT_EQ(db.FillMissingAttachmentCrcs(never), 1);
    // Row 5 has no entry beside it, since it brought its own checksum.
    EXPECT_EQ(Sql(db).QueryString("SELECT group_concat(id) FROM attachment_crcs", ""), "1,2,3,4");
    EXPECT_EQ(Rows(db, "SELECT a.id, " ATTACHMENT_CRC_OF_A " FROM attachments a WHERE a.id>3"),
              "4|e8b7be43\n5|feedbeef\n");
    // With nothing left the result is 0. The NULL and empty rows are not taken up again on each
    // run.
    EXPECT_EQ(db.FillMissingAttachmentCrcs(never), 0);
}

TEST_F(SchemaFixture, FillingAttachmentCrcsStopsBetweenBatchesAndWritesNoBlob)
{
    DB db(path);
    ASSERT_TRUE(db.IsUsable());
    // One large blob makes a rewritten row easy to see in the size of the log; the 99 small rows
    // only give the filling enough to do.
    const std::string big(4 << 20, 'x');
    ASSERT_TRUE(Sql(db).Run("INSERT INTO attachments (id, data) VALUES (1, ?);",
                            DBValue(big.data(), static_cast<int>(big.size()))));
    for (int id = 2; id <= 100; ++id)
        ASSERT_TRUE(Sql(db).Run("INSERT INTO attachments (id, data) VALUES (?, X'00');", DBValue(id)));
    // Moves the log into the database file and cuts it to zero bytes, so the size measured at the
    // end comes from the filling alone and not from the inserts above.
    ASSERT_TRUE(Sql(db).Execute("PRAGMA wal_checkpoint(TRUNCATE);"));
    // Asked to stop during the first batch: that batch is kept, the rest waits.
    int asked = 0;
    // The callback answers false ten times and true on the eleventh call. Ten filled rows
    // therefore mean one question before each row.
    const int first = db.FillMissingAttachmentCrcs([&asked] { return ++asked > 10; });
    EXPECT_EQ(first, 10);
    // Takes up the 90 rows left over, 10 + 90 = 100, without doing the first ten again.
    EXPECT_EQ(db.FillMissingAttachmentCrcs([] { return false; }), 90);
    EXPECT_EQ(Sql(db).QueryInt("SELECT count(*) FROM attachment_crcs", 0), 100);
    // Writing the checksum into the row itself would put the 4 MiB blob into the log again.
    EXPECT_LT(std::filesystem::file_size(std::string((path + "-wal").utf8_str())), 256u * 1024);
}

TEST_F(SchemaFixture, OldThumbnailTableAndRetiredTablesAreReplaced)
{
    MakeFile(path,
             "CREATE TABLE thumbnail_cache (id INTEGER NOT NULL PRIMARY KEY, tag TEXT NOT NULL DEFAULT '', "
             "bitmap BLOB, lastused CHAR(20) NOT NULL DEFAULT '');"
             "CREATE INDEX thumbnail_cache_old ON thumbnail_cache (tag);"
             "INSERT INTO thumbnail_cache (tag) VALUES ('x');"
             "CREATE TABLE internetradio (id INTEGER PRIMARY KEY, name TEXT);"
             "CREATE INDEX internetradio_idx2 ON internetradio (name);"
             "CREATE TABLE internetstreams (id INTEGER PRIMARY KEY);");
    DB db(path);
    ASSERT_TRUE(db.IsUsable());
    // The old table had a bitmap column and no image. It is replaced, not extended: its row is
    // gone, and so is its index thumbnail_cache_old.
    EXPECT_TRUE(db.ColumnExists("thumbnail_cache", "image"));
    EXPECT_EQ(Sql(db).QueryInt("SELECT count(*) FROM thumbnail_cache", -1), 0);
    EXPECT_EQ(Rows(db, "SELECT name FROM sqlite_master WHERE tbl_name='thumbnail_cache' AND type='index' ORDER BY name"),
              "thumbnail_cache_idx2\nthumbnail_cache_idx3\n");
    // An index carries the name of its table in tbl_name, so this one count covers the retired
    // tables and the index on one of them.
    EXPECT_EQ(Sql(db).QueryInt("SELECT count(*) FROM sqlite_master WHERE tbl_name LIKE 'internet%'", -1), 0);
}

TEST_F(SchemaFixture, ColumnHelpers)
{
    DB db(path);
    EXPECT_TRUE(db.ColumnExists("bookmarks", "url"));
    EXPECT_FALSE(db.ColumnExists("bookmarks", "URL")); // case-sensitive
    EXPECT_FALSE(db.ColumnExists("no_table", "url"));
    // A table name with SQL in it finds no column and runs nothing; the column count of bookmarks
    // just below would be 0 if the table had been dropped.
    EXPECT_FALSE(db.ColumnExists("bookmarks'); DROP TABLE bookmarks; --", "url"));
    EXPECT_EQ(db.ColumnCount("bookmarks"), 9);
    // Columns are seen only through a row, so an existing but empty table counts like a missing
    // one. This is why the emails upgrade above waits for a first row.
    EXPECT_EQ(db.ColumnCount("contacts"), 0); // empty table
    EXPECT_EQ(db.ColumnCount("no_table"), 0);
    // Removes the indexes and leaves the rows alone, as the two counts after it check.
    db.DropIndexesOfTable("bookmarks");
    EXPECT_EQ(Sql(db).QueryInt("SELECT count(*) FROM sqlite_master WHERE type='index' AND tbl_name='bookmarks'", -1), 0);
    EXPECT_EQ(Sql(db).QueryInt("SELECT count(*) FROM bookmarks", 0), 3);
}

// The hook captures nothing, so it reads the name of the table to stop at from here. It has to be
// set before the child starts.
const char* gKillAt = "";

// One text for all three counts, so a failed comparison shows every table at once. A count that
// cannot be read appears as -1, apart from an empty table's 0.
wxString BuiltInRowCounts(DB& db)
{
    return wxString::Format("bookmarks %d, radiostreams %d, tvstreams %d",
                            Sql(db).QueryInt("SELECT count(*) FROM bookmarks", -1),
                            Sql(db).QueryInt("SELECT count(*) FROM radiostreams", -1),
                            Sql(db).QueryInt("SELECT count(*) FROM tvstreams", -1));
}

// A first start killed right after a table was made, before its first rows went in: the
// next start still ends with every built-in row (later starts skip tables that exist).
TEST_F(SchemaFixture, KillBetweenCreatingAndFillingATableLosesNoBuiltInRows)
{
    // The expected counts come from a start that nobody interrupts, in a file of its own.
    wxString expected;
    {
        DB reference(dir.File("reference.db"), SchemaDefaults());
        expected = BuiltInRowCounts(reference);
    }
    ASSERT_EQ(expected, "bookmarks 3, radiostreams 74, tvstreams 20");
    for (const char* table : {"bookmarks", "radiostreams", "tvstreams"})
    {
        SCOPED_TRACE(table);
        const wxString file = dir.File(wxString(table) + ".db");
        gKillAt = table;
        // SIGKILL cannot be caught: no destructor runs and no transaction is ended, so the file
        // stays as a crash would leave it. It needs a child process, which also keeps the hook out
        // of the restart below.
        const testutil::ChildResult child = testutil::RunInChild([&] {
            SetSchemaFillHook([](const char* made) {
                if (std::strcmp(made, gKillAt) == 0)
                    raise(SIGKILL);
            });
            DB db(file, SchemaDefaults());
            // Reached only if no table with that name was reported. The text then appears as the
            // child's output in the failed check.
            return std::string("the hook never ran");
        });
        ASSERT_TRUE(WIFSIGNALED(child.status) && WTERMSIG(child.status) == SIGKILL) << child.output;
        // The restart on the file left behind. Had the table been committed before its rows, this
        // start would find it, skip it and leave it empty.
        DB db(file, SchemaDefaults());
        ASSERT_TRUE(db.IsUsable());
        EXPECT_EQ(BuiltInRowCounts(db), expected);
    }
    EXPECT_TRUE(notices.messages.empty());
}

// A table that cannot be made (its name is taken by a view) makes the database unusable.
TEST_F(SchemaFixture, SchemaFailureMakesTheDatabaseUnusable)
{
    MakeFile(path, "CREATE VIEW contacts AS SELECT 1 AS id;");
    DB db(path);
    EXPECT_EQ(db.GetState(), DB::State::SchemaFailed);
    EXPECT_FALSE(db.IsOpen());
    EXPECT_FALSE(db.MayBeBackedUp());
    // A refused write gives -1, apart from 0 for a statement that changes no row.
    EXPECT_EQ(Sql(db).Update("INSERT INTO bookmarks (url) VALUES ('x')"), -1);
    // One failure gives one notice. This is an ASSERT because the next line reads the first
    // element.
    ASSERT_EQ(notices.messages.size(), 1u);
    EXPECT_EQ(notices.messages[0], "DB_COULD_NOT_OPEN");
}

TEST_F(SchemaFixture, VacuumSettingShrinksTheFile)
{
    {
        DB db(path);
        static const std::string blob(100000, 'z');
        // One transaction for all hundred inserts, which saves a commit for each row.
        Sql(db).Update("BEGIN;");
        for (int i = 0; i < 100; ++i)
            Sql(db).Update("INSERT INTO thumbnail_cache (tag, image) VALUES (?, ?);", DBValue(i),
                           DBValue(blob.data(), int(blob.size())));
        Sql(db).Update("COMMIT;");
        // About 10 MB of rows are deleted, but SQLite keeps the freed pages in the file, so it
        // stays large after closing.
        Sql(db).Update("DELETE FROM thumbnail_cache;");
    }
    // The size is taken after the scope has closed the database, when the log has been moved into
    // the main file.
    const wxULongLong grown = wxFileName::GetSize(path);
    {
        // The control: a start without the setting leaves the size as it was, so the shrinking
        // below can only come from vacuumOnStart.
        DB plain(path);
    }
    EXPECT_EQ(wxFileName::GetSize(path), grown);
    SchemaDefaults defaults;
    defaults.vacuumOnStart = true;
    {
        DB compacted(path, defaults);
        EXPECT_TRUE(compacted.IsUsable());
    }
    // Ten times the new size must still be below the old one, which leaves room for the built-in
    // rows and the indexes.
    EXPECT_LT(wxFileName::GetSize(path) * 10, grown);
}

} // namespace
