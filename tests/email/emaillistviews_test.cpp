// The e-mail list's views over generated e-mails, its date and name texts and the sash limits.
#include <gtest/gtest.h>

#include <set>

#include "app/datetexts.h"
#include "app/texts.h"
#include "data/private/statements.h"
#include "data/tablefixture.h"
#include "email/emaillistviews.h"
#include "support/emailfixture.h"

namespace {

// Checks the e-mail list's query builder, date and name texts and sash limit without opening a
// window. The view tests fill a table with generated rows, run the statement a view asks for, and
// compare the ids with those a plain loop over the table picks. The remaining tests call the
// functions directly with tables of inputs and results. Both the generated rows and the date texts
// use this fixed time, so no result depends on the day the tests run.
const wxDateTime kNow(13, wxDateTime::Mar, 2024, 15, 30, 0);

struct EmailViews : TableFixture
{
    testutil::EmailFixtureShape shape;

    void SetUp() override
    {
        // The inherited set-up goes first, since the filling below dereferences the inherited db.
        TableFixture::SetUp();
        shape.count = 40;
        shape.now = kNow;
        ASSERT_TRUE(testutil::FillEmailFixture(*db, shape));
    }

    // Leaves deleted and the content columns at their table defaults. The returned id is the
    // connection's last insert, so it has to be read before another row is added.
    int AddRow(int folder, const char* sender, const char* receiver, const char* subject)
    {
        EXPECT_TRUE(Sql(db)->Run("INSERT INTO emails (folder_id, sender, receiver, subject, created) VALUES (?, ?, ?, ?, ?)",
                                 folder, sender, receiver, subject, FormatDateTime(kNow)));
        return static_cast<int>(db->GetLastRowId());
    }

    // Binds at most two parameters; a missing one is passed as an empty value. Returning a set
    // means that neither the order of the rows nor a duplicate id is noticed here.
    std::set<int> Run(const RowListQuery& query)
    {
        std::set<int> ids;
        const DBValue none;
        const DBValue& a = query.params.size() > 0 ? query.params[0] : none;
        const DBValue& b = query.params.size() > 1 ? query.params[1] : none;
        DBRows rs = Sql(db)->Query(query.idQuery, a, b);
        EXPECT_TRUE(rs.IsOk()) << query.idQuery;
        EXPECT_EQ(rs.GetColumnCount(), 1) << "the list reads ids only";
        // A failed query has already been recorded above, so the loop is skipped and the result is
        // an empty set.
        while (rs.IsOk() && rs.NextRow())
            ids.insert(rs.GetInt(0));
        return ids;
    }

    // What a view must list, worked out row by row in code.
    std::set<int> Expected(int view, int folder, const wxString& phrase)
    {
        // The folder and phrase count for the search view only; for the other folder views the
        // view's number is itself the folder_id.
        std::set<int> ids;
        DBRows rs =
            Sql(db)->Query("SELECT id, folder_id, deleted, sender, receiver, subject, content_text, content_html FROM emails");
        while (rs.NextRow())
        {
            const bool deleted = rs.GetInt(2) == 1;
            bool listed = view == EMAIL_VIEW_TRASH ? deleted : !deleted;
            if (view == EMAIL_VIEW_SEARCH)
            {
                wxString all;
                // Columns 3 to 7, sender to content_html, are joined without a separator, so a
                // phrase may begin in one and end in the next. Find compares letter case.
                for (int c = 3; c <= 7; ++c)
                    all += rs.GetAsString(c);
                listed = listed && rs.GetInt(1) == folder && all.Find(phrase) != wxNOT_FOUND;
            }
            else if (view != EMAIL_VIEW_TRASH)
            {
                listed = listed && rs.GetInt(1) == view;
            }
            if (listed)
                ids.insert(rs.GetInt(0));
        }
        return ids;
    }
};

TEST_F(EmailViews, FolderAndTrashViewsListTheirRows)
{
    for (int view : {EMAIL_VIEW_INBOX, EMAIL_VIEW_OUTBOX, EMAIL_VIEW_SENT, EMAIL_VIEW_TRASH})
    {
        const std::set<int> expected = Expected(view, 0, "");
        // Two empty sets would also be equal, so each view must have rows before the comparison
        // means anything.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(Run(EmailViewRows(view, -1, "")), expected) << "view " << view;
    }
    // The trash holds deleted rows of every folder.
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT folder_id) FROM emails WHERE deleted=1"), 3);
}

TEST_F(EmailViews, SearchMatchesTheJoinedColumnsAsWritten)
{
    // An apostrophe and a match across the sender/receiver border.
    const int quoted = AddRow(EMAIL_VIEW_INBOX, "Pat O'Brien <pat@x.org>", "me <me@y.org>", "Hello");
    const int sent = AddRow(EMAIL_VIEW_SENT, "me <me@y.org>", "Pat O'Brien <pat@x.org>", "Re: Hello");

    struct Case
    {
        int folder;
        const char* phrase;
        std::set<int> mustHave; // besides what the reference finds
    } cases[] = {
        {1, "O'Brien", {quoted}},
        {3, "O'Brien", {sent}},
        {1, "o'brien", {}},        // letter case counts
        {1, "org>me", {quoted}},   // end of the sender, start of the receiver
        {1, "Lorem", {}},
        {3, "Vita", {}},
        {1, "Subject 1", {}},
    };
    for (const Case& c : cases)
    {
        const std::set<int> found = Run(EmailViewRows(EMAIL_VIEW_SEARCH, c.folder, c.phrase));
        EXPECT_EQ(found, Expected(EMAIL_VIEW_SEARCH, c.folder, c.phrase)) << c.phrase;
        for (int id : c.mustHave)
            EXPECT_TRUE(found.count(id)) << c.phrase;
    }
    // Stated outright as well, because the comparison in the loop would also pass if both sides
    // wrongly ignored case.
    EXPECT_TRUE(Run(EmailViewRows(EMAIL_VIEW_SEARCH, 1, "o'brien")).empty());
    // A deleted match is not a result.
    Sql(db)->Run("UPDATE emails SET deleted=1 WHERE id=?", quoted);
    EXPECT_FALSE(Run(EmailViewRows(EMAIL_VIEW_SEARCH, 1, "O'Brien")).count(quoted));
}

TEST(EmailViewQuery, ShortPhraseOrOtherFolderAsksNothing)
{
    // Two characters are too few and three are enough, but only in folders 1 and 3; otherwise the
    // statement stays empty.
    EXPECT_TRUE(EmailViewRows(EMAIL_VIEW_SEARCH, 1, "ab").idQuery.empty());
    EXPECT_TRUE(EmailViewRows(EMAIL_VIEW_SEARCH, 1, "").idQuery.empty());
    EXPECT_TRUE(EmailViewRows(EMAIL_VIEW_SEARCH, 2, "abc").idQuery.empty());
    EXPECT_TRUE(EmailViewRows(EMAIL_VIEW_SEARCH, -1, "abc").idQuery.empty());
    EXPECT_FALSE(EmailViewRows(EMAIL_VIEW_SEARCH, 3, "abc").idQuery.empty());
    // The phrase never becomes part of the statement.
    EXPECT_EQ(EmailViewRows(EMAIL_VIEW_SEARCH, 1, "x' OR 1=1 --").idQuery.Find("OR 1=1"), wxNOT_FOUND);
}

TEST(EmailDateTexts, TodayYesterdayOlderFutureInvalid)
{
    const wxDateTime today(13, wxDateTime::Mar, 2024, 9, 5, 31);
    // Less than 16 hours before kNow, yet yesterday: the calendar day decides, not the time
    // elapsed.
    const wxDateTime yesterday(12, wxDateTime::Mar, 2024, 23, 59, 0);
    const wxDateTime older(11, wxDateTime::Mar, 2024, 8, 0, 0);
    const wxDateTime future(14, wxDateTime::Mar, 2024, 8, 0, 0);
    const wxString todayText = TextOf("TODAY"), yesterdayText = TextOf("YESTERDAY");
    EXPECT_EQ(EmailDateText(FormatDateTime(today), kNow), todayText + ", " + today.Format("%X"));
    EXPECT_EQ(EmailDateText(FormatDateTime(yesterday), kNow), yesterdayText + ", " + yesterday.Format("%X"));
    EXPECT_EQ(EmailDateText(FormatDateTime(older), kNow), older.Format("%c"));
    EXPECT_EQ(EmailDateText(FormatDateTime(future), kNow), future.Format("%c"));
    // Just after midnight, the evening before is yesterday.
    EXPECT_EQ(EmailDateText(FormatDateTime(yesterday), wxDateTime(13, wxDateTime::Mar, 2024, 0, 0, 1)),
              yesterdayText + ", " + yesterday.Format("%X"));
    // In turn: empty, cut short, no date at all, month 13 with day 45, and a letter in the day.
    // Each gives an empty text.
    for (const char* invalid : {"", "2024-03", "garbage text here", "2024-13-45 10:00.00", "2024-03-1x 10:00.00"})
        EXPECT_EQ(EmailDateText(invalid, kNow), "") << invalid;
}

TEST(EmailRowNames, SenderInTheInboxFirstReceiverElsewhere)
{
    struct Case
    {
        int folder;
        const char* sender;
        const char* receiver;
        // The part before the address in angle brackets, and of several receivers only the first:
        // "a <x>;b <y>" gives "a". With no name before the bracket, or no bracket, the text comes
        // back whole, leading blank included.
        const char* name;
    } cases[] = {
        {1, "Ann <a@x.org>", "Bob <b@y.org>", "Ann"},
        {2, "Ann <a@x.org>", "a <x>;b <y>", "a"},
        {3, "Ann <a@x.org>", "Bob <b@y.org>", "Bob"},
        {1, "a@x.org", "", "a@x.org"},
        {3, "", " <b@y.org>", " <b@y.org>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EmailRowName(c.folder, c.sender, c.receiver), c.name) << c.folder << " " << c.receiver;
}

TEST(EmailSash, ListKeepsThreeHundredViewFiveHundredNeverNegative)
{
    struct Case
    {
        // At width 1000 the sash stays between 300 and 1000 - 500 = 500. At 700, a proposed 400
        // becomes 700 - 500 = 200, so the right pane's 500 outweighs the list's 300. At 400 the
        // difference is -100 and the result 0, yet a proposal below 300 still gives 300 there.
        int width, proposed, expected;
    } cases[] = {
        {1000, 100, 300}, {1000, 600, 500}, {1000, 450, 450}, {1000, 299, 300},
        {700, 400, 200},  {400, 300, 0},    {400, 100, 300},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LimitEmailSash(c.width, c.proposed, 0), c.expected) << c.width << " " << c.proposed;
    // The third argument is the floor for that same case: 400 - 500 = -100 is raised to 20 instead
    // of 0.
    EXPECT_EQ(LimitEmailSash(400, 300, 20), 20);
}

} // namespace
