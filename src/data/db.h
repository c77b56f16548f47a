#pragma once
// The program's one database: an SQLite file in WAL mode. The GUI thread works on gDB; a worker
// thread that touches the database opens its own connection with DB::OpenForThisThread, so
// transactions and new row ids never mix between threads.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "app/configwriter.h"

class wxImage;
class DBConnection;

// One positional statement parameter. Empty ones are skipped when binding, so the non-empty
// parameters fill the placeholders 1, 2, 3... in their order.
struct DBValue
{
    enum Kind { None = 0, Integer = 1, Text = 2, Blob = 3 };

    DBValue() = default;
    DBValue(int v) : kind(Integer), value(v) {}
    // Texts are kept in UTF-8, the form SQLite binds, so binding converts nothing.
    DBValue(const wxString& t) : DBValue(std::string(t.utf8_str())) {}
    DBValue(const char* t) : DBValue(std::string(t ? t : "")) {} // UTF-8
    DBValue(const wchar_t* t) : DBValue(wxString(t)) {}
    explicit DBValue(std::string utf8) : kind(Text), value(static_cast<int>(utf8.size())), text(std::move(utf8)) {}
    // The bytes are not copied: they must stay valid until the statement has run.
    DBValue(const void* data, int length) : kind(Blob), blob(data), blobLength(length) {}

    int kind = None;
    int value = 0;      // Integer: the value; Text: length in UTF-8 bytes (informational)
    std::string text;   // UTF-8
    const void* blob = nullptr;
    int blobLength = 0;
};

// What the first rows of a new database depend on; taken from the application when one runs.
struct SchemaDefaults
{
    bool germanDefaults = false;
    wxString vendorName = "Lumora";
    wxString vendorHost = "www.lumora-desktop.example";
    bool vacuumOnStart = false;
    // The last run crashed: the file is checked for damage before use whatever its mark says.
    bool lastRunCrashed = false;
    // The running product variant's id (-1: none), for the station lists it takes.
    int productId = -1;
    // The private folder for copies of stored files (ExtractAttachmentToTemp); empty: none.
    wxString tempRoot;
};

class DB : public ConfigWriter
{
public:
    // Why the connection is or is not usable; the exit backup copies only an Open database.
    enum class State
    {
        Open,          // opened, checked and brought to the current schema
        NotOpened,     // the file could not be opened
        Damaged,       // not a database, or the quick check found damage; the file is left alone
        SchemaFailed,  // a table could not be created or upgraded
    };

    // Opens (creating it with mode 0600 when missing), checks and upgrades the file, registers
    // MYSEARCH. On any failure the user is told once and the object stays, closed. A file
    // that can be read but not written is opened for reading only, and the user is told once.
    // What the program is (variant, vendor, settings, temporary folder) comes with defaults;
    // the first form takes SchemaDefaults().
    explicit DB(const wxString& path);
    DB(const wxString& path, const SchemaDefaults& defaults);
    // The same opening on another thread, while the GUI thread goes on: the object joins no
    // writer list and tells the user nothing until FinishOpening, on the GUI thread, takes it
    // over. Nothing may use it in between.
    struct OffGuiThread {};
    DB(const wxString& path, const SchemaDefaults& defaults, OffGuiThread);
    void FinishOpening();
    ~DB() override;

    DB(const DB&) = delete;
    DB& operator=(const DB&) = delete;

    // A worker thread's own connection on gDB's file, and CurrentDB() on that thread until it
    // is destroyed. Closed (every operation gives its "not open" value) when gDB is missing or
    // unusable. The caller destroys it on the same thread before the thread ends.
    static std::unique_ptr<DB> OpenForThisThread();

    bool WriteConfig(wxConfigBase* config) override { return true; }

    bool IsOpen() const;
    bool IsUsable() const { return m_state == State::Open && IsOpen(); }
    // Opened for reading only, because the file or its folder cannot be written; every write
    // fails. The user has been told that changes cannot be saved.
    bool IsReadOnly() const { return m_readOnly; }
    State GetState() const { return m_state; }
    // The exit backup must not copy a damaged or half-built file over the good copy, nor one
    // whose check has not passed yet.
    bool MayBeBackedUp() const { return m_state == State::Open && m_check == Check::Passed; }

    // The whole file is read for damage at open only when the last run did not close it cleanly
    // (no mark from a clean close matching the file, a write-ahead log left behind, or a crash).
    // Otherwise this checks it on a private read-only connection on a thread of its own; damage
    // found there keeps the file out of the exit backup and brings the full check next start.
    void StartBackgroundCheck(std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    bool IsCheckPending() const { return m_check == Check::Pending; }
    // The file beside the database that a clean close leaves.
    static wxString CleanCloseMarkPath(const wxString& path) { return path + "-clean"; }
    const wxString& GetPath() const { return m_path; }
    // Copies the database as it is committed now (SQLite's online backup, so a transaction
    // still open on another connection is left out) into a new file beside target, checks the
    // copy and only then renames it over target. False, target untouched, on any failure or
    // when the database may not be backed up.
    bool BackupTo(const wxString& target);
    // The id of this connection's last insert (never another thread's); 0 when not open.
    long long GetLastRowId();
    // The largest text or blob a row may hold on this connection, in bytes; 0 when not open.
    long long GetValueLengthLimit();

    // Whether the last statement failed (or a row of the last query could not be read), and
    // SQLite's message for it.
    bool LastStatementFailed() const;
    const wxString& GetLastError() const;

    // The statements themselves (SQL in, rows out) are the data layer's own: declared in its
    // private header data/private/statements.h, which no other layer's include path reaches.
    // The layers above call its typed functions.

    // Schema creation and upgrade; false when a table could not be created or upgraded.
    bool CreateSchema();
    bool ColumnExists(const wxString& table, const wxString& column);
    int ColumnCount(const wxString& table);
    void DropIndexesOfTable(const wxString& table);
    // Stores the checksum of every attachment row stored without one in attachment_crcs,
    // batch by batch, until done or stop() says so; the rows themselves are not written.
    // Returns how many were stored.
    int FillMissingAttachmentCrcs(const std::function<bool()>& stop);

    // Merges a JSON station list into "radiostreams" or "tvstreams" (any other table is
    // refused), matching stations by label. Stations the user added or edited (user_entry = 1)
    // are never changed or deleted; entries whose stream or logo address is not http(s) are
    // skipped. With onlyUpdate no station is added. All or nothing: a statement that fails
    // rolls the whole merge back. True when statements were issued and stored.
    bool ImportStreamList(const wxString& table, const wxString& json, bool onlyUpdate);
    // The same for a given product variant id (OffersGermanStationsOnly: "de" entries only).
    bool ImportStreamList(const wxString& table, const wxString& json, bool onlyUpdate, int productId);

    // Stored thumbnails by tag, as PNG. PutThumbnail adds or replaces one (false when it could
    // not be stored); GetThumbnail loads it and marks it used, also when the bytes are no
    // picture, and tells whether a picture came out.
    bool PutThumbnail(const wxString& tag, const wxImage& image);
    bool GetThumbnail(const wxString& tag, wxImage& image);

    // Temporary copies of attachments, for programs that need a real file. They live in the
    // program's private temporary folder, under one safe name component taken from the stored
    // file name. Callers treat an empty path as failure.
    // "dbfs:attachments/<id>/..." gives the copy's path ("" when it cannot be written); any
    // other location, or an id without a row, comes back unchanged.
    wxString ExtractAttachmentToTemp(const wxString& location);
    // Writes the bytes to <temp>/<sub-folder or "slvNNNN">/<safe name>; a copy already there
    // is reused only when its size and CRC match. "" on any failure (no partial file stays).
    wxString WriteTempFile(const wxString& name, const void* data, int length, const wxString& subFolder);
    // The path for such a copy, its folder made (0700) and the path remembered; "" when the
    // folder cannot be made.
    wxString MakeTempPath(const wxString& name, const wxString& subFolder);
    // The folder for temporary copies; SchemaDefaults::tempRoot when unset. A worker's own
    // connection takes the one of gDB.
    void SetTempRoot(const wxString& root) { m_tempRoot = root; }
    wxString GetTempRoot() const { return m_tempRoot; }

    // Temporary copies deleted (with their folder, when it is left empty) when the object goes.
    void RememberTempFile(const wxString& path);
    const wxArrayString& GetTempFiles() const { return m_tempFiles; }

private:
    struct WorkerTag {};
    DB(const wxString& path, WorkerTag);

    void Open();
    void OpenFile(bool check);
    bool ClosedCleanlyLastTime();
    void LeaveCleanCloseMark();
    void StopBackgroundCheck();
    void MarkUnusable(State state);
    void TellUserOnce();
    bool TableExists(const wxString& table);
    bool HasEveryTable();
    bool ExecSchema(const char* sql);
    bool CreateTable(const struct TableDef& table);
    // First rows of tables made just now; false when they could not be stored.
    bool AddFirstBookmarks();
    bool ImportBuiltInRadioList();
    bool ImportBuiltInTvList();
    // Creates the table with its indexes and fills it in one transaction.
    bool CreateAndFill(const struct TableDef& table, bool (DB::*fill)());
    enum class MergeResult { Failed, Nothing, Issued };
    MergeResult MergeStreamList(const wxString& table, const wxString& json, bool onlyUpdate, int productId);
    friend class DBConnection;
    friend DBConnection& Sql(DB& db);
    void TellReadFailureOnce();
    void DeleteTempFiles();

    // The connection, its prepared statements and SQLite's side of the background check.
    std::unique_ptr<DBConnection> m_sql;
    wxArrayString m_tempFiles;
    wxString m_tempRoot;
    wxString m_path;
    SchemaDefaults m_defaults;
    State m_state = State::NotOpened;
    enum class Check { Pending, Passed, Failed };
    std::atomic<Check> m_check{Check::Pending};
    std::thread m_checker;
    std::mutex m_checkerMutex; // guards the checker's connection and the stop for the interrupt
    std::condition_variable m_checkerWake;
    std::atomic<bool> m_stopChecker{false};
    bool m_worker = false;
    // A worker's connection: gDB, whose check a damaged page it finds fails.
    DB* m_main = nullptr;
    bool m_readOnly = false;
    bool m_toldReadFailure = false;
    bool m_told = false;
    // Opened off the GUI thread: a notice waits for FinishOpening.
    bool m_holdNotice = false;
    bool m_noticeDue = false;
};

extern DB* gDB;

// For tests: called during schema creation right after a table is made, before its first rows
// go in (a test kills the process there). Null: none.
void SetSchemaFillHook(void (*hook)(const char* table));

// The calling thread's connection: its own while one from DB::OpenForThisThread lives on it,
// else gDB on the GUI thread. A worker without its own gets null (and a line on stderr and in
// the debug log), so its statements fail instead of joining the GUI thread's transaction.
DB* CurrentDB();
