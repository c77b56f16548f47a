// Where a press on the volume wedge lands, without a window.
#include <gtest/gtest.h>

#include "ui/volumecontrol.h"

TEST(VolumeGeometry, TheSpeakerKeepsTheRightEdgeAndTheWedgeTakesTheRest)
{
    constexpr int kIcon = 48;
    for (int width : {128, 200, 400})
    {
        const VolumeGeometry g = ComputeVolumeGeometry(width, kIcon);
        EXPECT_GE(g.sliderStart, 0) << width;
        EXPECT_LT(g.sliderStart, g.sliderEnd) << width;
        EXPECT_LT(g.sliderEnd, g.speakerX) << width << ": the speaker right of the wedge";
        EXPECT_LE(g.speakerX + kIcon, width) << width << ": the speaker inside the control";
    }
    // A wider control widens the wedge by as much, and the speaker moves with the right edge.
    const VolumeGeometry narrow = ComputeVolumeGeometry(128, kIcon), wide = ComputeVolumeGeometry(228, kIcon);
    EXPECT_EQ(wide.sliderStart, narrow.sliderStart);
    EXPECT_EQ(wide.sliderEnd - narrow.sliderEnd, 100);
    EXPECT_EQ(wide.speakerX - narrow.speakerX, 100);
}

TEST(VolumeAtX, TheWedgeRunsFromSilentToFull)
{
    for (int width : {128, 200})
    {
        const VolumeGeometry g = ComputeVolumeGeometry(width, 48);
        EXPECT_EQ(VolumeAtX(g.sliderStart, g), 0) << width;
        EXPECT_EQ(VolumeAtX((g.sliderStart + g.sliderEnd) / 2, g), 50) << width;
        EXPECT_EQ(VolumeAtX(g.sliderEnd, g), 100) << width;
        EXPECT_EQ(VolumeAtX(g.sliderStart - 4, g), 0) << width << ": left of the wedge";
        EXPECT_EQ(VolumeAtX(g.speakerX, g), 100) << width << ": past its end, clamped";
        int last = 0;
        for (int x = g.sliderStart; x <= g.sliderEnd; ++x)
        {
            EXPECT_GE(VolumeAtX(x, g), last) << width << " at " << x << ": louder to the right";
            last = VolumeAtX(x, g);
        }
    }
}

TEST(VolumeAtX, ANarrowControlStillAnswers)
{
    struct Case
    {
        int width;
        int x;
        int volume;
    };
    const Case cases[] = {
        {64, 4, 0},  {64, 5, 100},           // a wedge of no width counts as one pixel
        {30, 4, 0},  {30, 20, 100}, {0, 2, 0}, // narrower than the icon
    };
    for (const Case& c : cases)
        EXPECT_EQ(VolumeAtX(c.x, ComputeVolumeGeometry(c.width, 48)), c.volume) << c.width << " " << c.x;
}
