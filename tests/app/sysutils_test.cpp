// Display, placement and drawing arithmetic, EDID and X resources, special folders,
// registry stand-ins and .desktop launchers; none needs a display.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <climits>

#include <wx/filename.h>
#include <wx/utils.h>

#include "app/fileutils.h"
#include "app/sysutils.h"
#include "platform/display.h"
#include "platform/filetypes.h"
#include "support/testutil.h"

TEST(KeepRectInArea, Table)
{
    const wxRect area(0, 0, 1280, 800); // right 1279, bottom 799
    struct Case
    {
        const char* what;
        wxRect rect;
        wxPoint want;
    } cases[] = {
        {"inside stays", {100, 100, 400, 300}, {100, 100}},
        {"off the right and bottom", {5000, 5000, 400, 300}, {879, 499}},
        {"off the top left", {-500, -40, 400, 300}, {0, 0}},
        {"wider than the area ends at its left edge", {300, 10, 2000, 300}, {0, 10}},
        {"taller than the area ends at its top edge", {10, 300, 300, 2000}, {10, 0}},
        // Stored positions near the int limits must not wrap around in the sums.
        {"bottom at the int limit", {10, INT_MAX, 400, 300}, {10, 499}},
        {"right at the int limit", {INT_MAX - 100, 10, 400, 300}, {879, 10}},
        {"top left at the int limit", {INT_MIN, INT_MIN, 400, 300}, {0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KeepRectInArea(c.rect, area), c.want);
    }
    // A second display to the right, with its own origin.
    EXPECT_EQ(KeepRectInArea({3300, 100, 200, 100}, {1920, 0, 1280, 1024}), wxPoint(2999, 100));
}

TEST(ClampSizeToArea, Table)
{
    const wxRect area(0, 0, 1280, 800);
    const wxSize fallback(1024, 768);
    struct Case
    {
        const char* what;
        wxSize stored;
        wxRect area;
        wxSize want;
    } cases[] = {
        {"fits", {1100, 700}, area, {1100, 700}},
        {"larger than the displays", {100000, 100000}, area, {1280, 800}},
        {"settings window of 70000", {70000, 440}, area, {1280, 440}},
        {"zero and negative take the fallback", {0, -5}, area, {1024, 768}},
        {"fallback larger than the area is cut too", {-1, -1}, {0, 0, 800, 600}, {800, 600}},
        {"no area limits nothing", {5000, 4000}, wxRect(), {5000, 4000}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ClampSizeToArea(c.stored, c.area, fallback), c.want);
    }
}

TEST(Displays, UnionAndOnScreen)
{
    const std::vector<wxRect> two = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    EXPECT_EQ(UnionOfDisplays(two), wxRect(0, 0, 3200, 1080));
    EXPECT_EQ(UnionOfDisplays({}), wxRect());
    EXPECT_FALSE(IsRectOnDisplays({3000, 1000, 300, 100}, two));
    EXPECT_TRUE(IsRectOnDisplays({100, 100, 300, 100}, two));
    EXPECT_TRUE(IsRectOnDisplays({1800, 100, 300, 100}, two)) << "spanning both displays";
    EXPECT_TRUE(IsRectOnDisplays({0, 0, 1920, 1080}, two)) << "exactly the first display";
    EXPECT_FALSE(IsRectOnDisplays({0, 0, 1921, 1081}, two));
    // Below the shorter display, inside the union, on no display at all.
    EXPECT_FALSE(IsRectOnDisplays({2000, 1030, 100, 40}, two));
}

TEST(AlignedDrawing, Positions)
{
    const wxSize area(200, 100), item(50, 20);
    struct Case
    {
        int x, y, flags;
        wxPoint want;
    } cases[] = {
        {10, 5, 0, {10, 5}},
        {10, 5, kAlignCenterH, {75, 5}},
        {10, 5, kAlignRight, {140, 5}},
        {10, 5, kAlignCenterH | kAlignRight, {75, 5}}, // centring wins
        {10, 5, kAlignCenterV, {10, 40}},
        {10, 5, kAlignBottom, {10, 75}},
        {10, 5, kAlignCenterV | kAlignBottom, {10, 40}},
        {-30, -10, 0, {170, 90}}, // negative: from the right and bottom edges
        {190, 5, kAlignRight, {0, 5}}, // negative results become 0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " flags " << c.flags);
        EXPECT_EQ(AlignedPosition(area, item, c.x, c.y, c.flags), c.want);
    }
}

TEST(AlignedDrawing, TextLines)
{
    const wxSize area(200, 100);
    const std::vector<wxSize> lines = {{40, 10}, {60, 12}, {20, 10}};
    auto centred = AlignedLinePositions(area, lines, 0, 0, kAlignCenterV | kAlignCenterH);
    ASSERT_EQ(centred.size(), 3u);
    EXPECT_EQ(centred[0], wxPoint(80, 45)); // every line at the same vertical centre
    EXPECT_EQ(centred[1], wxPoint(70, 44));
    EXPECT_EQ(centred[2], wxPoint(90, 45));

    auto bottom = AlignedLinePositions(area, lines, 5, 3, kAlignBottom);
    EXPECT_EQ(bottom[0], wxPoint(5, 87)); // 100 - 10 - 3: the first line lowest
    EXPECT_EQ(bottom[1], wxPoint(5, 75)); // 100 - 12 - 13
    EXPECT_EQ(bottom[2], wxPoint(5, 65)); // 100 - 10 - 25: the next ones go upwards

    auto top = AlignedLinePositions(area, lines, 5, 3, 0);
    EXPECT_EQ(top[1], wxPoint(5, 13));
    EXPECT_EQ(top[2], wxPoint(5, 25));
}

TEST(Edid, ImageSizeFromTheFirstTimingBlock)
{
    unsigned char edid[128] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    edid[66] = 0x3C; // 0x23C = 572 mm
    edid[67] = 0x41; // 0x141 = 321 mm
    edid[68] = 0x21;
    int w = 0, h = 0;
    ASSERT_TRUE(platform::ParseEdidImageSize(edid, sizeof edid, w, h));
    EXPECT_EQ(w, 572);
    EXPECT_EQ(h, 321);
    EXPECT_FALSE(platform::ParseEdidImageSize(edid, 100, w, h)) << "too short";
    edid[1] = 0;
    EXPECT_FALSE(platform::ParseEdidImageSize(edid, sizeof edid, w, h)) << "no EDID header";
}

TEST(Edid, FirstConnectedMonitorUnderDrm)
{
    testutil::TempDir drm;
    std::string good(128, '\0');
    const unsigned char header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    good.replace(0, 8, reinterpret_cast<const char*>(header), 8);
    good[66] = 0x10;
    good[67] = 0x20;
    good[68] = 0x10; // 256 + 16 = 272 mm wide
    ASSERT_TRUE(testutil::WriteFile(drm.File("card0-DP-1/status"), "disconnected\n"));
    ASSERT_TRUE(testutil::WriteFile(drm.File("card0-DP-1/edid"), good));
    ASSERT_TRUE(testutil::WriteFile(drm.File("card0-HDMI-A-1/status"), "connected\n"));
    ASSERT_TRUE(testutil::WriteFile(drm.File("card0-HDMI-A-1/edid"), ""));
    ASSERT_TRUE(testutil::WriteFile(drm.File("card0-eDP-1/status"), "connected\n"));
    ASSERT_TRUE(testutil::WriteFile(drm.File("card0-eDP-1/edid"), good));
    int w = 0, h = 0;
    ASSERT_TRUE(platform::ReadEdidImageSize(drm.Path(), w, h));
    EXPECT_EQ(w, 272);
    EXPECT_EQ(h, 32);
    testutil::TempDir none;
    EXPECT_FALSE(platform::ReadEdidImageSize(none.Path(), w, h));
    EXPECT_FALSE(platform::ReadEdidImageSize(none.File("missing"), w, h));
}

TEST(MonitorWidth, EdidThenDisplayThen400)
{
    EXPECT_EQ(platform::ChooseMonitorWidthMm(527, 339), 527);
    EXPECT_EQ(platform::ChooseMonitorWidthMm(0, 339), 339);
    EXPECT_EQ(platform::ChooseMonitorWidthMm(99, 99), 400);
    EXPECT_EQ(platform::ChooseMonitorWidthMm(0, 0), 400);
}

TEST(XResources, XftDpi)
{
    EXPECT_EQ(platform::ParseXftDpi("Xft.antialias:\t1\nXft.dpi:\t144\nXft.hinting:\t1\n"), 144);
    EXPECT_EQ(platform::ParseXftDpi("Xft.dpi: 120.4"), 120);
    EXPECT_EQ(platform::ParseXftDpi("*dpi:\t192\n"), 192);
    EXPECT_EQ(platform::ParseXftDpi("Xft.antialias:\t1\n"), 0);
    EXPECT_EQ(platform::ParseXftDpi("Xft.dpi:\tlots\n"), 0);
    EXPECT_EQ(platform::ParseXftDpi(""), 0);
}

TEST(SpecialFolders, MediaAndDataFolders)
{
    testutil::TempDir home;
    wxString oldHome, oldData;
    wxGetEnv("HOME", &oldHome);
    const bool hadData = wxGetEnv("XDG_DATA_HOME", &oldData);
    wxSetEnv("XDG_DATA_HOME", home.File("data"));
    EXPECT_EQ(GetSpecialFolderPath(kFolderLocalAppData), home.File("data"));
    EXPECT_FALSE(GetSpecialFolderPath(kFolderMyPictures).empty());
    EXPECT_FALSE(GetSpecialFolderPath(kFolderPersonal).empty());
    EXPECT_EQ(GetSpecialFolderPath(0x7777), "") << "unknown ids";
    if (hadData)
        wxSetEnv("XDG_DATA_HOME", oldData);
    else
        wxUnsetEnv("XDG_DATA_HOME");
}

TEST(Shortcut, DesktopFileWithQuotedExec)
{
    EXPECT_EQ(platform::QuoteExecArgument("/usr/bin/lumora"), "/usr/bin/lumora");
    EXPECT_EQ(platform::QuoteExecArgument("/opt/My App/run"), "\"/opt/My App/run\"");
    EXPECT_EQ(platform::QuoteExecArgument("/opt/a$b"), "\"/opt/a\\\\$b\"");
    EXPECT_EQ(platform::QuoteExecArgument("/opt/100%"), "/opt/100%%");

    testutil::TempDir tmp;
    const wxString link = tmp.File("lumora.desktop");
    ASSERT_TRUE(CreateShortcut("/opt/My Lumora/lumora", link, "Lumora"));
    const std::string text = testutil::ReadFile(link);
    EXPECT_NE(text.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(text.find("Type=Application\n"), std::string::npos);
    EXPECT_NE(text.find("Name=Lumora\n"), std::string::npos);
    EXPECT_NE(text.find("Exec=\"/opt/My Lumora/lumora\"\n"), std::string::npos);
    EXPECT_FALSE(wxFileName::FileExists(link + ".part"));
    // desktop-file-utils comes with scripts/install-deps.
    ASSERT_TRUE(wxFileName::FileExists("/usr/bin/desktop-file-validate")) << "desktop-file-validate is missing";
    wxArrayString out, err;
    EXPECT_EQ(wxExecute(wxString("/usr/bin/desktop-file-validate ") + link, out, err, wxEXEC_SYNC), 0)
        << (err.empty() ? wxString() : err[0]);
    EXPECT_FALSE(CreateShortcut("/usr/bin/x", tmp.File("no/such/dir/x.desktop"), "X"));
    EXPECT_FALSE(CreateShortcut("", link, "X"));
}
