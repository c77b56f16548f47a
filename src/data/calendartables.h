#pragma once
// The calendar table: one note per day, keyed by the day's date text. (Importing a CSV export
// is calendarimport.h.)
#include <vector>

#include <wx/string.h>

class DB;

// A day's note ("" when the day has none or the database is not open).
wxString LookupCalendarNote(DB& db, const wxString& dayKey);
// The notes of many days (a month's sheet) in the order of the keys, "" for a day without one.
// False, notes empty, when the database is not open; a read that fails midway gives the notes
// of the days before it, and the user is told as for any read that fails.
bool LookupCalendarNotes(DB& db, const std::vector<wxString>& dayKeys, std::vector<wxString>& notes);
// Stores the note in one statement, the day's row made when missing; false when it could not
// be stored (the database closed, read-only, or the statement failed).
bool StoreCalendarNote(DB& db, const wxString& dayKey, const wxString& note);
