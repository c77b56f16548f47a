// Rows, buttons and dialogs as the screen shows them: every picture stands whole beside its
// label (bookmarks, contacts, the station list's Remove button), the re-ordering dialog shows
// which row the arrows move, the TV channel picker tells stations without a logo apart by their
// names, and the bookmark dialog shows its buttons whole.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/frame.h>

#include "data/db.h"
#include "data/private/statements.h"
#include "media/channeloverlay.h"
#include "media/stationlists.h"
#include "modules/bookmarkpanel.h"
#include "modules/contactspanel.h"
#include "platform/screengrab.h"
#include "support/runningapp.h"
#include "support/showswhole.h"
#include "ui/bitmapbutton.h"
#include "ui/bitmapcache.h"
#include "ui/rearrangedialog.h"
#include "ui/thumbnailcache.h"

namespace {

// The part of the screen that shows rect of the window (client coordinates), once painted.
wxImage Shot(wxWindow* window, const wxRect& rect)
{
    // Refresh merely marks the window as needing paint and Update paints it at once. The pixels
    // are then read from the screen, so the events are settled before the grab.
    window->Refresh();
    window->Update();
    testutil::Settle();
    // The grab wants screen coordinates. Moving the corner is enough, as the size is the same in
    // both systems.
    return platform::GrabScreen(wxRect(window->ClientToScreen(rect.GetTopLeft()), rect.GetSize()));
}

wxImage Shot(wxWindow* window)
{
    return Shot(window, wxRect(wxPoint(0, 0), window->GetClientSize()));
}

// The whole screen as it is now, as build/screenshots/<name>.
void SaveScreen(const wxString& name)
{
    const wxString folder = wxString(LUMORA_BINARY_DIR) + "/screenshots";
    wxFileName::Mkdir(folder, 0755, wxPATH_MKDIR_FULL);
    platform::GrabScreen(wxRect(0, 0, 1280, 800)).SaveFile(folder + "/" + name, wxBITMAP_TYPE_PNG);
}

bool SameImage(const wxImage& a, const wxImage& b)
{
    // The sizes are compared first because memcmp reads the length worked out from a out of both
    // buffers. A wxImage holds 3 bytes per pixel; widening to size_t before multiplying keeps a
    // large product from overflowing int.
    return a.GetSize() == b.GetSize() &&
           memcmp(a.GetData(), b.GetData(), size_t(a.GetWidth()) * a.GetHeight() * 3) == 0;
}

// Gives each test a running program of its own and one frame to put a list into. The tests write
// straight to the program's database and build the list afterwards, so that it starts from their
// rows.
struct ListRows : ::testing::Test
{
    std::unique_ptr<testutil::RunningApp> app;
    wxFrame* frame = nullptr;

    void SetUp() override
    {
        app = std::make_unique<testutil::RunningApp>("topic_id=6310\n");
        ASSERT_TRUE(app->started);
        ASSERT_NE(gIcons16, nullptr);
        ASSERT_NE(gIcons32, nullptr);
        // Above the full-screen main window.
        frame = new wxFrame(nullptr, wxID_ANY, "rows", wxPoint(0, 0), wxSize(800, 400),
                            wxDEFAULT_FRAME_STYLE | wxSTAY_ON_TOP);
    }
    void TearDown() override
    {
        // The frame goes before the program it was created under. It may still be null, because
        // TearDown also runs after an assertion has ended SetUp early.
        if (frame)
            testutil::DestroyAndWait(frame);
        app.reset();
    }
    void ShowList(DBVlist* list)
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        // The list gets the whole client area, so the row rectangles the tests ask for after
        // ShowList have their final width.
        sizer->Add(list, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Layout();
        ASSERT_TRUE(testutil::WaitUntilShown(list));
        ASSERT_TRUE(testutil::WaitUntilPlaced(list));
    }
    // Waits until the part of the list shows the picture whole; the screen then goes to a file.
    bool RowShowsWhole(DBVlist* list, const std::function<wxBitmap()>& picture, const wxRect& part,
                       const wxString& screenshot)
    {
        wxImage shot;
        // The picture is asked for again in each round, since a thumbnail may not be ready at the
        // first. The list is painted and grabbed anew as well.
        const bool whole = testutil::RunEventsUntil(
            [&] {
                shot = Shot(list, part);
                return testutil::ShowsWhole(shot, picture());
            });
        // Saved whichever way the wait ended, so a failed test leaves a picture to look at.
        SaveScreen(screenshot);
        return whole;
    }
};

} // namespace

TEST_F(ListRows, APictureIsNeverCoveredByItsLabel)
{
    // Rows already in the table would move the new bookmark away from row 0, whose rectangle is
    // checked below.
    ASSERT_TRUE(Sql(gDB)->Run("DELETE FROM bookmarks"));
    ASSERT_TRUE(Sql(gDB)->Run("INSERT INTO bookmarks(sort,url,label,title) VALUES(1,'http://127.0.0.1:9/','WWWWWWWW "
                              "Bookmark with a long label','t')"));
    auto* bookmarks = new BookmarkListBox(frame, wxID_ANY, false);
    ShowList(bookmarks);
    const wxRect row = bookmarks->GetItemRect(0);
    EXPECT_TRUE(RowShowsWhole(
        bookmarks,
        [&] {
            // The key is "bookmark#" followed by the address inserted above, so the two have to be
            // changed together. Without a cache an empty bitmap is handed over instead of calling
            // through a null pointer.
            return gThumbnailCache ? gThumbnailCache->GetSquareThumbnail("bookmark#http://127.0.0.1:9/",
                                                                        BookmarkListBox::kPictureSize, true,
                                                                        bookmarks->GetName(), 0)
                                   : wxBitmap();
        },
        row, "row_bookmark.png"));
}

TEST_F(ListRows, AContactsPictureIsNeverCoveredByTheName)
{
    // The table is not emptied first; the check below takes row 0 as this contact's. The wide
    // capitals make a name that would run into the picture if it started too far left.
    ASSERT_TRUE(Sql(gDB)->Run("INSERT INTO contacts(firstname,lastname) VALUES('WWWWWWWW','Wolfensteiner')"));
    auto* contacts = new ContactsList(frame, wxID_ANY, false);
    ShowList(contacts);
    EXPECT_TRUE(RowShowsWhole(
        contacts, [] { return *gIcons32->GetBitmap(6392); }, contacts->GetItemRect(0), "row_contact.png"));
}

TEST_F(ListRows, TheRemoveButtonShowsItsIconBesideItsText)
{
    ASSERT_TRUE(Sql(gDB)->Run("DELETE FROM radiostreams"));
    ASSERT_TRUE(Sql(gDB)->Run("INSERT INTO radiostreams(sort,language,label,url,favorite) "
                              "VALUES(1,'de','Radio One','http://127.0.0.1:9/',1)"));
    auto* radio = new MediaRadioChannelList(frame, wxID_ANY, false);
    radio->SetFilter(wxString(), true, true, true);
    ShowList(radio);
    // An assertion and not an expectation, because the rectangle of row 0 is used next.
    ASSERT_EQ(radio->GetItemCount(), 1u);
    const wxRect row = radio->GetItemRect(0);
    // The button sits at the right part of the row.
    const wxRect right(row.x + row.width / 2, row.y, row.width - row.width / 2, row.height);
    // The right part takes the odd pixel: a row 801 wide is split at 400, leaving 401. Searching
    // this half alone keeps an icon elsewhere in the row from passing as the button's.
    EXPECT_TRUE(RowShowsWhole(radio, [] { return *gIcons16->GetBitmap(6354); }, right, "row_remove.png"));
}

TEST_F(ListRows, TheReorderingDialogShowsTheSelectedRow)
{
    ASSERT_TRUE(Sql(gDB)->Run("DELETE FROM bookmarks"));
    // Two rows that look alike but for the selection.
    for (int sort : {1, 2})
        ASSERT_TRUE(Sql(gDB)->Run(wxString::Format(
            "INSERT INTO bookmarks(sort,url,label,title) VALUES(%d,'http://127.0.0.1:9/','Same','t')", sort)));
    // The dialog is given a table name and no list, so the way to build the list for that name has
    // to be registered before the dialog is made.
    RegisterRearrangeList("bookmarks", [](wxWindow* p) { return new BookmarkListBox(p, wxID_ANY, true); });
    auto* dialog = new RearrangeDbTableDialog(frame, "bookmarks");
    DBVlist* list = dialog->GetList();
    ASSERT_NE(list, nullptr);
    dialog->SetSize(600, 400);
    dialog->Show();
    ASSERT_TRUE(testutil::WaitUntilShown(list));
    ASSERT_TRUE(testutil::WaitUntilPlaced(list));
    list->SelectIndex(0, false);
    // Away from the rows, so that no row shows the pointer's hover.
    // Until the list has painted the selection.
    const bool differ = testutil::RunEventsUntil([&] {
        // Both rows carry the same label and address, so a difference in their pixels has to come
        // from how the selection is drawn.
        return !SameImage(Shot(list, list->GetItemRect(0)), Shot(list, list->GetItemRect(1)));
    });
    EXPECT_TRUE(differ) << "the selected row looks like any other";
    SaveScreen("reorder_dialog.png");
    dialog->Destroy();
}

TEST_F(ListRows, TheChannelPickerNamesStationsWithoutALogo)
{
    ASSERT_TRUE(Sql(gDB)->Run("DELETE FROM tvstreams"));
    ASSERT_TRUE(Sql(gDB)->Run("INSERT INTO tvstreams(sort,language,label,url,logo_url) "
                              "VALUES(1,'de','Alpha TV','http://127.0.0.1:9/a',''),(2,'de','Beta TV','http://127.0.0.1:9/b','')"));
    auto* picker = new MediaTVChannelOverlayDialog(frame, wxID_ANY);
    picker->Show();
    ASSERT_TRUE(testutil::WaitUntilShown(picker));
    std::vector<bitmapButton*> buttons;
    // The buttons sit one level down, inside the picker's first child. The cast skips children of
    // other kinds.
    for (wxWindow* w : picker->GetChildren().front()->GetChildren())
        if (auto* b = dynamic_cast<bitmapRadioButton*>(w))
            buttons.push_back(b);
    // One button for each of the two stations inserted; the indexes 0 and 1 below rely on it.
    ASSERT_EQ(buttons.size(), 2u);
    ASSERT_TRUE(testutil::WaitUntilPlaced(buttons[1]));
    EXPECT_EQ(buttons[0]->GetLabel(), "Alpha TV");
    EXPECT_EQ(buttons[1]->GetLabel(), "Beta TV");
    // The labels can be right while the buttons draw nothing of them, so the painted pixels are
    // compared as well.
    EXPECT_FALSE(SameImage(Shot(buttons[0]), Shot(buttons[1]))) << "the two buttons cannot be told apart";
    SaveScreen("tv_channel_picker.png");
    picker->Destroy();
}

TEST_F(ListRows, TheBookmarkDialogShowsItsButtonsWhole)
{
    auto* dialog = new BookmarkEditDialog(frame, "https://www.example.org/a/long/address", "Example");
    dialog->CentreOnScreen();
    dialog->Show();
    ASSERT_TRUE(testutil::WaitUntilShown(dialog));
    // The condition is never met, so events are handled until the limit of 300 runs out.
    testutil::RunEventsUntil([] { return false; }, 300); // its first layout and paint
    // Moved into screen coordinates, because GetScreenRect of the buttons is compared with it.
    const wxRect client(dialog->ClientToScreen(wxPoint(0, 0)), dialog->GetClientSize());
    for (int id : {wxID_OK, wxID_CANCEL})
    {
        wxWindow* button = dialog->FindWindow(id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_TRUE(button->IsShownOnScreen()) << id;
        EXPECT_TRUE(client.Contains(button->GetScreenRect())) << id << ": the button is cut off";
        // A button can lie inside the dialog and still be squeezed; a height below its best size
        // would cut its label.
        EXPECT_GE(button->GetSize().y, button->GetBestSize().y) << id;
    }
    SaveScreen("bookmark_dialog.png");
    dialog->Destroy();
}
