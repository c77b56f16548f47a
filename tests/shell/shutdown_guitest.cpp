// The shut-down of the running application: the backup next to a worker that will not stop,
// the order of backup and power-off, and the restart that a reason asks for.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <wx/filename.h>

#include "app/threads.h"
#include "data/private/statements.h"
#include "data/webtables.h"
#include "support/heavypictures.h"
#include "ui/picturethread.h"
#include "ui/thumbnailcache.h"
#include "data/db.h"
#include "platform/power.h"
#include "platform/process.h"
#include "support/argvscope.h"
#include "support/dbcheck.h"
#include "support/runningapp.h"

namespace {

// Writes inside a transaction on its own connection and ignores its stop flag until released.
class StubbornWriter : public ManagedThread
{
public:
    StubbornWriter(std::atomic<bool>& inTransaction, std::atomic<bool>& release)
        : ManagedThread("StubbornWriter"), m_inTransaction(inTransaction), m_release(release)
    {
    }

protected:
    ExitCode Entry() override
    {
        std::unique_ptr<DB> db = DB::OpenForThisThread();
        Sql(db)->Execute("BEGIN IMMEDIATE; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 3000) "
                         "INSERT INTO stubborn SELECT printf('%0300d', i) FROM n;");
        m_inTransaction = true;
        while (!m_release)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Sql(db)->Execute("ROLLBACK;");
        return nullptr;
    }

private:
    std::atomic<bool>& m_inTransaction;
    std::atomic<bool>& m_release;
};

TEST(Shutdown, WorkerThatWillNotStopInsideATransactionStillLeavesAGoodBackup)
{
    testutil::RunningApp run("autoupdate=0\n");
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(Sql(gDB)->Execute("CREATE TABLE stubborn (a TEXT); INSERT INTO stubborn VALUES ('committed');"));
    std::atomic<bool> inTransaction{false}, release{false};
    ASSERT_TRUE((new StubbornWriter(inTransaction, release))->Start());
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return inTransaction.load(); }));

    wxGetApp().m_powerOffAtExit = false;
    run.lifecycle.Shutdown(wxGetApp()); // waits for the worker in vain and leaves it running
    EXPECT_NE(gDB, nullptr) << "the worker's database stays";
    int rows = -1;
    const wxString copy = run.home.Path("data/lumora/backups/lumora.db");
    EXPECT_EQ(testutil::IntegrityOf(copy, "SELECT count(*) FROM stubborn;", &rows), "ok");
    EXPECT_EQ(rows, 1) << "only what was committed";
    EXPECT_TRUE(wxFileName::FileExists(run.home.Path("data/lumora/backups/lumora.ini")));

    release = true;
    EXPECT_TRUE(testutil::RunEventsUntil([] { return ThreadManager::Get().GetCount() == 0; }));
}

TEST(Shutdown, PowerOffComesAfterSettingsAndBackup)
{
    bool backedUp = false, asked = false;
    auto old = platform::SetPowerOffHandler([&] {
        asked = true;
        const wxString data = wxGetApp().m_dataDir;
        backedUp = wxFileName::FileExists(data + "backups/lumora.ini") &&
                   wxFileName::FileExists(data + "backups/lumora.db") &&
                   testutil::ReadFile(data + "lumora.ini").find("lastknownversion") != std::string::npos;
        return true;
    });
    {
        testutil::RunningApp run("autoupdate=0\n");
        ASSERT_TRUE(run.started);
        run.CloseMainWindow();
        wxGetApp().m_powerOffAtExit = true;
        run.lifecycle.Shutdown(wxGetApp());
    }
    platform::SetPowerOffHandler(old);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(backedUp);
}

TEST(Shutdown, RestartStartsWhatTheReasonAsksFor)
{
    testutil::TempDir dir;
    const wxString setup = dir.File("setup.bin");
    ASSERT_TRUE(testutil::WriteFile(setup, "setup"));
    struct Case
    {
        const char* reason;
        wxString setupPath;
        std::vector<wxString> expectedLaunch; // empty: nothing started
        wxString expectedSetupStarted;
    };
    lumoraApp& app = wxGetApp();
    const wxString self(app.argv[0]);
    const Case cases[] = {
        {"settings", wxString(), {self, "-restart"}, wxString()},
        {"update", setup, {}, setup},
        {"update", dir.File("gone.bin"), {}, wxString()},
        {"something else", setup, {}, wxString()},
    };
    const wxString oldProgramDir = app.m_programDir;
    app.m_programDir = dir.Path();
    for (const Case& c : cases)
    {
        std::vector<wxString> launched;
        wxString launchedFrom, setupStarted;
        auto old = platform::SetLaunchRecorder([&](const std::vector<wxString>& argv, bool) {
            launched = argv;
            launchedFrom = wxGetCwd() + "/";
            return 1L;
        });
        app.SetUpdateStarter([&](const wxString& path) {
            setupStarted = path;
            return true;
        });
        app.m_restartRequested = true;
        app.m_restartReason = c.reason;
        app.m_setupFilePath = c.setupPath;
        const wxString cwd = wxGetCwd();
        ending::RestartIfRequested(app);
        platform::SetLaunchRecorder(old);
        EXPECT_EQ(launched, c.expectedLaunch) << c.reason;
        if (!c.expectedLaunch.empty())
        {
            EXPECT_EQ(launchedFrom, dir.Path()) << "started from the program folder";
        }
        EXPECT_EQ(wxGetCwd(), cwd) << c.reason;
        EXPECT_EQ(setupStarted, c.expectedSetupStarted) << c.reason;
    }
    {
        // A run started with -debug starts the next one with it.
        testutil::ArgvScope args({self, "-debug"});
        std::vector<wxString> launched;
        auto old = platform::SetLaunchRecorder([&](const std::vector<wxString>& argv, bool) {
            launched = argv;
            return 1L;
        });
        app.m_restartRequested = true;
        app.m_restartReason = "settings";
        ending::RestartIfRequested(app);
        platform::SetLaunchRecorder(old);
        EXPECT_EQ(launched, (std::vector<wxString>{self, "-restart", "-debug"}));
    }
    app.m_programDir = oldProgramDir;
    app.m_restartRequested = false;
    app.m_restartReason.clear();
    app.m_setupFilePath.clear();
    app.SetUpdateStarter(nullptr);
}


// Costly pictures decoding on their threads, one of them a page icon in the thumbnails' worker,
// when the program ends: the shut-down does not wait for them (it took minutes).
TEST(Shutdown, DoesNotWaitForADecode)
{
    testutil::TempDir dir;
    // Small enough for the database the shut-down backs up.
    const std::string icon = testutil::ClearCodesGif(2000, 2000, 4 << 20);
    const struct
    {
        const char* name;
        std::string bytes;
    } pictures[] = {
        {"text.png", testutil::TextChunksPng(400)},
        {"codes.gif", testutil::ClearCodesGif(5000, 6000, 30 << 20)},
        {"interlaced.png", testutil::PatternPng(4000, 4000, true)},
    };
    for (const auto& p : pictures)
        ASSERT_TRUE(testutil::WriteFile(dir.File(p.name), p.bytes));
    testutil::RunningApp run("autoupdate=0\n");
    ASSERT_TRUE(run.started);
    ASSERT_NE(gThumbnailCache, nullptr);
    const wxString page = "http://icon.invalid/";
    ASSERT_TRUE(UpdateUrlInfo(page, "Icon", icon.data(), static_cast<int>(icon.size())));
    gThumbnailCache->GetSquareThumbnail("bookmark#" + page, 32, true, "nobody", 1);
    std::vector<PictureDecodeCancel> decodes;
    for (const auto& p : pictures)
        decodes.push_back(DecodePictureInBackground(dir.File(p.name), wxSize(800, 600), [](const wxImage&) {}));
    ASSERT_TRUE(testutil::RunEventsUntil([] { return ThreadManager::Get().IsRunning("PictureDecode"); }));

    run.CloseMainWindow();
    wxGetApp().m_powerOffAtExit = false;
    const auto start = std::chrono::steady_clock::now();
    run.lifecycle.Shutdown(wxGetApp());
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // The decodes alone take minutes; the shut-down's own work (the backups) takes some seconds in
    // the sanitizer build on a busy machine.
    EXPECT_LT(took, 30000) << "ms the shut-down took";
    EXPECT_EQ(ThreadManager::Get().GetCount(), 0u) << "a decode was left running";
}

// A page icon that cost a decode at every start costs it once: the next start shows what the
// first kept (the thumbnail, or the refusal as its placeholder) without decoding it again, and
// neither start waits for it at its end (the 200 frames held every end for 36 to 76 s).
TEST(Shutdown, APageIconIsDecodedOnceOverTwoStarts)
{
    testutil::TempDir dir;
    ASSERT_TRUE(testutil::MakeHostilePictures(dir.Path()));
    const struct
    {
        const char* file;
        const char* what;
    } icons[] = {
        {"frame.gif", "a frame far larger than its screen"},
        {"big200.gif", "200 frames of 4000 x 4000"},
    };
    for (const auto& c : icons)
    {
        SCOPED_TRACE(c.what);
        const std::string icon = testutil::ReadFile(dir.File(c.file));
        ASSERT_FALSE(icon.empty());
        const wxString page = wxString("http://") + c.file + ".invalid/";
        const wxString kept = dir.File("kept.db");
        int builds = 0;
        for (int start = 0; start < 2; ++start)
        {
            SCOPED_TRACE(start);
            testutil::RunningApp run("autoupdate=0\n", wxString(), [&](const testutil::HomeScope& home) {
                if (start == 1)
                {
                    ASSERT_TRUE(wxFileName::Mkdir(home.Path("data/lumora"), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
                    ASSERT_TRUE(wxCopyFile(kept, home.Path("data/lumora/lumora.db")));
                }
            });
            ASSERT_TRUE(run.started);
            ASSERT_NE(gThumbnailCache, nullptr);
            if (start == 0)
                ASSERT_TRUE(UpdateUrlInfo(page, "Icon", icon.data(), static_cast<int>(icon.size())));
            const wxString tag = ThumbnailCache::MakeTag("bookmark#" + page, 32, 32);
            gThumbnailCache->GetSquareThumbnail("bookmark#" + page, 32, true, "nobody", 1);
            // Built, or taken from the database; either way, in the database once the first start is over.
            EXPECT_TRUE(testutil::RunEventsUntil(
                [&] {
                    wxImage stored;
                    return gDB->GetThumbnail(tag, stored);
                },
                120000))
                << "nothing kept of the icon";
            builds += gThumbnailCache->GetBuildCount();
            run.CloseMainWindow();
            wxGetApp().m_powerOffAtExit = false;
            const auto begin = std::chrono::steady_clock::now();
            run.lifecycle.Shutdown(wxGetApp());
            EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin)
                          .count(),
                      3000);
            if (start == 0)
                ASSERT_TRUE(wxCopyFile(run.home.Path("data/lumora/lumora.db"), kept));
        }
        EXPECT_EQ(builds, 1) << "the icon was decoded again";
    }
}

} // namespace
