// Where a press on the volume wedge lands, without a window.
#include <gtest/gtest.h>

#include "ui/volumecontrol.h"

TEST(VolumeGeometry, PartsFollowTheWidth)
{
    const VolumeGeometry g = ComputeVolumeGeometry(128, 48);
    EXPECT_EQ(g.sliderStart, 4);
    EXPECT_EQ(g.sliderEnd, 68);
    EXPECT_EQ(g.speakerX, 72);
}

TEST(VolumeAtX, Cases)
{
    struct Case
    {
        int width;
        int x;
        int volume;
    };
    const Case cases[] = {
        {128, 4, 0},    {128, 36, 50},  {128, 68, 100}, {128, 0, 0},   // on the wedge and left of it
        {128, 77, 100}, {128, 72, 100},                                 // past its end: clamped
        {64, 4, 0},     {64, 5, 100},                                   // a wedge of no width
        {30, 4, 0},     {30, 20, 100},  {0, 2, 0},                      // narrower than the icon
    };
    for (const Case& c : cases)
        EXPECT_EQ(VolumeAtX(c.x, ComputeVolumeGeometry(c.width, 48)), c.volume) << c.width << " " << c.x;
}
