// A day's note in the calendar table: stored through one bound statement, read alone or a month
// at a time.
#include <gtest/gtest.h>

#include <vector>

#include <wx/app.h>

#include "data/calendartables.h"
#include "data/private/statements.h"
#include "data/tablefixture.h"
#include "support/dbcheck.h"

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

// A page of the table that turns out damaged under a month's sheet (the file was closed cleanly,
// so nothing checked it at open): the days before it are read, and the failure is recorded and
// told as for every read of the database.
TEST_F(CalendarNotes, ADamagedPageEndsTheMonthAndIsTold)
{
    std::vector<wxString> keys;
    for (int day = 0; day < 200; ++day)
    {
        keys.push_back(wxString::Format("day %03d", day));
        ASSERT_TRUE(StoreCalendarNote(*db, keys.back(), wxString('x', 1500)));
    }
    std::vector<long long> leaves;
    for (DBRows rs = Sql(db)->Query("SELECT pageno FROM dbstat WHERE name='calendar' AND pagetype='leaf' ORDER BY path");
         rs.NextRow();)
        leaves.push_back(rs.GetInt(0));
    ASSERT_GE(leaves.size(), 10u);
    const wxString file = db->GetPath();
    db.reset();
    testutil::DamagePageSilently(file, leaves[leaves.size() / 2]);
    db = std::make_unique<DB>(file, SchemaDefaults());
    gDB = db.get();
    ASSERT_TRUE(db->IsUsable());

    std::vector<wxString> notes;
    EXPECT_TRUE(LookupCalendarNotes(*db, keys, notes));
    EXPECT_GT(notes.size(), 0u);
    EXPECT_LT(notes.size(), keys.size());
    EXPECT_EQ(notes.front(), wxString('x', 1500));
    EXPECT_TRUE(db->LastStatementFailed());
    wxAppConsole::GetInstance()->ProcessPendingEvents(); // the notice comes after the event at hand
    EXPECT_EQ(notices.messages, std::vector<wxString>{"DB_READ_FAILED"});
}

} // namespace
