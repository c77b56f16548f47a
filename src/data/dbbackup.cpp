#include "data/db.h"

#include <atomic>
#include <cstdio>

#include <wx/utils.h>

#include "app/debuglog.h"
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

void RemoveWithJournals(const wxString& path)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        std::remove((path + suffix).fn_str());
}

} // namespace

bool DB::BackupTo(const wxString& target)
{
    if (!MayBeBackedUp() || !IsOpen() || target.empty())
        return false;
    static std::atomic<unsigned> counter{0};
    const wxString temp = wxString::Format("%s.new-%lu-%u", target, wxGetProcessId(), counter++);
    // A fresh empty file of our own (0600): nothing planted at the name is written through.
    if (!platform::CreateNewFile(temp, 0600))
    {
        DLOG("DB::BackupTo: cannot create %s", temp);
        return false;
    }
    bool ok = false;
    try
    {
        m_db->Backup(temp);
        ok = PassesQuickCheck(temp);
        if (!ok)
            DLOG("DB::BackupTo: the copy of %s failed its check", m_path);
    }
    catch (const wxSQLite3Exception& e)
    {
        DLOG("DB::BackupTo: %s: %s", m_path, e.GetMessage());
    }
    if (ok && std::rename(temp.fn_str(), target.fn_str()) != 0)
    {
        DLOG("DB::BackupTo: cannot rename the copy to %s", target);
        ok = false;
    }
    if (!ok)
        RemoveWithJournals(temp);
    return ok;
}
