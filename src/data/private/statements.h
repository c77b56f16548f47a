#pragma once
// The statements of the database (SQL in, rows out) and the connection behind DB. SQL is
// written in the data layer only, and in the tests and benches that set up or read its tables:
// this folder is left out of every other library's include folder, and the build refuses a
// compile of another library that opens a header of it however the include is spelt.
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <wx/arrstr.h>
#include <wx/string.h>
#include <wx/wxsqlite3.h>

struct sqlite3_stmt;

#include "data/db.h"
#include "data/rowlist.h"

struct sqlite3;

// The checksum of the attachment row named "a" in a query: its own, else the one filled in
// later, else ''.
#define ATTACHMENT_CRC_OF_A "COALESCE(NULLIF(a.crc,''),(SELECT c.crc FROM attachment_crcs c WHERE c.id=a.id),'')"

// The SQL function MYSEARCH(a, b): 1 when b occurs in a (case-sensitive), else 0.
class StringSearchFunction : public wxSQLite3ScalarFunction
{
public:
    ~StringSearchFunction() override = default;
    virtual void Function(wxSQLite3FunctionContext& ctx);
    void Execute(wxSQLite3FunctionContext& ctx) override { Function(ctx); }
};

// The rows of a Query, read one at a time with NextRow, each column with the wrapper's
// getters. Reading never throws: a row that cannot be read (a damaged page, a database still
// locked after the busy timeout) ends the rows early, its connection records it as a failed
// statement, Failed() tells the short result from a whole one, and the user is told once. Read
// the rows on the thread of their DB and while it lives.
class DBRows : private wxSQLite3ResultSet
{
public:
    DBRows() = default;

    // Whether there are rows to read: false for a query that failed and after a failed row.
    bool IsOk() { return !m_failed && wxSQLite3ResultSet::IsOk(); }
    // Moves to the next row; false at the end and when the row could not be read.
    bool NextRow();
    bool Eof() { return !IsOk() || wxSQLite3ResultSet::Eof(); }
    // The query failed, or a row could not be read: the rows read before are all there are.
    bool Failed() const { return m_failed; }

    void Finalize() { wxSQLite3ResultSet::Finalize(); }
    using wxSQLite3ResultSet::FindColumnIndex;
    using wxSQLite3ResultSet::GetAsString;
    using wxSQLite3ResultSet::GetBlob;
    using wxSQLite3ResultSet::GetColumnCount;
    using wxSQLite3ResultSet::GetColumnName;
    using wxSQLite3ResultSet::GetColumnType;
    using wxSQLite3ResultSet::GetDouble;
    using wxSQLite3ResultSet::GetInt;
    using wxSQLite3ResultSet::GetInt64;
    using wxSQLite3ResultSet::GetString;
    using wxSQLite3ResultSet::IsNull;

private:
    friend class DBConnection;
    DBRows(const wxSQLite3ResultSet& rows, DBConnection* connection) : wxSQLite3ResultSet(rows), m_connection(connection) {}

    DBConnection* m_connection = nullptr;
    bool m_failed = false;
};

// A DB's connection: the statements, and the wrapper's objects behind them.
class DBConnection
{
public:
    explicit DBConnection(DB& owner);
    ~DBConnection();
    DBConnection(const DBConnection&) = delete;
    DBConnection& operator=(const DBConnection&) = delete;

    bool IsOpen() const { return m_db && m_db->IsOpen(); }
    DB& Owner() { return m_owner; }

    // For statements prepared directly on the connection; null when the database is not open.
    wxSQLite3Database* GetConnection() { return IsOpen() ? m_db.get() : nullptr; }
    // The statement's rows; none (IsOk() false) when it fails or the database is not open.
    DBRows Query(const wxString& sql, const DBValue& v1 = DBValue(), const DBValue& v2 = DBValue(),
                 const DBValue& v3 = DBValue(), const DBValue& v4 = DBValue(), const DBValue& v5 = DBValue(),
                 const DBValue& v6 = DBValue());
    // The same for SQL in UTF-8, usually a literal: prepared without converting the text.
    DBRows Query(const char* sql, const DBValue& v1 = DBValue(), const DBValue& v2 = DBValue(),
                 const DBValue& v3 = DBValue(), const DBValue& v4 = DBValue(), const DBValue& v5 = DBValue(),
                 const DBValue& v6 = DBValue());
    // A query run again and again with one value (a list's row by id): its statement stays
    // prepared between runs, and taken holds it while its rows are read; ReleaseReused then
    // resets it for the next run. While it is taken, a run prepares a statement of its own.
    struct ReusedQuery
    {
        wxSQLite3Statement stmt;
        bool inUse = false;
        bool dropped = false; // DropStatements let it go: nothing to reset
    };
    DBRows QueryReused(const wxString& sql, const DBValue& v1, std::shared_ptr<ReusedQuery>& taken);
    // The first column of every row as ints (0 for NULL), appended to ids; room for expected
    // of them is made at once. False, with the ids read before, when a row cannot be read. The
    // statement stays prepared for the next run of the same text (a list reads the same few at
    // each reload), reset when its rows end.
    bool QueryIds(const wxString& sql, std::span<const DBValue* const> values, std::vector<int>& ids,
                  size_t expected);
    // Ends the rows of a QueryReused (drop them first).
    static void ReleaseReused(const std::shared_ptr<ReusedQuery>& taken);
    // Rows changed; 0 when the statement fails (LastStatementFailed() tells it from "no row
    // matched"), -1 when the database is not open.
    int Update(const wxString& sql, const DBValue& v1 = DBValue(), const DBValue& v2 = DBValue(),
               const DBValue& v3 = DBValue(), const DBValue& v4 = DBValue(), const DBValue& v5 = DBValue(),
               const DBValue& v6 = DBValue());
    // Update for statements whose change count does not matter: true when the statement ran.
    bool Run(const wxString& sql, const DBValue& v1 = DBValue(), const DBValue& v2 = DBValue(),
             const DBValue& v3 = DBValue(), const DBValue& v4 = DBValue(), const DBValue& v5 = DBValue(),
             const DBValue& v6 = DBValue())
    {
        return Update(sql, v1, v2, v3, v4, v5, v6) >= 0 && !m_lastFailed;
    }
    // The same for SQL in UTF-8; a literal's statement is found again by its address.
    int Update(const char* sql, const DBValue& v1 = DBValue(), const DBValue& v2 = DBValue(),
               const DBValue& v3 = DBValue(), const DBValue& v4 = DBValue(), const DBValue& v5 = DBValue(),
               const DBValue& v6 = DBValue());
    // The same for statements with more values than six (an insert or update of a whole row).
    int UpdateValues(const char* sql, std::initializer_list<DBValue> values);
    // Runs every statement of a ready UTF-8 text; false when not open or any statement fails.
    // For constant SQL or text formatted with SQLite's %q only.
    bool Execute(const char* sql);

    int QueryInt(const wxString& sql, int defaultValue);
    wxString QueryString(const wxString& sql, const wxString& defaultValue);
    wxArrayString GetRowAsStrings(const wxString& sql);
    // Whether a transaction is open on the connection; false when not open.
    bool InTransaction();

    bool LastStatementFailed() const { return m_lastFailed; }
    const wxString& GetLastError() const { return m_lastError; }
    long long GetLastRowId();

    // Every failed statement comes here: logged and kept for LastStatementFailed. Damage found
    // keeps the file out of the exit backup and brings the full check at the next start; stored
    // rows that could not be read (reading) are told to the user once.
    void RecordFailure(const wxSQLite3Exception& e, const wxString& sql, bool reading = false);
    // Prepared statements must go before the connection closes or the schema is rebuilt.
    void DropStatements();
    sqlite3* Handle();

    // DB's own functions work on these directly.
    std::unique_ptr<StringSearchFunction> m_search;
    std::unique_ptr<wxSQLite3Database> m_db;
    sqlite3* m_checkerConnection = nullptr; // the background check's, while it runs

private:
    static DBRows FailedRows();
    void RollBackIfCommitFailed(const wxString& sql);
    wxSQLite3Statement& PreparedUpdate(const wxString& sql);
    wxSQLite3Statement& PreparedUpdate(const char* sql);
    int RunUpdate(wxSQLite3Statement& stmt, std::span<const DBValue* const> values);
    int RunLiteralUpdate(const char* sql, std::span<const DBValue* const> values);

    DB& m_owner;
    // Update's statements, kept prepared: inserting rows one by one stays close to raw SQLite.
    std::map<wxString, wxSQLite3Statement> m_updates;
    // Statements of UTF-8 SQL by the text's address; the text is compared too, since an
    // address may be reused for other text.
    struct LiteralStatement
    {
        std::string sql;
        wxSQLite3Statement stmt;
    };
    std::unordered_map<const char*, LiteralStatement> m_literalUpdates;
    std::map<wxString, std::shared_ptr<ReusedQuery>> m_reusedQueries;
    std::map<std::string, sqlite3_stmt*, std::less<>> m_idQueries;
    bool m_lastFailed = false;
    wxString m_lastError;
};

// The statements of a DB (null for a null DB).
DBConnection& Sql(DB& db);
inline DBConnection* Sql(DB* db) { return db ? &Sql(*db) : nullptr; }
inline DBConnection* Sql(const std::unique_ptr<DB>& db) { return Sql(db.get()); }

// A text column of the current row in UTF-8 as SQLite holds it, without converting; valid until
// the next row. NULL gives the empty text.
inline std::string_view TextUtf8(DBRows& rs, int column)
{
    int length = 0;
    const unsigned char* bytes = rs.GetBlob(column, length);
    return bytes ? std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length))
                 : std::string_view();
}

// The columns of a row a list has read (ReadListedRow), for the table's own functions that
// make its typed row; of a Found() row only.
DBRows& ColumnsOf(const ListedRow& row);

// Runs one statement on the calling thread's connection; false when it fails or the database
// is not open (a failed "COMMIT;" is a failure).
bool ExecuteSql(const wxString& sql);

// Registers the SQL function FOLDCASE(text), the same folding as FoldCase, on a connection.
// Every connection that lists completions needs it.
bool RegisterTextFunctions(wxSQLite3Database& db);

// Called after each commit of a connection with the pages its log holds.
void LogGrew(sqlite3* conn, const char* schema, int pages);
