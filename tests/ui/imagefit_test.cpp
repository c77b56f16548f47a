// Fitting a picture into a box: shrunk by the parallel routines, never enlarged, padded white.
#include <gtest/gtest.h>

#include <cstring>

#include <wx/image.h>

#include "ui/imagefit.h"

TEST(ScaleImageToFit, ShrinksKeepsAspectAndPads)
{
    // A picture with detail, so that the check sees which scaling made the bytes.
    wxImage img(400, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x)
            img.SetRGB(x, y, x % 256, y, (x * y) % 251);
    const wxImage expected = img.Scale(100, 50, wxIMAGE_QUALITY_HIGH);
    ScaleImageToFit(img, 100, 100, false);
    ASSERT_EQ(img.GetSize(), wxSize(100, 50));
    EXPECT_EQ(memcmp(img.GetData(), expected.GetData(), 100 * 50 * 3), 0);

    wxImage padded(400, 200);
    padded.SetRGB(wxRect(0, 0, 400, 200), 0, 0, 255);
    ScaleImageToFit(padded, 100, 100, true);
    ASSERT_EQ(padded.GetSize(), wxSize(100, 100));
    // White bands of 25 rows above and below, the picture between them.
    EXPECT_EQ(padded.GetRed(50, 0), 255);
    EXPECT_EQ(padded.GetBlue(50, 24), 255);
    EXPECT_EQ(padded.GetRed(50, 24), 255);
    EXPECT_EQ(padded.GetRed(50, 25), 0);
    EXPECT_EQ(padded.GetRed(50, 74), 0);
    EXPECT_EQ(padded.GetRed(50, 75), 255);

    wxImage tall(50, 300);
    ScaleImageToFit(tall, 100, 100, false);
    EXPECT_EQ(tall.GetSize(), wxSize(17, 100)); // 100 * 50 / 300 = 16.7, rounded

    wxImage small(20, 10);
    ScaleImageToFit(small, 100, 100, false);
    EXPECT_EQ(small.GetSize(), wxSize(20, 10)) << "never enlarged";
    ScaleImageToFit(small, 100, 100, true);
    EXPECT_EQ(small.GetSize(), wxSize(100, 100));

    wxImage thin(1000, 1);
    ScaleImageToFit(thin, 10, 10, false);
    EXPECT_EQ(thin.GetSize(), wxSize(10, 1)) << "never below one pixel";

    wxImage invalid;
    ScaleImageToFit(invalid, 10, 10, true);
    EXPECT_FALSE(invalid.IsOk());
}
