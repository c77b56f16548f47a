#include "data/db.h"

#include <atomic>
#include <cctype>
#include <cstring>
#include <fstream>
#include <vector>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>

#include "app/debuglog.h"
#include "app/notice.h"
#include "app/texts.h"
#include "data/checkpoints.h"
#include "data/private/statements.h"
#include "data/tablesupport.h"
#include "platform/files.h"

// After wxsqlite3.h, whose enums reuse names that sqlite3.h defines as macros.
#include <sqlite3.h>

DB* gDB = nullptr;

namespace {

thread_local DB* t_threadDB = nullptr;

// The wrapper keeps SQLite's handle to itself; the change count needs it.
class Connection : public wxSQLite3Database
{
public:
    sqlite3* Handle() { return static_cast<sqlite3*>(GetDatabaseHandle()); }
};

// Long enough for another connection's short transaction (one e-mail, one batch).
constexpr int kBusyTimeoutMs = 60000;

int AutoCheckpoint(void*, sqlite3* conn, const char* schema, int pages)
{
    LogGrew(conn, schema, pages);
    return SQLITE_OK;
}

wxString SqlForLog(const wxString& sql)
{
    return sql.length() > 200 ? sql.Left(200) + "..." : sql;
}

bool IsCommit(const wxString& sql)
{
    wxString s = sql;
    s.Trim(true).Trim(false);
    if (s.EndsWith(";"))
        s.RemoveLast().Trim(true);
    s.MakeUpper();
    return s == "COMMIT" || s == "END" || s == "COMMIT TRANSACTION" || s == "END TRANSACTION";
}

// A plain "BEGIN;" defers the write lock to the first write; with a connection per thread a
// transaction that reads first could then fail at its first write when another connection has
// written meanwhile. Taking the write lock at BEGIN makes the other connections wait instead.
wxString ImmediateBegin(const wxString& sql)
{
    if (sql.length() > 30 || sql.empty() || (sql[0] != 'B' && sql[0] != 'b' && sql[0] != ' '))
        return sql;
    wxString s = sql;
    s.Trim(true).Trim(false);
    if (s.EndsWith(";"))
        s.RemoveLast().Trim(true);
    const wxString upper = s.Upper();
    if (upper == "BEGIN" || upper == "BEGIN TRANSACTION" || upper == "BEGIN DEFERRED" ||
        upper == "BEGIN DEFERRED TRANSACTION")
        return "BEGIN IMMEDIATE;";
    return sql;
}

// Whether the file and its folder take writes (the WAL mode keeps its -wal and -shm files
// beside the database).
bool CanWriteFileAndFolder(const wxString& path)
{
    return platform::HasAccess(path, platform::ACCESS_WRITE) &&
           platform::HasAccess(wxFileName(path).GetPath(), platform::ACCESS_WRITE);
}

// The URI that opens the file for reading only. Without a -wal file left over, the file is
// opened as immutable: SQLite then needs no -shm file, which it could not create here.
wxString ReadOnlyUri(const wxString& path)
{
    wxString uri = "file:";
    const wxScopedCharBuffer utf8 = path.utf8_str();
    for (size_t i = 0; i < utf8.length(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(utf8.data()[i]);
        if (std::isalnum(c) || std::strchr("/-._~", c))
            uri += static_cast<char>(c);
        else
            uri += wxString::Format("%%%02X", c);
    }
    const wxFileName wal(path + "-wal");
    const bool walLeft = wal.FileExists() && wal.GetSize() != 0;
    return uri + (walLeft ? "?mode=ro" : "?mode=ro&immutable=1");
}

std::string ReadSmallFile(const wxString& path)
{
    std::ifstream in(path.fn_str(), std::ios::binary);
    std::string text;
    std::getline(in, text);
    return text;
}

} // namespace

// ---------------------------------------------------------------------------------------------
void StringSearchFunction::Function(wxSQLite3FunctionContext& ctx)
{
    if (ctx.GetArgCount() != 2)
    {
        ctx.SetResult(0);
        return;
    }
    const wxString a = ctx.GetString(0, wxEmptyString);
    const wxString b = ctx.GetString(1, wxEmptyString);
    ctx.SetResult(a.Find(b) != wxNOT_FOUND ? 1 : 0);
}

// ---------------------------------------------------------------------------------------------
DB::DB(const wxString& path) : DB(path, SchemaDefaults()) {}

DB::DB(const wxString& path, const SchemaDefaults& defaults)
    : m_tempRoot(defaults.tempRoot), m_path(path), m_defaults(defaults)
{
    Open();
}

DB::DB(const wxString& path, const SchemaDefaults& defaults, OffGuiThread)
    : ConfigWriter(Unlisted()), m_tempRoot(defaults.tempRoot), m_path(path), m_defaults(defaults), m_holdNotice(true)
{
    Open();
}

void DB::FinishOpening()
{
    JoinCurrentList();
    m_holdNotice = false;
    if (m_noticeDue)
        TellUserOnce();
}

void DB::Open()
{
    m_sql = std::make_unique<DBConnection>(*this);
    m_sql->m_search = std::make_unique<StringSearchFunction>();
    m_sql->m_db = std::make_unique<Connection>();
    OpenFile(true);
    if (!IsOpen())
    {
        TellUserOnce();
        return;
    }
    if (!CreateSchema())
    {
        MarkUnusable(State::SchemaFailed);
        return;
    }
    m_sql->m_db->CreateFunction("MYSEARCH", 2, *m_sql->m_search);
    RegisterTextFunctions(*m_sql->m_db);
    if (m_readOnly)
        TellUserOnce();
}

DB::DB(const wxString& path, WorkerTag) : ConfigWriter(Unlisted()), m_path(path), m_worker(true)
{
    m_sql = std::make_unique<DBConnection>(*this);
    m_sql->m_search = std::make_unique<StringSearchFunction>();
    m_sql->m_db = std::make_unique<Connection>();
    OpenFile(false);
    if (IsOpen())
    {
        m_sql->m_db->CreateFunction("MYSEARCH", 2, *m_sql->m_search);
        RegisterTextFunctions(*m_sql->m_db);
    }
}

std::unique_ptr<DB> DB::OpenForThisThread()
{
    // The path is copied on this thread; gDB is set before any worker starts.
    DB* main = gDB;
    const bool usable = main && main->IsUsable();
    const wxString path = usable ? wxString(main->GetPath().c_str()) : wxString();
    std::unique_ptr<DB> db(new DB(path, WorkerTag()));
    db->m_main = main;
    if (main)
    {
        // Copies of their own: the texts go to another thread.
        db->m_defaults = main->m_defaults;
        db->m_defaults.vendorName = wxString(main->m_defaults.vendorName.c_str());
        db->m_defaults.vendorHost = wxString(main->m_defaults.vendorHost.c_str());
        db->m_defaults.tempRoot = wxString(main->m_defaults.tempRoot.c_str());
        db->m_tempRoot = wxString(main->m_tempRoot.c_str());
    }
    if (!usable)
        db->m_state = main ? main->GetState() : State::NotOpened;
    t_threadDB = db.get();
    return db;
}

void DB::OpenFile(bool check)
{
    m_state = State::NotOpened;
    if (m_path.empty())
        return;
    // A database that can be read but not written (a read-only folder or file) is opened for
    // reading, and the user is told that changes cannot be saved.
    m_readOnly = wxFileName::FileExists(m_path) && !CanWriteFileAndFolder(m_path);
    // Decided before the file is touched; the mark goes at once, so a crash leaves none.
    const bool checkNow = check && !ClosedCleanlyLastTime();
    try
    {
        if (m_readOnly)
            m_sql->m_db->Open(ReadOnlyUri(m_path), wxString(), WXSQLITE_OPEN_READONLY | WXSQLITE_OPEN_URI);
        else
        {
            if (!m_worker)
                platform::CreateNewFile(m_path, 0600);
            m_sql->m_db->Open(m_path, wxString(), WXSQLITE_OPEN_READWRITE | WXSQLITE_OPEN_CREATE);
        }
    }
    catch (const wxSQLite3Exception& e)
    {
        DLOG("DB: cannot open %s: %s", m_path, e.GetMessage());
        return;
    }
    if (!m_sql->m_db->IsOpen())
        return;
    m_state = State::Open;
    sqlite3_wal_hook(m_sql->Handle(), &AutoCheckpoint, nullptr);
    try
    {
        m_sql->m_db->SetBusyTimeout(kBusyTimeoutMs);
        // The GUI's lists read a large mailbox's ids again at each reload; in SQLite's default
        // 2 MB that walk pushed out the rows just shown, which then came from the file again.
        if (!m_worker)
            m_sql->m_db->ExecuteUpdate("PRAGMA cache_size=-8192;");
        if (checkNow)
        {
            // Before anything writes: a file that is not a database, or is damaged, stays as it is.
            wxSQLite3ResultSet rs = m_sql->m_db->ExecuteQuery("PRAGMA quick_check(1);");
            const wxString verdict = rs.NextRow() ? rs.GetAsString(0) : wxString();
            rs.Finalize();
            if (verdict != "ok")
            {
                DLOG("DB: quick check of %s failed: %s", m_path, verdict);
                MarkUnusable(State::Damaged);
                return;
            }
            m_check = Check::Passed;
        }
    }
    catch (const wxSQLite3Exception& e)
    {
        DLOG("DB: %s is not usable: %s", m_path, e.GetMessage());
        MarkUnusable(State::Damaged);
        return;
    }
    if (m_readOnly)
        DLOG("DB: %s cannot be written; it is opened for reading only", m_path);
    else if (check)
    {
        // Stays set in the file, so worker connections find it on. Without it (a read-only
        // file) the database still works, one writer at a time.
        try
        {
            m_sql->m_db->ExecuteUpdate("PRAGMA journal_mode=WAL;");
        }
        catch (const wxSQLite3Exception& e)
        {
            DLOG("DB: WAL mode not set on %s: %s", m_path, e.GetMessage());
        }
    }
}

bool DB::ClosedCleanlyLastTime()
{
    const wxString markPath = CleanCloseMarkPath(m_path);
    const std::string mark = ReadSmallFile(markPath);
    if (!mark.empty())
        wxRemoveFile(markPath);
    if (m_defaults.lastRunCrashed)
    {
        DLOG("DB: the last run crashed; checking %s", m_path);
        return false;
    }
    if (mark.empty() || mark != platform::FileIdentity(m_path))
        return false;
    // A write-ahead log left behind: some connection did not close.
    return platform::RegularFileSize(m_path + "-wal") <= 0;
}

void DB::LeaveCleanCloseMark()
{
    const std::string stamp = platform::FileIdentity(m_path);
    if (stamp.empty())
        return;
    const wxString markPath = CleanCloseMarkPath(m_path);
    const std::string line = stamp + "\n";
    platform::ReplaceFile(markPath, line.data(), line.size(), 0600); // whole or not at all
}

void DB::StartBackgroundCheck(std::chrono::milliseconds delay)
{
    if (m_worker || m_check != Check::Pending || !IsUsable() || m_checker.joinable())
        return;
    const std::string path(m_path.utf8_str());
    m_checker = std::thread([this, path, delay] {
        sqlite3* conn = nullptr;
        {
            std::unique_lock<std::mutex> lock(m_checkerMutex);
            if (m_checkerWake.wait_for(lock, delay, [this] { return m_stopChecker.load(); }))
                return;
            if (sqlite3_open_v2(path.c_str(), &conn, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            {
                sqlite3_close(conn);
                return; // not known: the file stays out of the backup this run
            }
            m_sql->m_checkerConnection = conn;
        }
        sqlite3_busy_timeout(conn, kBusyTimeoutMs);
        sqlite3_stmt* stmt = nullptr;
        std::string verdict;
        int rc = sqlite3_prepare_v2(conn, "PRAGMA quick_check(1);", -1, &stmt, nullptr);
        if (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW)
        {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            verdict = text ? text : "";
        }
        sqlite3_finalize(stmt);
        {
            std::lock_guard<std::mutex> lock(m_checkerMutex);
            m_sql->m_checkerConnection = nullptr;
            sqlite3_close(conn);
        }
        Check pending = Check::Pending;
        if (verdict == "ok")
            m_check.compare_exchange_strong(pending, Check::Passed); // not over damage met meanwhile
        else if (rc == SQLITE_ROW || rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB)
        {
            m_check = Check::Failed;
            DLOG("DB: background check of %s failed: %s", wxString::FromUTF8(path), wxString::FromUTF8(verdict));
        }
    });
}

void DB::StopBackgroundCheck()
{
    {
        std::lock_guard<std::mutex> lock(m_checkerMutex);
        m_stopChecker = true;
        if (m_sql->m_checkerConnection)
            sqlite3_interrupt(m_sql->m_checkerConnection);
    }
    m_checkerWake.notify_all();
    if (m_checker.joinable())
        m_checker.join();
}

void DB::MarkUnusable(State state)
{
    m_state = state;
    m_sql->DropStatements();
    if (m_sql->m_db && m_sql->m_db->IsOpen())
    {
        try
        {
            m_sql->m_db->Close();
        }
        catch (const wxSQLite3Exception& e)
        {
            DLOG("DB: close failed: %s", e.GetMessage());
        }
    }
    if (!m_worker)
        TellUserOnce();
}

void DB::TellUserOnce()
{
    if (m_told || m_worker)
        return;
    if (m_holdNotice)
    {
        m_noticeDue = true;
        return;
    }
    m_told = true;
    const wxString caption = wxApp::GetInstance() ? wxApp::GetInstance()->GetAppDisplayName() : wxString();
    const wxString text = m_state == State::Damaged ? TextOf("DB_DAMAGED")
                          : m_state == State::Open  ? TextOf("DB_READ_ONLY")
                                                    : TextOf("DB_COULD_NOT_OPEN");
    ShowNotice(text, caption, wxOK | wxCENTRE, nullptr);
}

DB::~DB()
{
    DLOGF("DB::~DB");
    if (t_threadDB == this)
        t_threadDB = nullptr;
    StopBackgroundCheck();
    DeleteTempFiles();
    WriteNow();
    m_sql->DropStatements();
    // Its connection would keep ours from being the last, which empties the log as it closes.
    if (!m_worker)
        StopLogTidying();
    const bool wasUsable = IsUsable();
    bool closed = false;
    try
    {
        if (m_sql->m_db && m_sql->m_db->IsOpen())
        {
            m_sql->m_db->Close();
            closed = true;
        }
    }
    catch (const wxSQLite3Exception& e)
    {
        DLOG("DB: close failed: %s", e.GetMessage());
    }
    if (closed && wasUsable && !m_worker && m_check != Check::Failed)
        LeaveCleanCloseMark();
    m_sql->m_db.reset();
    m_sql->m_search.reset();
}

void DB::RememberTempFile(const wxString& path)
{
    if (m_tempFiles.Index(path, true) == wxNOT_FOUND)
        m_tempFiles.Add(path);
}

void DB::DeleteTempFiles()
{
    wxLogNull quiet;
    for (const wxString& path : m_tempFiles)
    {
        if (!wxFileName::FileExists(path))
            continue;
        wxRemoveFile(path);
        // Fails, as wanted, while the folder still holds other files.
        wxFileName::Rmdir(wxFileName(path).GetPath());
    }
    m_tempFiles.clear();
}

bool DB::IsOpen() const
{
    return m_sql->m_db && m_sql->m_db->IsOpen();
}

long long DB::GetValueLengthLimit()
{
    return IsOpen() ? m_sql->m_db->GetLimit(WXSQLITE_LIMIT_LENGTH) : 0;
}

long long DB::GetLastRowId()
{
    return m_sql->GetLastRowId();
}

bool DB::LastStatementFailed() const
{
    return m_sql->LastStatementFailed();
}

const wxString& DB::GetLastError() const
{
    return m_sql->GetLastError();
}

DBConnection& Sql(DB& db)
{
    return *db.m_sql;
}

// ---------------------------------------------------------------------------------------------
DBConnection::DBConnection(DB& owner) : m_owner(owner) {}

DBConnection::~DBConnection()
{
    DropStatements();
}

sqlite3* DBConnection::Handle()
{
    return static_cast<Connection*>(m_db.get())->Handle();
}

long long DBConnection::GetLastRowId()
{
    if (!IsOpen())
        return 0;
    return m_db->GetLastRowId().GetValue();
}

bool DBConnection::InTransaction()
{
    return IsOpen() && !m_db->GetAutoCommit();
}

// ---------------------------------------------------------------------------------------------
namespace {

void BindAll(wxSQLite3Statement& stmt, std::span<const DBValue* const> values)
{
    int index = 1;
    for (const DBValue* v : values)
    {
        switch (v->kind)
        {
        case DBValue::Integer:
            stmt.Bind(index++, v->value);
            break;
        case DBValue::Text:
            stmt.Bind(index++, v->text.c_str());
            break;
        case DBValue::Blob:
            stmt.Bind(index++, static_cast<const unsigned char*>(v->blob), v->blobLength);
            break;
        default:
            break;
        }
    }
}

} // namespace

void DBConnection::RecordFailure(const wxSQLite3Exception& e, const wxString& sql, bool reading)
{
    m_lastFailed = true;
    m_lastError = e.GetMessage();
    DLOG("DB: %s -- in: %s", m_lastError, SqlForLog(sql));
    const int code = e.GetErrorCode();
    if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB)
    {
        // The exit backup is decided on gDB, whichever connection met the damage.
        DB* owner = m_owner.m_worker ? m_owner.m_main : &m_owner;
        if (owner)
            owner->m_check = DB::Check::Failed;
    }
    // Stored rows that could not be read, rather than a statement of ours that is wrong.
    if (reading && (code == SQLITE_CORRUPT || code == SQLITE_NOTADB || code == SQLITE_IOERR ||
                    code == SQLITE_BUSY || code == SQLITE_LOCKED || code == SQLITE_NOMEM))
        m_owner.TellReadFailureOnce();
}

// Told after the event at hand: the failure may come from within a paint.
void DB::TellReadFailureOnce()
{
    if (m_worker || m_toldReadFailure)
        return;
    m_toldReadFailure = true;
    const auto tell = [] {
        const wxString caption = wxApp::GetInstance() ? wxApp::GetInstance()->GetAppDisplayName() : wxString();
        ShowNotice(TextOf("DB_READ_FAILED"), caption, wxOK | wxICON_WARNING | wxCENTRE, nullptr);
    };
    if (wxApp::GetInstance())
        wxApp::GetInstance()->CallAfter(tell);
    else
        tell();
}

DBRows DBConnection::FailedRows()
{
    DBRows rows;
    rows.m_failed = true;
    return rows;
}

bool DBRows::NextRow()
{
    if (!IsOk())
        return false;
    try
    {
        return wxSQLite3ResultSet::NextRow();
    }
    catch (const wxSQLite3Exception& e)
    {
        m_failed = true;
        if (m_connection)
            m_connection->RecordFailure(e, "(reading the rows of a query)", true);
        return false;
    }
}

// A COMMIT that fails (a deferred constraint, a full disk) leaves the transaction open: the
// caller was told it failed, so roll it back rather than let later statements join it.
void DBConnection::RollBackIfCommitFailed(const wxString& sql)
{
    if (!IsOpen() || !IsCommit(sql))
        return;
    try
    {
        if (!m_db->GetAutoCommit())
        {
            m_db->ExecuteUpdate("ROLLBACK;");
            DLOG("DB: transaction rolled back after the failed commit");
        }
    }
    catch (const wxSQLite3Exception& e)
    {
        DLOG("DB: rollback failed: %s", e.GetMessage());
    }
}

wxSQLite3Statement& DBConnection::PreparedUpdate(const wxString& sql)
{
    auto it = m_updates.find(sql);
    if (it != m_updates.end())
        return it->second;
    if (m_updates.size() >= 64) // a program runs a few dozen distinct statements
        m_updates.clear();
    return m_updates.emplace(sql, m_db->PrepareStatement(sql)).first->second;
}

wxSQLite3Statement& DBConnection::PreparedUpdate(const char* sql)
{
    auto it = m_literalUpdates.find(sql);
    if (it != m_literalUpdates.end() && it->second.sql == sql)
        return it->second.stmt;
    if (it != m_literalUpdates.end())
        m_literalUpdates.erase(it);
    if (m_literalUpdates.size() >= 64)
        m_literalUpdates.clear();
    return m_literalUpdates.emplace(sql, LiteralStatement{sql, m_db->PrepareStatement(sql)}).first->second.stmt;
}

// Prepared statements must go before the connection closes or the schema is rebuilt.
void DBConnection::DropStatements()
{
    try
    {
        m_updates.clear();
        m_literalUpdates.clear();
        for (auto& [sql, query] : m_reusedQueries)
            query->dropped = true;
        m_reusedQueries.clear();
        for (auto& [sql, stmt] : m_idQueries)
            sqlite3_finalize(stmt);
        m_idQueries.clear();
    }
    catch (const wxSQLite3Exception& e)
    {
        DLOG("DB: finalize failed: %s", e.GetMessage());
    }
}

DBRows DBConnection::Query(const wxString& sql, const DBValue& v1, const DBValue& v2, const DBValue& v3, const DBValue& v4,
                 const DBValue& v5, const DBValue& v6)
{
    return Query(static_cast<const char*>(sql.utf8_str()), v1, v2, v3, v4, v5, v6);
}

DBRows DBConnection::Query(const char* sql, const DBValue& v1, const DBValue& v2, const DBValue& v3, const DBValue& v4,
                 const DBValue& v5, const DBValue& v6)
{
    m_lastFailed = false;
    m_lastError.clear();
    if (!IsOpen() || !sql)
        return DBRows();
    wxSQLite3Statement stmt;
    try
    {
        stmt = m_db->PrepareStatement(sql);
        const DBValue* values[] = {&v1, &v2, &v3, &v4, &v5, &v6};
        BindAll(stmt, values);
    }
    catch (const wxSQLite3Exception& e)
    {
        RecordFailure(e, wxString::FromUTF8(sql));
        return FailedRows();
    }
    try
    {
        // Runs to the first row: the first one that may not be readable.
        return DBRows(stmt.ExecuteQuery(), this);
    }
    catch (const wxSQLite3Exception& e)
    {
        RecordFailure(e, wxString::FromUTF8(sql), true);
    }
    return FailedRows();
}

// A list's ids are read straight from SQLite: the wrapper's row and column calls cost a third
// more than the statement itself over a large folder, right before the list paints again.
bool DBConnection::QueryIds(const wxString& sql, std::span<const DBValue* const> values, std::vector<int>& ids,
                            size_t expected)
{
    m_lastFailed = false;
    m_lastError.clear();
    if (!IsOpen())
        return false;
    sqlite3* db = Handle();
    const wxScopedCharBuffer text = sql.utf8_str();
    const std::string_view key(text.data(), text.length());
    auto kept = m_idQueries.find(key);
    sqlite3_stmt* stmt = kept == m_idQueries.end() ? nullptr : kept->second;
    int rc = SQLITE_OK;
    if (!stmt)
        rc = sqlite3_prepare_v2(db, text.data(), static_cast<int>(text.length()), &stmt, nullptr);
    int index = 1;
    for (const DBValue* v : values)
    {
        if (rc != SQLITE_OK)
            break;
        switch (v->kind)
        {
        case DBValue::Integer:
            rc = sqlite3_bind_int(stmt, index++, v->value);
            break;
        case DBValue::Text:
            rc = sqlite3_bind_text(stmt, index++, v->text.data(), static_cast<int>(v->text.size()), SQLITE_STATIC);
            break;
        case DBValue::Blob:
            rc = sqlite3_bind_blob(stmt, index++, v->blob, v->blobLength, SQLITE_STATIC);
            break;
        default:
            break;
        }
    }
    const bool prepared = rc == SQLITE_OK;
    if (prepared)
    {
        ids.reserve(ids.size() + expected);
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
            ids.push_back(sqlite3_column_int(stmt, 0));
    }
    if (rc != SQLITE_DONE)
    {
        const int code = sqlite3_extended_errcode(db);
        RecordFailure(wxSQLite3Exception(code, wxString::FromUTF8(sqlite3_errmsg(db))), sql, prepared);
    }
    // Reset, so that no read of the file stays open, and without the values bound by address.
    const bool keep = rc == SQLITE_DONE && stmt && sqlite3_reset(stmt) == SQLITE_OK &&
                      sqlite3_clear_bindings(stmt) == SQLITE_OK;
    if (kept != m_idQueries.end() && !keep)
        m_idQueries.erase(kept);
    if (!keep)
        sqlite3_finalize(stmt);
    else if (kept == m_idQueries.end() && m_idQueries.size() < 16) // a few lists' id queries
        m_idQueries.emplace(std::string(key), stmt);
    else if (kept == m_idQueries.end())
        sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

DBRows DBConnection::QueryReused(const wxString& sql, const DBValue& v1, std::shared_ptr<ReusedQuery>& taken)
{
    taken.reset();
    std::shared_ptr<ReusedQuery>* slot = nullptr;
    if (IsOpen())
    {
        auto it = m_reusedQueries.find(sql);
        if (it == m_reusedQueries.end() && m_reusedQueries.size() < 16) // a few lists' row queries
            it = m_reusedQueries.emplace(sql, nullptr).first;
        if (it != m_reusedQueries.end() && !(it->second && it->second->inUse))
            slot = &it->second;
    }
    if (!slot)
        return Query(sql, v1);
    m_lastFailed = false;
    m_lastError.clear();
    try
    {
        if (!*slot)
        {
            auto query = std::make_shared<ReusedQuery>();
            query->stmt = m_db->PrepareStatement(sql);
            *slot = std::move(query);
        }
        const DBValue* values[] = {&v1};
        BindAll((*slot)->stmt, values);
    }
    catch (const wxSQLite3Exception& e)
    {
        m_reusedQueries.erase(sql);
        RecordFailure(e, sql);
        return FailedRows();
    }
    const std::shared_ptr<ReusedQuery> query = *slot;
    try
    {
        DBRows rows(query->stmt.ExecuteQuery(), this);
        query->inUse = true;
        taken = query;
        return rows;
    }
    catch (const wxSQLite3Exception& e)
    {
        RecordFailure(e, sql, true);
    }
    try
    {
        query->stmt.Reset();
    }
    catch (const wxSQLite3Exception&)
    {
        m_reusedQueries.erase(sql);
    }
    return FailedRows();
}

void DBConnection::ReleaseReused(const std::shared_ptr<ReusedQuery>& taken)
{
    if (!taken || taken->dropped)
        return;
    try
    {
        // Reset, the statement holds no read of the file until its next run.
        taken->stmt.Reset();
    }
    catch (const wxSQLite3Exception& e)
    {
        DLOG("DB: reset failed: %s", e.GetMessage());
    }
    taken->inUse = false;
}

int DBConnection::RunUpdate(wxSQLite3Statement& stmt, std::span<const DBValue* const> values)
{
    BindAll(stmt, values);
    // SQLite's change count keeps the last INSERT, UPDATE or DELETE's value across other
    // statements (BEGIN, CREATE...); only a statement that changed rows reports a count.
    sqlite3* raw = Handle();
    const sqlite3_int64 before = sqlite3_total_changes64(raw);
    const int changed = stmt.ExecuteUpdate();
    stmt.Reset();
    stmt.ClearBindings(); // blobs are copied by SQLite, but texts and blobs need not linger
    return sqlite3_total_changes64(raw) == before ? 0 : changed;
}

int DBConnection::Update(const wxString& sql, const DBValue& v1, const DBValue& v2, const DBValue& v3, const DBValue& v4,
               const DBValue& v5, const DBValue& v6)
{
    m_lastFailed = false;
    m_lastError.clear();
    if (!IsOpen())
        return -1;
    try
    {
        const DBValue* values[] = {&v1, &v2, &v3, &v4, &v5, &v6};
        return RunUpdate(PreparedUpdate(ImmediateBegin(sql)), values);
    }
    catch (const wxSQLite3Exception& e)
    {
        m_updates.erase(ImmediateBegin(sql));
        RecordFailure(e, sql);
        RollBackIfCommitFailed(sql);
        // An error of SQLite itself counts as "no row changed"; one of the wrapper as not done.
        return e.GetExtendedErrorCode() == WXSQLITE_ERROR ? -1 : 0;
    }
}

int DBConnection::Update(const char* sql, const DBValue& v1, const DBValue& v2, const DBValue& v3, const DBValue& v4,
               const DBValue& v5, const DBValue& v6)
{
    // Short texts may be a BEGIN or COMMIT, which take the wxString path's extra care.
    if (!sql || std::strlen(sql) <= 30)
        return Update(wxString::FromUTF8(sql ? sql : ""), v1, v2, v3, v4, v5, v6);
    const DBValue* values[] = {&v1, &v2, &v3, &v4, &v5, &v6};
    return RunLiteralUpdate(sql, values);
}

int DBConnection::UpdateValues(const char* sql, std::initializer_list<DBValue> values)
{
    std::vector<const DBValue*> pointers;
    for (const DBValue& v : values)
        pointers.push_back(&v);
    return RunLiteralUpdate(sql ? sql : "", pointers);
}

int DBConnection::RunLiteralUpdate(const char* sql, std::span<const DBValue* const> values)
{
    m_lastFailed = false;
    m_lastError.clear();
    if (!IsOpen())
        return -1;
    try
    {
        return RunUpdate(PreparedUpdate(sql), values);
    }
    catch (const wxSQLite3Exception& e)
    {
        m_literalUpdates.erase(sql);
        RecordFailure(e, wxString::FromUTF8(sql));
        return e.GetExtendedErrorCode() == WXSQLITE_ERROR ? -1 : 0;
    }
}

bool DBConnection::Execute(const char* sql)
{
    m_lastFailed = false;
    m_lastError.clear();
    if (!IsOpen() || !sql)
        return false;
    const wxString text = wxString::FromUTF8(sql);
    try
    {
        const wxString run = ImmediateBegin(text);
        if (run == text)
            m_db->ExecuteUpdate(sql);
        else
            m_db->ExecuteUpdate(run);
        return true;
    }
    catch (const wxSQLite3Exception& e)
    {
        RecordFailure(e, text);
        RollBackIfCommitFailed(text);
        return false;
    }
}

int DBConnection::QueryInt(const wxString& sql, int defaultValue)
{
    DBRows rs = Query(sql);
    return rs.NextRow() ? rs.GetInt(0, 0) : defaultValue;
}

wxString DBConnection::QueryString(const wxString& sql, const wxString& defaultValue)
{
    DBRows rs = Query(sql);
    return rs.NextRow() ? rs.GetAsString(0) : defaultValue;
}

wxArrayString DBConnection::GetRowAsStrings(const wxString& sql)
{
    wxArrayString row;
    DBRows rs = Query(sql);
    if (rs.NextRow())
        for (int i = 0; i < rs.GetColumnCount(); ++i)
            row.Add(rs.GetAsString(i));
    return row;
}

// ---------------------------------------------------------------------------------------------
DB* CurrentDB()
{
    if (t_threadDB)
        return t_threadDB;
    if (wxThread::IsMain())
        return gDB;
    // gDB's transactions and row ids belong to the GUI thread: a worker must open its own.
    if (gDB)
    {
        std::fputs("Lumora: a worker thread used the database without opening its own connection\n", stderr);
        DLOG("DB: a worker thread used the database without opening its own connection");
    }
    return nullptr;
}

bool ExecuteSql(const wxString& sql)
{
    DB* db = CurrentDB();
    if (!db)
        return false;
    const int changed = Sql(*db).Update(sql);
    return changed >= 0 && !db->LastStatementFailed();
}
