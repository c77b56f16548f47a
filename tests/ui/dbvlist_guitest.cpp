// A database-backed list over a temporary table in a real window: selection kept by id across
// reloads, hover and right click, moves and the stored order, and the re-ordering dialog.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/uiaction.h>

#include <gtk/gtk.h>

#include "data/db.h"
#include "data/private/statements.h"
#include "support/buttonpress.h"
#include "support/dbcolumn.h"
#include "support/guiutil.h"
#include "support/testutil.h"
#include "ui/bitmapbutton.h"
#include "ui/dbvlist.h"
#include "ui/rearrangedialog.h"

namespace {

class TestList : public DBVlist
{
public:
    // endOrderBy: the order read backwards, for a list that reads its end before the rest.
    TestList(wxWindow* parent, bool rearrange, long style, const wxString& endOrderBy = wxString())
        : DBVlist(parent, wxID_ANY, rearrange, wxDefaultPosition, wxSize(300, 200), style)
    {
        SetRows({.table = "items",
                 .idQuery = "SELECT id FROM items",
                 .orderBy = "sort, id",
                 .endOrderBy = endOrderBy,
                 .rowQuery = "SELECT label FROM items"});
        m_rowHeight = 20;
        Reload();
    }

    // The labels painted, in the order painted.
    mutable std::vector<wxString> painted;

protected:
    void DrawRow(wxDC& dc, const wxRect& rect, size_t index, const ListedRow& listed) const override
    {
        DBRows& row = ColumnsOf(listed);
        painted.push_back(row.GetAsString("label"));
        dc.SetBrush(static_cast<int>(index) == GetHoverRow() ? wxBrush(wxColour(255, 255, 0)) : *wxWHITE_BRUSH);
        dc.DrawRectangle(rect);
        dc.DrawText(row.GetAsString("label"), rect.x + 2, rect.y + 2);
    }
};

struct ListTest : ::testing::Test
{
    testutil::TempDir dir;
    testutil::NoticeCatcher notices;
    std::unique_ptr<DB> db;
    wxFrame* frame = nullptr;
    std::vector<int> selectionEvents, rightClicks;

    void SetUp() override
    {
        db = std::make_unique<DB>(dir.File("list.db"), SchemaDefaults());
        ASSERT_TRUE(db->IsUsable());
        gDB = db.get();
        ASSERT_TRUE(Sql(db)->Execute("CREATE TABLE items (id INTEGER PRIMARY KEY, sort INTEGER DEFAULT 0, label TEXT);"));
        for (int i = 1; i <= 5; ++i)
            Sql(db)->Update("INSERT INTO items (id, sort, label) VALUES(?, ?, ?)", DBValue(i), DBValue(i),
                            DBValue(wxString::Format("row %d", i)));
        frame = new wxFrame(nullptr, wxID_ANY, "list", wxDefaultPosition, wxSize(320, 240));
        frame->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& e) { selectionEvents.push_back(e.GetInt()); });
        frame->Bind(wxEVT_TOOL_RCLICKED, [this](wxCommandEvent& e) { rightClicks.push_back(e.GetInt()); });
        frame->Show();
        // Mapped and sized by the window manager before a list is laid into it.
        testutil::WaitUntilPlaced(frame);
    }

    void TearDown() override
    {
        testutil::DestroyAndWait(frame);
        gDB = nullptr;
    }

    std::vector<int> Order() { return testutil::IntColumn(*db, "SELECT id FROM items ORDER BY sort, id"); }

    static std::vector<int> Shown(const DBVlist& list)
    {
        std::vector<int> ids;
        for (size_t i = 0; i < list.GetItemCount(); ++i)
            ids.push_back(list.IdAt(static_cast<int>(i)));
        return ids;
    }

    static void Mouse(wxWindow* w, wxEventType type, int y)
    {
        wxMouseEvent event(type);
        event.SetPosition(wxPoint(10, y));
        event.SetEventObject(w);
        w->GetEventHandler()->ProcessEvent(event);
    }
};

} // namespace

TEST_F(ListTest, ReloadKeepsExactlyTheSelectedIds)
{
    auto* list = new TestList(frame, false, wxLB_MULTIPLE);
    ASSERT_EQ(list->GetItemCount(), 5u);
    list->SelectItem(2, true);
    list->SelectItem(3, true);
    std::vector<int> before;
    ASSERT_EQ(list->GetSelectedIds(before), 2);
    EXPECT_EQ(before, (std::vector<int>{3, 4}));

    // A new row at the top moves every row down by one.
    Sql(db)->Update("INSERT INTO items (id, sort, label) VALUES(6, -1, 'new')");
    list->Reload();
    std::vector<int> after;
    EXPECT_EQ(list->GetSelectedIds(after), 2);
    EXPECT_EQ(after, before);
    EXPECT_FALSE(list->IsSelected(2));
    EXPECT_TRUE(list->IsSelected(3));
    EXPECT_TRUE(list->IsSelected(4));
    EXPECT_EQ(list->GetFirstSelection(), 3);

    // A row that is gone is not selected any more; a reload sends no selection event.
    Sql(db)->Update("DELETE FROM items WHERE id=3");
    list->Reload();
    after.clear();
    list->GetSelectedIds(after);
    EXPECT_EQ(after, std::vector<int>{4});
    EXPECT_TRUE(selectionEvents.empty());
}

TEST_F(ListTest, SingleSelectionFollowsItsRowAndTheNeighboursAreFound)
{
    auto* list = new TestList(frame, false, 0);
    list->SelectPrevious(); // nothing selected: nothing happens
    EXPECT_EQ(list->GetFirstSelection(), -1);
    list->SelectNext();
    EXPECT_EQ(list->GetFirstSelection(), 0);
    EXPECT_EQ(selectionEvents, std::vector<int>{0});
    list->SelectId(4, false);
    EXPECT_EQ(list->GetFirstSelection(), 3);
    Sql(db)->Update("UPDATE items SET sort=0 WHERE id=4");
    list->Reload();
    EXPECT_EQ(list->GetFirstSelection(), 0);
    EXPECT_EQ(list->IdAt(0), 4);
    list->SelectIndex(7, true); // outside: ignored
    EXPECT_EQ(list->GetFirstSelection(), 0);
    EXPECT_EQ(list->IdAt(9), -1);

    Sql(db)->Update("UPDATE items SET sort=4 WHERE id=4");
    auto* multi = new TestList(frame, false, wxLB_MULTIPLE);
    for (int index : {3, 4})
        multi->SelectItem(index, true);
    EXPECT_EQ(multi->FindUnselectedId(5), 3) << "the nearest unselected row above the last ones";
    EXPECT_EQ(multi->FindUnselectedId(4), 3);
    EXPECT_EQ(multi->FindUnselectedId(1), 1);
    EXPECT_FALSE(multi->SelectItem(-1, true));
}

TEST_F(ListTest, HoverAndRightClick)
{
    auto* list = new TestList(frame, false, 0);
    frame->Layout();
    list->SetSize(frame->GetClientSize());
    testutil::Settle();
    Mouse(list, wxEVT_MOTION, 25); // the second row
    EXPECT_EQ(list->GetHoverRow(), 1);
    Mouse(list, wxEVT_RIGHT_UP, 25);
    EXPECT_EQ(rightClicks, std::vector<int>{1});
    Mouse(list, wxEVT_LEAVE_WINDOW, 25);
    EXPECT_EQ(list->GetHoverRow(), -1);
    Mouse(list, wxEVT_MOTION, 150); // below the last row
    EXPECT_EQ(list->GetHoverRow(), -1);
    Mouse(list, wxEVT_RIGHT_UP, 150);
    EXPECT_EQ(rightClicks.size(), 1u);

    auto* sorting = new TestList(frame, true, 0);
    sorting->SetSize(frame->GetClientSize());
    Mouse(sorting, wxEVT_MOTION, 5);
    EXPECT_EQ(sorting->GetHoverRow(), 0);
    Mouse(sorting, wxEVT_RIGHT_UP, 5);
    EXPECT_EQ(rightClicks.size(), 1u) << "no context menu while re-ordering";
}

// The context menu takes the pointer, so the list never hears it leave: once the menu has closed
// with the pointer elsewhere, the row it was opened on is no longer lit on the screen.
TEST_F(ListTest, HoverGoesOutWhenTheContextMenuClosesWithThePointerElsewhere)
{
    auto* list = new TestList(frame, false, 0);
    list->SetSize(frame->GetClientSize());
    ASSERT_TRUE(testutil::WaitUntilPlaced(list));
    ASSERT_TRUE(testutil::IsInFront(frame, 0.5));
    const wxRect second(list->ClientToScreen(wxPoint(0, 20)), wxSize(list->GetClientSize().x, 20));
    const wxPoint away = frame->GetScreenRect().GetBottomRight() + wxPoint(60, 60);
    const auto lit = [&] { return testutil::ShareOfColourOnScreen(second, 255, 255, 0); };
    wxUIActionSimulator sim;
    sim.MouseMove(second.GetPosition() + wxPoint(20, 10));
    ASSERT_TRUE(testutil::RunEventsUntil([&] {
        testutil::Settle();
        return lit() > 0.5;
    })) << "the row lights up under the pointer";

    bool closed = false;
    std::vector<int> menuRows;
    frame->Bind(wxEVT_TOOL_RCLICKED, [&](wxCommandEvent& e) {
        menuRows.push_back(e.GetInt());
        wxMenu menu;
        menu.Append(wxID_ANY, "Delete");
        // The user moves away and closes the menu with Escape.
        frame->CallAfter([&] {
            sim.MouseMove(away);
            testutil::Settle();
            sim.Char(WXK_ESCAPE);
        });
        frame->PopupMenu(&menu);
        closed = true;
    });
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return closed; }));
    ASSERT_EQ(menuRows, std::vector<int>{1});
    testutil::Settle();
    EXPECT_FALSE(second.Contains(wxGetMousePosition()));
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return lit() < 0.01; })) << "the row stays lit";
}

TEST_F(ListTest, MovesStayInTheListUntilTheOrderIsSaved)
{
    auto* list = new TestList(frame, true, 0);
    list->SelectIndex(0, false);
    list->MoveSelectedUp(true); // the first row cannot go up
    EXPECT_EQ(Shown(*list), (std::vector<int>{1, 2, 3, 4, 5}));
    list->SelectIndex(4, false);
    list->MoveSelectedDown(true); // nor the last one down
    EXPECT_EQ(Shown(*list), (std::vector<int>{1, 2, 3, 4, 5}));

    list->SelectIndex(2, false);
    list->MoveSelectedUp(true);
    list->MoveSelectedUp(true);
    EXPECT_EQ(Shown(*list), (std::vector<int>{3, 1, 2, 4, 5}));
    EXPECT_EQ(list->GetFirstSelection(), 0);
    EXPECT_EQ(Order(), (std::vector<int>{1, 2, 3, 4, 5}));
    ASSERT_TRUE(list->SaveSortOrder());
    EXPECT_EQ(Order(), (std::vector<int>{3, 1, 2, 4, 5}));
    EXPECT_EQ(Sql(db)->QueryInt("SELECT sort FROM items WHERE id=3", -1), 0);
    EXPECT_EQ(Sql(db)->QueryInt("SELECT sort FROM items WHERE id=2", -1), 2);
}

namespace {

// Runs the dialog modally; the steps run inside its modal loop, the last one ends it.
int RunDialog(RearrangeDbTableDialog& dialog, const std::function<void()>& steps)
{
    wxTheApp->CallAfter(steps);
    return dialog.ShowModal();
}

void Press(wxDialog& dialog, int id)
{
    testutil::PressButton(&dialog, id);
}

} // namespace

TEST_F(ListTest, TheDialogStoresTheOrderOnlyOnApply)
{
    RegisterRearrangeList("items", [](wxWindow* parent) { return new TestList(parent, true, 0); });
    {
        RearrangeDbTableDialog dialog(frame, "items");
        ASSERT_NE(dialog.GetList(), nullptr);
        EXPECT_FALSE(dialog.GetUpButton()->IsEnabled());
        EXPECT_FALSE(dialog.GetDownButton()->IsEnabled());
        const int result = RunDialog(dialog, [&] {
            dialog.GetList()->SelectIndex(4, true); // the last row: only up
            EXPECT_TRUE(dialog.GetUpButton()->IsEnabled());
            EXPECT_FALSE(dialog.GetDownButton()->IsEnabled());
            dialog.GetList()->SelectIndex(0, true); // the first row: only down
            EXPECT_FALSE(dialog.GetUpButton()->IsEnabled());
            EXPECT_TRUE(dialog.GetDownButton()->IsEnabled());
            Press(dialog, wxID_DOWN);
            Press(dialog, wxID_CANCEL);
        });
        EXPECT_EQ(result, wxID_CANCEL);
        EXPECT_EQ(Order(), (std::vector<int>{1, 2, 3, 4, 5}));
    }
    {
        RearrangeDbTableDialog dialog(frame, "items");
        const int result = RunDialog(dialog, [&] {
            dialog.GetList()->SelectIndex(3, true);
            Press(dialog, wxID_UP);
            Press(dialog, wxID_OK);
        });
        EXPECT_EQ(result, wxID_OK);
        EXPECT_EQ(Order(), (std::vector<int>{1, 2, 4, 3, 5}));
    }
    RegisterRearrangeList("items", nullptr);
}

TEST_F(ListTest, TheDialogWithoutAListStoresNothing)
{
    RearrangeDbTableDialog dialog(frame, "no such list");
    EXPECT_EQ(dialog.GetList(), nullptr);
    EXPECT_FALSE(dialog.GetUpButton()->IsEnabled());
    EXPECT_FALSE(dialog.GetDownButton()->IsEnabled());
    const int result = RunDialog(dialog, [&] {
        Press(dialog, wxID_UP);
        Press(dialog, wxID_OK);
    });
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_EQ(Order(), (std::vector<int>{1, 2, 3, 4, 5}));
}

// A list longer than its first rows: the count and the first page come first, the other ids
// after the paint, and nothing the user sees or selects differs from reading them all at once.
TEST_F(ListTest, ALongListPaintsItsFirstRowsFirstAndReadsTheRestAfterThePaint)
{
    ASSERT_TRUE(Sql(db)->Execute("BEGIN;"));
    for (int i = 6; i <= 400; ++i)
        Sql(db)->Update("INSERT INTO items (id, sort, label) VALUES(?, ?, ?)", DBValue(i), DBValue(i),
                        DBValue(wxString::Format("row %d", i)));
    ASSERT_TRUE(Sql(db)->Execute("COMMIT;"));
    auto* list = new TestList(frame, false, wxLB_MULTIPLE);
    list->SetSize(frame->GetClientSize());
    EXPECT_EQ(list->GetItemCount(), 400u) << "the whole count before the first paint";
    // Painted when the display asks for it, and the rest of the ids read after the paint.
    testutil::RunEventsUntil([&] { return !list->painted.empty(); });
    testutil::Settle();
    ASSERT_FALSE(list->painted.empty());
    EXPECT_EQ(list->painted.front(), "row 1");
    EXPECT_EQ(Shown(*list), Order());

    // A selected row far down stays selected by id when a row comes in at the top.
    list->SelectItem(300, true);
    Sql(db)->Update("INSERT INTO items (id, sort, label) VALUES(401, -1, 'top')");
    list->Reload();
    std::vector<int> selected;
    list->GetSelectedIds(selected);
    EXPECT_EQ(selected, std::vector<int>{301});
    EXPECT_TRUE(list->IsSelected(301));
    EXPECT_EQ(Shown(*list), Order());

    // Rows written between the first read and the rest: the list is made again around the
    // selected row once the events run, and shows the table as it is now.
    list->SelectItem(301, false);
    list->SelectItem(1, true); // row 1
    list->Reload();
    Sql(db)->Update("INSERT INTO items (id, sort, label) VALUES(402, -2, 'newer')");
    Sql(db)->Update("DELETE FROM items WHERE id=200");
    EXPECT_EQ(list->IdAt(350), Order()[350]) << "a row beyond the first ones reads the rest";
    testutil::Settle();
    EXPECT_EQ(list->GetItemCount(), Order().size());
    EXPECT_EQ(Shown(*list), Order());
    selected.clear();
    list->GetSelectedIds(selected);
    EXPECT_EQ(selected, std::vector<int>{1});

    // Scrolled to the end, the last rows are painted from the rest.
    list->painted.clear();
    list->ScrollToRow(list->GetItemCount() - 1);
    list->Update();
    ASSERT_FALSE(list->painted.empty());
    EXPECT_EQ(list->painted.back(), "row 400");
}

// A jump to the end before the other ids were read: its page comes from the last ids, read
// backwards (ties included), and the rest, read after it, shows what was written meanwhile.
TEST_F(ListTest, APageAtTheEndIsPaintedBeforeTheRestIsRead)
{
    ASSERT_TRUE(Sql(db)->Execute("BEGIN;"));
    for (int i = 6; i <= 400; ++i)
        Sql(db)->Update("INSERT INTO items (id, sort, label) VALUES(?, ?, ?)", DBValue(i), DBValue(i / 7),
                        DBValue(wxString::Format("row %d", i)));
    ASSERT_TRUE(Sql(db)->Execute("COMMIT;"));
    const std::vector<int> order = Order();
    auto* list = new TestList(frame, false, wxLB_MULTIPLE, "sort DESC, id DESC");
    list->SetSize(frame->GetClientSize());
    ASSERT_EQ(list->GetItemCount(), 400u);

    // The end's page painted first, as after a key typed ahead. Only the toolkit's rounds run, one
    // at a time: the rest the paint queues waits for the idle round, as it does behind a key.
    list->ScrollToRow(list->GetItemCount() - 1);
    // Bounded by time, not rounds: a loaded display may take seconds to ask for the paint.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (list->painted.empty() && std::chrono::steady_clock::now() < giveUp)
        if (!gtk_main_iteration_do(FALSE) && !gtk_events_pending())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const size_t begin = list->GetVisibleRowsBegin(), visible = list->GetVisibleRowsEnd() - begin;
    ASSERT_GE(list->painted.size(), visible);
    ASSERT_GT(visible, 3u);
    ASSERT_GT(begin, 300u);
    std::vector<wxString> expected;
    for (size_t i = begin; i < begin + visible; ++i)
        expected.push_back(wxString::Format("row %d", order[i]));
    EXPECT_EQ(std::vector<wxString>(list->painted.end() - static_cast<long>(visible), list->painted.end()), expected);
    // A row selected there is known by its id.
    list->SelectItem(398, true);
    std::vector<int> selected;
    list->GetSelectedIds(selected);
    EXPECT_EQ(selected, std::vector<int>{order[398]});

    // A row gone before the rest is read: once the events run, the list is the table as it is,
    // with the selected row still selected.
    Sql(db)->Update("DELETE FROM items WHERE id=200");
    testutil::Settle();
    EXPECT_EQ(Shown(*list), Order());
    selected.clear();
    list->GetSelectedIds(selected);
    EXPECT_EQ(selected, std::vector<int>{order[398]});
}
