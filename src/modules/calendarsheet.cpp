#include "modules/calendarsheet.h"

#include <algorithm>
#include <chrono>

std::array<int, kCalendarCells> CalendarSheet(int year, int month)
{
    using namespace std::chrono;
    const year_month first{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month + 1)}};
    const int leading = static_cast<int>(weekday{sys_days{first / 1}}.iso_encoding()) - 1; // Monday 0
    const int length = static_cast<int>(static_cast<unsigned>((first / last).day()));
    std::array<int, kCalendarCells> cells{};
    for (int i = 0; i < kCalendarCells; ++i)
    {
        const int day = i - leading + 1;
        cells[i] = day < 1 ? kBlankBefore : day > length ? kBlankAfter : day;
    }
    return cells;
}

CalendarMonth CalendarStep(CalendarMonth shown, int commandId, CalendarMonth today)
{
    int index = shown.year * 12 + shown.month;
    switch (commandId)
    {
    case ID_CALENDAR_YEAR_NEXT: index += 12; break;
    case ID_CALENDAR_YEAR_PREV: index -= 12; break;
    case ID_CALENDAR_MONTH_PREV: index -= 1; break;
    case ID_CALENDAR_MONTH_NEXT: index += 1; break;
    case ID_CALENDAR_TODAY: index = today.year * 12 + today.month; break;
    default: return shown;
    }
    // A year step that would cross an end stops at the same month of the end year, as the
    // year caption shows; a month step stops at the end month.
    const int lowest = kCalendarFirstYear * 12;
    const int highest = kCalendarLastYear * 12 + 11;
    if (index < lowest || index > highest)
    {
        if (commandId == ID_CALENDAR_YEAR_NEXT || commandId == ID_CALENDAR_YEAR_PREV)
            return shown;
        index = std::clamp(index, lowest, highest);
    }
    return {index / 12, index % 12};
}
