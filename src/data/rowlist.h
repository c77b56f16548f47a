#pragma once
// What a list of one table's rows reads (src/ui/dbvlist): the ids it lists and their order, the
// columns of one row, and the table whose sort column keeps an order the user arranged. The
// table operations make these (MailFolderRows, ...); the list hands them back to the functions
// below and never writes a statement itself. A row it reads is read into its typed form by the
// table's own function (MailListRowOf, ...): no column of it is seen above this layer. Every
// function works on the GUI thread's gDB.
#include <cstddef>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "data/db.h"

class DBRows;

// Members not named in a designated initializer stay empty.
struct RowListQuery
{
    wxString table{};              // whose sort column SaveRowOrder writes; empty: none
    wxString idQuery{};            // one column of ids; empty: the list shows nothing
    std::vector<DBValue> params{}; // for its "?" placeholders, in order (at most six)
    wxString where{};              // a condition added to idQuery; empty: none
    wxString orderBy{};            // the display order; empty: as idQuery gives them
    wxString endOrderBy{};         // orderBy backwards, ties broken so that it is exact; empty: the
                                   // last ids are not read before the others
    wxString rowQuery{};           // the columns of one row, read by its id
};

// How many ids the query lists; 0 when it cannot be read.
size_t CountListedRows(const RowListQuery& rows);
// The listed ids in display order; at most limit of them unless limit is 0. expected: about how
// many there are (room is made for them at once), 0 when not known.
std::vector<int> ListedRowIds(const RowListQuery& rows, size_t limit, size_t expected = 0);
// The last count ids in display order (fewer when fewer are listed), read backwards from the
// end without walking the others; empty without an endOrderBy.
std::vector<int> LastListedRowIds(const RowListQuery& rows, size_t count);
// One row a list has read, handed to the table's function that makes its typed row.
class ListedRow
{
public:
    ListedRow();
    ListedRow(ListedRow&&) noexcept;
    ListedRow& operator=(ListedRow&&) noexcept;
    ~ListedRow();

    // False when the row is gone or could not be read.
    bool Found() const { return m_found; }

private:
    friend ListedRow ReadListedRow(const RowListQuery& rows, int id);
    friend DBRows& ColumnsOf(const ListedRow& row);
    struct Columns;
    std::unique_ptr<Columns> m_columns;
    bool m_found = false;
};

// The row of that id.
ListedRow ReadListedRow(const RowListQuery& rows, int id);
// Writes 0, 1, 2, ... into the sort column of the rows with these ids, in this order: all or
// nothing. False without a table or when a statement failed.
bool SaveRowOrder(const RowListQuery& rows, const std::vector<int>& ids);
