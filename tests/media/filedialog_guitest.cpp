// The open and save dialog run modally in a running program: OK follows the selection or the
// name, a double click on a folder gives no OK, a typed path stays one name in the folder, and
// new folders "." and ".." are refused; icons fit their buttons and rows.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "app/app.h"
#include "app/fileutils.h"
#include "app/notice.h"
#include "app/resources.h"
#include "media/filectrl.h"
#include "media/filedialog.h"
#include "platform/screengrab.h"
#include "support/guiutil.h"
#include "support/showswhole.h"
#include "support/runningapp.h"
#include "support/testutil.h"
#include "ui/bitmapcache.h"

namespace fs = std::filesystem;

namespace {

// Opens real file dialogs inside one running program that the whole suite shares, and checks their
// result codes, paths, buttons and pixels. Each test starts with a fresh folder holding a.txt and
// an empty sub. Most tests hand their steps to Run, which executes them inside the dialog's modal
// loop and returns the code the dialog ended with. Steps store what they see in local variables,
// and the checks that need the result code follow once the loop has ended.
testutil::RunningApp* gFileDialogApp = nullptr;

struct FileDialogTest : ::testing::Test
{
    static void SetUpTestSuite() { gFileDialogApp = new testutil::RunningApp(""); }
    static void TearDownTestSuite()
    {
        delete gFileDialogApp;
        gFileDialogApp = nullptr;
    }
    testutil::NoticeCatcher notices;

    void SetUp() override
    {
        ASSERT_TRUE(gFileDialogApp->started);
        // Leftovers must go first, because Mkdir below fails when sub already exists.
        fs::remove_all(fs::path(Dir().utf8_string()));
        ASSERT_TRUE(testutil::WriteFile(Dir() + "a.txt", "a"));
        // Comes after WriteFile, which has created fd/ by then; without wxPATH_MKDIR_FULL, Mkdir
        // makes only the last folder of the path.
        ASSERT_TRUE(wxFileName::Mkdir(Dir() + "sub", 0700));
    }
    void TearDown() override { fs::remove_all(fs::path(Dir().utf8_string())); }
    static wxString Dir() { return wxGetApp().m_otherDir + "fd/"; }

    // Runs the dialog modally; steps run inside its loop, and it is cancelled afterwards
    // unless a step ended it.
    int Run(FileDialog& dialog, const std::function<void()>& steps)
    {
        // Queued before ShowModal, so the steps wait until the modal loop handles pending events.
        // Capturing by reference is sound because ShowModal does not return before the dialog has
        // ended.
        dialog.CallAfter([&] {
            steps();
            // The cancel is queued rather than done at once, so events the steps have already
            // queued run first. One of them may end the dialog, hence the second IsModal check:
            // EndModal is only valid while the dialog is modal.
            if (dialog.IsModal())
                dialog.CallAfter([&] {
                    if (dialog.IsModal())
                        dialog.EndModal(wxID_CANCEL);
                });
        });
        return dialog.ShowModal();
    }
    // The index in the entries serves as the row in the list box, so both must keep the same
    // order. A name that is not listed gives -1.
    static int RowOf(FileDialog& d, const wxString& name)
    {
        const auto& e = d.GetFileCtrl()->GetEntries();
        for (size_t i = 0; i < e.size(); ++i)
            if (e[i]->name == name)
                return static_cast<int>(i);
        return -1;
    }
    // The event names no row, so a test selects the row first. ProcessEvent runs the handlers
    // before it returns, and the effect can be read straight away.
    static void DoubleClick(FileDialog& d)
    {
        wxCommandEvent dclick(wxEVT_LISTBOX_DCLICK, ID_FILEDIALOG_LIST);
        dclick.SetEventObject(d.GetFileCtrl()->GetListBox());
        d.GetFileCtrl()->GetListBox()->GetEventHandler()->ProcessEvent(dclick);
    }
};

} // namespace

TEST_F(FileDialogTest, OpenEnablesOkOnlyForAFileAndAFolderDoubleClickGivesNoOk)
{
    FileDialog dialog(nullptr, "open", wxFD_OPEN, FCF_PATH_ROW | FCF_SOURCE_BUTTONS, wxGetApp().m_otherDir,
                      wxSplit("*", ','), Dir(), wxString());
    // In order: OK with nothing selected, OK with a.txt selected, whether the dialog still runs
    // after the folder's double click, and OK after the last selection.
    std::vector<bool> okStates;
    const int rc = Run(dialog, [&] {
        okStates.push_back(dialog.GetOkButton()->IsEnabled());
        dialog.GetFileCtrl()->GetListBox()->SelectRow(RowOf(dialog, "a.txt"), true);
        okStates.push_back(dialog.GetOkButton()->IsEnabled());
        dialog.GetFileCtrl()->GetListBox()->SelectRow(RowOf(dialog, "sub"), false);
        DoubleClick(dialog);
        okStates.push_back(dialog.IsModal());
        dialog.GetFileCtrl()->GetListBox()->SelectRow(RowOf(dialog, "sub"), true); // entered
        okStates.push_back(dialog.GetOkButton()->IsEnabled());
    });
    EXPECT_EQ(rc, wxID_CANCEL);
    EXPECT_EQ(okStates, (std::vector<bool>{false, true, true, false}));
    EXPECT_EQ(dialog.GetDirectory(), Dir() + "sub/");
}

TEST_F(FileDialogTest, OpenDoubleClickOnAFileGivesOk)
{
    FileDialog dialog(nullptr, "open", wxFD_OPEN, FCF_PATH_ROW, wxGetApp().m_otherDir, wxSplit("*", ','), Dir(),
                      wxString());
    const int rc = Run(dialog, [&] {
        dialog.GetFileCtrl()->GetListBox()->SelectRow(RowOf(dialog, "a.txt"), true);
        DoubleClick(dialog);
    });
    // The double click has ended the dialog itself, so Run finds it no longer modal and its cancel
    // cannot replace this result.
    EXPECT_EQ(rc, wxID_OK);
    EXPECT_EQ(dialog.GetPath(), Dir() + "a.txt");
    EXPECT_EQ(dialog.GetFilename(), "a.txt");
}

TEST_F(FileDialogTest, SaveNameStaysOneNameInTheFolder)
{
    struct Case
    {
        const char* typed;
        bool ok;
        const char* name;
    } cases[] = {
        {"../x", true, ".. x"}, {"/etc/x", true, " etc x"}, {"letter.xml", true, "letter.xml"},
        {"", false, ""},        {".", false, ""},           {"..", false, ""},
    };
    for (const auto& c : cases)
    {
        FileDialog dialog(nullptr, "save", wxFD_SAVE, FCF_PATH_ROW | FCF_SOURCE_BUTTONS | FCF_NEWDIR_BUTTON,
                          wxGetApp().m_otherDir, wxSplit("*", ','), Dir(), wxString());
        EXPECT_EQ(dialog.FindWindow(ID_FILECTRL_SOURCE_DISK), nullptr) << "saving never offers the attachments";
        bool enabled = false;
        const int rc = Run(dialog, [&] {
            // SetValue sends a text event as typing does, which lets the dialog update its OK
            // button; ChangeValue would send none.
            dialog.GetNameField()->SetValue(c.typed);
            enabled = dialog.GetOkButton()->IsEnabled();
            // Enter is sent even when OK is disabled. For an empty name, . and .. it must do
            // nothing, so that Run's cancel supplies wxID_CANCEL.
            wxCommandEvent enter(wxEVT_TEXT_ENTER, dialog.GetNameField()->GetId());
            enter.SetEventObject(dialog.GetNameField());
            dialog.GetNameField()->GetEventHandler()->ProcessEvent(enter);
        });
        EXPECT_EQ(enabled, c.ok) << c.typed;
        EXPECT_EQ(rc, c.ok ? wxID_OK : wxID_CANCEL) << c.typed;
        if (c.ok)
        {
            EXPECT_EQ(dialog.GetPath(), Dir() + c.name) << c.typed;
            // Shows that no typed slash led elsewhere: /etc/x ends as " etc x" directly in Dir().
            // The slash is added because GetDirOfPath gives the folder without one.
            EXPECT_EQ(GetDirOfPath(dialog.GetPath()) + "/", Dir()) << c.typed;
        }
    }
}

TEST_F(FileDialogTest, NewFolderNamesDotAndDotDotAreRefused)
{
    FileDialog dialog(nullptr, "save", wxFD_SAVE, FCF_PATH_ROW | FCF_NEWDIR_BUTTON, wxGetApp().m_otherDir,
                      wxSplit("*", ','), Dir(), wxString());
    EXPECT_FALSE(dialog.CreateFolder("."));
    EXPECT_FALSE(dialog.CreateFolder(".."));
    // One notice for each refusal above; the count is taken before the calls that succeed.
    EXPECT_EQ(notices.messages.size(), 2u);
    EXPECT_TRUE(dialog.CreateFolder("a/b"));
    EXPECT_TRUE(wxFileName::DirExists(Dir() + "a b"));
    EXPECT_GE(RowOf(dialog, "a b"), 0);
    EXPECT_EQ(dialog.GetDirectory(), Dir()) << "listed, not entered";
    EXPECT_TRUE(dialog.CreateFolder("a/b")) << "an existing folder counts as made";
}

// The new-folder button shows its icon whole, and a folder row its icon inside the row's face,
// clear of the frame the face draws at its edges.
TEST_F(FileDialogTest, IconsFitTheirButtonsAndRows)
{
    FileDialog dialog(nullptr, "save", wxFD_SAVE, FCF_PATH_ROW | FCF_NEWDIR_BUTTON, wxGetApp().m_otherDir,
                      wxSplit("*", ','), Dir(), wxString());
    Run(dialog, [&] {
        wxWindow* newDir = dialog.FindWindow(ID_FILEDIALOG_NEWDIR);
        // A failed ASSERT leaves only this lambda, so Run still cancels the dialog and the test
        // does not hang.
        ASSERT_NE(newDir, nullptr);
        FileListBox* list = dialog.GetFileCtrl()->GetListBox();
        const int row = RowOf(dialog, "sub");
        ASSERT_GE(row, 0);
        ASSERT_TRUE(testutil::WaitUntilPlaced(newDir));
        ASSERT_TRUE(testutil::WaitUntilPlaced(list));
        // Takes a rectangle in the window's client coordinates and grabs those pixels from the
        // screen. The window is repainted and events settle first, otherwise the grab could show
        // an older picture.
        const auto shot = [](wxWindow* w, const wxRect& r) {
            w->Refresh();
            w->Update();
            testutil::Settle();
            return platform::GrabScreen(wxRect(w->ClientToScreen(r.GetTopLeft()), r.GetSize()));
        };
        const wxBitmap newDirIcon = LoadResourceBitmap("dir_new_png");
        // Grabs again until the icon shows, since the screen may lag behind the repaint.
        EXPECT_TRUE(testutil::RunEventsUntil([&] {
            return testutil::ShowsWhole(shot(newDir, wxRect(wxPoint(0, 0), newDir->GetClientSize())), newDirIcon);
        })) << "the new-folder button cuts its icon";
        // The row's face lies 2 pixels inside the row (4 at the right) and draws a frame of 2.
        wxRect face = list->GetItemRect(row);
        // Inset plus frame is 2 + 2 = 4 at the left, top and bottom, and 4 + 2 = 6 at the right.
        // The width therefore loses 4 + 6 = 10 and the height 4 + 4 = 8.
        face.x += 4;
        face.y += 4;
        face.width -= 10;
        face.height -= 8;
        EXPECT_TRUE(testutil::RunEventsUntil([&] {
            return testutil::ShowsWhole(shot(list, face), *gIcons32->GetBitmap(6393));
        })) << "the folder icon overlaps its row's frame";
        testutil::SaveScreen("file_dialog_icons.png");
    });
}

// Save as over the program's window: what the user types as it shows is the file's name, put
// in place of the proposed one, not lost on the list of files.
TEST_F(FileDialogTest, SaveAsTakesWhatIsTypedInItsNameField)
{
    FileDialog dialog(gFileDialogApp->frame, "save", wxFD_SAVE, FCF_PATH_ROW | FCF_NEWDIR_BUTTON, wxGetApp().m_otherDir,
                      wxSplit("*", ','), Dir(), "letter.xml");
    wxWindow* focused = nullptr;
    wxString typed;
    const int rc = Run(dialog, [&] {
        // The simulator's keys go to whichever window has the focus on the screen, so the dialog
        // must be in front before typing.
        ASSERT_TRUE(testutil::IsInFront(&dialog));
        wxUIActionSimulator sim;
        // Nothing is clicked or focused beforehand: the text arrives only if the dialog itself
        // focuses the name field, and equals "mine" only if the proposed letter.xml is replaced
        // rather than added to.
        sim.Text("mine");
        // The keys arrive as later events. A timeout is not checked here, because the comparisons
        // after Run report it.
        testutil::RunEventsUntil([&] {
            testutil::Settle();
            return dialog.GetNameField()->GetValue() == "mine";
        }, 10000);
        // Read while the dialog is still open, since closing it moves the focus away.
        focused = wxWindow::FindFocus();
        typed = dialog.GetNameField()->GetValue();
    });
    EXPECT_EQ(rc, wxID_CANCEL);
    EXPECT_EQ(focused, dialog.GetNameField());
    EXPECT_EQ(typed, "mine");
}
