// The direct PNG decoder for the program's own pictures: the same pixels as the toolkit's
// decoder for the kinds it takes, and a clean refusal of everything else.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <wx/image.h>
#include <wx/mstream.h>

#include "app/checksum.h"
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
    const std::string chunk = be32(uint32_t(body.size())) + typed + be32(UpdateCrc32(typed.data(), typed.size(), 0));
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
