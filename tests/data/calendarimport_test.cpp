// The calendar import: which lines are taken, how entries join a day's note, and that the same
// file imported again adds nothing.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "data/calendarimport.h"
#include "data/private/statements.h"
#include "data/tablefixture.h"

namespace {

using CalendarImport = TableFixture;

// Builds one calendar line of eight comma-separated fields, with the date and time in the third
// and the text in the fifth; the rest is filler. Neither argument is escaped, so a quote in one
// would change the shape of the line. No line end is added: callers join lines with "\n" or "\r\n"
// themselves.
std::string Line(const char* when, const char* what)
{
    return std::string("1,\"Subject\",\"") + when + "\",\"x\",\"" + what + "\",\"y\",\"z\",0";
}

TEST_F(CalendarImport, Cases)
{
    struct Case
    {
        const char* name;
        std::string lines;
        // Entries the first import adds, not days: two times on 2024-04-01 give 2 here but a
        // single row in the table.
        int count;
        std::map<std::string, std::string> notes; // day key -> note after the import
    } cases[] = {
        {"good line", Line("2024-03-05 14:30", "Dentist"), 1, {{"2024-03-05", "14:30: Dentist"}}},
        {"bad date is skipped", Line("someday", "Dentist") + "\n" + Line("2024-13-45 10:00", "Bad"), 0, {}},
        {"line of another shape", "1,\"a\",\"2024-03-05 14:30\",\"b\",\"c\"", 0, {}},
        {"same text at two times", Line("2024-04-01 14:30", "Arzt") + "\r\n" + Line("2024-04-01 15:00", "Arzt"), 2,
         {{"2024-04-01", "14:30: Arzt\r\n\r\n15:00: Arzt"}}},
        {"text inside another text", Line("2024-04-02 10:00", "Zahnarzt") + "\n" + Line("2024-04-02 10:00", "Zahn"),
         2, {{"2024-04-02", "10:00: Zahnarzt\r\n\r\n10:00: Zahn"}}},
        {"same entry twice", Line("2024-04-03 09:00", "Bus") + "\n" + Line("2024-04-03 09:00", "Bus"), 1,
         {{"2024-04-03", "09:00: Bus"}}},
        {"empty text", Line("2024-04-04 08:00", "") + "\n" + Line("2024-04-04 08:00", ""), 1,
         {{"2024-04-04", "08:00: "}}},
        {"byte order mark", "\xEF\xBB\xBF" + Line("2024-04-05 07:15", "Früh"), 1, {{"2024-04-05", "07:15: Früh"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases share one database, so rows left by the case before would spoil the row count
        // below.
        Sql(db)->Update("DELETE FROM calendar");
        const wxString path = dir.File("calendar.csv");
        ASSERT_TRUE(testutil::WriteFile(path, c.lines + "\n"));
        EXPECT_EQ(ImportCalendarCsv(path), c.count);
        // One row per day in the map; this also catches a row for a day no case expects, and an
        // empty map demands an empty table.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM calendar"), static_cast<int>(c.notes.size()));
        for (const auto& [day, note] : c.notes)
            EXPECT_EQ(Text("SELECT notes FROM calendar WHERE datetime=?", DBValue(day.c_str())),
                      wxString::FromUTF8(note.c_str()));
        // Importing the same file again adds nothing.
        EXPECT_EQ(ImportCalendarCsv(path), 0);
        // A return value of 0 alone would not show a note that was rewritten or had its text
        // appended again.
        for (const auto& [day, note] : c.notes)
            EXPECT_EQ(Text("SELECT notes FROM calendar WHERE datetime=?", DBValue(day.c_str())),
                      wxString::FromUTF8(note.c_str()));
    }
}

TEST_F(CalendarImport, JoinsAnExistingNote)
{
    // A note without a time in front, unlike those the import writes; it has to stay first, with
    // the new entry after a blank line.
    Sql(db)->Update("INSERT INTO calendar (datetime, notes) VALUES('2024-03-05', 'Geburtstag Oma')");
    const wxString path = dir.File("calendar.csv");
    ASSERT_TRUE(testutil::WriteFile(path, Line("2024-03-05 14:30", "Dentist") + "\n"));
    EXPECT_EQ(ImportCalendarCsv(path), 1);
    EXPECT_EQ(Text("SELECT notes FROM calendar WHERE datetime='2024-03-05'"), "Geburtstag Oma\r\n\r\n14:30: Dentist");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM calendar"), 1);
}

TEST_F(CalendarImport, UnreadableFilesGiveZero)
{
    EXPECT_EQ(ImportCalendarCsv(dir.File("missing.csv")), 0);
    ASSERT_TRUE(testutil::WriteFile(dir.File("empty.csv"), ""));
    EXPECT_EQ(ImportCalendarCsv(dir.File("empty.csv")), 0);
    // A folder in place of a file.
    EXPECT_EQ(ImportCalendarCsv(dir.Path()), 0);
    // The file holds a valid entry, so the 0 below can only come from the closed database.
    ASSERT_TRUE(testutil::WriteFile(dir.File("good.csv"), Line("2024-03-05 14:30", "Dentist")));
    UseClosedDatabase();
    EXPECT_EQ(ImportCalendarCsv(dir.File("good.csv")), 0);
}

} // namespace
