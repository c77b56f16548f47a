/*
 * Merges the lines of a CSV export into the calendar table, one line at a time. Each line that
 * matches the pattern and has a readable moment becomes an entry, which is appended to the note of
 * its day or starts a new row. The note is read afresh for every entry, so a line repeated within
 * the same file is recognised as well.
 */
#include "data/calendarimport.h"

#include <wx/datetime.h>
#include <wx/regex.h>
#include <wx/textfile.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "app/datetexts.h"
#include "app/debuglog.h"
#include "data/db.h"
#include "data/private/statements.h"

namespace {

const wxString kEntrySeparator = "\r\n\r\n";

bool NoteHoldsEntry(const wxString& note, const wxString& entry)
{
    // Entries are separated by a blank line; only a whole entry counts as the same.
    size_t start = 0;
    // For "09:00: A", a blank line and "10:00: B", the pieces start at 0 and 12. Once the last
    // piece is compared, start lies beyond the length and the loop ends.
    while (start <= note.length())
    {
        size_t end = note.find(kEntrySeparator, start);
        if (end == wxString::npos)
            end = note.length();
        if (note.compare(start, end - start, entry) == 0)
            return true;
        start = end + kEntrySeparator.length();
    }
    return false;
}

} // namespace

int ImportCalendarCsv(const wxString& path)
{
    DB* db = CurrentDB();
    if (!db || !db->IsOpen())
        return 0;
    wxTextFile file;
    {
        wxLogNull quiet;
        if (path.empty() || !wxFileName::FileExists(path) || !file.Open(path, wxConvUTF8) || file.GetLineCount() == 0)
            return 0;
    }
    // Group 1 is the leading number, so groups 3 and 5 used below are the second and fourth quoted
    // texts. Both numbers may be empty, but the commas and quotes must be there.
    static const wxString kLine = R"re(^(\d*?),"(.*?)","(.*?)","(.*?)","(.*?)","(.*?)","(.*?)",(\d*?)$)re";
    wxRegEx line(kLine, wxRE_ADVANCED);
    if (!line.IsValid())
        return 0;

    int count = 0;
    for (size_t i = 0; i < file.GetLineCount(); ++i)
    {
        wxString text = file.GetLine(i);
        // A byte-order mark left in front of the first line would keep the anchored pattern from
        // matching it.
        if (i == 0 && text.StartsWith(wxString(wxUniChar(0xFEFF))))
            text.Remove(0, 1);
        if (!line.Matches(text))
            continue;
        wxDateTime moment;
        const wxString when = line.GetMatch(text, 3);
        wxString::const_iterator end;
        // The whole text must be used up: a date followed by anything else is refused.
        if (!moment.ParseDateTime(when, &end) || !moment.IsValid() || end != when.end())
        {
            DLOG("ImportCalendarCsv: line %zu skipped, no date in \"%s\"", i + 1, when);
            continue;
        }
        // wxDateTime counts months from 0, hence the + 1.
        const wxString day = FormatDate(moment.GetDay(), moment.GetMonth() + 1, moment.GetYear());
        const wxString entry = moment.Format("%H:%M") + ": " + line.GetMatch(text, 5);

        bool hasRow = false;
        wxString note;
        DBRows rs = Sql(db)->Query("SELECT notes FROM calendar WHERE datetime=?", DBValue(day));
        if (rs.IsOk() && rs.NextRow())
        {
            hasRow = true;
            note = rs.GetAsString(0);
        }
        if (rs.Failed()) // the day's row may be there: a second one must not be added
            continue;
        // The read is ended before the same connection writes to that row.
        rs.Finalize();
        if (!note.empty())
        {
            if (NoteHoldsEntry(note, entry))
                continue;
            note += kEntrySeparator;
        }
        note += entry;
        const int changed =
            hasRow ? Sql(db)->Update("UPDATE calendar SET notes=? WHERE datetime=?", DBValue(note), DBValue(day))
                   : Sql(db)->Update("INSERT INTO calendar (datetime,notes) VALUES(?,?)", DBValue(day), DBValue(note));
        // Duplicates and failed writes are not counted, and the loop goes on with the next line.
        if (changed > 0)
            ++count;
    }
    return count;
}
