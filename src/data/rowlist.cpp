/*
 * Turns a RowListQuery into SQL and runs it on gDB for a list: counting, reading ids in order,
 * reading one row and storing a new order. The count and both id readers build their text from the
 * same id query, condition and values, so they agree on which rows are listed. A single row
 * instead keeps its prepared statement taken for as long as its ListedRow lives.
 */
#include "data/rowlist.h"

#include <algorithm>

#include "data/private/statements.h"
#include "data/transaction.h"

struct ListedRow::Columns
{
    DBRows rows;
    std::shared_ptr<DBConnection::ReusedQuery> statement; // the kept statement the rows come from

    Columns() = default;
    Columns(const Columns&) = delete;
    Columns& operator=(const Columns&) = delete;
    ~Columns()
    {
        // Members are destroyed only after this body, so the rows are let go by hand before their
        // statement is reset.
        rows = DBRows();
        DBConnection::ReleaseReused(statement);
    }
};

ListedRow::ListedRow() : m_columns(std::make_unique<Columns>()) {}
// Defaulted here, where Columns is complete. A moved-from row holds no Columns, so ColumnsOf must
// not be called on it.
ListedRow::ListedRow(ListedRow&&) noexcept = default;
ListedRow& ListedRow::operator=(ListedRow&&) noexcept = default;
ListedRow::~ListedRow() = default;

DBRows& ColumnsOf(const ListedRow& row)
{
    return row.m_columns->rows;
}

namespace {

DB* OpenGuiDB()
{
    return gDB && gDB->IsOpen() ? gDB : nullptr;
}

// The id query with its condition and values, between before and after.
wxString ListedSql(const RowListQuery& rows, const wxString& before, const wxString& after)
{
    wxString sql = before + rows.idQuery;
    if (!rows.where.empty())
        sql += " WHERE " + rows.where;
    return sql + after;
}

// The pointers lead into rows.params, which must stay alive and unchanged until the query has run.
std::vector<const DBValue*> ValuesOf(const RowListQuery& rows)
{
    std::vector<const DBValue*> values;
    for (const DBValue& v : rows.params)
        values.push_back(&v);
    return values;
}

} // namespace

size_t CountListedRows(const RowListQuery& rows)
{
    DB* db = OpenGuiDB();
    if (!db || rows.idQuery.empty())
        return 0;
    // Through the id reader, whose statements stay prepared: a list counts at every reload.
    std::vector<int> count;
    Sql(*db).QueryIds(ListedSql(rows, "SELECT COUNT(*) FROM (", ")"), ValuesOf(rows), count, 1);
    return count.empty() ? 0 : static_cast<size_t>(std::max(0, count.front()));
}

namespace {

std::vector<int> IdsInOrder(const RowListQuery& rows, const wxString& orderBy, size_t limit, size_t expected)
{
    std::vector<int> ids;
    DB* db = OpenGuiDB();
    if (!db || rows.idQuery.empty())
        return ids;
    wxString order;
    if (!orderBy.empty())
        order += " ORDER BY " + orderBy;
    if (limit)
        order += wxString::Format(" LIMIT %zu", limit);
    const wxString sql = ListedSql(rows, wxString(), order);
    // Room is made for no more than can come back: limit 50 with 2000 expected reserves 50, limit
    // 0 reserves 2000.
    Sql(*db).QueryIds(sql, ValuesOf(rows), ids, limit ? std::min(limit, expected) : expected);
    return ids;
}

} // namespace

std::vector<int> ListedRowIds(const RowListQuery& rows, size_t limit, size_t expected)
{
    return IdsInOrder(rows, rows.orderBy, limit, expected);
}

std::vector<int> LastListedRowIds(const RowListQuery& rows, size_t count)
{
    if (rows.endOrderBy.empty() || count == 0)
        return {};
    // With ids 1 to 5 listed and count 2, this reads 5, 4, which the reversal turns into 4, 5.
    std::vector<int> ids = IdsInOrder(rows, rows.endOrderBy, count, count);
    std::reverse(ids.begin(), ids.end());
    return ids;
}

ListedRow ReadListedRow(const RowListQuery& rows, int id)
{
    ListedRow row;
    DB* db = OpenGuiDB();
    if (!db || rows.rowQuery.empty())
        return row;
    row.m_columns->rows = Sql(*db).QueryReused(rows.rowQuery + " WHERE id=?", DBValue(id), row.m_columns->statement);
    row.m_found = row.m_columns->rows.IsOk() && row.m_columns->rows.NextRow();
    return row;
}

bool SaveRowOrder(const RowListQuery& rows, const std::vector<int>& ids)
{
    DB* db = OpenGuiDB();
    if (!db || rows.table.empty())
        return false;
    DBTransaction transaction(db); // nothing half written
    if (!transaction.Active())
        return false;
    const wxString sql = "UPDATE " + rows.table + " SET sort=? WHERE id=?";
    // An id whose row is gone changes nothing and is no failure: for 7, 9, 4 without a row 9, row
    // 7 gets 0 and row 4 gets 2.
    for (size_t i = 0; i < ids.size(); ++i)
        if (!Sql(db)->Run(sql, DBValue(static_cast<int>(i)), DBValue(ids[i])))
            return false;
    return transaction.Commit();
}
