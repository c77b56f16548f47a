// The Letter screen in the running program, with its file dialogs and questions answered by the
// test: a formatted letter survives Save as and a rebuild from the ini file, a size picked at the
// caret stays, New starts an unnamed letter, failed saves and loads change nothing, Quit and
// restart ask for an unsaved letter, and the letter prints with its page margins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sys/mount.h>

#include <wx/choice.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/prntbase.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/richtext/richtextprint.h>
#include <wx/richtext/richtextxml.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include "app/app.h"
#include "app/configwriter.h"
#include "app/filekinds.h"
#include "app/resources.h"
#include "app/notice.h"
#include "app/sysutils.h"
#include "app/texts.h"
#include "media/filectrl.h"
#include "media/filedialog.h"
#include "modules/letter/letterpicture.h"
#include "modules/letter/writerpanel.h"
#include "platform/pdfprint.h"
#include "shell/navigation.h"
#include "support/buttonpress.h"
#include "support/dialoganswer.h"
#include "support/fakemainwindow.h"
#include "support/guiutil.h"
#include "support/heavypictures.h"
#include "support/runningapp.h"
#include "support/testutil.h"
#include "ui/bitmapbutton.h"
#include "ui/toolbar.h"

namespace fs = std::filesystem;

namespace {

using testutil::DialogAnswer;

// The save dialog: OK with name typed in folder; before runs once the dialog is set.
std::function<int(wxDialog*)> SaveInto(const wxString& folder, const wxString& name,
                                       std::function<void()> before = nullptr)
{
    // Captures by value, because the function is called after the strings passed in may be gone.
    return [=](wxDialog* d) {
        auto* dialog = dynamic_cast<FileDialog*>(d);
        // Another kind of dialog is cancelled, so a command that opens the wrong one changes no
        // file.
        if (!dialog || !dialog->IsSaveMode())
            return static_cast<int>(wxID_CANCEL);
        dialog->GetFileCtrl()->SetDirectory(folder, true, false);
        dialog->GetNameField()->SetValue(name);
        // Runs with the choice already made but before the panel hears of it, which lets a test
        // take the folder away in between.
        if (before)
            before();
        return static_cast<int>(wxID_OK);
    };
}

// The open dialog: OK with the file of that name selected in folder.
std::function<int(wxDialog*)> OpenFrom(const wxString& folder, const wxString& name)
{
    return [=](wxDialog* d) {
        auto* dialog = dynamic_cast<FileDialog*>(d);
        // The reverse of the check in SaveInto: a save dialog is cancelled here.
        if (!dialog || dialog->IsSaveMode())
            return static_cast<int>(wxID_CANCEL);
        FileCtrl* ctrl = dialog->GetFileCtrl();
        ctrl->SetDirectory(folder, true, false);
        const auto& entries = ctrl->GetEntries();
        // The list box has its rows in the order of the entries, so the index of the entry is the
        // row to select. If no name matches, nothing is selected and the answer is still OK.
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i]->name == name)
                ctrl->GetListBox()->SelectRow(static_cast<int>(i), false);
        return static_cast<int>(wxID_OK);
    };
}

// Records the questions and messages, answering each with the next answer (then OK).
struct Notices
{
    // Replaces the program's notice handler for as long as the object lives. The handler holds
    // this, so the object has to stay where it was built.
    Notices()
    {
        m_old = SetNoticeHandler([this](const wxString& message, const wxString&, long, wxWindow*) {
            messages.push_back(message);
            // Answers are used up from the front. A test sets one for each question it expects,
            // and a plain message needs none.
            if (answers.empty())
                return static_cast<int>(wxOK);
            const int a = answers.front();
            answers.erase(answers.begin());
            return a;
        });
    }
    ~Notices() { SetNoticeHandler(m_old); }
    std::vector<wxString> messages;
    std::vector<int> answers;

private:
    NoticeHandler m_old;
};

// One program shared by the tests of WriterTest; it is null before and after that suite.
testutil::RunningApp* gApp = nullptr;

// Each test has its own host frame, fake main window and emptied letters folder. Open and Close
// stand for a start and an end of the program: what lasts from one to the next is the
// configuration and the files on disk.
struct WriterTest : ::testing::Test
{
    static void SetUpTestSuite() { gApp = new testutil::RunningApp(""); }
    static void TearDownTestSuite()
    {
        delete gApp;
        gApp = nullptr;
    }

    wxFrame* host = nullptr;
    std::unique_ptr<testutil::FakeMainWindow> owner;
    writerPanel* panel = nullptr;
    Notices notices;

    void SetUp() override
    {
        ASSERT_TRUE(gApp->started);
        // Removed and made again, so no letter of an earlier test can be found or asked about.
        fs::remove_all(fs::path(Letters().utf8_string()));
        ASSERT_TRUE(wxFileName::Mkdir(Letters(), 0700, wxPATH_MKDIR_FULL));
        host = new wxFrame(nullptr, wxID_ANY, "letter", wxPoint(0, 0), wxSize(1100, 700));
        owner = std::make_unique<testutil::FakeMainWindow>(host);
        // An earlier test's Close has written its keys; without this the next Open would start
        // from that letter and its fonts.
        Config()->DeleteGroup("/writer");
    }
    void TearDown() override
    {
        // The panel is destroyed before its parent. Left to the host, it would go later and panel
        // would point at freed memory.
        Close();
        host->Destroy();
        testutil::Settle();
        fs::remove_all(fs::path(Letters().utf8_string()));
    }

    static wxString Letters() { return wxGetApp().m_lettersDir; }
    static wxConfigBase* Config() { return gConfigWriters->GetConfig(); }

    // Builds the screen from what the ini file holds now.
    writerPanel* Open()
    {
        panel = new writerPanel(owner.get(), host);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        host->SetSizer(sizer, true);
        host->Show();
        host->Layout();
        return panel;
    }
    // Destroys the screen, which writes its keys.
    void Close()
    {
        // A test may have closed the screen itself, and TearDown closes it again.
        if (!panel)
            return;
        // Deletes the sizer first, so it does not keep an item for a window that is gone.
        host->SetSizer(nullptr, true);
        // Deleted directly, so the keys are written when Close returns and a test can read or
        // change them straight away.
        delete panel;
        panel = nullptr;
    }
    wxRichTextCtrl* Text() const { return panel->GetTextCtrl(); }
    void Command(int id)
    {
        testutil::PressButton(panel, id);
    }
    void Choose(wxChoice* choice, int index)
    {
        // SetSelection on a wxChoice sends no event, so the one a user's pick would send is made
        // by hand.
        choice->SetSelection(index);
        wxCommandEvent e(wxEVT_CHOICE, choice->GetId());
        e.SetInt(index);
        panel->GetEventHandler()->ProcessEvent(e);
    }
    // A new letter with text, saved as name in folder.
    void SaveNewLetter(const wxString& folder, const wxString& name, const wxString& text)
    {
        Command(ID_WRITER_NEW);
        Text()->WriteText(text);
        // Has to exist before the command, which opens the dialog and waits for its answer.
        DialogAnswer answer(SaveInto(folder, name));
        Command(ID_WRITER_SAVEAS);
        ASSERT_EQ(answer.shown, 1);
    }
    static wxString Caption(const wxString& name)
    {
        // An empty name stands for a letter that has not been saved yet.
        return TextOf("WRITER_CURRENT_DOCUMENT") + ": " + (name.empty() ? TextOf("WRITER_UNNAMED_DOCUMENT") : name);
    }
    std::vector<int> Margins() const
    {
        // The order is left, right, top, bottom, so a new letter reads as {20, 10, 10, 10} in
        // millimetres.
        return {panel->GetMarginLeft(), panel->GetMarginRight(), panel->GetMarginTop(), panel->GetMarginBottom()};
    }
    wxRichTextAttr StyleAt(long pos) const
    {
        wxRichTextAttr attr;
        Text()->GetStyle(pos, attr);
        return attr;
    }
};

} // namespace

TEST_F(WriterTest, AFormattedLetterComesBackAfterSaveAsAndARebuild)
{
    Open();
    EXPECT_EQ(panel->GetCaption(), Caption(""));
    Command(ID_WRITER_NEW);
    EXPECT_EQ(Margins(), (std::vector<int>{20, 10, 10, 10}));

    Text()->WriteText("Dear Anna, thank you.");
    // The end is exclusive: positions 5 to 8 are the four letters of the name, and the comma at 9
    // stays out.
    Text()->SetSelection(5, 9); // "Anna"
    Command(ID_WRITER_BOLD);
    EXPECT_TRUE(Toolbar::FindButton(panel->GetToolbar(), ID_WRITER_BOLD)->GetValue());
    // Alignment belongs to the paragraph, so centring with one word selected moves the whole line.
    // That is why it is checked below at position 1, outside the selection.
    Command(ID_WRITER_CENTER);
    EXPECT_TRUE(Toolbar::FindButton(panel->GetToolbar(), ID_WRITER_CENTER)->GetValue());
    EXPECT_FALSE(Toolbar::FindButton(panel->GetToolbar(), ID_WRITER_LEFT)->GetValue());
    Text()->SetSelection(11, 16); // "thank"
    Choose(panel->GetFontNameChoice(), 1);
    // Index 5 is the 18 points, and index 1 above the Times face, that are expected after the
    // rebuild.
    Choose(panel->GetFontSizeChoice(), 5);
    EXPECT_TRUE(Text()->IsModified());

    // Letters() ends with a slash, so names are appended to it directly.
    ASSERT_TRUE(wxFileName::Mkdir(Letters() + "sub", 0700));
    {
        DialogAnswer answer(SaveInto(Letters() + "sub", "to anna"));
        Command(ID_WRITER_SAVEAS);
        EXPECT_EQ(answer.shown, 1);
    }
    const wxString path = Letters() + "sub/to anna.xml";
    ASSERT_TRUE(wxFileName::FileExists(path)) << "the extension is added";
    EXPECT_FALSE(Text()->IsModified());
    EXPECT_EQ(panel->GetDocumentPath(), path);
    EXPECT_EQ(panel->GetCaption(), Caption("to anna.xml"));
    EXPECT_TRUE(notices.messages.empty());

    // Closing writes the letter's path to the configuration and the next Open reads it, which is
    // what a restart of the program does.
    Close();
    EXPECT_EQ(Config()->Read("/writer/richtext_path", wxString()), path);
    Open();
    EXPECT_EQ(Text()->GetValue(), "Dear Anna, thank you.");
    EXPECT_EQ(panel->GetDocumentPath(), path);
    EXPECT_EQ(panel->GetCaption(), Caption("to anna.xml"));
    EXPECT_EQ(Margins(), (std::vector<int>{20, 10, 10, 10})) << "a new letter's margins are saved with it";
    EXPECT_FALSE(Text()->IsModified());
    // Position 6 lies in "Anna", 1 in "Dear", 12 in "thank" and 18 in "you". Checking inside and
    // outside the selections shows that the formatting came back where it was and did not spread.
    EXPECT_EQ(StyleAt(6).GetFontWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_NE(StyleAt(1).GetFontWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(StyleAt(1).GetAlignment(), wxTEXT_ALIGNMENT_CENTRE);
    EXPECT_EQ(StyleAt(12).GetFontFaceName(), "Times");
    EXPECT_EQ(StyleAt(12).GetFontSize(), 18);
    EXPECT_EQ(StyleAt(18).GetFontSize(), 12);
    // The choices show the last pick, not the 12 points of the untouched text.
    EXPECT_EQ(panel->GetFontNameChoice()->GetStringSelection(), "Times");
    EXPECT_EQ(panel->GetFontSizeChoice()->GetStringSelection(), "18");
    EXPECT_TRUE(IsWriterDocument(path));
}

TEST_F(WriterTest, TheTextColumnIsAnA4PageLessItsMargins)
{
    Open();
    Command(ID_WRITER_NEW);
    wxRichTextCtrl* text = Text();
    int width = 0;
    const auto expected = [&] {
        // The text area's width plus whatever the control adds around it. That part is measured in
        // each round, because it can change until the layout is done; width is captured by
        // reference so the failure message shows the last value.
        width = WriterClientWidth(20, 10, GetScreenDpi(), wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, text)) +
                text->GetSize().x - text->GetClientSize().x;
        return text->GetSize().x == width;
    };
    EXPECT_TRUE(testutil::RunEventsUntil(expected)) << text->GetSize().x << " for " << width;
    // An equal minimum and maximum pin the column, so the sizer can't stretch it with the window.
    EXPECT_EQ(text->GetMinSize().x, width);
    EXPECT_EQ(text->GetMaxSize().x, width);
    // Left and top margin in pixels: at 96 dots per inch 20 mm are 20 / 25.4 * 96 = 75.6, rounded
    // to 76, and 10 mm are 37.8, rounded to 38.
    EXPECT_EQ(text->GetMargins(), wxPoint(76, 38));
}

TEST_F(WriterTest, ASizePickedAtTheCaretAppliesThereAndStaysChosen)
{
    Open();
    Command(ID_WRITER_NEW);
    Text()->WriteText("plain");
    Text()->SetInsertionPointEnd();
    // Nothing is selected, so the size can't change existing text and has to be kept for what is
    // typed next.
    Choose(panel->GetFontSizeChoice(), 5);
    // The updates that follow (focus, clicks) leave the pick as it is.
    for (int i = 0; i < 2; ++i)
    {
        // Sent twice by hand: an update that read the size from the 12 point text before the caret
        // would put the choice back.
        wxFocusEvent focus(wxEVT_SET_FOCUS, Text()->GetId());
        Text()->GetEventHandler()->ProcessEvent(focus);
        EXPECT_EQ(panel->GetFontSizeChoice()->GetStringSelection(), "18");
    }
    Text()->WriteText("big");
    // The text is now "plainbig"; position 6 is in the new word and position 2 in the old one.
    EXPECT_EQ(StyleAt(6).GetFontSize(), 18);
    EXPECT_EQ(StyleAt(2).GetFontSize(), 12) << "the text before keeps its size";
}

TEST_F(WriterTest, NewGivesAnUnnamedLetterWhoseSaveStartsInThePreviousFolder)
{
    Open();
    ASSERT_TRUE(wxFileName::Mkdir(Letters() + "old", 0700));
    SaveNewLetter(Letters() + "old", "first", "first letter");
    Command(ID_WRITER_NEW);
    EXPECT_EQ(panel->GetCaption(), Caption(""));
    EXPECT_EQ(Text()->GetValue(), "");
    EXPECT_EQ(Margins(), (std::vector<int>{20, 10, 10, 10}));

    Text()->WriteText("second");
    wxString startFolder;
    DialogAnswer answer([&](wxDialog* d) {
        // Notes the folder the dialog starts in, then cancels, so the checks below also cover a
        // save that was given up.
        if (auto* dialog = dynamic_cast<FileDialog*>(d))
            startFolder = dialog->GetDirectory();
        return static_cast<int>(wxID_CANCEL);
    });
    Command(ID_WRITER_SAVE);
    EXPECT_EQ(answer.shown, 1) << "an unnamed letter is saved through the dialog";
    EXPECT_EQ(startFolder, Letters() + "old/");
    EXPECT_TRUE(Text()->IsModified());
    EXPECT_EQ(panel->GetCaption(), Caption(""));
    // The letter before must not have received the new text, although its folder is reused.
    EXPECT_EQ(testutil::ReadFile(Letters() + "old/first.xml").find("second"), std::string::npos);
}

TEST_F(WriterTest, AnExistingNameIsOnlyReplacedAfterYes)
{
    Open();
    SaveNewLetter(Letters(), "taken.xml", "original");
    const std::string before = testutil::ReadFile(Letters() + "taken.xml");
    Command(ID_WRITER_NEW);
    Text()->WriteText("another");
    // No comes first and leaves the letter unnamed, so the second round repeats the same Save as
    // on the same letter with Yes.
    for (int answer : {wxNO, wxYES})
    {
        notices.answers = {answer};
        notices.messages.clear();
        // Typed without its extension. The question still appears, so the extension is added
        // before the check for an existing file.
        DialogAnswer dialog(SaveInto(Letters(), "taken"));
        Command(ID_WRITER_SAVEAS);
        EXPECT_EQ(notices.messages, (std::vector<wxString>{TextOf("DOCUMENT_OVERWRITE")}));
        const std::string now = testutil::ReadFile(Letters() + "taken.xml");
        // Compares two truths: the file is unchanged exactly when the answer was No.
        EXPECT_EQ(now == before, answer == wxNO);
        EXPECT_EQ(panel->GetCaption(), Caption(answer == wxYES ? "taken.xml" : ""));
    }
}

TEST_F(WriterTest, AFailedSaveKeepsTheOldFileAndTheLettersState)
{
    Open();
    const wxString full = Letters() + "full/";
    ASSERT_TRUE(wxFileName::Mkdir(full, 0700));
    // A file system of 64 KB is quick to fill. Mounting it needs rights an ordinary user lacks, so
    // the test is skipped without them.
    const bool mounted = mount("tmpfs", full.utf8_str(), "tmpfs", 0, "size=64k") == 0;
    if (!mounted)
        GTEST_SKIP() << "a small file system needs root to be mounted";
    // Unmounts when the test ends, also when an assertion leaves it early, and so before TearDown
    // deletes the folder. MNT_DETACH works even while something still has a file open there.
    struct Unmount
    {
        wxString dir;
        ~Unmount() { umount2(dir.utf8_str(), MNT_DETACH); }
    } unmount{full};

    // Saved while there is still room, so a good old version exists that the failed saves could
    // damage.
    SaveNewLetter(full, "a", "a short letter");
    const wxString path = full + "a.xml";
    const std::string before = testutil::ReadFile(path);
    ASSERT_FALSE(before.empty());
    // Nothing more fits on the file system.
    {
        std::string block(4096, 'x');
        FILE* f = fopen((full + "filler").utf8_str(), "wb");
        ASSERT_NE(f, nullptr);
        // The flush is needed: fwrite alone can succeed into the stream's buffer while the disk is
        // already full.
        while (fwrite(block.data(), 1, block.size(), f) == block.size() && fflush(f) == 0)
        {
        }
        fclose(f);
    }
    Text()->SetInsertionPointEnd();
    // Makes the letter modified and 2000 characters longer than the version on the disk.
    Text()->WriteText(wxString('y', 2000));
    ASSERT_TRUE(wxFileName::Mkdir(Letters() + "gone", 0700));
    ASSERT_TRUE(wxFileName::Mkdir(Letters() + "folder.xml", 0700));

    // A null dialog marks plain Save, which knows its path and asks for no name.
    struct Case
    {
        const char* what;
        int command;
        std::function<int(wxDialog*)> dialog;
    } cases[] = {
        {"Save onto a full disk", ID_WRITER_SAVE, nullptr},
        {"Save as into a folder removed after the dialog", ID_WRITER_SAVEAS,
         SaveInto(Letters() + "gone", "x", [] { wxFileName::Rmdir(Letters() + "gone"); })},
        {"Save as onto a folder's name", ID_WRITER_SAVEAS, SaveInto(Letters(), "folder.xml")},
    };
    // The rounds share one letter. Each has to leave path, caption and modified state as it found
    // them, or the next round starts from something else.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        notices.messages.clear();
        std::unique_ptr<DialogAnswer> answer;
        // An answer is set up just for the commands that open a dialog.
        if (c.dialog)
            answer = std::make_unique<DialogAnswer>(c.dialog);
        Command(c.command);
        EXPECT_EQ(notices.messages, (std::vector<wxString>{TextOf("WRITER_SAVE_ERROR")}));
        EXPECT_EQ(testutil::ReadFile(path), before);
        EXPECT_EQ(panel->GetDocumentPath(), path);
        EXPECT_EQ(panel->GetCaption(), Caption("a.xml"));
        EXPECT_TRUE(Text()->IsModified());
    }
    EXPECT_FALSE(wxFileName::Exists(Letters() + "gone/x.xml"));
    // The folder in the way has not been replaced by a file of its name.
    EXPECT_TRUE(wxFileName::DirExists(Letters() + "folder.xml"));
}

TEST_F(WriterTest, ACorruptLetterLeavesTheShownOneAndItsFile)
{
    Open();
    SaveNewLetter(Letters(), "good", "the good letter");
    const wxString good = Letters() + "good.xml";
    const std::string content = testutil::ReadFile(good);
    // The first half of a good letter: it starts properly and breaks off, so the fault shows up
    // while it is being read.
    ASSERT_TRUE(testutil::WriteFile(Letters() + "bad.xml", content.substr(0, content.size() / 2)));
    {
        DialogAnswer answer(OpenFrom(Letters(), "bad.xml"));
        Command(ID_WRITER_LOAD);
        EXPECT_EQ(answer.shown, 1);
    }
    EXPECT_EQ(notices.messages, (std::vector<wxString>{TextOf("WRITER_LOAD_ERROR")}));
    EXPECT_EQ(Text()->GetValue(), "the good letter");
    EXPECT_EQ(panel->GetDocumentPath(), good);
    EXPECT_EQ(panel->GetCaption(), Caption("good.xml"));
    // Margins are part of what a load replaces, so a failed one must not leave others behind.
    EXPECT_EQ(Margins(), (std::vector<int>{20, 10, 10, 10}));

    // Saves without a dialog, as the good letter's path was kept. Reading it back after the
    // rebuild shows that neither the text nor the margins were spoilt by the failed load.
    Command(ID_WRITER_SAVE);
    Close();
    Open();
    EXPECT_EQ(Text()->GetValue(), "the good letter") << "the next save wrote the shown letter";
    EXPECT_EQ(Margins(), (std::vector<int>{20, 10, 10, 10}));
}

// The XML loader as it is when its library's own set-up never ran (a library loaded after the
// toolkit started): it knows no element, so every letter reads as an empty one.
TEST_F(WriterTest, ALetterReadWithoutItsParagraphsIsRefusedAndNeverSavedOver)
{
    Open();
    SaveNewLetter(Letters(), "kept", "written before");
    const wxString kept = Letters() + "kept.xml";
    const std::string keptBytes = testutil::ReadFile(kept);
    // Makes sure the bytes compared later really hold the letter; an empty file would equal
    // another empty one.
    ASSERT_NE(keptBytes.find("written before"), std::string::npos);
    // A second letter is on the screen, so a wrong load or save can be told from the one that was
    // to be opened.
    SaveNewLetter(Letters(), "shown", "the shown letter");
    const wxString shown = Letters() + "shown.xml";

    // A derived class, because the table of element names is not open to code outside the
    // handler's class.
    struct NodeNames : wxRichTextXMLHandler
    {
        static wxStringToStringHashMap& Known() { return sm_nodeNameToClassMap; }
    };
    // Copies the table before it is emptied and puts it back on leaving the test, early exits
    // included. The table is static, so the other letters read in this process depend on it.
    struct Restore
    {
        wxStringToStringHashMap names = NodeNames::Known();
        ~Restore() { NodeNames::Known() = names; }
    } restore;
    // With an empty table from the start, clearing it would prove nothing.
    ASSERT_FALSE(restore.names.empty());
    wxRichTextXMLHandler::ClearNodeToClassMap();

    {
        DialogAnswer answer(OpenFrom(Letters(), "kept.xml"));
        Command(ID_WRITER_LOAD);
        EXPECT_EQ(answer.shown, 1);
    }
    EXPECT_EQ(notices.messages, (std::vector<wxString>{TextOf("WRITER_LOAD_ERROR")}));
    EXPECT_EQ(Text()->GetValue(), "the shown letter");
    EXPECT_EQ(panel->GetDocumentPath(), shown);
    // Goes to the letter shown. Had the refused load changed the path, this would write over the
    // other file.
    Command(ID_WRITER_SAVE);
    EXPECT_EQ(testutil::ReadFile(kept), keptBytes);

    // Reopened at the start: a new letter, and Save asks for a name instead of writing over it.
    Close(); // which writes the letter shown as the one to reopen
    Config()->Write("/writer/richtext_path", kept);
    notices.messages.clear();
    Open();
    // The message may come after Open has returned, so events are run until it is there.
    EXPECT_TRUE(testutil::RunEventsUntil([&] {
        return notices.messages == std::vector<wxString>{wxString::Format(TextOf("WRITER_REOPEN_ERROR"), kept)};
    })) << "the user is told";
    EXPECT_EQ(panel->GetCaption(), Caption(""));
    EXPECT_EQ(Text()->GetValue(), "");
    {
        // Cancelled without a name; what counts is that the dialog appeared, which means the
        // letter has no path.
        DialogAnswer answer([](wxDialog*) { return static_cast<int>(wxID_CANCEL); });
        Command(ID_WRITER_SAVE);
        EXPECT_EQ(answer.shown, 1);
    }
    Close();
    EXPECT_EQ(testutil::ReadFile(kept), keptBytes);
}

TEST_F(WriterTest, AtStartACorruptLetterAndBadIndexesGiveANewLetterWithDefaults)
{
    const wxString bad = Letters() + "bad.xml";
    // Starts as a letter and ends in the middle of a tag's name.
    const std::string bytes = "<?xml version=\"1.0\"?><richtext xmlns=\"http://www.wxwidgets.org\"><paragr";
    ASSERT_TRUE(testutil::WriteFile(bad, bytes));
    // The two indexes are checked apart from each other: 9 and 99 both fall back to Arial and 12,
    // -1 with 9 falls back to Arial but keeps the 48, and 2 with -5 keeps Courier New but falls
    // back to 12.
    struct Case
    {
        long name, size;
        const char* face;
        const char* points;
    } cases[] = {{9, 99, "Arial", "12"}, {-1, 9, "Arial", "48"}, {2, -5, "Courier New", "12"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Written again in each round, because the Close at the end of the round before stored the
        // screen's own keys.
        Config()->Write("/writer/richtext_path", bad);
        Config()->Write("/writer/fontname_index", c.name);
        Config()->Write("/writer/fontsize_index", c.size);
        notices.messages.clear();
        Open();
        const std::vector<wxString> told{wxString::Format(TextOf("WRITER_REOPEN_ERROR"), bad)};
        EXPECT_TRUE(testutil::RunEventsUntil([&] { return notices.messages == told; })) << "the user is told";
        EXPECT_EQ(Text()->GetValue(), "");
        EXPECT_EQ(panel->GetCaption(), Caption(""));
        EXPECT_EQ(panel->GetFontNameChoice()->GetStringSelection(), c.face);
        EXPECT_EQ(panel->GetFontSizeChoice()->GetStringSelection(), c.points);
        Text()->WriteText("new text");
        DialogAnswer answer([](wxDialog*) { return static_cast<int>(wxID_CANCEL); });
        Command(ID_WRITER_SAVE);
        EXPECT_EQ(answer.shown, 1) << "the unreadable letter is not the one saved to";
        Close();
        // Read after Close, so this covers the cancelled Save as well as what closing writes.
        EXPECT_EQ(testutil::ReadFile(bad), bytes);
    }
    EXPECT_FALSE(IsWriterDocument(Letters() + "missing.xml"));
    // Well-formed XML with another root element: being readable as XML is not enough to count as a
    // letter.
    ASSERT_TRUE(testutil::WriteFile(Letters() + "other.xml", "<?xml version=\"1.0\"?><list><item/></list>\n"));
    EXPECT_FALSE(IsWriterDocument(Letters() + "other.xml"));
}

TEST_F(WriterTest, TheMarginsOfALetterAreKeptWithinThePage)
{
    Open();
    wxRichTextBuffer letter;
    letter.AddParagraph("margins");
    // One value below the range, one far above it and two around the limit: -7 becomes 0 and 500
    // the maximum. With a maximum of 80, 80 is kept and 81 is brought down by one.
    const std::pair<const char*, long> stored[] = {{"printer_margin_left_mm", -7},
                                                   {"printer_margin_right_mm", 500},
                                                   {"printer_margin_top_mm", 80},
                                                   {"printer_margin_bottom_mm", 81}};
    for (const auto& [name, value] : stored)
        letter.GetProperties().SetProperty(name, value);
    ASSERT_TRUE(letter.SaveFile(Letters() + "m.xml", wxRICHTEXT_TYPE_XML));
    DialogAnswer answer(OpenFrom(Letters(), "m.xml"));
    Command(ID_WRITER_LOAD);
    EXPECT_EQ(Text()->GetValue(), "margins");
    EXPECT_EQ(Margins(), (std::vector<int>{0, kWriterMaxMargin, 80, kWriterMaxMargin}));
    // The column follows the loaded margins.
    EXPECT_EQ(Text()->GetMargins(), wxPoint(WriterMarginPixels(0), WriterMarginPixels(80)));
    wxRichTextCtrl* text = Text();
    // The control's full size stands on both sides, so this holds when its client width equals the
    // computed column. It is waited for, as the layout follows the load.
    const auto narrow = [text] {
        return text->GetSize().x == WriterClientWidth(0, kWriterMaxMargin, GetScreenDpi(),
                                                      wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, text)) +
                                        text->GetSize().x - text->GetClientSize().x;
    };
    EXPECT_TRUE(testutil::RunEventsUntil(narrow)) << text->GetSize().x;
}

TEST_F(WriterTest, ThePreviewHasAPageAndTheLetterPrintsAtItsMargins)
{
    wxArrayString out, err;
    // Runs the tool once to see whether it can be started at all; -1 means it could not. The
    // arrays take its output.
    if (wxExecute("pdftotext -v", out, err, wxEXEC_SYNC) == -1)
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    Open();
    Command(ID_WRITER_NEW);
    Text()->WriteText("Letterhead of the writer\nsecond line");
    // Taken before the print command, to be compared once the preview is open.
    const wxPoint screenMargins = Text()->GetMargins();

    Command(ID_WRITER_PRINT);
    wxPreviewFrame* preview = nullptr;
    // The command hands back no pointer to the preview, so it is looked for among the top-level
    // windows.
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* f = dynamic_cast<wxPreviewFrame*>(w))
            preview = f;
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(preview->GetControlBar(), nullptr);
    EXPECT_GE(preview->GetControlBar()->GetPrintPreview()->GetMaxPage(), 1);
    EXPECT_EQ(Text()->GetMargins(), screenMargins) << "the screen margins come back";
    // Closed before the panel it was opened from, and the events are settled so that it is really
    // gone.
    preview->Destroy();
    testutil::Settle();

    testutil::TempDir tmp;
    const wxString pdf = tmp.File("letter.pdf");
    std::unique_ptr<wxRichTextPrintout> printout = panel->CreatePrintout();
    ASSERT_TRUE(platform::PrintToPdf(*printout, pdf));
    const std::string plain = testutil::CommandOutput("pdftotext '" + std::string(pdf.utf8_str()) + "' -");
    EXPECT_NE(plain.find("Letterhead of the writer"), std::string::npos) << plain;

    // The first word stands at the letter's page margins: 20 mm from the left, 10 mm from the top.
    const std::string boxes = testutil::CommandOutput("pdftotext -bbox '" + std::string(pdf.utf8_str()) + "' -");
    const size_t word = boxes.find(">Letterhead<");
    ASSERT_NE(word, std::string::npos) << boxes;
    // Searches backwards from the word's text to the start of its own tag, where the position is
    // written.
    const size_t tag = boxes.rfind("<word", word);
    double xMin = -1, yMin = -1;
    ASSERT_EQ(sscanf(boxes.c_str() + tag, "<word xMin=\"%lf\" yMin=\"%lf\"", &xMin, &yMin), 2) << boxes.substr(tag, 80);
    // A PDF measures in points, 72 to the inch of 25.4 mm: 20 mm are about 56.7 points and 10 mm
    // about 28.3.
    const double mm = 72 / 25.4;
    EXPECT_NEAR(xMin, 20 * mm, 1.5);
    // From about 27.3 to 36.3 points. The range reaches further down than up, so the word's box
    // may begin a little below the margin but hardly above it.
    EXPECT_GE(yMin, 10 * mm - 1);
    EXPECT_LT(yMin, 10 * mm + 8);
}

namespace {

// Goes depth first through the children in their order, so the pictures come out in the order of
// the letter and can be matched with the test's cases by index.
void CollectLetterPictures(wxRichTextObject* object, std::vector<LetterPicture*>& found)
{
    if (auto* picture = dynamic_cast<LetterPicture*>(object))
        found.push_back(picture);
    else if (auto* composite = dynamic_cast<wxRichTextCompositeObject*>(object))
        for (wxRichTextObject* child : composite->GetChildren())
            CollectLetterPictures(child, found);
}

std::string HexOf(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    // Read as unsigned: a plain char can be negative, and c >> 4 would then index before the
    // digits. The byte 0x4A gives "4A"; the case of the digits matters, because the saved letter
    // is searched for this exact text.
    for (unsigned char c : bytes)
    {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

} // namespace

// A letter from anywhere may carry pictures whose cost their header hides. They are decoded by
// the program's checked decoder on the picture thread, never by the toolkit on the window's
// thread: a frame larger than its screen and a TIFF whose tags lie are refused and drawn as the
// "cannot show" picture, an animation of 3000 frames gives its first, a size the letter asks is
// drawn at most 4 million pixels large, the process stays small, a picture of megabytes is read
// in no time, and a Save writes every picture's bytes back as the file had them.
TEST_F(WriterTest, PicturesOfALetterAreDecodedOffTheWindowsThreadUnderTheLimitsAndSavedAsTheyCame)
{
    testutil::TempDir dir;
    ASSERT_TRUE(testutil::MakeHostilePictures(dir.Path()));
    // A plain colour that can be looked for on the screen later.
    wxImage red(40, 30);
    red.SetRGB(wxRect(0, 0, 40, 30), 220, 30, 30);
    ASSERT_TRUE(red.SaveFile(dir.File("red.png"), wxBITMAP_TYPE_PNG));
    struct Case
    {
        const char* name;
        wxBitmapType type;
        wxSize shown; // 0 x 0: refused
        const char* size; // the letter's size attributes for the picture
    };
    // The last asks a height of 30000 pixels (the width follows): at most 4 million pixels are drawn.
    const Case cases[] = {{"red.png", wxBITMAP_TYPE_PNG, wxSize(40, 30), ""},
                          {"frame.gif", wxBITMAP_TYPE_GIF, wxSize(), ""},
                          {"tags.tif", wxBITMAP_TYPE_TIFF, wxSize(), ""},
                          {"frames3000.gif", wxBITMAP_TYPE_GIF, wxSize(500, 500), ""},
                          {"red.png", wxBITMAP_TYPE_PNG, wxSize(2309, 1732), " height=\"30000,4098\""}};
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<richtext version=\"1.0.0.0\" xmlns=\"http://www.wxwidgets.org\">\n<paragraphlayout>\n"
                      "<paragraph><text>\"Pictures\"</text></paragraph>\n";
    std::vector<std::string> hexes;
    for (const Case& c : cases)
    {
        hexes.push_back(HexOf(testutil::ReadFile(dir.File(c.name))));
        // An empty text would be found in whatever is searched, so a picture file that could not
        // be read would pass the check on the saved letter.
        ASSERT_GT(hexes.back().size(), 0u) << c.name;
        xml += "<paragraph><image imagetype=\"" + std::to_string(static_cast<int>(c.type)) + "\"" + c.size + "><data>" +
               hexes.back() + "</data></image></paragraph>\n";
    }
    xml += "</paragraphlayout>\n</richtext>\n";
    const wxString letter = Letters() + "pictures.xml";
    ASSERT_TRUE(testutil::WriteFile(letter, xml));

    Open();
    ASSERT_TRUE(testutil::WaitUntilShown(host));
    // Starts the measurement after the program and its window are up, so the growth below comes
    // from the letter.
    testutil::ResetPeakResident();
    const long long before = testutil::PeakResidentBytes();
    const wxLongLong loadStart = wxGetLocalTimeMillis();
    {
        DialogAnswer answer(OpenFrom(Letters(), "pictures.xml"));
        Command(ID_WRITER_LOAD);
        ASSERT_EQ(answer.shown, 1);
    }
    // A bound far above the time it takes (under a second): the XML reader's joining of a picture's
    // hex took minutes.
    EXPECT_LT((wxGetLocalTimeMillis() - loadStart).GetValue(), 60000) << "the letter took minutes to read";
    EXPECT_TRUE(notices.messages.empty());
    ASSERT_TRUE(Text()->GetValue().StartsWith("Pictures"));
    std::vector<LetterPicture*> pictures;
    // The pointers belong to the text's buffer and hold as long as this letter stays loaded.
    CollectLetterPictures(&Text()->GetBuffer(), pictures);
    ASSERT_EQ(pictures.size(), std::size(cases));
    for (LetterPicture* picture : pictures)
        EXPECT_EQ(picture->GetShown(), LetterPicture::Shown::Nothing) << "decoded before the window's thread was free";

    // A refused picture counts as finished too; otherwise the wait would not end for the two that
    // are turned down.
    ASSERT_TRUE(testutil::RunEventsUntil([&] {
        return std::all_of(pictures.begin(), pictures.end(),
                           [](LetterPicture* p) { return p->GetShown() != LetterPicture::Shown::Nothing; });
    }));
    Text()->Refresh();
    testutil::Settle();
    // 300 << 20 is 300 MB counted in steps of 1024, for the five pictures together.
    EXPECT_LT(testutil::PeakResidentBytes() - before, 300ll << 20) << "memory held while the pictures were decoded";
    const wxSize cannotShow = LoadResourceImage("image_missing_png").GetSize();
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].name);
        const bool refused = cases[i].shown == wxSize();
        EXPECT_EQ(pictures[i]->GetShown(), refused ? LetterPicture::Shown::Refused : LetterPicture::Shown::Picture);
        // For the last case 30000 high means 40000 wide, or 1200 million pixels. Scaled by the
        // root of 4 / 1200, about 0.0577, that gives 2309 x 1732, which is 3999188 pixels and just
        // under the 4 million.
        EXPECT_EQ(pictures[i]->GetImageCache().GetSize(), refused ? cannotShow : cases[i].shown);
    }
    const wxRect shownArea(Text()->GetScreenPosition(), Text()->GetClientSize());
    // A small share is enough: in an area of 1000 x 600 pixels, 0.0005 is 300 pixels, a quarter of
    // the 1200 in a 40 x 30 picture.
    EXPECT_TRUE(testutil::RunEventsUntil(
        [&] { return testutil::ShareOfColourOnScreen(shownArea, 220, 30, 30) > 0.0005; }, 10000))
        << "the red picture is not on the screen";

    // Changes the text so that the saved file can be told from the one the test wrote. Without the
    // check for "Seen:", a save that did nothing would pass, as the old file holds the same bytes.
    Text()->SetInsertionPoint(0);
    Text()->WriteText("Seen: ");
    Command(ID_WRITER_SAVE);
    const std::string saved = testutil::ReadFile(letter);
    ASSERT_NE(saved.find("Seen: Pictures"), std::string::npos);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_NE(saved.find(hexes[i]), std::string::npos) << cases[i].name << " was not saved as it came";
    EXPECT_NE(saved.find("height=\"30000,4098\""), std::string::npos) << "the size asked was not kept";
}

TEST_F(WriterTest, TheScreenAt1280x800)
{
    // Uses the program's own main window; the fixture's panel stays null and TearDown has no
    // screen to close.
    mainFrame* frame = gApp->frame;
    ASSERT_TRUE(frame->ShowTopic(NAV_WRITER));
    frame->CheckCurrentNavButton();
    auto* writer = dynamic_cast<writerPanel*>(frame->GetCurrentPanel());
    ASSERT_NE(writer, nullptr);
    wxRichTextCtrl* text = writer->GetTextCtrl();
    text->WriteText("Dear Mrs Miller,\n\nthank you for the lovely afternoon. The garden looked wonderful and the "
                    "cake was the best I have had in years.\n\nWith kind regards\nAnna");
    // The 16 characters of the first line, comma included.
    text->SetSelection(0, 16);
    testutil::PressButton(writer, ID_WRITER_BOLD);
    testutil::SaveScreenshot(frame, "writer.png");
    // Clears the modified mark, so the shared program has no unsaved letter to ask about when it
    // is closed.
    text->DiscardEdits();
}

namespace {

// A suite of its own, because quitting ends the program. WriterTest has deleted the shared one by
// the time this suite creates another.
struct WriterQuitTest : ::testing::Test
{
};

} // namespace

TEST_F(WriterQuitTest, QuitAndRestartAskForAModifiedLetter)
{
    testutil::RunningApp app("");
    ASSERT_TRUE(app.started);
    mainFrame* frame = app.frame;
    ASSERT_TRUE(frame->ShowTopic(NAV_WRITER));
    auto* writer = dynamic_cast<writerPanel*>(frame->GetCurrentPanel());
    ASSERT_NE(writer, nullptr);
    writer->GetTextCtrl()->WriteText("unsaved");
    // Declared after the program, so it is destroyed first and the old handler is back before the
    // program shuts down.
    Notices notices;
    const wxString question = TextOf("DOCUMENT_MODIFIED_SAVE");

    // Restart from the settings: Cancel keeps the program, and no restart is left pending.
    notices.answers = {wxCANCEL};
    wxGetApp().RequestRestart("settings");
    // A single question: unlike Quit below, a restart does not ask whether to leave before asking
    // about the letter.
    EXPECT_EQ(notices.messages, (std::vector<wxString>{question}));
    EXPECT_FALSE(wxGetApp().m_restartRequested);
    EXPECT_NE(wxGetApp().GetMainWindow(), nullptr);

    // Quit: the quit question, then the letter's; Cancel keeps it running, No quits.
    notices.messages.clear();
    notices.answers = {wxYES, wxCANCEL};
    wxCommandEvent quit(wxEVT_BUTTON, NAV_QUIT);
    // Called directly with the event the quit button would send; the same event serves for the
    // second try.
    frame->OnCommand(quit);
    EXPECT_EQ(notices.messages, (std::vector<wxString>{TextOf("APP_QUIT"), question}));
    EXPECT_NE(wxGetApp().GetMainWindow(), nullptr);
    EXPECT_TRUE(frame->IsShown());

    notices.messages.clear();
    notices.answers = {wxYES, wxNO};
    frame->OnCommand(quit);
    EXPECT_EQ(notices.messages, (std::vector<wxString>{TextOf("APP_QUIT"), question})) << "asked once only";
    // The window goes while events are handled, not within OnCommand, so its end is waited for.
    EXPECT_TRUE(testutil::RunEventsUntil([] { return wxGetApp().GetMainWindow() == nullptr; }));
}
