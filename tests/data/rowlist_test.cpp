// What a database-backed list reads through its RowListQuery: the ids under a condition with
// bound values, in order and limited, one row by id, and the arranged order stored all or none.
#include <gtest/gtest.h>

#include <vector>

#include "data/private/statements.h"
#include "data/rowlist.h"
#include "data/tablefixture.h"
#include "support/dbcolumn.h"

// After wxsqlite3.h, whose enums reuse names that sqlite3.h defines as macros.
#include <sqlite3.h>

namespace {

struct RowList : TableFixture
{
    void SetUp() override
    {
        TableFixture::SetUp();
        ASSERT_TRUE(Sql(db)->Execute("CREATE TABLE items (id INTEGER PRIMARY KEY, sort INTEGER DEFAULT 0, kind TEXT, "
                                     "label TEXT);"));
        // ids 1..6; sort runs against the ids; kinds a, b, a, b, a, b.
        for (int i = 1; i <= 6; ++i)
            ASSERT_TRUE(Sql(db)->Run("INSERT INTO items (id, sort, kind, label) VALUES (?, ?, ?, ?)", i, 10 - i,
                                     i % 2 ? "a" : "b", wxString::Format("row %d", i)));
    }

    std::vector<int> Sorted() { return testutil::IntColumn(*db, "SELECT id FROM items ORDER BY sort"); }
};

RowListQuery Items(const char* where, std::vector<DBValue> params, const char* orderBy)
{
    return {.table = "items",
            .idQuery = "SELECT id FROM items",
            .params = std::move(params),
            .where = where,
            .orderBy = orderBy,
            .rowQuery = "SELECT label FROM items"};
}

} // namespace

TEST_F(RowList, IdsFollowConditionValuesOrderAndLimit)
{
    const struct
    {
        const char* name;
        RowListQuery rows;
        size_t limit;
        std::vector<int> ids;
        size_t count;
    } cases[] = {
        {"all by sort", Items("", {}, "sort"), 0, {6, 5, 4, 3, 2, 1}, 6},
        {"bound kind", Items("kind=?", {DBValue("a")}, "id DESC"), 0, {5, 3, 1}, 3},
        {"two values", Items("kind=? AND id>?", {DBValue("b"), DBValue(2)}, "id"), 0, {4, 6}, 2},
        // The limit cuts the ids, never the count.
        {"limited", Items("", {}, "id"), 2, {1, 2}, 6},
        // A value that looks like SQL is only a value.
        {"value stays a value", Items("kind=?", {DBValue("a' OR 1=1 --")}, "id"), 0, {}, 0},
        {"no id query", RowListQuery(), 0, {}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ListedRowIds(c.rows, c.limit), c.ids);
        // The expected count only makes room: too few or too many change nothing.
        EXPECT_EQ(ListedRowIds(c.rows, c.limit, 1), c.ids);
        EXPECT_EQ(ListedRowIds(c.rows, c.limit, 1000), c.ids);
        EXPECT_EQ(CountListedRows(c.rows), c.count);
    }
    const ListedRow row = ReadListedRow(Items("", {}, ""), 4);
    ASSERT_TRUE(row.Found());
    EXPECT_EQ(ColumnsOf(row).GetAsString(0), "row 4");
    EXPECT_FALSE(ReadListedRow(Items("", {}, ""), 99).Found());
}

// The last ids read backwards, in display order; only where the query says how.
TEST_F(RowList, TheLastIdsComeBackwardsInDisplayOrder)
{
    // Kinds a, b, a, b, a, b: ties that only the id decides.
    RowListQuery byKind = Items("", {}, "kind, id");
    byKind.endOrderBy = "kind DESC, id DESC";
    RowListQuery boundKind = Items("kind=?", {DBValue("b")}, "id");
    boundKind.endOrderBy = "id DESC";
    const struct
    {
        const char* name;
        RowListQuery rows;
        size_t count;
        std::vector<int> ids;
    } cases[] = {
        {"ties", byKind, 4, {5, 2, 4, 6}},
        {"more than listed", boundKind, 10, {2, 4, 6}},
        {"none asked", byKind, 0, {}},
        {"no backward order", Items("", {}, "sort"), 3, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LastListedRowIds(c.rows, c.count), c.ids);
    }
}

TEST_F(RowList, TheArrangedOrderIsStoredWholeOrNotAtAll)
{
    const RowListQuery rows = Items("", {}, "sort");
    ASSERT_TRUE(Sql(db)->Run("CREATE TRIGGER refuse BEFORE UPDATE OF sort ON items WHEN NEW.id=3 "
                             "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    EXPECT_FALSE(SaveRowOrder(rows, {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Sorted(), (std::vector<int>{6, 5, 4, 3, 2, 1}));

    ASSERT_TRUE(Sql(db)->Run("DROP TRIGGER refuse"));
    EXPECT_TRUE(SaveRowOrder(rows, {2, 1, 3, 4, 6, 5}));
    EXPECT_EQ(Sorted(), (std::vector<int>{2, 1, 3, 4, 6, 5}));
    // Without a table nothing is written.
    RowListQuery noTable = rows;
    noTable.table.clear();
    EXPECT_FALSE(SaveRowOrder(noTable, {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(Sorted(), (std::vector<int>{2, 1, 3, 4, 6, 5}));
}

namespace {

// Whether any statement of the connection is still in the middle of its rows (holding a read).
bool AnyStatementBusy(DB& db)
{
    sqlite3* handle = Sql(db).Handle();
    for (sqlite3_stmt* stmt = sqlite3_next_stmt(handle, nullptr); stmt; stmt = sqlite3_next_stmt(handle, stmt))
        if (sqlite3_stmt_busy(stmt))
            return true;
    return false;
}

} // namespace

// A list reads its painted rows one by one through a statement kept prepared: rows read side by
// side each keep their own values, a row that ended leaves no read open, and statements dropped
// while a row is held leave that row whole.
TEST_F(RowList, RowsReadSideBySideKeepTheirOwnValuesAndEndWithoutARead)
{
    const RowListQuery rows = Items("", {}, "");
    {
        const ListedRow second = ReadListedRow(rows, 2);
        const ListedRow fifth = ReadListedRow(rows, 5);
        ASSERT_TRUE(second.Found() && fifth.Found());
        EXPECT_EQ(ColumnsOf(second).GetAsString(0), "row 2");
        EXPECT_EQ(ColumnsOf(fifth).GetAsString(0), "row 5");
        EXPECT_TRUE(AnyStatementBusy(*db));
    }
    EXPECT_FALSE(AnyStatementBusy(*db));
    for (int id : {3, 3, 6})
    {
        const ListedRow row = ReadListedRow(rows, id);
        ASSERT_TRUE(row.Found());
        EXPECT_EQ(ColumnsOf(row).GetAsString(0), wxString::Format("row %d", id));
    }
    EXPECT_FALSE(AnyStatementBusy(*db));
    {
        const ListedRow held = ReadListedRow(rows, 4);
        Sql(db)->DropStatements();
        EXPECT_EQ(ColumnsOf(held).GetAsString(0), "row 4");
    }
    EXPECT_FALSE(AnyStatementBusy(*db));
    EXPECT_EQ(ColumnsOf(ReadListedRow(rows, 1)).GetAsString(0), "row 1");
}

// A list's id and count statements stay prepared between reloads: each run takes its own values,
// sees what was written since, leaves no read open, and a table dropped and made again is read
// afresh.
TEST_F(RowList, IdsReadAgainTakeTheirValuesAndWritesAndLeaveNoRead)
{
    const RowListQuery kindA = Items("kind=?", {DBValue("a")}, "id");
    const RowListQuery kindB = Items("kind=?", {DBValue("b")}, "id");
    EXPECT_EQ(ListedRowIds(kindA, 0), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(CountListedRows(kindA), 3u);
    EXPECT_EQ(ListedRowIds(kindB, 0), (std::vector<int>{2, 4, 6}));
    EXPECT_EQ(CountListedRows(kindB), 3u);
    EXPECT_FALSE(AnyStatementBusy(*db));

    ASSERT_TRUE(Sql(db)->Run("INSERT INTO items (id, sort, kind, label) VALUES (7, 0, 'a', 'row 7')"));
    EXPECT_EQ(ListedRowIds(kindA, 0), (std::vector<int>{1, 3, 5, 7}));
    EXPECT_EQ(CountListedRows(kindA), 4u);
    EXPECT_FALSE(AnyStatementBusy(*db));

    ASSERT_TRUE(Sql(db)->Execute("DROP TABLE items;"));
    EXPECT_TRUE(ListedRowIds(kindA, 0).empty());
    EXPECT_EQ(CountListedRows(kindA), 0u);
    ASSERT_TRUE(Sql(db)->Execute("CREATE TABLE items (id INTEGER PRIMARY KEY, kind TEXT);"));
    ASSERT_TRUE(Sql(db)->Run("INSERT INTO items (id, kind) VALUES (9, 'a')"));
    EXPECT_EQ(ListedRowIds(kindA, 0), (std::vector<int>{9}));
    EXPECT_EQ(CountListedRows(kindA), 1u);
    EXPECT_FALSE(AnyStatementBusy(*db));
}
