// The online backup of the open database: what is committed goes into a checked copy that
// replaces the old one only when whole; a transaction still open elsewhere stays out.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "data/db.h"
#include "data/private/statements.h"
#include "support/dbcheck.h"
#include "support/testutil.h"

#include <sqlite3.h>

namespace {

// Checks a backup made while a second connection holds an open write transaction, and one asked of
// a file that is no database. The fixture gives each test its own temporary folder, with the live
// database at the top and the copy in a subfolder that is created before the test body runs. The
// first test inspects the finished copy by content, permissions and folder listing. The second
// puts both files in place before opening, then expects the copy's text unchanged.
struct DBBackup : ::testing::Test
{
    // Declared first because path and copy are initialised from it in declaration order.
    testutil::TempDir dir;
    testutil::NoticeCatcher notices;
    wxString path = dir.File("lumora.db");
    wxString copy = dir.File("backups/lumora.db");
    void SetUp() override { std::filesystem::create_directory(std::string(dir.File("backups").utf8_str())); }
};

TEST_F(DBBackup, LeavesOutATransactionStillOpenOnAnotherConnection)
{
    DB db(path);
    ASSERT_TRUE(Sql(db).Execute("CREATE TABLE t (a TEXT); INSERT INTO t VALUES ('committed');"));
    sqlite3* worker = nullptr;
    ASSERT_EQ(sqlite3_open(path.utf8_str(), &worker), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, and the 5000 rows stay uncommitted until the
    // ROLLBACK below, so the backup runs beside a live writer.
    ASSERT_EQ(sqlite3_exec(worker,
                           "BEGIN IMMEDIATE; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE "
                           "i < 5000) INSERT INTO t SELECT printf('%0200d', i) FROM n;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_TRUE(db.BackupTo(copy));
    int rows = -1;
    EXPECT_EQ(testutil::IntegrityOf(copy, "SELECT count(*) FROM t;", &rows), "ok");
    // Only 'committed' counts; with the worker's rows it would be 5001.
    EXPECT_EQ(rows, 1);
    sqlite3_exec(worker, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(worker);

    struct stat st = {};
    ASSERT_EQ(stat(copy.fn_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Nothing but the copy is left in the folder.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(std::string(dir.File("backups").utf8_str())))
        files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
}

TEST_F(DBBackup, DamagedDatabaseLeavesTheGoodCopy)
{
    ASSERT_TRUE(testutil::WriteFile(copy, "the last good copy"));
    ASSERT_TRUE(testutil::WriteFile(path, std::string("These are not the bytes of a database. ", 40) +
                                              std::string(4000, 'x')));
    DB db(path);
    ASSERT_FALSE(db.MayBeBackedUp());
    EXPECT_FALSE(db.BackupTo(copy));
    EXPECT_EQ(testutil::ReadFile(copy), "the last good copy");
}

} // namespace
