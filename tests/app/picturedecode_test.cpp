// Pictures whose cost their first bytes hide: the size is learnt from what the decoder will
// decode (libtiff's own tags, every GIF frame), an animation gives its first frame only, and
// the process stays small whatever the file says.
#include <gtest/gtest.h>

#include <string>

#include <wx/image.h>
#include <wx/mstream.h>

#include "app/fileutils.h"
#include "app/picturedecode.h"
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
