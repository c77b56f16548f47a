#pragma once
// Importing calendar entries from a CSV export into the day notes of the calendar table.
#include <wx/string.h>

// Reads a UTF-8 text file whose lines are: a number, six quoted texts, a number. The third
// text is the moment, the fifth what happens then; each becomes "HH:MM: text" in the note of
// its day, entries separated by a blank line. A line whose moment cannot be read is skipped,
// and so is an entry the day's note holds already (the whole entry, not a part of one).
// Returns the number of entries added; 0 when the file cannot be read.
int ImportCalendarCsv(const wxString& path);
