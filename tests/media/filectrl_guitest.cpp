// The file browser in a running program, on a temporary home and database: the overview of
// the media folders, folders outside them, attachments, next and previous, reloads that keep
// the selection, links that would lead out, delete and rename with their questions answered,
// unreadable folders, odd names, and thumbnails asked only for rows on screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/textdlg.h>

#include "app/app.h"
#include "app/fileutils.h"
#include "app/notice.h"
#include "app/texts.h"
#include "app/threads.h"
#include "app/virtualroots.h"
#include "data/db.h"
#include "data/mailtables.h"
#include "data/mediatables.h"
#include "data/private/statements.h"
#include "media/filectrl.h"
#include "support/dialoganswer.h"
#include "support/guiutil.h"
#include "support/runningapp.h"
#include "support/testutil.h"
#include "ui/popupmenu.h"
#include "ui/thumbnailcache.h"

namespace fs = std::filesystem;

namespace {

// Runs FileCtrl in a real frame against one program shared by the whole suite, while each test
// gets a fresh folder t under the pictures folder. A test puts files there, calls Make to build
// the window and then acts through the list box, the Up button or SetDirectory. Questions go to a
// replaced notice handler that records their text and returns the answer field, and rows announced
// to the parent are recorded as well. The database outlives a single test, so tests that add
// attachments delete them at their end.
testutil::RunningApp* gFileCtrlApp = nullptr;

// Creates missing parent folders first, so one call can write "full/deep/x.png". It relies on the
// PNG handler that SetUp installs, and returns false when either the folder or the image could not
// be written.
bool WritePng(const wxString& path)
{
    wxImage image(24, 16);
    image.SetRGB(wxRect(0, 0, 24, 16), 200, 40, 40);
    return wxFileName::Mkdir(GetDirOfPath(path), 0700, wxPATH_MKDIR_FULL) &&
           image.SaveFile(path, wxBITMAP_TYPE_PNG);
}

// The test framework makes a new object for each test, so announced and answers start empty; the
// program behind gFileCtrlApp carries over.
struct FileCtrlTest : ::testing::Test
{
    static void SetUpTestSuite() { gFileCtrlApp = new testutil::RunningApp(""); }
    static void TearDownTestSuite()
    {
        delete gFileCtrlApp;
        gFileCtrlApp = nullptr;
    }

    wxFrame* frame = nullptr;
    FileCtrl* ctrl = nullptr;
    std::vector<int> announced; // rows announced to the parent
    std::vector<wxString> answers; // what the notices got, in order
    // A test sets this before the action that asks. With the default of yes, a delete goes
    // through.
    int answer = wxYES;
    NoticeHandler oldNotices;

    void SetUp() override
    {
        ASSERT_TRUE(gFileCtrlApp->started);
        wxInitAllImageHandlers();
        // Leftovers of an earlier test would spoil the exact name lists compared below. A missing
        // folder is no error for remove_all.
        fs::remove_all(fs::path(Pics().utf8_string()) / "t");
        ASSERT_TRUE(wxFileName::Mkdir(Dir(), 0700, wxPATH_MKDIR_FULL));
        // The handler holds a pointer to this fixture, so TearDown must put the old one back
        // before the object is gone.
        oldNotices = SetNoticeHandler([this](const wxString& message, const wxString&, long, wxWindow*) {
            answers.push_back(message);
            return answer;
        });
    }
    void TearDown() override
    {
        // The window goes before the handler is restored, so a notice raised while it closes still
        // lands in answers.
        if (frame)
            testutil::DestroyAndWait(frame);
        SetNoticeHandler(oldNotices);
        std::error_code ec;
        // The owner's rights come back first, because a folder without them cannot be emptied.
        // Both calls take an error code, so a failure does not throw out of TearDown.
        fs::permissions(fs::path(Dir().utf8_string()), fs::perms::owner_all, ec);
        fs::remove_all(fs::path(Dir().utf8_string()), ec);
    }

    static wxString Pics() { return wxGetApp().m_picturesDir; }
    static wxString Dir() { return Pics() + "t/"; }

    // root is the folder the browser must not leave upwards, start the one it opens, and masks the
    // file extensions to list. A test may call this again once the former frame is destroyed;
    // frame and ctrl then refer to the new window.
    void Make(const wxString& root, const wxString& start, const wxArrayString& masks, int flags = FCF_PATH_ROW)
    {
        frame = new wxFrame(nullptr, wxID_ANY, "files", wxDefaultPosition, wxSize(400, 600));
        ctrl = new FileCtrl(frame, 7363, "Files", flags, root, start, wxString(), masks);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(ctrl, 1, wxEXPAND);
        frame->SetSizer(sizer);
        // A list box event is a command event and travels up from the control, so the frame sees
        // what any parent would be told.
        frame->Bind(wxEVT_LISTBOX, [this](wxCommandEvent& e) { announced.push_back(e.GetInt()); });
        frame->Show();
        frame->Layout();
        testutil::WaitUntilShown(frame);
        // The window manager gives the window its size after it maps.
        EXPECT_TRUE(testutil::WaitUntilPlaced(frame));
        // Laid out again because the size may have changed since the first layout, and the tests
        // work with row rectangles.
        frame->Layout();
        testutil::Settle();
    }
    // Keeps the order of the list, so one comparison checks both which entries are there and how
    // they are sorted.
    std::vector<wxString> Names() const
    {
        std::vector<wxString> names;
        for (const auto& e : ctrl->GetEntries())
            names.push_back(e->name);
        return names;
    }
    // Compares the real name, not the displayed one, and gives -1 when there is none. An index
    // holds only until the folder is read again, so look it up after each change.
    int RowOf(const wxString& name) const
    {
        const auto& e = ctrl->GetEntries();
        for (size_t i = 0; i < e.size(); ++i)
            if (e[i]->name == name)
                return static_cast<int>(i);
        return -1;
    }
    // What the right button over row shows: the menu's title and items ("" when no menu
    // opened); the chooser picks the item with id choice.
    struct Menu
    {
        wxString title;
        std::vector<std::pair<int, wxString>> items;
    };
    // The chooser set for this call stands in for the user: it gets the finished menu, copies its
    // title and items and returns choice as the picked id. wxID_NONE means that the menu was
    // closed without a choice. The old chooser must be back before the return, since this one
    // refers to local variables.
    Menu RightClick(int row, int choice = wxID_NONE)
    {
        FileListBox* list = ctrl->GetListBox();
        Menu shown;
        PopupMenuChooser old = SetPopupMenuChooser([&](wxWindow* window, wxMenu& menu) {
            EXPECT_EQ(window, list);
            shown.title = menu.GetTitle();
            for (const wxMenuItem* item : menu.GetMenuItems())
                if (!item->IsSeparator() && item->GetId() != wxID_NONE) // the toolkit's title line
                    shown.items.emplace_back(item->GetId(), item->GetItemLabelText());
            return choice;
        });
        // The pointer moves over the row first: the menu belongs to the row under it.
        wxMouseEvent up(wxEVT_RIGHT_UP);
        up.SetEventObject(list);
        // Hover returns the point it used, so the button event hits the same spot as the move
        // before it.
        up.SetPosition(Hover(row));
        list->GetEventHandler()->ProcessEvent(up);
        SetPopupMenuChooser(old);
        return shown;
    }
    // Moves the pointer (as events) over row; where it is now.
    wxPoint Hover(int row)
    {
        FileListBox* list = ctrl->GetListBox();
        wxMouseEvent move(wxEVT_MOTION);
        move.SetEventObject(list);
        // Ten pixels right and five down from the row's corner, so that the point lies inside the
        // row and not on the edge it shares with its neighbour.
        move.SetPosition(list->GetItemRect(row).GetPosition() + wxPoint(10, 5));
        list->GetEventHandler()->ProcessEvent(move);
        EXPECT_EQ(list->m_hoverRow, row);
        return move.GetPosition();
    }
    // The event goes straight to the control, so a disabled button would not stop it; whether the
    // button is enabled has to be checked separately.
    void PressDirUp()
    {
        wxCommandEvent press(wxEVT_BUTTON, ID_FILECTRL_DIRUP);
        press.SetEventObject(ctrl->GetDirUpButton());
        ctrl->GetEventHandler()->ProcessEvent(press);
    }
};

wxArrayString All()
{
    return wxSplit("*", ',');
}

} // namespace

TEST_F(FileCtrlTest, OverviewOfTheMediaFoldersAndBackUp)
{
    Make(kRootDirMarker, kRootDirMarker, All());
    ASSERT_EQ(ctrl->GetEntries().size(), 5u);
    std::vector<wxString> labels;
    for (const char* key : {"MEDIA_AUDIO", "MEDIA_PICTURES", "MEDIA_LETTERS", "MEDIA_OTHERS", "MEDIA_MOVIES"})
        labels.push_back(TextOf(key));
    // The overview is ordered by the translated labels without regard to case, so the expected
    // order is worked out from the texts in use.
    std::sort(labels.begin(), labels.end(), [](const wxString& a, const wxString& b) { return a.CmpNoCase(b) < 0; });
    EXPECT_EQ(Names(), labels);
    EXPECT_EQ(ctrl->GetPathLabel(), "/");
    EXPECT_FALSE(ctrl->GetDirUpButton()->IsEnabled());
    for (size_t i = 0; i < 5; ++i)
        EXPECT_FALSE(ctrl->GetListBox()->HasMenu(static_cast<int>(i))) << "the overview's rows have no menu";

    // With true as the second argument, selecting a folder row also enters it.
    ctrl->GetListBox()->SelectRow(RowOf(TextOf("MEDIA_PICTURES")), true);
    EXPECT_EQ(ctrl->GetDirectory(), Pics());
    EXPECT_TRUE(ctrl->GetDirUpButton()->IsEnabled());
    // Up leads from a media folder to the overview because the root is the marker here. With the
    // pictures folder as root, as in the next test, there is no way up.
    PressDirUp();
    EXPECT_EQ(ctrl->GetDirectory(), kRootDirMarker);
    EXPECT_EQ(ctrl->GetEntries().size(), 5u);
}

TEST_F(FileCtrlTest, FoldersOutsideTheMediaFoldersAreNotShown)
{
    // A start folder outside the root is replaced by the root.
    Make(Pics(), "/etc/", All());
    EXPECT_EQ(ctrl->GetDirectory(), Pics());
    // The first ".." only cancels t, and the other two climb above the pictures folder. The text
    // still begins with the root, so comparing the beginning of the path would let it through; it
    // has to be resolved first.
    ctrl->SetDirectory(Pics() + "t/../../../", true, false);
    EXPECT_EQ(ctrl->GetDirectory(), Pics());
    EXPECT_FALSE(ctrl->GetParentDir(nullptr)) << "the root is not left upwards";
}

TEST_F(FileCtrlTest, NextAndPreviousSkipFoldersAndWrapToTheFirstFile)
{
    ASSERT_TRUE(wxFileName::Mkdir(Dir() + "sub", 0700));
    for (const char* name : {"a.png", "b.png", "c.png"})
        ASSERT_TRUE(WritePng(Dir() + name));
    Make(Pics(), Dir(), wxSplit("png", ','));
    ASSERT_EQ(Names(), (std::vector<wxString>{"sub", "a.png", "b.png", "c.png"}));
    EXPECT_FALSE(ctrl->SelectNext(false)) << "row 0 is a folder";
    ctrl->GetListBox()->SelectRow(3, false);
    // c.png is in the last row and wrapping is off, so the selection has to stay.
    EXPECT_FALSE(ctrl->SelectNext(false));
    EXPECT_EQ(ctrl->GetSelectedName(), "c.png");
    announced.clear();
    // Wrapping goes on from row 0, passes the folder sub and stops at a.png, which is why row 1 is
    // announced.
    EXPECT_TRUE(ctrl->SelectNext(true));
    EXPECT_EQ(ctrl->GetSelectedName(), "a.png") << "wraps past the folders";
    EXPECT_EQ(announced, std::vector<int>{1});
    EXPECT_FALSE(ctrl->SelectPrevious(false)) << "the folder before it";
    EXPECT_EQ(ctrl->GetDirectory(), Dir()) << "no folder was entered";
}

TEST_F(FileCtrlTest, ReloadKeepsTheSameFileAndAnnouncesOnlyAReplacement)
{
    for (const char* name : {"m.png", "p.png", "q.png"})
        ASSERT_TRUE(WritePng(Dir() + name));
    Make(Pics(), Dir(), All());
    ctrl->GetListBox()->SelectRow(RowOf("p.png"), false);
    // The rows become a, m, p, q, so p.png moves from row 1 to row 2. A reload that kept only the
    // row number would select m.png.
    ASSERT_TRUE(WritePng(Dir() + "a.png")); // a new earlier row
    announced.clear();
    ctrl->ReadDir(true, true);
    EXPECT_EQ(ctrl->GetSelectedName(), "p.png");
    EXPECT_TRUE(announced.empty()) << "no event for the same file";

    ASSERT_TRUE(wxRemoveFile(Dir() + "p.png"));
    // p.png stood in row 2, and without it the rows are a, m, q: row 2 now holds q.png, another
    // file, so this change is announced.
    ctrl->ReadDir(true, true);
    EXPECT_EQ(ctrl->GetSelectedName(), "q.png") << "the row that took its place";
    EXPECT_EQ(announced, std::vector<int>{2});

    // A folder that comes to stand at the old place is neither selected nor entered.
    ASSERT_TRUE(wxFileName::Mkdir(Dir() + "d1", 0700));
    ASSERT_TRUE(wxFileName::Mkdir(Dir() + "d2", 0700));
    ASSERT_TRUE(wxFileName::Mkdir(Dir() + "d3", 0700));
    // Folders are listed before files, so the rows are now d1, d2, d3, a.png, m.png, and the old
    // place, row 2, holds d3.
    ASSERT_TRUE(wxRemoveFile(Dir() + "q.png"));
    announced.clear();
    ctrl->ReadDir(true, true);
    EXPECT_EQ(ctrl->GetSelectedEntry(), nullptr);
    EXPECT_TRUE(announced.empty());
    EXPECT_EQ(ctrl->GetDirectory(), Dir());
}

TEST_F(FileCtrlTest, AttachmentsOncePerContentNewestFirst)
{
    const std::string same = "same bytes", other = "other";
    // Two pairs of equal content. Of old.jpg and new.jpg the later one must remain; of note.txt
    // and fine.jpg only the second matches the mask, so the text file must not stand for the pair.
    const int older = AddAttachment(1, "old.jpg", same.data(), same.size(), true, true);
    const int newer = AddAttachment(1, "new.jpg", same.data(), same.size(), true, true);
    const int text = AddAttachment(1, "note.txt", other.data(), other.size(), true, true);
    const int shadowed = AddAttachment(1, "fine.jpg", other.data(), other.size(), true, true);
    ASSERT_GT(older, 0);
    ASSERT_GT(shadowed, 0);
    // Times set years apart make the order independent of how quickly the rows were added.
    ASSERT_TRUE(Sql(gDB)->Update("UPDATE attachments SET created=? WHERE id=?;", DBValue("2020-01-01 10:00.00"),
                                 DBValue(older)) >= 0);
    ASSERT_TRUE(Sql(gDB)->Update("UPDATE attachments SET created=? WHERE id=?;", DBValue("2021-01-01 10:00.00"),
                                 DBValue(newer)) >= 0);
    ASSERT_TRUE(Sql(gDB)->Update("UPDATE attachments SET created=? WHERE id=?;", DBValue("2022-01-01 10:00.00"),
                                 DBValue(text)) >= 0);
    Make(Pics(), Pics(), wxSplit("jpg", ','), FCF_PATH_ROW | FCF_SOURCE_BUTTONS);
    ctrl->SetSource(FILESOURCE_ATTACHMENTS);
    std::vector<wxString> names = Names();
    EXPECT_EQ(names, (std::vector<wxString>{"fine.jpg", "new.jpg"}))
        << "one per content, the newest; a non-matching one blocks nothing";
    ctrl->GetListBox()->SelectRow(RowOf("new.jpg"), false);
    // The path carries the id of the database row, which proves that the newer of the two equal
    // attachments was kept.
    EXPECT_EQ(ctrl->GetSelectedPath(), wxString::Format("dbfs:attachments/%d/new.jpg", newer));
    EXPECT_FALSE(ctrl->GetDirUpButton()->IsEnabled());
    EXPECT_EQ(ctrl->GetPathLabel(), TextOf("FC_SOURCE_DB"));
    EXPECT_FALSE(ctrl->GetListBox()->HasMenu(RowOf("new.jpg")));
    Sql(gDB)->Update("DELETE FROM attachments;");
}

TEST_F(FileCtrlTest, AttachmentsOfEarlierVersionsAreListedAtOnceAndOncePerContentWhenFilled)
{
    // The start's own filling thread (after its delay) must be done, so only the list starts one.
    ASSERT_TRUE(testutil::RunEventsUntil([] { return !ThreadManager::Get().IsRunning("AttachmentCrcThread"); }));
    const std::string same = "same bytes";
    // Inserted without a checksum. The first letter of the name ends the time, giving "2020-01-01
    // 10:00.0a" and "2020-01-01 10:00.0b"; as text the second is greater, so b.jpg counts as the
    // newest and is the one to remain.
    for (const char* name : {"a.jpg", "b.jpg"})
        ASSERT_TRUE(Sql(gDB)->Run("INSERT INTO attachments (email_id, filename, data, created) VALUES(1, ?, ?, ?);",
                                  DBValue(name), DBValue(same.data(), static_cast<int>(same.size())),
                                  DBValue(std::string("2020-01-01 10:00.0") + name[0])));
    Make(Pics(), Pics(), wxSplit("jpg", ','), FCF_PATH_ROW | FCF_SOURCE_BUTTONS);
    ctrl->SetSource(FILESOURCE_ATTACHMENTS);
    EXPECT_EQ(Names(), (std::vector<wxString>{"a.jpg", "b.jpg"})) << "listed before any checksum is read";
    EXPECT_TRUE(testutil::RunEventsUntil([this] { return Names() == std::vector<wxString>{"b.jpg"}; }))
        << "once the checksums are in, one per content";
    EXPECT_EQ(Sql(gDB)->QueryInt("SELECT count(*) FROM attachments WHERE crc=''", 0), 2) << "the rows are not rewritten";
    Sql(gDB)->Update("DELETE FROM attachments;");
    // The computed checksums have a table of their own, so deleting the attachments alone would
    // leave them behind for later tests.
    Sql(gDB)->Update("DELETE FROM attachment_crcs;");
}

TEST_F(FileCtrlTest, LinksNeverLeadOutAndDeleteRemovesOnlyTheLink)
{
    const wxString outside = gFileCtrlApp->home.Path("outside/");
    ASSERT_TRUE(testutil::WriteFile(outside + "keep.txt", "keep"));
    // Both links lie inside the root by their own path, and only their targets are outside, so the
    // browser must look at where a link leads.
    fs::create_directory_symlink("/", fs::path((Dir() + "toroot").utf8_string()));
    fs::create_directory_symlink(fs::path(outside.utf8_string()), fs::path((Dir() + "out").utf8_string()));
    Make(Pics(), Dir(), All());
    ASSERT_GE(RowOf("toroot"), 0);
    ctrl->GetListBox()->SelectRow(RowOf("toroot"), true);
    EXPECT_EQ(ctrl->GetDirectory(), Dir()) << "a link to / is not entered";
    // Clicking the link left the folder as it was, while asking for a path through it falls back
    // to the root.
    ctrl->SetDirectory(Dir() + "toroot/etc/", true, false);
    EXPECT_EQ(ctrl->GetDirectory(), Pics()) << "nor reached by name";

    // Back to the folder that holds the links, because the rows to delete are looked up in the
    // current list.
    ctrl->SetDirectory(Dir(), true, false);
    answer = wxYES;
    ctrl->GetListBox()->DeleteRow(RowOf("out"));
    // symlink_status looks at the link itself; a plain exists would follow it and report on the
    // target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(fs::path((Dir() + "out").utf8_string()))));
    EXPECT_TRUE(wxFileName::FileExists(outside + "keep.txt")) << "the target stays";
    ctrl->GetListBox()->DeleteRow(RowOf("toroot"));
    EXPECT_TRUE(wxFileName::DirExists("/etc"));
}

TEST_F(FileCtrlTest, DeleteAsksForFullFoldersAndForgetsKnownFiles)
{
    ASSERT_TRUE(WritePng(Dir() + "full/deep/x.png"));
    ASSERT_TRUE(WritePng(Dir() + "one.png"));
    ASSERT_TRUE(wxFileName::Mkdir(Dir() + "empty", 0700));
    AddKnownFile(Dir() + "full/deep/x.png");
    AddKnownFile(Dir() + "one.png");
    Make(Pics(), Dir(), All());

    ctrl->GetListBox()->DeleteRow(RowOf("empty"));
    EXPECT_FALSE(wxFileName::DirExists(Dir() + "empty"));
    EXPECT_TRUE(answers.empty()) << "an empty folder goes without a question";

    // After a no, both the files and their entries in the table of known files must still be
    // there.
    answer = wxNO;
    ctrl->GetListBox()->DeleteRow(RowOf("full"));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], TextOf("FILE_DELETE_NON_EMPTY_DIR"));
    EXPECT_TRUE(wxFileName::FileExists(Dir() + "full/deep/x.png"));
    EXPECT_TRUE(IsKnownFile(Dir() + "full/deep/x.png"));

    answer = wxYES;
    ctrl->GetListBox()->DeleteRow(RowOf("full"));
    EXPECT_FALSE(wxFileName::DirExists(Dir() + "full"));
    // x.png lies two levels below the row, so its entry goes only if the whole tree is forgotten.
    // The default of -1 keeps a failed query from passing as 0.
    EXPECT_EQ(Sql(gDB)->QueryInt("SELECT COUNT(*) FROM known_files WHERE filename='x.png';", -1), 0);

    ctrl->GetListBox()->DeleteRow(RowOf("one.png"));
    EXPECT_EQ(answers.back(), TextOf("FILE_DELETE_FILE"));
    EXPECT_FALSE(wxFileName::FileExists(Dir() + "one.png"));
    EXPECT_EQ(Sql(gDB)->QueryInt("SELECT COUNT(*) FROM known_files WHERE filename='one.png';", -1), 0);
}

TEST_F(FileCtrlTest, RenameNeverReplacesAndRefusesEmptyNames)
{
    ASSERT_TRUE(testutil::WriteFile(Dir() + "a.txt", "A"));
    ASSERT_TRUE(testutil::WriteFile(Dir() + "b.txt", "B"));
    Make(Pics(), Dir(), All());
    // A plain POSIX rename would silently replace b.txt, so the contents of both files are read
    // back, not just their names.
    ctrl->GetListBox()->RenameRow(RowOf("a.txt"), "b.txt");
    EXPECT_EQ(testutil::ReadFile(Dir() + "a.txt"), "A");
    EXPECT_EQ(testutil::ReadFile(Dir() + "b.txt"), "B");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], TextOf("FILE_RENAME_EXISTS"));

    for (const char* bad : {"..", ".", ""})
    {
        ctrl->GetListBox()->RenameRow(RowOf("a.txt"), bad);
        EXPECT_EQ(answers.back(), TextOf("FILE_RENAME_INVALID")) << bad;
    }
    EXPECT_EQ(testutil::ReadFile(Dir() + "a.txt"), "A");

    // The colon and the question mark each become a space, so "c:d?.txt" turns into "c d .txt".
    // Such a name is adjusted, while "..", "." and the empty name are refused.
    ctrl->GetListBox()->RenameRow(RowOf("a.txt"), "c:d?.txt");
    EXPECT_EQ(testutil::ReadFile(Dir() + "c d .txt"), "A");
    EXPECT_GE(RowOf("c d .txt"), 0);
}

TEST_F(FileCtrlTest, NameWithANewlineShowsOnOneLineAndIsTheOneDeleted)
{
    const wxString odd = Dir() + "a\nb.jpg";
    ASSERT_TRUE(testutil::WriteFile(odd, "odd"));
    ASSERT_TRUE(testutil::WriteFile(Dir() + "a b.jpg", "plain"));
    Make(Pics(), Dir(), wxSplit("jpg", ','));
    // Both files are displayed as "a b.jpg". Only the real name in the entry tells them apart, and
    // a delete that used the displayed text would hit the plain file.
    const int row = RowOf("a\nb.jpg");
    ASSERT_GE(row, 0);
    EXPECT_EQ(DisplayFileName(ctrl->GetEntries()[row]->name), "a b.jpg");
    ctrl->GetListBox()->DeleteRow(row);
    EXPECT_FALSE(wxFileName::FileExists(odd));
    EXPECT_EQ(testutil::ReadFile(Dir() + "a b.jpg"), "plain");
}

TEST_F(FileCtrlTest, UnreadableFolderListsEmptySilently)
{
    ASSERT_TRUE(testutil::WriteFile(Dir() + "locked/x.txt", "x"));
    Make(Pics(), Dir(), All());
    ASSERT_GE(RowOf("locked"), 0);
    // Starts at a value that cannot pass, so the 0 expected below must come from the list.
    size_t count = 99;
    fs::permissions(fs::path((Dir() + "locked").utf8_string()), fs::perms::none);
    {
        // Permission bits do not hold back root, so the folder is read while this object is in
        // scope.
        testutil::Unprivileged user(Dir());
        ctrl->SetDirectory(Dir() + "locked/", true, false);
        count = ctrl->GetEntries().size();
    }
    // The rights come back before the checks, so TearDown can remove the folder whatever they
    // find.
    fs::permissions(fs::path((Dir() + "locked").utf8_string()), fs::perms::owner_all);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(answers.empty()) << "nothing is shown; a logged error would fail the test";
}

TEST_F(FileCtrlTest, ThumbnailsOnlyForRowsOnScreen)
{
    ASSERT_TRUE(WritePng(Dir() + "big/p00000.png"));
    // One picture is encoded and its bytes are written under the other 4,999 names.
    const std::string bytes = testutil::ReadFile(Dir() + "big/p00000.png");
    for (int i = 1; i < 5000; ++i)
        ASSERT_TRUE(testutil::WriteFile(Dir() + wxString::Format("big/p%05d.png", i), bytes));
    auto requests = [] { return static_cast<size_t>(gThumbnailCache->GetRequestCount()); };
    // The counter belongs to the shared program and may already have counted earlier tests, so
    // only the difference is used.
    const size_t before = requests();
    Make(Pics(), Dir() + "big/", wxSplit("png", ','));
    ASSERT_EQ(ctrl->GetEntries().size(), 5000u);
    ctrl->GetListBox()->Refresh();
    ctrl->GetListBox()->Update();
    testutil::Settle();
    // The rows ask once they are painted, which a loaded display may do after the events above.
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return requests() > before; })) << "no row asked for its picture";
    // The count is taken once the queue is empty and events have settled; taken sooner, it could
    // miss rows that ask late.
    ASSERT_TRUE(testutil::RunEventsUntil([] { return gThumbnailCache->GetQueueLength() == 0; }));
    testutil::Settle();
    const size_t visible = ctrl->GetListBox()->GetVisibleRowsEnd() - ctrl->GetListBox()->GetVisibleRowsBegin();
    const size_t asked = requests() - before;
    EXPECT_GT(asked, 0u);
    // One request more than the visible rows is allowed, which is still far from the 5,000 that
    // asking for each file would give.
    EXPECT_LE(asked, visible + 1) << "visible rows: " << visible;
}

TEST_F(FileCtrlTest, RightButtonMenuOnlyWhereDeleteAndRenameAreAllowed)
{
    ASSERT_TRUE(WritePng(Dir() + "a.png"));
    ASSERT_TRUE(wxFileName::Mkdir(Dir() + "sub", 0700));
    Make(Pics(), Dir(), All());
    // The vectors are compared as a whole, so the order of the two items counts as well.
    const std::vector<std::pair<int, wxString>> deleteAndRename = {{ID_FILECTRL_DELETE, TextOf("FILE_DELETE")},
                                                                   {ID_FILECTRL_RENAME, TextOf("FILE_RENAME")}};
    for (const char* name : {"a.png", "sub"})
    {
        const Menu menu = RightClick(RowOf(name));
        EXPECT_EQ(menu.title, name);
        EXPECT_EQ(menu.items, deleteAndRename) << name;
    }
    // TearDown destroys only the frame held last, so each earlier window has to go before the next
    // Make.
    testutil::DestroyAndWait(frame);

    Make(kRootDirMarker, kRootDirMarker, All());
    for (int row = 0; row < 5; ++row)
        EXPECT_TRUE(RightClick(row).items.empty()) << "no menu on the overview's row " << row;
    ctrl->GetListBox()->SelectRow(RowOf(TextOf("MEDIA_PICTURES")), true);
    ASSERT_EQ(ctrl->GetDirectory(), Pics());
    EXPECT_EQ(RightClick(RowOf("t")).items, deleteAndRename) << "a folder inside a media folder";
    testutil::DestroyAndWait(frame);

    const std::string bytes = "picture";
    ASSERT_GT(AddAttachment(1, "mail.jpg", bytes.data(), bytes.size(), true, true), 0);
    Make(Pics(), Dir(), All(), FCF_PATH_ROW | FCF_SOURCE_BUTTONS);
    ctrl->SetSource(FILESOURCE_ATTACHMENTS);
    ASSERT_GE(RowOf("mail.jpg"), 0);
    EXPECT_TRUE(RightClick(RowOf("mail.jpg")).items.empty()) << "attachments have no menu";
    Sql(gDB)->Update("DELETE FROM attachments;");
}

TEST_F(FileCtrlTest, MenuChoicesActOnTheRowUnderThePointer)
{
    for (const char* name : {"a.png", "b.png", "c.png"})
        ASSERT_TRUE(WritePng(Dir() + name));
    Make(Pics(), Dir(), All());
    ctrl->GetListBox()->SelectRow(RowOf("a.png"), false); // the selection is not what the menu is for

    wxString preset;
    // Answers the rename dialog as a user would and keeps the text it was opened with. A dialog of
    // another kind is cancelled.
    testutil::DialogAnswer rename([&](wxDialog* d) {
        auto* entry = dynamic_cast<wxTextEntryDialog*>(d);
        if (!entry)
            return static_cast<int>(wxID_CANCEL);
        preset = entry->GetValue();
        entry->SetValue("renamed.png");
        return static_cast<int>(wxID_OK);
    });
    // a.png is selected but the pointer is over b.png, so a rename that followed the selection
    // would show up in the preset and on disk.
    RightClick(RowOf("b.png"), ID_FILECTRL_RENAME);
    EXPECT_EQ(rename.shown, 1);
    EXPECT_EQ(preset, "b.png");
    EXPECT_TRUE(wxFileName::FileExists(Dir() + "renamed.png"));
    EXPECT_FALSE(wxFileName::FileExists(Dir() + "b.png"));
    EXPECT_TRUE(wxFileName::FileExists(Dir() + "a.png"));

    answer = wxYES;
    RightClick(RowOf("c.png"), ID_FILECTRL_DELETE);
    // The rename raised no notice, so the question of the delete is the first and only one.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0], TextOf("FILE_DELETE_FILE"));
    EXPECT_FALSE(wxFileName::FileExists(Dir() + "c.png"));
    EXPECT_EQ(Names(), (std::vector<wxString>{"a.png", "renamed.png"}));

    RightClick(RowOf("a.png"), wxID_NONE);
    EXPECT_EQ(answers.size(), 1u) << "a menu closed without a choice does nothing";
    EXPECT_EQ(rename.shown, 1);
    EXPECT_EQ(Names(), (std::vector<wxString>{"a.png", "renamed.png"}));
}

TEST_F(FileCtrlTest, TooltipShowsTheFileTimeFoldersShowNone)
{
    ASSERT_TRUE(WritePng(Dir() + "dated.png"));
    ASSERT_TRUE(wxFileName::Mkdir(Dir() + "folder", 0700));
    const wxDateTime when(1, wxDateTime::Mar, 2019, 12, 30);
    ASSERT_TRUE(wxFileName(Dir() + "dated.png").SetTimes(nullptr, &when, nullptr));
    Make(Pics(), Dir(), All());
    Hover(RowOf("dated.png"));
    // %c depends on the locale, so the expected text is made with the same format instead of being
    // written out.
    EXPECT_EQ(ctrl->GetListBox()->GetToolTipText(), "dated.png" + when.Format("\n%c"));
    // Moving on from the file must also clear its tooltip, or the folder would show the time of
    // dated.png.
    Hover(RowOf("folder"));
    EXPECT_EQ(ctrl->GetListBox()->GetToolTipText(), "");
}
