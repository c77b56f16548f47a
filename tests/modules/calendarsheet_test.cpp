// The calendar without windows: the month sheet and the steps at both ends of the range.
#include <gtest/gtest.h>

#include "modules/calendarsheet.h"

namespace {

struct SheetCase
{
    int year;
    int month; // 0-based
    int leading;
    int length;
    const char* what;
};

TEST(CalendarSheet, DaysFollowTheBlanksAndTheRestIsTrailing)
{
    const SheetCase cases[] = {
        {2024, 0, 0, 31, "January 2024 begins on a Monday"},
        {2021, 1, 0, 28, "February 2021: non-leap, begins on a Monday, exactly four rows"},
        {2024, 8, 6, 30, "September 2024 begins on a Sunday"},
        {2024, 1, 3, 29, "February 2024: leap year, begins on a Thursday"},
        {2025, 2, 5, 31, "March 2025: 31 days from a Saturday reach the sixth row"},
        {1900, 0, 0, 31, "January 1900 (no leap year in 1900)"},
        {1900, 1, 3, 28, "February 1900 has 28 days"},
        {2099, 11, 1, 31, "December 2099"},
    };
    for (const SheetCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto cells = CalendarSheet(c.year, c.month);
        for (int i = 0; i < kCalendarCells; ++i)
        {
            const int day = i - c.leading + 1;
            const int expected = day < 1 ? kBlankBefore : day > c.length ? kBlankAfter : day;
            EXPECT_EQ(cells[i], expected) << "cell " << i;
        }
    }
    const auto february = CalendarSheet(2021, 1);
    EXPECT_EQ(std::count(february.begin(), february.end(), kBlankAfter), 14);
    const auto march = CalendarSheet(2025, 2);
    EXPECT_EQ(march[35], 31); // the first cell of the sixth row
}

TEST(CalendarStep, StaysWithinTheYearsItCanShow)
{
    const CalendarMonth today{2026, 11};
    struct Case
    {
        CalendarMonth from;
        int id;
        CalendarMonth to;
    };
    const Case cases[] = {
        {{2024, 0}, ID_CALENDAR_MONTH_PREV, {2023, 11}},
        {{2024, 11}, ID_CALENDAR_MONTH_NEXT, {2025, 0}},
        {{2024, 5}, ID_CALENDAR_YEAR_NEXT, {2025, 5}},
        {{2024, 5}, ID_CALENDAR_YEAR_PREV, {2023, 5}},
        {{1900, 0}, ID_CALENDAR_MONTH_PREV, {1900, 0}},
        {{2099, 11}, ID_CALENDAR_MONTH_NEXT, {2099, 11}},
        {{1900, 7}, ID_CALENDAR_YEAR_PREV, {1900, 7}},
        {{2099, 0}, ID_CALENDAR_YEAR_NEXT, {2099, 0}},
        {{1900, 3}, ID_CALENDAR_TODAY, {2026, 11}},
        {{2024, 3}, 4711, {2024, 3}},
    };
    for (const Case& c : cases)
    {
        const CalendarMonth to = CalendarStep(c.from, c.id, today);
        EXPECT_EQ(to, c.to) << c.from.year << "-" << c.from.month << " id " << c.id << " gave " << to.year << "-"
                            << to.month;
    }
}

} // namespace
