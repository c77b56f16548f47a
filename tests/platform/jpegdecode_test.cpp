// JPEG decoding at a reduced scale for thumbnails, and its fall-backs.
#include <gtest/gtest.h>

#include <string>

#include <wx/image.h>
#include <wx/mstream.h>

#include "app/fileutils.h"
#include "platform/jpegdecode.h"
#include "support/heavypictures.h"
#include "support/testutil.h"

namespace {

std::string Encode(const wxImage& image, wxBitmapType type)
{
    wxMemoryOutputStream out;
    EXPECT_TRUE(image.SaveFile(out, type));
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// Left half red, right half blue: a decode at any scale keeps the two halves.
wxImage TwoColours(int w, int h)
{
    wxImage image(w, h);
    image.SetRGB(wxRect(0, 0, w / 2, h), 255, 0, 0);
    image.SetRGB(wxRect(w / 2, 0, w - w / 2, h), 0, 0, 255);
    return image;
}

} // namespace

TEST(JpegDecode, ScaleIsTheSmallestThatStillCoversTheFittedSize)
{
    struct Case
    {
        int pw, ph, w, h, denom;
    } cases[] = {
        {800, 600, 96, 96, 8},    // fits as 96x72; 1/8 gives 100x75
        {800, 600, 200, 200, 4},  // fits as 200x150; 1/4 is exactly that
        {800, 600, 201, 201, 2},  // 1/4 would be 200 wide, one short
        {801, 601, 101, 101, 8},  // 1/8 rounds up to 101x76, enough for the fitted 101x75.8
        {815, 600, 102, 102, 4},  // 1/8 is 102x75, a fraction short of the fitted 102x75.09
        {800, 600, 150, 100, 4},  // the height decides: fits as 133x100
        {600, 800, 96, 96, 8},    // upright
        {100, 100, 200, 200, 1},  // never enlarged: the whole picture fits
        {4000, 3000, 128, 128, 8},
        {800, 600, 0, 0, 1},      // no box: full size
        {0, 0, 96, 96, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::JpegScaleForBox(c.pw, c.ph, c.w, c.h), c.denom)
            << c.pw << "x" << c.ph << " into " << c.w << "x" << c.h;
}

TEST(JpegDecode, DecodesReducedAndKeepsThePicture)
{
    wxInitAllImageHandlers();
    const std::string jpeg = Encode(TwoColours(800, 600), wxBITMAP_TYPE_JPEG);
    int w = 0, h = 0;
    ASSERT_TRUE(platform::ReadJpegSize(jpeg.data(), jpeg.size(), w, h));
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);

    wxImage image;
    ASSERT_TRUE(platform::DecodeJpegForBox(jpeg.data(), jpeg.size(), 96, 96, kMaxImagePixels, image));
    EXPECT_EQ(image.GetWidth(), 100);
    EXPECT_EQ(image.GetHeight(), 75);
    EXPECT_GT(image.GetRed(10, 37), 200);
    EXPECT_LT(image.GetBlue(10, 37), 60);
    EXPECT_GT(image.GetBlue(90, 37), 200);
    EXPECT_LT(image.GetRed(90, 37), 60);

    // Grey pictures come out as RGB too.
    const std::string grey = Encode(TwoColours(64, 64).ConvertToGreyscale(), wxBITMAP_TYPE_JPEG);
    ASSERT_TRUE(platform::DecodeJpegForBox(grey.data(), grey.size(), 16, 16, kMaxImagePixels, image));
    EXPECT_EQ(image.GetWidth(), 16);
}

TEST(JpegDecode, RefusesWhatItCannotOrShouldNotDecode)
{
    wxInitAllImageHandlers();
    const std::string jpeg = Encode(TwoColours(800, 600), wxBITMAP_TYPE_JPEG);
    const std::string png = Encode(TwoColours(8, 8), wxBITMAP_TYPE_PNG);
    wxImage image;
    // Over the pixel limit: refused before any pixel is made.
    EXPECT_FALSE(platform::DecodeJpegForBox(jpeg.data(), jpeg.size(), 96, 96, 800 * 600 - 1, image));
    EXPECT_FALSE(image.IsOk());
    EXPECT_FALSE(platform::DecodeJpegForBox(png.data(), png.size(), 96, 96, kMaxImagePixels, image));
    int w = 0, h = 0;
    EXPECT_FALSE(platform::ReadJpegSize(png.data(), png.size(), w, h));
    // A JPEG start followed by rubbish ends in a refusal, not in the library ending the process.
    const std::string rubbish = jpeg.substr(0, 3) + std::string(500, 'x');
    EXPECT_FALSE(platform::DecodeJpegForBox(rubbish.data(), rubbish.size(), 96, 96, kMaxImagePixels, image));
    EXPECT_FALSE(platform::ReadJpegSize(rubbish.data(), rubbish.size(), w, h));
    // Every cut of a real file either decodes (the rest reads as grey) or is refused.
    for (size_t cut = 0; cut < jpeg.size(); cut += 97)
    {
        wxImage part;
        if (platform::DecodeJpegForBox(jpeg.data(), cut, 96, 96, kMaxImagePixels, part))
        {
            EXPECT_EQ(part.GetWidth(), 100) << cut;
        }
    }
}

TEST(JpegDecode, LocationLoaderForABoxFallsBackForOtherPictures)
{
    wxInitAllImageHandlers();
    testutil::TempDir dir;
    const wxString jpegPath = dir.File("a.jpg"), pngPath = dir.File("b.png"), emptyPath = dir.File("c.jpg");
    ASSERT_TRUE(TwoColours(800, 600).SaveFile(jpegPath, wxBITMAP_TYPE_JPEG));
    ASSERT_TRUE(TwoColours(80, 60).SaveFile(pngPath, wxBITMAP_TYPE_PNG));
    ASSERT_TRUE(testutil::WriteFile(emptyPath, ""));
    wxImage image;
    ASSERT_TRUE(LoadImageFromLocationForBox(jpegPath, image, 96, 96));
    EXPECT_EQ(image.GetWidth(), 100);
    ASSERT_TRUE(LoadImageFromLocationForBox(pngPath, image, 16, 16));
    EXPECT_EQ(image.GetWidth(), 16); // reduced while decoding to what covers the box
    wxImage none;
    EXPECT_FALSE(LoadImageFromLocationForBox(emptyPath, none, 96, 96));
    EXPECT_FALSE(LoadImageFromLocationForBox(dir.File("missing.jpg"), none, 96, 96));
}

// A picture may not cost more than any real one: a progressive JPEG whose scans repeat thousands
// of times is refused (a normal progressive one decodes), also when loaded whole, and a decode
// asked to stop ends.
TEST(JpegDecode, ScanBombsAndCancelledDecodesEnd)
{
    wxInitAllImageHandlers();
    testutil::TempDir dir;
    ASSERT_TRUE(testutil::MakeHeavyPictures(dir.Path()));
    ASSERT_TRUE(TwoColours(800, 600).SaveFile(dir.File("plain.jpg"), wxBITMAP_TYPE_JPEG));
    testutil::CommandOutput(("jpegtran -progressive -outfile '" + dir.File("progressive.jpg") + "' '" +
                             dir.File("plain.jpg") + "'")
                                .ToStdString());
    const std::string bomb = testutil::ReadFile(dir.File("bomb.jpg"));
    int w = 0, h = 0;
    ASSERT_TRUE(platform::ReadJpegSize(bomb.data(), bomb.size(), w, h));
    EXPECT_EQ(w, 10000) << "the header passes; the scans are what is refused";
    struct Case
    {
        const char* name;
        bool cancelled;
        bool decodes;
    } cases[] = {
        {"bomb.jpg", false, false},
        {"progressive.jpg", false, true},
        {"plain.jpg", false, true},
        {"plain.jpg", true, false},
        {"progressive.jpg", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + (c.cancelled ? " cancelled" : ""));
        const std::string bytes = testutil::ReadFile(dir.File(c.name));
        ASSERT_FALSE(bytes.empty());
        int asked = 0;
        platform::DecodeCancelScope scope([&] { return c.cancelled && ++asked > 0; });
        wxImage image;
        EXPECT_EQ(platform::DecodeJpegForBox(bytes.data(), bytes.size(), 96, 96, kMaxImagePixels, image), c.decodes);
        EXPECT_EQ(LoadImageFromLocation(dir.File(c.name), image), c.decodes) << "loaded whole";
        EXPECT_EQ(image.IsOk(), c.decodes);
    }
}

// The large PNG is beyond what may be decoded whole: for a box it is read band by band into a
// picture that covers the box, its three parts where they belong; a stop in the middle ends it.
TEST(JpegDecode, TheLargePngIsDecodedSmallAndStops)
{
    wxInitAllImageHandlers();
    testutil::TempDir dir;
    ASSERT_TRUE(testutil::MakeHeavyPictures(dir.Path()));
    const wxString path = dir.File("large.png");
    wxImage image;
    ASSERT_TRUE(LoadImageFromLocationForBox(path, image, 96, 96));
    EXPECT_EQ(image.GetSize(), wxSize(97, 97)) << "10000 / 104, the largest factor that covers 96";
    for (const testutil::LargePngPart& p : testutil::LargePngParts(97))
    {
        EXPECT_EQ(wxColour(image.GetRed(p.x, p.y), image.GetGreen(p.x, p.y), image.GetBlue(p.x, p.y)), p.colour)
            << p.x << "," << p.y;
    }

    int asked = 0;
    {
        platform::DecodeCancelScope scope([&] { return ++asked == 2000; });
        wxImage stopped;
        EXPECT_FALSE(LoadImageFromLocationForBox(path, stopped, 96, 96));
        EXPECT_FALSE(stopped.IsOk());
    }
    EXPECT_EQ(asked, 2000) << "asked at every row up to the stop, and not after it";
}

// The limit has two clauses, and each picture here trips only one of them: thousands of scans
// of a small picture, and a few dozen passes over a large one. Either clause switched off lets
// its picture through.
TEST(JpegDecode, EachClauseOfTheScanLimitRefusesOnItsOwn)
{
    testutil::TempDir dir;
    ASSERT_TRUE(testutil::MakeClausePictures(dir.Path()));
    struct Case
    {
        const char* name;
        const char* clause;
        long long pixels;
    } cases[] = {
        {"scans.jpg", "the clause on the number of scans (kMaxJpegScans)", 64 * 64},
        {"passes.jpg", "the clause on the pixels all scans pass over (kMaxJpegScanPixels)", 6000LL * 6000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string bytes = testutil::ReadFile(dir.File(c.name));
        ASSERT_FALSE(bytes.empty());
        long long scans = 0;
        for (size_t at = bytes.find("\xff\xda"); at != std::string::npos; at = bytes.find("\xff\xda", at + 2))
            ++scans;
        const bool manyScans = scans > platform::kMaxJpegScans;
        const bool manyPasses = scans * c.pixels > platform::kMaxJpegScanPixels;
        ASSERT_NE(manyScans, manyPasses) << scans << " scans: the picture must trip one clause only";
        wxImage image;
        EXPECT_FALSE(platform::DecodeJpegForBox(bytes.data(), bytes.size(), 0, 0, kMaxImagePixels, image))
            << "decoded: " << c.clause << " did not refuse it";
        EXPECT_FALSE(image.IsOk());
    }
}
