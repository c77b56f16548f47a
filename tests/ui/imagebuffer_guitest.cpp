// The image buffer's scaled bitmaps and their cache, and FillBitmapColour, on real bitmaps.
#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/image.h>

#include "ui/imagebuffer.h"

namespace {

// A negative alpha gives an image with no alpha channel at all, which differs from one filled with
// 255. Values from 0 to 255 fill the channel evenly.
wxImage Solid(int w, int h, unsigned char r, unsigned char g, unsigned char b, int alpha)
{
    wxImage img(w, h);
    img.SetRGB(wxRect(0, 0, w, h), r, g, b);
    if (alpha >= 0)
    {
        img.SetAlpha();
        // The alpha plane is one byte per pixel, so its size is w * h. SetAlpha() has to come
        // first, as it allocates the plane.
        memset(img.GetAlpha(), alpha, static_cast<size_t>(w) * h);
    }
    return img;
}

struct Rgba
{
    int r, g, b, a;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// Lets the test library print a pixel's four values when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Rgba& p)
{
    return os << "(" << p.r << "," << p.g << "," << p.b << "," << p.a << ")";
}

// A bitmap whose image has no alpha channel reads as 255, so opaque pixels compare equal with or
// without a channel.
Rgba PixelOf(const wxBitmap& bmp, int x, int y)
{
    const wxImage img = bmp.ConvertToImage();
    return {img.GetRed(x, y), img.GetGreen(x, y), img.GetBlue(x, y), img.HasAlpha() ? img.GetAlpha(x, y) : 255};
}

TEST(ImageBuffer, SameSizeTwiceIsTheSameBitmap)
{
    const wxImage img = Solid(144, 48, 10, 20, 30, 200);
    ImageBuffer buffer(&img, true);
    wxBitmap* a = buffer.GetBitmap(100, 40);
    ASSERT_NE(a, nullptr);
    // Compares addresses, not contents: the second request must be served from the cache.
    EXPECT_EQ(buffer.GetBitmap(100, 40), a);
    EXPECT_EQ(buffer.GetCachedCount(), 1u);
}

TEST(ImageBuffer, CapacityOneReplacesTheOldSize)
{
    const wxImage img = Solid(20, 20, 1, 2, 3, -1);
    // No capacity is set here, so this also pins the default of one bitmap.
    ImageBuffer buffer(&img, true);
    buffer.GetBitmap(10, 10);
    wxBitmap* b = buffer.GetBitmap(11, 11);
    EXPECT_EQ(buffer.GetCachedCount(), 1u);
    // The 10x10 bitmap was dropped for the 11x11 one, so this request has to make it again, and
    // the count stays at one.
    wxBitmap* again = buffer.GetBitmap(10, 10);
    EXPECT_EQ(again->GetWidth(), 10);
    EXPECT_EQ(buffer.GetCachedCount(), 1u);
    EXPECT_NE(buffer.GetBitmap(11, 11), nullptr);
    (void)b;
}

TEST(ImageBuffer, SeventeenthSizeEvictsTheFirstEvenIfJustUsed)
{
    const wxImage img = Solid(20, 20, 1, 2, 3, -1);
    ImageBuffer buffer(&img, true);
    // Sizes 1 to 16 fill the cache exactly, with 1x1 the first in and 2x2 the second. The
    // seventeenth then forces one out, and 2x2 must not be the one that goes.
    buffer.SetCacheCapacity(16);
    wxBitmap* first = buffer.GetBitmap(1, 1);
    for (int s = 2; s <= 16; ++s)
        buffer.GetBitmap(s, s);
    EXPECT_EQ(buffer.GetBitmap(1, 1), first); // a hit does not reorder
    wxBitmap* second = buffer.GetBitmap(2, 2);
    buffer.GetBitmap(17, 17);
    EXPECT_EQ(buffer.GetCachedCount(), 16u);
    EXPECT_EQ(buffer.GetBitmap(2, 2), second); // still there: the first one went
    EXPECT_EQ(buffer.GetCachedCount(), 16u);
}

TEST(ImageBuffer, ScalesThroughTheImageRoutinesAndKeepsStraightAlpha)
{
    // Red, green and blue columns, half transparent: every pixel of every size is the one the
    // toolkit's bilinear scaling gives, and the colours are not darkened by the alpha.
    wxImage img(3, 2);
    img.SetAlpha();
    for (int y = 0; y < 2; ++y)
    {
        img.SetRGB(0, y, 255, 0, 0);
        img.SetRGB(1, y, 0, 255, 0);
        img.SetRGB(2, y, 0, 0, 255);
        for (int x = 0; x < 3; ++x)
            img.SetAlpha(x, y, 128);
    }
    ImageBuffer buffer(&img, true);
    buffer.SetCacheCapacity(4);
    // In turn: larger both ways, shrunk to a single pixel, narrower but taller, and the source's
    // own size.
    for (wxSize s : {wxSize(5, 4), wxSize(1, 1), wxSize(2, 7), wxSize(3, 2)})
    {
        wxBitmap* b = buffer.GetBitmap(s.x, s.y);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->GetDepth(), 32);
        const wxImage expected = img.Scale(s.x, s.y, wxIMAGE_QUALITY_BILINEAR);
        const wxImage got = b->ConvertToImage();
        for (int y = 0; y < s.y; ++y)
            for (int x = 0; x < s.x; ++x)
                ASSERT_EQ((Rgba{got.GetRed(x, y), got.GetGreen(x, y), got.GetBlue(x, y), got.GetAlpha(x, y)}),
                          (Rgba{expected.GetRed(x, y), expected.GetGreen(x, y), expected.GetBlue(x, y),
                                expected.GetAlpha(x, y)}))
                    << s.x << "x" << s.y << " at " << x << "," << y;
    }
    // At the source's own size nothing is blended, so red stays 255 beside alpha 128. Colours
    // multiplied by their alpha would give 255 * 128 / 255 = 128 instead.
    EXPECT_EQ(PixelOf(*buffer.GetBitmap(3, 2), 0, 0), (Rgba{255, 0, 0, 128}));
}

TEST(ImageBuffer, OpaqueWhiteStaysWhite)
{
    const wxImage img = Solid(144, 48, 255, 255, 255, -1);
    ImageBuffer buffer(&img, true);
    // Covers shrinking, enlarging and a height of one, where the sampled pixel is (3, 0) because 7
    // / 2 and 1 / 2 round down.
    for (wxSize s : {wxSize(10, 10), wxSize(300, 90), wxSize(7, 1)})
    {
        wxBitmap* b = buffer.GetBitmap(s.x, s.y);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(PixelOf(*b, s.x / 2, s.y / 2), (Rgba{255, 255, 255, 255}));
    }
}

TEST(ImageBuffer, WithoutUseAlphaEveryPixelIsOpaque)
{
    // The source is nearly transparent at alpha 10. With the second argument false that value is
    // ignored, and the colours come through unchanged.
    const wxImage img = Solid(4, 4, 9, 8, 7, 10);
    ImageBuffer buffer(&img, false);
    EXPECT_EQ(PixelOf(*buffer.GetBitmap(4, 4), 1, 1), (Rgba{9, 8, 7, 255}));
}

TEST(ImageBuffer, EmptyBufferGivesNoBitmap)
{
    // No bitmap comes from a null image, from an image without data, or from a valid image asked
    // for at zero width. Callers have to check for null in each case.
    ImageBuffer fromNull(nullptr, true);
    EXPECT_TRUE(fromNull.IsEmpty());
    EXPECT_EQ(fromNull.GetBitmap(10, 10), nullptr);
    const wxImage invalid;
    ImageBuffer fromInvalid(&invalid, true);
    EXPECT_EQ(fromInvalid.GetBitmap(10, 10), nullptr);
    const wxImage img = Solid(2, 2, 0, 0, 0, -1);
    ImageBuffer buffer(&img, true);
    EXPECT_EQ(buffer.GetBitmap(0, 5), nullptr);
}

TEST(FillBitmapColour, WhiteVeilIsWhiteAtHalfOpacity)
{
    // A depth of 32 gives the bitmap the alpha channel that the fill writes to.
    wxBitmap veil(8, 6, 32);
    FillBitmapColour(&veil, 0xFFFFFF7F);
    // The lowest byte is the alpha: 0x7F is 127, just under half of 255.
    EXPECT_EQ(PixelOf(veil, 3, 3), (Rgba{255, 255, 255, 127}));
    // 0xBBGGRRAA: blue in the top byte.
    FillBitmapColour(&veil, 0x204060FF);
    // 0x204060FF splits into blue 0x20, green 0x40, red 0x60 and alpha 0xFF. The bytes all differ,
    // so two swapped channels would show.
    EXPECT_EQ(PixelOf(veil, 0, 0), (Rgba{0x60, 0x40, 0x20, 255}));
    // Nothing happens to a null or 24-bit bitmap.
    FillBitmapColour(nullptr, 0xFFFFFFFF);
    wxBitmap rgb(4, 4, 24);
    FillBitmapColour(&rgb, 0xFFFFFFFF);
}

} // namespace
