// Pictures whose cost their first bytes hide: the size is learnt from what the decoder will
// decode (libtiff's own tags, every GIF frame), an animation gives its first frame only, and
// the process stays small whatever the file says.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include <wx/image.h>
#include <wx/mstream.h>

#include "app/fileutils.h"
#include "app/picturedecode.h"
#include "platform/jpegdecode.h"
#include "support/heavypictures.h"
#include "support/testutil.h"

TEST(PictureDecode, HiddenCostsAreRefusedAndAnimationsGiveTheirFirstFrame)
{
    wxInitAllImageHandlers();
    testutil::TempDir dir;
    ASSERT_TRUE(testutil::MakeHostilePictures(dir.Path()));
    for (const testutil::HostilePicture& p : testutil::HostilePictures())
    {
        SCOPED_TRACE(p.name);
        const std::string bytes = testutil::ReadFile(dir.File(p.name));
        ASSERT_FALSE(bytes.empty());
        testutil::ResetPeakResident();
        const long long before = testutil::PeakResidentBytes();
        wxImage image;
        const bool decoded = LoadImageFromLocationForBox(dir.File(p.name), image, 1280, 1024);
        EXPECT_EQ(decoded, p.first.x > 0);
        wxImage fromData;
        EXPECT_EQ(DecodePictureData(bytes.data(), bytes.size(), PictureBudget(), fromData), decoded) << "from memory";
        if (p.first.x > 0)
        {
            EXPECT_EQ(image.GetSize(), p.first) << "the first frame";
            EXPECT_EQ(wxColour(image.GetRed(5, 5), image.GetGreen(5, 5), image.GetBlue(5, 5)), wxColour(220, 30, 30));
        }
        else
        {
            EXPECT_FALSE(decoded) << "a picture larger than its header says is refused";
            EXPECT_FALSE(image.IsOk());
        }
        // One frame of 4000 x 4000 is 64 MB with its alpha; all 200 would be 13 GB.
        EXPECT_LT(testutil::PeakResidentBytes() - before, 200ll << 20) << "memory held while decoding";
    }
}

// The true size is libtiff's, which takes the first of two width tags; a plain TIFF still shows.
TEST(PictureDecode, TiffSizesAreLibtiffs)
{
    wxInitAllImageHandlers();
    testutil::TempDir dir;
    ASSERT_TRUE(testutil::MakeHostilePictures(dir.Path()));
    const std::string tags = testutil::ReadFile(dir.File("tags.tif"));
    ImageHeaderInfo info;
    ASSERT_TRUE(ReadImageHeader(MemoryByteReader(tags.data(), tags.size()), info));
    EXPECT_EQ(info.width, 20000) << "the first of the two tags, as libtiff reads it";

    wxImage plain(37, 21);
    plain.SetRGB(wxRect(0, 0, 37, 21), 10, 200, 10);
    wxMemoryOutputStream out;
    ASSERT_TRUE(plain.SaveFile(out, wxBITMAP_TYPE_TIFF));
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    wxImage image;
    ASSERT_TRUE(DecodePictureData(bytes.data(), bytes.size(), PictureBudget(), image));
    EXPECT_EQ(image.GetSize(), wxSize(37, 21));
    EXPECT_EQ(image.GetGreen(3, 3), 200);

    PictureBudget web;
    web.formats = kWebPictureFormats;
    EXPECT_FALSE(DecodePictureData(bytes.data(), bytes.size(), web, image)) << "no TIFF from the network";
}

namespace {

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

} // namespace

// Pictures whose decode costs far more than their pixels: each is refused or decoded for little
// work, whatever the toolkit's decoders would have spent on them (minutes, or for ever).
TEST(PictureDecode, CostFollowsThePixelsNotTheFile)
{
    wxInitAllImageHandlers();
    testutil::TempDir dir;
    // A JPEG's header, then a hole of 200 GB: nothing may read the file to its end.
    wxImage small(64, 64);
    small.SetRGB(wxRect(0, 0, 64, 64), 200, 100, 50);
    wxMemoryOutputStream out;
    ASSERT_TRUE(small.SaveFile(out, wxBITMAP_TYPE_JPEG));
    std::string jpeg(out.GetSize(), '\0');
    out.CopyTo(jpeg.data(), jpeg.size());
    const size_t scan = jpeg.find("\xff\xda");
    ASSERT_NE(scan, std::string::npos);
    const uint64_t hole = 200ull << 30;
    const wxString sparse = dir.File("hole.jpg");
    ASSERT_TRUE(testutil::WriteFile(sparse, jpeg.substr(0, scan + 2 + ((uint8_t(jpeg[scan + 2]) << 8) | uint8_t(jpeg[scan + 3])))));
    if (truncate(sparse.fn_str(), static_cast<off_t>(hole)) != 0)
        GTEST_SKIP() << "no sparse file of 200 GB here";

    const struct
    {
        const char* name;
        std::string bytes; // empty: the file
        bool shown;
    } cases[] = {
        {"zTXt chunks", testutil::TextChunksPng(200), true},
        {"clear codes", testutil::ClearCodesGif(1000, 1000, 3 << 20), false},
        {"a hole behind a JPEG header", std::string(), true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const double start = ThreadSeconds();
        wxImage image;
        bool decoded;
        if (c.bytes.empty())
            decoded = LoadImageFromLocationForBox(sparse, image, 0, 0);
        else
            decoded = DecodePictureData(c.bytes.data(), c.bytes.size(), PictureBudget(), image);
        const double spent = ThreadSeconds() - start;
        EXPECT_EQ(decoded, c.shown);
        // The toolkit's decoders took minutes for each of these.
        EXPECT_LT(spent, 2.0) << "seconds of work for the decode";
        if (c.shown)
        {
            EXPECT_TRUE(image.IsOk());
        }
    }
}

// An interlaced PNG is decoded by the program's own decoder: whole, fitted into a box, and
// refused above the pixels it may hold whole.
TEST(PictureDecode, InterlacedPngShowsWhatThePlainOneShows)
{
    const std::string interlaced = testutil::PatternPng(203, 101, true), plain = testutil::PatternPng(203, 101, false);
    for (int box : {0, 50})
    {
        SCOPED_TRACE(box);
        PictureBudget budget;
        budget.width = budget.height = box;
        wxImage a, b;
        ASSERT_TRUE(DecodePictureData(interlaced.data(), interlaced.size(), budget, a));
        ASSERT_TRUE(DecodePictureData(plain.data(), plain.size(), budget, b));
        ASSERT_EQ(a.GetSize(), b.GetSize());
        EXPECT_EQ(std::memcmp(a.GetData(), b.GetData(), size_t(a.GetWidth()) * a.GetHeight() * 3), 0);
        const int w = a.GetWidth(), h = a.GetHeight();
        for (const auto& [x, y] : {std::pair{w / 4, h / 4}, std::pair{w * 3 / 4, h / 4}, std::pair{w / 2, h * 3 / 4}})
            EXPECT_EQ(wxColour(a.GetRed(x, y), a.GetGreen(x, y), a.GetBlue(x, y)), testutil::PatternAt(x, y, w, h));
    }
    PictureBudget whole;
    whole.maxWholePixels = 203 * 101 - 1;
    wxImage image;
    EXPECT_FALSE(DecodePictureData(interlaced.data(), interlaced.size(), whole, image));
    EXPECT_TRUE(DecodePictureData(plain.data(), plain.size(), whole, image)) << "a plain one is read band by band";
}

// A decode no longer wanted ends at the next row or read it comes to, in every format the
// program decodes itself; no further question is asked after the stop.
TEST(PictureDecode, ADecodeStopsWhenNoLongerWanted)
{
    wxInitAllImageHandlers();
    testutil::TempDir dir;
    ASSERT_TRUE(testutil::MakeHostilePictures(dir.Path()));
    wxImage photo(600, 400);
    photo.SetRGB(wxRect(0, 0, 600, 400), 10, 120, 200);
    wxMemoryOutputStream out;
    ASSERT_TRUE(photo.SaveFile(out, wxBITMAP_TYPE_JPEG));
    std::string jpeg(out.GetSize(), '\0');
    out.CopyTo(jpeg.data(), jpeg.size());
    const struct
    {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"plain PNG", testutil::PatternPng(600, 400, false)},
        {"interlaced PNG", testutil::PatternPng(600, 400, true)},
        {"GIF", testutil::ReadFile(dir.File("frames200.gif"))},
        {"JPEG", jpeg},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        wxImage whole;
        int asked = 0;
        {
            platform::DecodeCancelScope scope([&] { return ++asked < 0; });
            ASSERT_TRUE(DecodePictureData(c.bytes.data(), c.bytes.size(), PictureBudget(), whole));
        }
        ASSERT_GT(asked, 20) << "the decode asks as it goes";
        for (int stopAt : {1, asked / 2})
        {
            int asks = 0;
            platform::DecodeCancelScope scope([&] { return ++asks == stopAt; });
            wxImage image;
            EXPECT_FALSE(DecodePictureData(c.bytes.data(), c.bytes.size(), PictureBudget(), image)) << stopAt;
            EXPECT_FALSE(image.IsOk());
            EXPECT_EQ(asks, stopAt) << "the decode went on after the stop";
        }
    }
}

// The size of a GIF is that of its largest frame, wherever it comes: a second frame larger than
// the screen and than the first is refused as the first would be.
TEST(PictureDecode, ALargerLaterGifFrameIsRefused)
{
    auto gif = [](int secondW, int secondH) {
        std::string g = "GIF89a";
        auto le16 = [&g](int v) {
            g += static_cast<char>(v & 0xff);
            g += static_cast<char>(v >> 8);
        };
        le16(100);
        le16(100);
        g += std::string("\x80\x00\x00\xdc\x1e\x1e\x1e\x1e\xdc", 9);
        auto frame = [&](int w, int h) {
            g += ',';
            le16(0);
            le16(0);
            le16(w);
            le16(h);
            g += '\0';
            // One red pixel (colour 0 after a clear), the rest left to the decoder, then the end.
            g += std::string("\x02\x02\x44\x01\x00", 5);
        };
        frame(100, 100);
        frame(secondW, secondH);
        g += ';';
        return g;
    };
    const std::string fits = gif(100, 100), larger = gif(20000, 20000);
    wxImage image;
    ASSERT_TRUE(DecodePictureData(fits.data(), fits.size(), PictureBudget(), image));
    EXPECT_EQ(image.GetSize(), wxSize(100, 100));
    EXPECT_FALSE(DecodePictureData(larger.data(), larger.size(), PictureBudget(), image));
    EXPECT_FALSE(image.IsOk());
}
