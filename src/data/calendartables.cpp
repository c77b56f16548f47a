#include "data/calendartables.h"

#include <wx/wxsqlite3.h>

#include "app/debuglog.h"
#include "data/db.h"

wxString LookupCalendarNote(DB& db, const wxString& dayKey)
{
    if (!db.IsOpen())
        return wxString();
    DBRows rs = db.Query("SELECT notes FROM calendar WHERE datetime=?", dayKey);
    return rs.NextRow() ? rs.GetAsString(0) : wxString();
}

bool LookupCalendarNotes(DB& db, const std::vector<wxString>& dayKeys, std::vector<wxString>& notes)
{
    notes.clear();
    wxSQLite3Database* connection = db.GetConnection();
    if (!connection)
        return false;
    try
    {
        wxSQLite3Statement statement = connection->PrepareStatement("SELECT notes FROM calendar WHERE datetime=?;");
        for (const wxString& day : dayKeys)
        {
            statement.Bind(1, day);
            wxString note;
            wxSQLite3ResultSet rs = statement.ExecuteQuery();
            if (rs.NextRow())
                note = rs.GetAsString(0);
            statement.Reset();
            notes.push_back(note);
        }
    }
    catch (const wxSQLite3Exception& e)
    {
        DLOG("LookupCalendarNotes: %s", e.GetMessage());
    }
    return true;
}

bool StoreCalendarNote(DB& db, const wxString& dayKey, const wxString& note)
{
    const int changed = db.Update("INSERT INTO calendar(datetime, notes) VALUES(?, ?) "
                                  "ON CONFLICT(datetime) DO UPDATE SET notes=excluded.notes",
                                  dayKey, note);
    return changed > 0 && !db.LastStatementFailed();
}
