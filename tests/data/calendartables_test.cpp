// A day's note in the calendar table: stored through one bound statement, read alone or a month
// at a time.
#include <gtest/gtest.h>

#include <vector>

#include "data/calendartables.h"
#include "data/tablefixture.h"

namespace {

using CalendarNotes = TableFixture;

TEST_F(CalendarNotes, AnyTextRoundTripsAndApplyingTwiceKeepsOneRow)
{
    const wxString notes[] = {"Tom's party", "say \"hello\"", "100% sure, %q %s", wxString::FromUTF8("Grüße an Jürgen ß"), "line\nline",
                              "'); DROP TABLE calendar; --", ""};
    for (const wxString& note : notes)
    {
        ASSERT_TRUE(StoreCalendarNote(*db, "2024-03-07", note)) << note;
        EXPECT_EQ(LookupCalendarNote(*db, "2024-03-07"), note);
    }
    EXPECT_EQ(Count("SELECT count(*) FROM calendar WHERE datetime='2024-03-07'"), 1);
    EXPECT_EQ(LookupCalendarNote(*db, "2024-03-08"), "");
}

TEST_F(CalendarNotes, AMonthIsReadInTheOrderOfItsDays)
{
    ASSERT_TRUE(StoreCalendarNote(*db, "2024-03-09", "nine"));
    ASSERT_TRUE(StoreCalendarNote(*db, "2024-03-07", "seven"));
    std::vector<wxString> notes{"stale"};
    ASSERT_TRUE(LookupCalendarNotes(*db, {"2024-03-07", "2024-03-08", "2024-03-09", "2024-03-07"}, notes));
    EXPECT_EQ(notes, (std::vector<wxString>{"seven", "", "nine", "seven"}));
}

TEST_F(CalendarNotes, AClosedDatabaseStoresNothingAndSaysSo)
{
    UseClosedDatabase();
    EXPECT_FALSE(StoreCalendarNote(*db, "2024-03-07", "lost?"));
    EXPECT_EQ(LookupCalendarNote(*db, "2024-03-07"), "");
    std::vector<wxString> notes{"stale"};
    EXPECT_FALSE(LookupCalendarNotes(*db, {"2024-03-07"}, notes));
    EXPECT_TRUE(notes.empty());
}

} // namespace
