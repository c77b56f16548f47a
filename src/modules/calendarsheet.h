#pragma once
// What the calendar shows, without windows: the 42 day values of a month's sheet and the month
// and year steps. (The day notes are data/calendartables.h.)
#include <array>

#include <wx/string.h>

enum
{
    ID_CALENDAR_YEAR_PREV = 7250,
    ID_CALENDAR_YEAR_NEXT = 7251,
    ID_CALENDAR_MONTH_PREV = 7252,
    ID_CALENDAR_MONTH_NEXT = 7253,
    ID_CALENDAR_TODAY = 7254,
    ID_CALENDAR_IMPORT = 6473,
};

constexpr int kCalendarCells = 42;
constexpr int kCalendarFirstYear = 1900;
constexpr int kCalendarLastYear = 2099;
// Day values of blank cells before the first and after the last day of the month.
constexpr int kBlankBefore = -1;
constexpr int kBlankAfter = -2;

// Six weeks of seven days, Monday first; month is 0 (January) to 11.
std::array<int, kCalendarCells> CalendarSheet(int year, int month);

struct CalendarMonth
{
    int year;
    int month; // 0 = January

    bool operator==(const CalendarMonth&) const = default;
};

// The month shown after a toolbar command; it never leaves January 1900 to December 2099.
// Other ids leave it as it is.
CalendarMonth CalendarStep(CalendarMonth shown, int commandId, CalendarMonth today);
