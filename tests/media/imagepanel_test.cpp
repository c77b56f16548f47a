// The picture viewer's zoom ladder and fitting, without windows.
#include <gtest/gtest.h>

#include "media/imagepanel.h"

TEST(ZoomLadder, StepsAndEnds)
{
    EXPECT_DOUBLE_EQ(ZoomStep(0), 1.0 / 64);
    EXPECT_DOUBLE_EQ(ZoomStep(13), 1.0);
    EXPECT_DOUBLE_EQ(ZoomStep(kZoomStepCount - 1), 64.0);
    struct Case
    {
        double from;
        bool up;
        bool found;
        double to;
    } cases[] = {
        {0.3, true, true, 1.0 / 3}, {0.3, false, true, 1.0 / 4}, {1.0, true, true, 2.0},  {1.0, false, true, 0.5},
        {64, true, false, 0},       {1.0 / 64, false, false, 0}, {100, false, true, 64}, {0.001, true, true, 1.0 / 64},
    };
    for (const auto& c : cases)
    {
        double step = -1;
        EXPECT_EQ(NextZoomStep(c.from, c.up, step), c.found) << c.from << (c.up ? " up" : " down");
        if (c.found)
            EXPECT_DOUBLE_EQ(step, c.to) << c.from;
        else
            EXPECT_EQ(step, -1) << "nothing changes at the end of the ladder";
    }
}

TEST(ZoomFit, WiderTallerTinyAndEmpty)
{
    EXPECT_DOUBLE_EQ(FitZoom(400, 300, 800, 300), 0.5);  // wider than the window: by width
    EXPECT_DOUBLE_EQ(FitZoom(400, 300, 300, 600), 0.5);  // taller: by height
    EXPECT_DOUBLE_EQ(FitZoom(400, 300, 4, 3), 100.0);    // tiny: enlarged to touch the edges
    EXPECT_EQ(FitZoom(0, 0, 800, 600), 0);               // a window of 0 x 0 fits nothing
    EXPECT_EQ(FitZoom(400, 300, 0, 0), 0);
    EXPECT_EQ(FitZoom(400, 300, -1, -1), 0);
}
