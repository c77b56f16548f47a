// The Calendar screen in the real main window: a click on a day opens its note, Apply shows it
// in the cell, blank cells and headers open nothing, a failed write keeps the typed note, and
// the today mark follows the clock.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <wx/textctrl.h>
#include <wx/timer.h>

#include "app/texts.h"
#include "data/db.h"
#include "data/private/statements.h"
#include "modules/calendarpanel.h"
#include "platform/clock.h"
#include "support/buttonpress.h"
#include "support/runningapp.h"

namespace {

// Answers every note editor that opens with the next step; counts them.
class EditorWatcher : public wxEvtHandler
{
public:
    EditorWatcher() : m_timer(this)
    {
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Poll(); });
        m_timer.Start(20);
    }
    void Poll()
    {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* dialog = dynamic_cast<calendarEditDialog*>(w); dialog && dialog->IsModal())
            {
                ++opened;
                texts.push_back(dialog->GetTextCtrl()->GetValue());
                titles.push_back(dialog->GetTitle());
                const auto [typed, button] = steps.empty() ? std::pair<wxString, int>{wxString(), wxID_CANCEL}
                                                           : steps.front();
                if (!steps.empty())
                    steps.erase(steps.begin());
                if (button == wxID_OK)
                    dialog->GetTextCtrl()->ChangeValue(typed);
                testutil::PressButton(dialog, button);
            }
    }
    std::vector<std::pair<wxString, int>> steps; // text typed, button pressed
    std::vector<wxString> texts;
    std::vector<wxString> titles;
    int opened = 0;

private:
    wxTimer m_timer;
};

struct CalendarScreen : ::testing::Test
{
    wxDateTime now{15, wxDateTime::Sep, 2024, 10, 0, 0}; // September 2024 begins on a Sunday
    platform::WallClock oldClock;
    std::unique_ptr<testutil::RunningApp> app;
    calendarPanel* panel = nullptr;
    std::vector<wxString> notices;

    void SetUp() override
    {
        oldClock = platform::SetWallClock([this] { return now; });
        app = std::make_unique<testutil::RunningApp>("topic_id=6310\n");
        ASSERT_TRUE(app->started);
        panel = dynamic_cast<calendarPanel*>(app->frame->GetPage(6310));
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(testutil::WaitUntilShown(panel));
        SetNoticeHandler([this](const wxString& message, const wxString&, long, wxWindow*) {
            notices.push_back(message);
            return static_cast<int>(wxOK);
        });
    }
    void TearDown() override
    {
        app.reset();
        platform::SetWallClock(oldClock);
    }

    // The cell showing that day of the shown month.
    calendarEntryPanel* Day(int day)
    {
        for (int i = 0; i < kCalendarCells; ++i)
            if (panel->GetCell(i)->GetDay() == day)
                return panel->GetCell(i);
        return nullptr;
    }
    void ClickAndWait(wxWindow* cell, EditorWatcher& watcher, int editors)
    {
        ASSERT_NE(cell, nullptr);
        ASSERT_TRUE(testutil::WaitUntilPlaced(cell));
        testutil::ClickCentre(cell);
        ASSERT_TRUE(testutil::RunEventsUntil([&] { return watcher.opened >= editors && watcher.steps.empty(); }));
        testutil::Settle();
    }
};

TEST_F(CalendarScreen, ADayClickAndApplyShowTheNoteInItsCell)
{
    EXPECT_EQ(panel->GetMonthCaption(), TextOf("SEPTEMBER"));
    EXPECT_EQ(panel->GetYearCaption(), "2024");
    EXPECT_EQ(panel->GetCell(5)->GetDay(), kBlankBefore);
    ASSERT_EQ(panel->GetCell(6)->GetDay(), 1);
    EXPECT_TRUE(Day(15)->IsToday());
    EXPECT_FALSE(Day(14)->IsToday());

    EditorWatcher watcher;
    watcher.steps = {{"Anna's \"birthday\" 100%", wxID_OK}};
    ASSERT_NO_FATAL_FAILURE(ClickAndWait(Day(3), watcher, 1));
    EXPECT_TRUE(watcher.titles[0].StartsWith(TextOf("CALENDAR_NOTES"))) << watcher.titles[0];
    EXPECT_EQ(Day(3)->GetText(), "Anna's \"birthday\" 100%");
    EXPECT_EQ(Sql(gDB)->QueryString("SELECT notes FROM calendar WHERE datetime='2024-09-03'", "<none>"),
              "Anna's \"birthday\" 100%");

    // The note comes back into the editor; Cancel changes nothing, Apply twice keeps one row.
    watcher.steps = {{wxString(), wxID_CANCEL}};
    ASSERT_NO_FATAL_FAILURE(ClickAndWait(Day(3), watcher, 2));
    EXPECT_EQ(watcher.texts[1], "Anna's \"birthday\" 100%");
    watcher.steps = {{"second", wxID_OK}};
    ASSERT_NO_FATAL_FAILURE(ClickAndWait(Day(3), watcher, 3));
    EXPECT_EQ(Sql(gDB)->QueryInt("SELECT count(*) FROM calendar WHERE datetime='2024-09-03'", -1), 1);
    EXPECT_EQ(Day(3)->GetText(), "second");
    EXPECT_TRUE(notices.empty());
}

TEST_F(CalendarScreen, BlankCellsAndHeadersOpenNothing)
{
    EditorWatcher watcher;
    for (wxWindow* cell : {static_cast<wxWindow*>(panel->GetCell(0)), static_cast<wxWindow*>(panel->GetCell(41)),
                           static_cast<wxWindow*>(panel->GetHeaderCell(2))})
    {
        ASSERT_TRUE(testutil::WaitUntilPlaced(cell));
        testutil::ClickCentre(cell);
        testutil::RunEventsUntil([] { return false; }, 200); // an editor would open within this
        watcher.Poll();
    }
    EXPECT_EQ(watcher.opened, 0);
}

TEST_F(CalendarScreen, AFailedWriteKeepsTheTypedNote)
{
    std::unique_ptr<DB> closed;
    {
        testutil::ExpectLoggedErrors opening;
        closed = std::make_unique<DB>(wxString(), SchemaDefaults());
    }
    notices.clear(); // the failed open tells the user once
    struct Restore
    {
        DB* db;
        ~Restore() { gDB = db; }
    } restore{gDB};
    gDB = closed.get();
    EditorWatcher watcher;
    // Apply fails: the editor comes back with the typed note, which the user then cancels.
    watcher.steps = {{"keep me", wxID_OK}, {wxString(), wxID_CANCEL}};
    ASSERT_NO_FATAL_FAILURE(ClickAndWait(Day(9), watcher, 2));
    ASSERT_EQ(watcher.texts.size(), 2u);
    EXPECT_EQ(watcher.texts[1], "keep me");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], TextOf("CALENDAR_SAVE_FAILED"));
    EXPECT_EQ(Sql(restore.db)->QueryInt("SELECT count(*) FROM calendar", -1), 0);
}

TEST_F(CalendarScreen, TheTodayMarkMovesWhenShownOnANewDay)
{
    panel->Hide();
    now = wxDateTime(16, wxDateTime::Sep, 2024, 0, 5, 0);
    panel->Show();
    testutil::Settle();
    EXPECT_TRUE(Day(16)->IsToday());
    EXPECT_FALSE(Day(15)->IsToday());

    // Navigation: both ends stop, and Today comes back to the clock's month.
    auto press = [&](int id, int times) {
        for (int i = 0; i < times; ++i)
        {
            testutil::PressButton(panel, id);
        }
    };
    press(ID_CALENDAR_YEAR_PREV, 200);
    press(ID_CALENDAR_MONTH_PREV, 20);
    EXPECT_EQ(panel->GetYearCaption(), "1900");
    EXPECT_EQ(panel->GetMonthCaption(), TextOf("JANUARY"));
    EXPECT_EQ(panel->GetCell(0)->GetDay(), 1) << "January 1900 began on a Monday";
    press(ID_CALENDAR_TODAY, 1);
    EXPECT_EQ(panel->GetYearCaption(), "2024");
    EXPECT_TRUE(Day(16)->IsToday());
}

} // namespace
