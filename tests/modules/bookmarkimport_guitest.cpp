// The import dialog over a folder of shortcuts and a test database: rows start unticked, a
// click toggles one, Select all / none, and what Continue and Cancel add and announce.
#include <gtest/gtest.h>

#include <memory>

#include <wx/timer.h>
#include <wx/uiaction.h>

#include "app/signalbus.h"
#include "app/texts.h"
#include "data/db.h"
#include "data/private/statements.h"
#include "modules/bookmarkimport.h"
#include "support/buttonpress.h"
#include "support/guiutil.h"
#include "support/testutil.h"

namespace {

// Runs the import dialog against a scratch database and three shortcut files, and follows a tick
// from the list to the stored bookmark. The dialog scans the folder as it is built, so the
// database and the texts must be in place first. Tests then change the ticks by mouse, by button
// or directly in the entries, and end the modal loop with a button. What was added is read back
// with SQL, while a recorder on the signal bus shows how often the change was announced.
class SignalRecorder : public SignalReceiver
{
public:
    SignalRecorder() { SignalBus::Get().Connect(SIGNAL_BOOKMARKS_CHANGED, this); }
    // The bus holds a pointer to this object, so it has to be taken off before the object is gone.
    ~SignalRecorder() override { SignalBus::Get().Disconnect(this); }
    // Packs code, id and text into one string, such as "1 -1 ''", so that a test can compare the
    // whole signal at once.
    bool OnSignal(const int& code, int id, const wxString& text) override
    {
        received.push_back(wxString::Format("%d %d '%s'", code, id, text));
        return true;
    }
    std::vector<wxString> received;
};

struct ImportDialog : ::testing::Test
{
    testutil::TempDir dir;
    std::unique_ptr<DB> db;
    std::unique_ptr<TextManager> texts;
    // Set to null by a test that destroys the dialog itself, so that TearDown does not destroy it
    // again.
    BookmarkImportDialog* dialog = nullptr;
    SignalRecorder signals;

    void SetUp() override
    {
        texts = std::make_unique<TextManager>("en");
        gTexts = texts.get();
        db = std::make_unique<DB>(dir.File("import.db"), SchemaDefaults());
        gDB = db.get();
        // Leaves the table empty whatever the defaults put there, so Stored() shows nothing but
        // rows a test or the dialog added.
        ASSERT_TRUE(Sql(db)->Run("DELETE FROM bookmarks"));
        // The names are in alphabetical order and the tests rely on it: index 0 is alpha, 1 is
        // beta and 2 is gamma.
        for (const char* name : {"alpha", "beta", "gamma"})
            ASSERT_TRUE(testutil::WriteFile(dir.File(wxString("favs/") + name + ".url"),
                                            std::string("[InternetShortcut]\nURL=http://") + name + ".example/\n"));
        dialog = new BookmarkImportDialog(nullptr, wxSize(500, 400), dir.File("favs"));
    }
    // The dialog goes first, while the globals still point to live objects. gDB is cleared before
    // the database is deleted, so it does not point to a dead object in between.
    void TearDown() override
    {
        if (dialog)
            testutil::DestroyAndWait(dialog);
        gDB = nullptr;
        db.reset();
        gTexts = nullptr;
    }

    std::vector<bool> Ticks()
    {
        std::vector<bool> ticks;
        for (const BookmarkImportEntry& e : dialog->GetEntries())
            ticks.push_back(e.ticked);
        return ticks;
    }
    // Runs the dialog modally; act runs inside its loop, then the button ends it.
    int RunAndPress(int button, const std::function<void()>& act = {})
    {
        // ShowModal blocks until the dialog ends, so the press has to come from an event inside
        // its loop.
        wxTimer timer;
        timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            // A tick that comes before the dialog is modal is passed over; the timer keeps running
            // and the next one tries again.
            if (!dialog->IsModal())
                return;
            // Stopped before acting, so that a further tick cannot press the button a second time
            // while this one is being handled.
            timer.Stop();
            // Calling an empty std::function would throw.
            if (act)
                act();
            testutil::PressButton(dialog, button);
        });
        timer.Start(20);
        return dialog->ShowModal();
    }
    // Joins each row as "url label title", in the order given by the sort column.
    std::vector<wxString> Stored()
    {
        std::vector<wxString> rows;
        DBRows rs = Sql(db)->Query("SELECT url, label, title FROM bookmarks ORDER BY sort");
        while (rs.NextRow())
            rows.push_back(rs.GetAsString(0) + " " + rs.GetAsString(1) + " " + rs.GetAsString(2));
        return rows;
    }
};

TEST_F(ImportDialog, RowsStartUntickedAClickTogglesOneAndTheButtonsAll)
{
    ASSERT_EQ(dialog->GetList()->GetItemCount(), 3u);
    EXPECT_EQ(Ticks(), (std::vector<bool>{false, false, false}));
    dialog->Show();
    ASSERT_TRUE(testutil::WaitUntilShown(dialog));
    // The row's rectangle is turned into screen coordinates, which are right only once the list
    // has its final place.
    ASSERT_TRUE(testutil::WaitUntilPlaced(dialog->GetList()));
    const wxRect r = dialog->GetList()->GetItemRect(1);
    wxUIActionSimulator sim;
    // Aims 40 pixels into the second row at half its height, well away from the neighbouring rows.
    sim.MouseMove(dialog->GetList()->ClientToScreen(wxPoint(r.x + 40, r.y + r.height / 2)));
    testutil::Settle();
    sim.MouseClick();
    testutil::Settle();
    EXPECT_EQ(Ticks(), (std::vector<bool>{false, true, false}));
    // The pointer has not moved, so this click hits the same row and takes the tick away again.
    sim.MouseClick();
    testutil::Settle();
    EXPECT_EQ(Ticks(), (std::vector<bool>{false, false, false}));

    dialog->SelectAll(true);
    EXPECT_EQ(Ticks(), (std::vector<bool>{true, true, true}));
    testutil::PressButton(dialog, BOOKMARK_IMPORT_SELECT_NONE);
    EXPECT_EQ(Ticks(), (std::vector<bool>{false, false, false}));
}

TEST_F(ImportDialog, ContinueAddsTheTickedAndAnnouncesOnce)
{
    EXPECT_EQ(RunAndPress(wxID_OK, [&] {
                  // GetEntries gives access to the dialog's own entries, so these writes are what
                  // Continue sees. Beta stays unticked and must be missing below.
                  dialog->GetEntries()[0].ticked = true;
                  dialog->GetEntries()[2].ticked = true;
              }),
              wxID_OK);
    // Label and title both come from the file name, which is why each name appears twice.
    EXPECT_EQ(Stored(), (std::vector<wxString>{"http://alpha.example/ alpha alpha",
                                               "http://gamma.example/ gamma gamma"}));
    // Two bookmarks were added but one signal arrived: it goes out per import, not per row.
    EXPECT_EQ(signals.received, (std::vector<wxString>{"1 -1 ''"}));
}

TEST_F(ImportDialog, ContinueWithNothingTickedStillAnnounces)
{
    EXPECT_EQ(RunAndPress(wxID_OK), wxID_OK);
    EXPECT_TRUE(Stored().empty());
    EXPECT_EQ(signals.received.size(), 1u);
}

TEST_F(ImportDialog, CancelAddsAndAnnouncesNothing)
{
    // Everything is ticked first, so the empty result is owed to Cancel and not to a lack of
    // ticks.
    EXPECT_EQ(RunAndPress(wxID_CANCEL, [&] { dialog->SelectAll(true); }), wxID_CANCEL);
    EXPECT_TRUE(Stored().empty());
    EXPECT_TRUE(signals.received.empty());
}

TEST_F(ImportDialog, AnExistingBookmarkIsNotOffered)
{
    // The dialog from SetUp scanned before the bookmark existed, so a new one has to be built
    // after the insert.
    testutil::DestroyAndWait(dialog);
    dialog = nullptr;
    ASSERT_TRUE(Sql(db)->Run("INSERT INTO bookmarks (url, label) VALUES('http://beta.example/', 'Beta')"));
    dialog = new BookmarkImportDialog(nullptr, wxSize(500, 400), dir.File("favs"));
    ASSERT_EQ(dialog->GetEntries().size(), 2u);
    EXPECT_EQ(dialog->GetEntries()[0].name, "alpha");
    // Beta is left out altogether instead of being shown greyed or ticked, so gamma moves up to
    // index 1.
    EXPECT_EQ(dialog->GetEntries()[1].name, "gamma");
}

} // namespace
