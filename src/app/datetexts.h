#pragma once
// Dates and moments as fixed-width texts. The database stores and sorts them as plain text,
// so the layout (largest unit first, fixed widths, a point before the seconds) must not change.
#include <wx/datetime.h>
#include <wx/string.h>

// "2024-03-07" from the numbers as given; month is 1-based.
wxString FormatDate(int day, int month, int year);

// "2024-03-07 09:05.31" in local time. Empty for an invalid moment; years outside 0..9999
// are clamped to the first or last moment that fits the width.
wxString FormatDateTime(const wxDateTime& moment);

// The time stamp of the current local time, to the second.
wxString FormatNowDateTime();

// Reads a date text or a time stamp back as local time. Only character positions are read
// (year 0-3, month 5-6, day 8-9, hour 11-12, minute 14-15, second 17-18); the time only from
// 19 characters on. Fewer than 10 characters, or fields that form no real date and time, give
// wxDefaultDateTime. A wall-clock time that occurs twice (the hour repeated when summer time
// ends) is taken as its first occurrence; one skipped when summer time begins comes out an
// hour later.
wxDateTime ParseDateTime(const wxString& text);
