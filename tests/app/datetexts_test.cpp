#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <vector>

#include "app/datetexts.h"

namespace {

// Every test here runs in Berlin time, where both daylight-saving switches happen.
class DateTextsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const char* old = std::getenv("TZ");
        m_hadTz = old != nullptr;
        if (old)
            m_oldTz = old;
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
    }
    void TearDown() override
    {
        if (m_hadTz)
            setenv("TZ", m_oldTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    // A moment given in UTC seconds.
    static wxDateTime Utc(std::time_t seconds) { return wxDateTime(wxLongLong(seconds) * 1000); }

private:
    bool m_hadTz = false;
    std::string m_oldTz;
};

// 2024-03-31 01:00:00 UTC: clocks jump from 02:00 CET to 03:00 CEST.
const std::time_t kSpringSwitch = 1711846800;
// 2024-10-27 01:00:00 UTC: clocks fall back from 03:00 CEST to 02:00 CET.
const std::time_t kAutumnSwitch = 1729990800;

} // namespace

TEST_F(DateTextsTest, FormatsDateAndTimeStamp)
{
    EXPECT_EQ("2024-03-07", FormatDate(7, 3, 2024));
    EXPECT_EQ("0999-12-01", FormatDate(1, 12, 999));
    const wxDateTime moment(7, wxDateTime::Mar, 2024, 9, 5, 31, 250);
    EXPECT_EQ("2024-03-07 09:05.31", FormatDateTime(moment));
    EXPECT_EQ("", FormatDateTime(wxDefaultDateTime));
    EXPECT_EQ(19u, FormatNowDateTime().length());
}

TEST_F(DateTextsTest, ClampsYearsOutsideTheWidth)
{
    // About the year 12000 and the year -2000.
    EXPECT_EQ("9999-12-31 23:59.59", FormatDateTime(Utc(316000000000LL)));
    EXPECT_EQ("0000-01-01 00:00.00", FormatDateTime(Utc(-125000000000LL)));
}

TEST_F(DateTextsTest, ParsesByPosition)
{
    struct Case
    {
        const char* text;
        bool valid;
        const char* expected; // re-formatted
    };
    const Case cases[] = {
        {"2024-03-0", false, ""},                             // 9 characters
        {"2024-03-07", true, "2024-03-07 00:00.00"},          // date only: midnight
        {"2024-03-07 09:05", true, "2024-03-07 00:00.00"},    // 10 to 18 characters: time ignored
        {"2024-03-07 09:05.31", true, "2024-03-07 09:05.31"}, //
        {"2024/03/07T09-05:31", true, "2024-03-07 09:05.31"}, // separators are never read
        {"2024-03-07 09:05.31 trailing", true, "2024-03-07 09:05.31"},
        {"2024-13-07", false, ""},
        {"2024-00-07", false, ""},
        {"2023-02-29", false, ""},
        {"2024-02-29", true, "2024-02-29 00:00.00"},
        {"2024-04-31", false, ""},
        {"2024-03-07 24:00.00", false, ""},
        {"2024-03-07 23:60.00", false, ""},
        {"2024-03-07 23:59.60", false, ""},
        {"abcd-ef-gh", true, "1970-01-01 00:00.00"}, // unreadable fields keep their start values
        {"          ", true, "1970-01-01 00:00.00"},
        {"2024-xx-07", true, "2024-01-07 00:00.00"},
        {"2024-03-07 -1:05.31", true, "2024-03-07 00:05.31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const wxDateTime parsed = ParseDateTime(c.text);
        EXPECT_EQ(c.valid, parsed.IsValid());
        EXPECT_EQ(c.expected, FormatDateTime(parsed));
    }
}

TEST_F(DateTextsTest, RoundTripsAndSortsAcrossBothSwitches)
{
    // Every 10 minutes from two hours before to two hours after each switch; the hour that is
    // repeated in autumn is left to the next test.
    for (const std::time_t sw : {kSpringSwitch, kAutumnSwitch}) {
        std::vector<std::time_t> moments;
        for (std::time_t t = sw - 7200; t <= sw + 7200; t += 600) {
            const bool repeatedHour = sw == kAutumnSwitch && t >= sw - 3600 && t < sw + 3600;
            if (!repeatedHour)
                moments.push_back(t + 7); // odd seconds catch a swapped field
        }
        wxString previous;
        for (std::time_t t : moments) {
            const wxString stamp = FormatDateTime(Utc(t));
            SCOPED_TRACE(stamp.ToStdString());
            ASSERT_EQ(19u, stamp.length());
            EXPECT_EQ(static_cast<long long>(t) * 1000, ParseDateTime(stamp).GetValue().GetValue());
            EXPECT_LT(previous, stamp);
            previous = stamp;
        }
    }
    // Milliseconds are dropped, not rounded.
    const wxDateTime withMs(wxLongLong(kSpringSwitch) * 1000 + 999);
    EXPECT_EQ(wxLongLong(kSpringSwitch) * 1000, ParseDateTime(FormatDateTime(withMs)).GetValue());
}

TEST_F(DateTextsTest, SpringGapAndAutumnRepeatFailSoftly)
{
    // The switch itself: 01:59:59 CET, then 03:00:00 CEST.
    EXPECT_EQ("2024-03-31 01:59.59", FormatDateTime(Utc(kSpringSwitch - 1)));
    EXPECT_EQ("2024-03-31 03:00.00", FormatDateTime(Utc(kSpringSwitch)));
    // A wall-clock time inside the skipped hour does not exist; it comes out an hour later.
    EXPECT_EQ("2024-03-31 03:30.00", FormatDateTime(ParseDateTime("2024-03-31 02:30.00")));

    // 02:30 happens twice in autumn; both give the same text, read back as the first one.
    const wxString first = FormatDateTime(Utc(kAutumnSwitch - 1800));
    const wxString second = FormatDateTime(Utc(kAutumnSwitch + 1800));
    EXPECT_EQ("2024-10-27 02:30.00", first);
    EXPECT_EQ(first, second);
    EXPECT_EQ(wxLongLong(kAutumnSwitch - 1800) * 1000, ParseDateTime(first).GetValue());
}
