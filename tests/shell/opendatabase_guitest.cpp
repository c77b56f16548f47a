// The start-up's database step in the real application object: a first start creates the
// database; a damaged file is reported once, on the GUI thread although the file is opened on
// another, left alone and kept out of the exit backup.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/thread.h>

#include "app/app.h"
#include "app/notice.h"
#include "data/db.h"
#include "data/private/statements.h"
#include "shell/lifecycle.h"
#include "support/testutil.h"

namespace {

// Runs the real start-up step against a temporary data directory and records notices instead of
// showing them. The destructor puts the application's global state back for the next test.
struct OpenDatabaseStep : ::testing::Test
{
    OpenDatabaseStep()
    {
        // Returning wxOK at once means nobody has to answer a notice. The lambda captures this, so
        // the old handler must be back before the fixture is gone.
        m_oldHandler = SetNoticeHandler([this](const wxString& message, const wxString& caption, long, wxWindow*) {
            notices.push_back(message);
            captions.push_back(caption);
            onGuiThread.push_back(wxIsMainThread());
            return wxOK;
        });
        m_oldDataDir = wxGetApp().m_dataDir;
        wxGetApp().m_dataDir = dir.Path();
    }
    ~OpenDatabaseStep() override
    {
        // Members are destroyed after this body, so the database is closed before dir goes away.
        // Deleting null is harmless if a test has already closed it.
        delete gDB;
        gDB = nullptr;
        wxGetApp().m_dataDir = m_oldDataDir;
        SetNoticeHandler(m_oldHandler);
    }
    wxString DatabasePath() const { return dir.Path() + wxGetApp().GetExeName() + ".db"; }
    // Finish must follow Start; the tests look at gDB and the notices only after both.
    static void OpenDatabase()
    {
        startup::StartOpeningDatabase(wxGetApp());
        startup::FinishOpeningDatabase(wxGetApp());
    }

    testutil::TempDir dir;
    std::vector<wxString> notices, captions;
    // The three vectors grow together, so one index describes one notice.
    std::vector<bool> onGuiThread;

private:
    NoticeHandler m_oldHandler;
    wxString m_oldDataDir;
};

TEST_F(OpenDatabaseStep, FirstStartCreatesThePrivateDatabase)
{
    OpenDatabase();
    ASSERT_NE(gDB, nullptr);
    EXPECT_TRUE(gDB->IsUsable());
    EXPECT_TRUE(gDB->MayBeBackedUp());
    EXPECT_EQ(gDB->GetPath(), DatabasePath());
    EXPECT_EQ(Sql(gDB)->QueryInt("SELECT count(*) FROM sqlite_master WHERE type='table'", 0), 16);
    // The first bookmarks come from the running variant.
    EXPECT_EQ(Sql(gDB)->QueryString("SELECT label FROM bookmarks ORDER BY id DESC LIMIT 1", ""), wxGetApp().GetVendorName());
    // && binds tighter than ?:, so a null variant also gives 3.
    EXPECT_EQ(Sql(gDB)->QueryInt("SELECT count(*) FROM bookmarks", 0),
              wxGetApp().GetVariant() && wxGetApp().GetVariant()->germanDefaults ? 5 : 3);
    struct stat st{};
    ASSERT_EQ(stat(DatabasePath().fn_str(), &st), 0);
    // The mask drops the file type bits; 0600 is read and write for the owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(notices.empty());
}

TEST_F(OpenDatabaseStep, DamagedDatabaseIsReportedOnceAndLeftAlone)
{
    // The 15 characters match the start of an SQLite header, but byte 16 is 0x7f instead of the
    // terminating zero.
    const std::string bytes = "SQLite format 3" + std::string(5000, '\x7f');
    ASSERT_TRUE(testutil::WriteFile(DatabasePath(), bytes));
    OpenDatabase();
    ASSERT_NE(gDB, nullptr);
    EXPECT_FALSE(gDB->IsUsable());
    EXPECT_FALSE(gDB->MayBeBackedUp());
    // -5 is the fallback value; a working query would return 1.
    EXPECT_EQ(Sql(gDB)->QueryInt("SELECT 1", -5), -5);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "DB_DAMAGED");
    EXPECT_EQ(captions[0], wxGetApp().GetAppDisplayName());
    EXPECT_TRUE(onGuiThread[0]);
    // Closed before the comparison so that a write on closing would show up too; the null stops
    // the destructor from deleting it again.
    delete gDB;
    gDB = nullptr;
    EXPECT_TRUE(testutil::ReadFile(DatabasePath()) == bytes);
}

} // namespace
