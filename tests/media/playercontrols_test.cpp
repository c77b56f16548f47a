// The pure rules of the player controls: slider movements to seeks, the time text, the channel
// grid's shape, and the player's texts over the picture.
#include <gtest/gtest.h>

#include <cwchar>

#include <fontconfig/fontconfig.h>
#include <wx/mediactrl.h>

#include "media/channeloverlay.h"
#include "media/player/mediacontrols.h"
#include "media/player/playerdialog.h"

TEST(PlayerControlsTest, SliderMovementsAskForTheirSeeks)
{
    struct Row
    {
        wxEventType type;
        bool seeks;
        int64_t position;
        int mode;
    };
    const Row rows[] = {
        {wxEVT_SCROLL_TOP, true, 0, wxFromStart},           {wxEVT_SCROLL_BOTTOM, true, 0, wxFromEnd},
        {wxEVT_SCROLL_LINEUP, true, -1000, wxFromCurrent},  {wxEVT_SCROLL_LINEDOWN, true, 1000, wxFromCurrent},
        {wxEVT_SCROLL_PAGEUP, true, -60000, wxFromCurrent}, {wxEVT_SCROLL_PAGEDOWN, true, 60000, wxFromCurrent},
        {wxEVT_SCROLL_THUMBTRACK, true, 42000, wxFromStart}, {wxEVT_SCROLL_THUMBRELEASE, false, 0, 0},
        {wxEVT_SCROLL_CHANGED, false, 0, 0},
    };
    for (const Row& r : rows)
    {
        int64_t position = -99;
        int mode = -99;
        EXPECT_EQ(SeekOfScroll(r.type, 42, position, mode), r.seeks) << r.type;
        if (r.seeks)
        {
            EXPECT_EQ(position, r.position) << r.type;
            EXPECT_EQ(mode, r.mode) << r.type;
        }
    }
}

TEST(PlayerControlsTest, TimeTextShowsPositionAndLength)
{
    EXPECT_EQ(PlayTimeText(0, 0), "00:00.00 / 00:00.00");
    EXPECT_EQ(PlayTimeText(65000, 3723000), "00:01.05 / 01:02.03");
}

TEST(PlayerControlsTest, ChannelGridComesClosestToFourByThree)
{
    struct Row
    {
        int stations;
        int maxColumns;
        int columns;
    };
    // 12 on 6: the ratios 1/12, 2/6, 3/4, 4/3, 5/3, 6/2 -- four columns of three rows.
    const Row rows[] = {{12, 6, 4}, {1, 6, 1}, {2, 6, 2}, {30, 10, 7}, {12, 0, -1}, {12, -3, -1}, {0, 6, -1}};
    for (const Row& r : rows)
        EXPECT_EQ(ChooseChannelColumns(r.stations, r.maxColumns), r.columns) << r.stations << " on " << r.maxColumns;
    EXPECT_EQ(ChannelCell(5, 4), wxGBPosition(1, 1));
    EXPECT_EQ(ChannelCell(3, 4), wxGBPosition(0, 3));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ChannelCell(i, -1), wxGBPosition(i, 0)) << "no column fits: all in column 0";
}

TEST(PlayerControlsTest, HelpFontFollowsThePictureWithinSixToFortyEight)
{
    const wxString seekable = KeyboardHelpText(true);
    const wxString plain = KeyboardHelpText(false);
    EXPECT_EQ(seekable.Freq('\n'), 10u);
    EXPECT_EQ(plain.Freq('\n'), 8u) << "no seek lines without a seekable medium";
    EXPECT_TRUE(seekable.EndsWith("\n"));
    const std::tuple<int, const wxString*, int> rows[] = {
        {0, &seekable, 6}, {100, &seekable, 6}, {279, &seekable, 6}, {280, &seekable, 7},
        {720, &seekable, 18}, {720, &plain, 22}, {1960, &seekable, 48}, {5000, &seekable, 48}};
    for (auto [height, text, size] : rows)
        EXPECT_EQ(KeyboardHelpFontSize(height, *text), size) << height;
}

TEST(PlayerControlsTest, VolumeTextIsThePercentTheVolumeIsSetTo)
{
    const std::pair<double, int> rows[] = {{0.29, 29}, {1.0, 100}, {0.0, 0}, {0.95 - 0.05, 90}, {0.555, 56}};
    for (auto [volume, percent] : rows)
        EXPECT_EQ(VolumeMarqueeText(volume), wxString::Format("MP_VOLUME: %d", percent)) << volume;
}

TEST(PlayerControlsTest, EverySignIsDrawnByTheButtonsFace)
{
    FcPattern* wanted = FcNameParse(reinterpret_cast<const FcChar8*>(mediasymbols::kFace));
    FcConfigSubstitute(nullptr, wanted, FcMatchPattern);
    FcDefaultSubstitute(wanted);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(nullptr, wanted, &result);
    ASSERT_NE(found, nullptr);
    FcChar8* family = nullptr;
    FcCharSet* glyphs = nullptr;
    ASSERT_EQ(FcPatternGetString(found, FC_FAMILY, 0, &family), FcResultMatch);
    EXPECT_STREQ(reinterpret_cast<const char*>(family), mediasymbols::kFace) << "the face is installed";
    ASSERT_EQ(FcPatternGetCharSet(found, FC_CHARSET, 0, &glyphs), FcResultMatch);
    for (const wchar_t* sign : mediasymbols::kAll)
    {
        EXPECT_EQ(wcslen(sign), 1u) << "a longer label does not fit the square button";
        EXPECT_TRUE(FcCharSetHasChar(glyphs, static_cast<FcChar32>(sign[0]))) << std::hex << static_cast<unsigned>(sign[0]);
    }
    FcPatternDestroy(found);
    FcPatternDestroy(wanted);
}
