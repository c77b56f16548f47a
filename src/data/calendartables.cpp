/*
 * Reads and writes day notes by their date text, on the connection the caller passes in. A missing
 * day reads as an empty note, and storing inserts or overwrites in a single statement.
 */
#include "data/calendartables.h"

#include "data/db.h"
#include "data/private/statements.h"

wxString LookupCalendarNote(DB& db, const wxString& dayKey)
{
    if (!db.IsOpen())
        return wxString();
    DBRows rs = Sql(db).Query("SELECT notes FROM calendar WHERE datetime=?", dayKey);
    return rs.NextRow() ? rs.GetAsString(0) : wxString();
}

bool LookupCalendarNotes(DB& db, const std::vector<wxString>& dayKeys, std::vector<wxString>& notes)
{
    notes.clear();
    if (!db.IsOpen())
        return false;
    for (const wxString& day : dayKeys)
    {
        DBRows rs = Sql(db).Query("SELECT notes FROM calendar WHERE datetime=?", day);
        const bool found = rs.NextRow();
        // Tells a failed read from a day without a row. The result is still true then, so callers
        // must compare the size of notes with that of dayKeys.
        if (rs.Failed())
            break; // recorded and told by the database; the days read so far stand
        notes.push_back(found ? rs.GetAsString(0) : wxString());
    }
    return true;
}

bool StoreCalendarNote(DB& db, const wxString& dayKey, const wxString& note)
{
    // The conflict clause relies on datetime being unique in the table.
    const int changed = Sql(db).Update("INSERT INTO calendar(datetime, notes) VALUES(?, ?) "
                                       "ON CONFLICT(datetime) DO UPDATE SET notes=excluded.notes",
                                       dayKey, note);
    return changed > 0 && !db.LastStatementFailed();
}
