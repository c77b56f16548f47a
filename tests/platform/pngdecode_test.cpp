// The direct PNG decoder for the program's own pictures: the same pixels as the toolkit's
// decoder for the kinds it takes, and a clean refusal of everything else. The decoder for
// pictures shown in a box: every kind, averaged into the box, refusing and stopping cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include <zlib.h>

#include <wx/image.h>
#include <wx/mstream.h>

#include "platform/jpegdecode.h"
#include "platform/pngdecode.h"

namespace {

std::string EncodePng(const wxImage& image, int format = -1, int depth = 8)
{
    wxImage copy = image;
    if (format >= 0)
        copy.SetOption(wxIMAGE_OPTION_PNG_FORMAT, format);
    copy.SetOption(wxIMAGE_OPTION_PNG_BITDEPTH, depth);
    wxMemoryOutputStream out;
    EXPECT_TRUE(copy.SaveFile(out, wxBITMAP_TYPE_PNG));
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

enum class Alpha
{
    None,
    Opaque, // an alpha channel that is 255 everywhere
    Binary, // only 0 and 255
    Graded,
};

// Every pixel different, and with graded alpha a different alpha in every pixel too.
wxImage Pattern(int w, int h, Alpha alpha = Alpha::Graded)
{
    wxImage image(w, h);
    if (alpha != Alpha::None)
        image.InitAlpha();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            image.SetRGB(x, y, (x * 7) & 255, (y * 13) & 255, (x + y * w) & 255);
            if (alpha == Alpha::Graded)
                image.SetAlpha(x, y, (x * 3 + y * 5) & 255);
            else if (alpha == Alpha::Binary)
                image.SetAlpha(x, y, (x + y) % 2 ? 255 : 0);
        }
    return image;
}

// The PNG with a chunk put right after its header chunk (which is 25 bytes after the signature).
std::string WithChunk(const std::string& png, const std::string& type, const std::string& body)
{
    auto be32 = [](uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    const std::string typed = type + body;
    const std::string chunk = be32(uint32_t(body.size())) + typed + be32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
    return png.substr(0, 33) + chunk + png.substr(33);
}

void ExpectSamePixels(const wxImage& got, const wxImage& want)
{
    ASSERT_TRUE(got.IsOk());
    ASSERT_EQ(got.GetSize(), want.GetSize());
    const size_t pixels = size_t(want.GetWidth()) * want.GetHeight();
    EXPECT_EQ(std::memcmp(got.GetData(), want.GetData(), pixels * 3), 0);
    ASSERT_EQ(got.HasAlpha(), want.HasAlpha());
    if (want.HasAlpha())
    {
        EXPECT_EQ(std::memcmp(got.GetAlpha(), want.GetAlpha(), pixels), 0);
    }
}

} // namespace

TEST(PngDecode, PlainPicturesDecodeAsTheToolkitDecodesThem)
{
    wxInitAllImageHandlers();
    for (Alpha alpha : {Alpha::None, Alpha::Opaque, Alpha::Binary, Alpha::Graded})
        for (const wxSize size : {wxSize(1, 1), wxSize(37, 5), wxSize(300, 41)})
        {
            SCOPED_TRACE(testing::Message() << size.x << "x" << size.y << " alpha " << int(alpha));
            const std::string png = EncodePng(Pattern(size.x, size.y, alpha));
            wxMemoryInputStream in(png.data(), png.size());
            const wxImage toolkit(in, wxBITMAP_TYPE_PNG);
            wxImage image;
            ASSERT_TRUE(platform::DecodePlainPng(png.data(), png.size(), 1 << 20, image));
            ExpectSamePixels(image, toolkit);
        }
}

TEST(PngDecode, OtherKindsLimitsAndDamageAreLeftToTheToolkit)
{
    wxInitAllImageHandlers();
    const wxImage picture = Pattern(40, 30);
    const std::string plain = EncodePng(picture);
    std::string badCrc = plain;
    badCrc[plain.size() / 2] ^= 0x55; // inside the image data
    const struct Case
    {
        const char* name;
        std::string bytes;
        long long maxPixels;
    } cases[] = {
        {"grey", EncodePng(Pattern(40, 30, Alpha::None), wxPNG_TYPE_GREY), 1 << 20},
        {"palette", EncodePng(Pattern(4, 4, Alpha::None), wxPNG_TYPE_PALETTE), 1 << 20},
        {"16 bits", EncodePng(picture, -1, 16), 1 << 20},
        {"a transparent colour", WithChunk(EncodePng(Pattern(40, 30, Alpha::None)), "tRNS", std::string(6, '\0')),
         1 << 20},
        {"more pixels than allowed", plain, 40 * 30 - 1},
        {"cut short", plain.substr(0, plain.size() / 2), 1 << 20},
        {"damaged data", badCrc, 1 << 20},
        {"signature only", plain.substr(0, 8), 1 << 20},
        {"no PNG", "GIF89a..........", 1 << 20},
        {"nothing", "", 1 << 20},
    };
    for (const Case& c : cases)
    {
        wxImage image(2, 2);
        EXPECT_FALSE(platform::DecodePlainPng(c.bytes.data(), c.bytes.size(), c.maxPixels, image)) << c.name;
        EXPECT_EQ(image.GetSize(), wxSize(2, 2)) << c.name << ": the image is left as it was";
    }
    const std::string& transparent = cases[3].bytes;
    wxMemoryInputStream in(transparent.data(), transparent.size());
    EXPECT_TRUE(wxImage(in, wxBITMAP_TYPE_PNG).IsOk()) << "the toolkit reads the one with a transparent colour";
    wxImage exact;
    EXPECT_TRUE(platform::DecodePlainPng(plain.data(), plain.size(), 40 * 30, exact)) << "exactly the limit";
}

namespace {

// Decodes bytes for a box through DecodePngForBox, handing them out in small pieces.
bool DecodeForBox(const std::string& bytes, int width, int height, long long maxPixels, wxImage& image,
                  long long maxInterlacedPixels = 1 << 20)
{
    size_t at = 0;
    const platform::PngReader read = [&](void* buffer, size_t size) {
        const size_t n = std::min({size, bytes.size() - at, size_t(1000)});
        std::memcpy(buffer, bytes.data() + at, n);
        at += n;
        return n;
    };
    return platform::DecodePngForBox(read, width, height, maxPixels, maxInterlacedPixels, image);
}

// The picture's IHDR marked interlaced. A 1 x 1 picture's data is the same either way.
std::string MarkedInterlaced(std::string png)
{
    png[28] = 1;
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17));
    for (int i = 0; i < 4; ++i)
        png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    return png;
}

} // namespace

// At full size every kind comes out as the toolkit gives it (colours where a pixel is seen at all).
TEST(PngDecode, EveryKindDecodesForABoxAsTheToolkitDecodesIt)
{
    wxInitAllImageHandlers();
    const struct Case
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"RGB", EncodePng(Pattern(37, 5, Alpha::None))},
        {"RGBA", EncodePng(Pattern(37, 5, Alpha::Graded))},
        {"opaque RGBA", EncodePng(Pattern(37, 5, Alpha::Opaque))},
        {"grey", EncodePng(Pattern(40, 30, Alpha::None), wxPNG_TYPE_GREY)},
        {"palette", EncodePng(Pattern(4, 4, Alpha::None), wxPNG_TYPE_PALETTE)},
        {"16 bits", EncodePng(Pattern(37, 5, Alpha::Graded), -1, 16)},
        {"a transparent colour", WithChunk(EncodePng(Pattern(40, 30, Alpha::None)), "tRNS", std::string(6, '\0'))},
        {"interlaced", MarkedInterlaced(EncodePng(Pattern(1, 1, Alpha::None)))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        wxMemoryInputStream in(c.bytes.data(), c.bytes.size());
        const wxImage want(in, wxBITMAP_TYPE_PNG);
        ASSERT_TRUE(want.IsOk());
        wxImage got;
        ASSERT_TRUE(DecodeForBox(c.bytes, 0, 0, 1 << 20, got));
        ASSERT_EQ(got.GetSize(), want.GetSize());
        ASSERT_EQ(got.HasAlpha(), want.HasAlpha());
        int differ = 0;
        for (int y = 0; y < want.GetHeight(); ++y)
            for (int x = 0; x < want.GetWidth(); ++x)
            {
                if (want.HasAlpha() && got.GetAlpha(x, y) != want.GetAlpha(x, y))
                    ++differ;
                else if (!want.HasAlpha() || want.GetAlpha(x, y) > 0)
                    differ += got.GetRed(x, y) != want.GetRed(x, y) || got.GetGreen(x, y) != want.GetGreen(x, y) ||
                              got.GetBlue(x, y) != want.GetBlue(x, y);
            }
        EXPECT_EQ(differ, 0);
    }
}

// For a box the picture shrinks by the largest whole factor that still covers it, each pixel
// the average of its block (partial blocks at the right and bottom edges), a transparent pixel's
// colour left out.
TEST(PngDecode, ABoxAveragesBlocksOfPixels)
{
    wxInitAllImageHandlers();
    wxImage picture(7, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            picture.SetRGB(x, y, x * 30, y * 50, 200);
    wxImage got;
    ASSERT_TRUE(DecodeForBox(EncodePng(picture), 3, 3, 1 << 20, got)); // 7 / 3 and 5 / 3: halved
    ASSERT_EQ(got.GetSize(), wxSize(4, 3));
    EXPECT_FALSE(got.HasAlpha());
    const struct
    {
        int x, y;
        unsigned char red, green;
    } pixels[] = {{0, 0, 15, 25}, {1, 1, 75, 125}, {3, 0, 180, 25}, {0, 2, 15, 200}, {3, 2, 180, 200}};
    for (const auto& p : pixels)
    {
        EXPECT_EQ(got.GetRed(p.x, p.y), p.red) << p.x << "," << p.y;
        EXPECT_EQ(got.GetGreen(p.x, p.y), p.green) << p.x << "," << p.y;
        EXPECT_EQ(got.GetBlue(p.x, p.y), 200) << p.x << "," << p.y;
    }

    wxImage pair(2, 1);
    pair.InitAlpha();
    pair.SetRGB(0, 0, 255, 0, 0);
    pair.SetAlpha(0, 0, 0);
    pair.SetRGB(1, 0, 0, 0, 255);
    pair.SetAlpha(1, 0, 255);
    ASSERT_TRUE(DecodeForBox(EncodePng(pair), 1, 1, 1 << 20, got));
    ASSERT_EQ(got.GetSize(), wxSize(1, 1));
    ASSERT_TRUE(got.HasAlpha());
    EXPECT_EQ(got.GetAlpha(0, 0), 128);
    EXPECT_EQ(wxColour(got.GetRed(0, 0), got.GetGreen(0, 0), got.GetBlue(0, 0)), *wxBLUE);
}

// Interlaced pictures, limits, damage and a stop all end the decode with the image untouched;
// a stop is obeyed at the row it came.
TEST(PngDecode, ABoxDecodeRefusesAndStops)
{
    wxInitAllImageHandlers();
    const std::string plain = EncodePng(Pattern(300, 200, Alpha::None));
    const std::string dot = EncodePng(Pattern(1, 1, Alpha::None));
    std::string badCrc = plain;
    badCrc[plain.size() / 2] ^= 0x55;
    const struct Case
    {
        const char* name;
        std::string bytes;
        long long maxPixels;
        int stopAt; // the ask on which the stop comes; 0: never
        long long maxInterlacedPixels = 1 << 20;
        int box = 50; // 0: the picture's own size
    } cases[] = {
        {"interlaced, above its own limit", MarkedInterlaced(dot), 1 << 20, 0, 0},
        {"more pixels than allowed", plain, 300 * 200 - 1, 0},
        {"cut short", plain.substr(0, plain.size() / 2), 1 << 20, 0},
        {"damaged data", badCrc, 1 << 20, 0},
        {"no PNG", "GIF89a..........", 1 << 20, 0},
        {"nothing", "", 1 << 20, 0},
        {"stopped on the first row", plain, 1 << 20, 1},
        {"stopped halfway", plain, 1 << 20, 100},
        {"stopped halfway at full size", plain, 1 << 20, 100, 1 << 20, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        int asked = 0;
        platform::DecodeCancelScope scope([&] { return ++asked == c.stopAt; });
        wxImage image(2, 2);
        EXPECT_FALSE(DecodeForBox(c.bytes, c.box, c.box, c.maxPixels, image, c.maxInterlacedPixels));
        EXPECT_EQ(image.GetSize(), wxSize(2, 2)) << "the image is left as it was";
        if (c.stopAt > 0)
        {
            EXPECT_EQ(asked, c.stopAt) << "the decode went on after the stop";
        }
    }
    wxImage image;
    ASSERT_TRUE(DecodeForBox(dot, 50, 50, 1, image)) << "the same picture not interlaced, exactly at the limit";
    EXPECT_EQ(image.GetSize(), wxSize(1, 1));
}
