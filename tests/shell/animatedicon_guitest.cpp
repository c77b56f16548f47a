// The shipped program with a bookmark whose page icon is an animated GIF of 200 frames, as a
// visit stored it: at the next start the bookmark list paints its row at once, the icon is
// decoded by the thumbnail worker and kept small for later starts, the window stays small
// in memory and the end of the session ends the program promptly.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>

#include "data/db.h"
#include "data/private/statements.h"
#include "data/webtables.h"
#include "support/guiutil.h"
#include "support/heavypictures.h"
#include "support/testutil.h"
#include "ui/thumbnailcache.h"

namespace {

long long PeakResidentOf(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    return -1;
}

const char* const kPage = "http://127.0.0.1:9/animated";

} // namespace

TEST(AnimatedIcon, TheBookmarkListShowsItWithoutHoldingTheStart)
{
    wxInitAllImageHandlers();
    testutil::HomeScope home;
    const wxString data = home.Path("data/lumora/");
    testutil::TempDir pictures;
    ASSERT_TRUE(testutil::MakeHostilePictures(pictures.Path()));
    const std::string icon = testutil::ReadFile(pictures.File("frames200.gif"));

    // A first start makes the database; the bookmark and its stored icon are put in after it.
    ASSERT_TRUE(testutil::WriteFile(data + "lumora.ini", "autoupdate=0\nquitask=0\ntopic_id=6310\n"));
    pid_t pid = testutil::SpawnProgram(testutil::LumoraBinary(), {"-debug"});
    ASSERT_TRUE(testutil::PollUntil([&] { return testutil::FileHolds(data + "lumora-debug.txt", "OnInit - done"); }, testutil::kProgramStartMs))
        << "the program did not start";
    kill(pid, SIGTERM);
    ASSERT_EQ(testutil::WaitExit(pid, 60000), 0);
    {
        DB db(data + "lumora.db", SchemaDefaults());
        ASSERT_TRUE(db.IsUsable());
        DB* old = gDB;
        gDB = &db;
        EXPECT_TRUE(Sql(db).Run(wxString::Format("INSERT INTO bookmarks(url, label) VALUES('%s', 'Animated')", kPage)));
        EXPECT_TRUE(UpdateUrlInfo(kPage, wxString(), icon.data(), static_cast<int>(icon.size())));
        gDB = old;
    }

    // The restart on the Internet screen with the bookmark list shown.
    ASSERT_TRUE(testutil::WriteFile(data + "lumora.ini", "autoupdate=0\nquitask=0\nshowsplash=0\ntopic_id=6300\n"
                                                         "browser_start_page=about:blank\n[browser]\nshow_bookmarks=1\n"));
    std::remove((data + "lumora-debug.txt").utf8_str());
    pid = testutil::SpawnProgram(testutil::LumoraBinary(), {"-debug"});
    const wxString tag = ThumbnailCache::MakeTag(wxString("bookmark#") + kPage, 32, 32);
    const bool stored = testutil::PollUntil(
        [&] {
            DB db(data + "lumora.db", SchemaDefaults());
            wxImage image;
            return db.IsUsable() && db.GetThumbnail(tag, image) && image.IsOk();
        },
        testutil::kProgramStartMs);
    if (!stored)
        kill(pid, SIGKILL);
    ASSERT_TRUE(stored) << "the icon was not decoded by the worker (the list decoded it while painting its row)";
    // The row shows the icon's red.
    EXPECT_TRUE(testutil::PollUntil(
        [] {
            return testutil::ShareOfColourOnScreen(wxRect(wxPoint(0, 0), wxGetDisplaySize()), 220, 30, 30) > 0;
        },
        60000))
        << "no row shows the icon";
    testutil::SaveScreen("bookmark-list-animated-icon.png");
    EXPECT_LT(PeakResidentOf(pid), 1ll << 30) << "memory held by the program";
    kill(pid, SIGTERM);
    EXPECT_EQ(testutil::WaitExit(pid, 60000), 0) << "the end of the session waited";
    EXPECT_TRUE(testutil::FileHolds(data + "lumora-debug.txt", "OnAppEndSession(15)"));
}
