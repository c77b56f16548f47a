#include "data/db.h"

#include <cstdio>


#include "app/debuglog.h"
#include "data/private/statements.h"
#include "platform/files.h"

namespace {

// The copy must be a whole, sound database before it may replace the last good one.
bool PassesQuickCheck(const wxString& path)
{
    try
    {
        wxSQLite3Database check;
        check.Open(path, wxString(), WXSQLITE_OPEN_READWRITE);
        // A copy is one file: restored by a plain copy, it must not need a "-wal" beside it.
        check.ExecuteUpdate("PRAGMA journal_mode=DELETE;");
        wxSQLite3ResultSet rs = check.ExecuteQuery("PRAGMA quick_check(1);");
        const wxString verdict = rs.NextRow() ? rs.GetAsString(0) : wxString();
        rs.Finalize();
        check.Close();
        return verdict == "ok";
    }
    catch (const wxSQLite3Exception& e)
    {
        DLOG("DB::BackupTo: the copy cannot be checked: %s", e.GetMessage());
        return false;
    }
}

void RemoveJournalsOf(const wxString& path)
{
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        std::remove((path + suffix).fn_str());
}

} // namespace

bool DB::BackupTo(const wxString& target)
{
    if (!MayBeBackedUp() || !IsOpen() || target.empty())
        return false;
    // A fresh empty file of our own (0600) beside the target: nothing planted is written through.
    platform::ReplacingFile file(target, 0600);
    const wxString temp = file.TempPath();
    if (!file.IsOk())
    {
        DLOG("DB::BackupTo: cannot create a file beside %s", target);
        return false;
    }
    bool ok = false;
    try
    {
        m_sql->m_db->Backup(temp);
        ok = PassesQuickCheck(temp);
        if (!ok)
            DLOG("DB::BackupTo: the copy of %s failed its check", m_path);
    }
    catch (const wxSQLite3Exception& e)
    {
        DLOG("DB::BackupTo: %s: %s", m_path, e.GetMessage());
    }
    if (ok && !file.Commit())
    {
        DLOG("DB::BackupTo: cannot put the copy in place of %s", target);
        ok = false;
    }
    if (!ok)
        RemoveJournalsOf(temp); // the file itself goes with the replacing file
    return ok;
}
