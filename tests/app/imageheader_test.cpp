// Pictures are measured from their header before anything is decoded: sizes of every format
// read, cut-off PNG and JPEG files and pictures far beyond the pixel limit refused (a JPEG cut in
// its data by its decoder).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <wx/image.h>
#include <wx/mstream.h>
#include <zlib.h>

#include "app/fileutils.h"
#include "app/imageheader.h"
#include "support/testutil.h"

namespace {

// Returns a picture of the given size as the bytes of a file. The colours change from pixel to
// pixel and wrap at 256: at x = 63 the red value is 441 - 256 = 185.
std::string Encode(int w, int h, wxBitmapType type)
{
    wxInitAllImageHandlers();
    wxImage image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.SetRGB(x, y, static_cast<unsigned char>(x * 7), static_cast<unsigned char>(y * 5), 90);
    wxMemoryOutputStream out;
    // An expectation and not an assertion, as gtest's ASSERT macros cannot be used in a function
    // that returns a value.
    EXPECT_TRUE(image.SaveFile(out, type));
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// Returns the info even when reading failed, so a test can hand the result for a broken file
// straight to IsDecodableImage(). Callers who need the outcome itself pass ok.
ImageHeaderInfo Header(const std::string& bytes, bool* ok = nullptr)
{
    ImageHeaderInfo info;
    const bool read = ReadImageHeader(MemoryByteReader(bytes.data(), bytes.size()), info);
    if (ok)
        *ok = read;
    return info;
}

void PutBe32(std::string& s, uint32_t v)
{
    // PNG numbers have the high byte first: 30000 is 0x7530 and becomes 00 00 75 30.
    for (int shift : {24, 16, 8, 0})
        s += static_cast<char>((v >> shift) & 0xff);
}

void PngChunk(std::string& png, const char* type, const std::string& data)
{
    // The length counts the data alone, while the checksum below covers the type and the data.
    // IEND thus has length 0 but still a checksum over its four letters.
    PutBe32(png, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    png += body;
    PutBe32(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

} // namespace

// A real 1-bit PNG of 30000 x 30000 white pixels: about 100 KB that would decode to 2.7 GB.
static std::string HugePng()
{
    // Each row is one filter byte plus the pixels, eight to a byte and rounded up: 1 + 30007 / 8 =
    // 3751 bytes.
    const uint32_t side = 30000, rowBytes = 1 + (side + 7) / 8;
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    PutBe32(ihdr, side);
    PutBe32(ihdr, side);
    // The length is given because the text holds zero bytes, at the first of which a plain literal
    // would end.
    ihdr += std::string("\x01\x00\x00\x00\x00", 5); // depth 1, grey
    PngChunk(png, "IHDR", ihdr);
    z_stream z{};
    deflateInit(&z, 9);
    std::string row(rowBytes, '\xff');
    // Filter type 0, so the row's bytes are the pixels themselves; all bits set is white in 1-bit
    // grey.
    row[0] = 0;
    std::string compressed;
    std::vector<unsigned char> out(1 << 16);
    for (uint32_t y = 0; y < side; ++y)
    {
        // deflate() moves this pointer on as it reads, so it is set back for each row. All rows
        // are the same, which is why one buffer is enough.
        z.next_in = reinterpret_cast<Bytef*>(row.data());
        z.avail_in = rowBytes;
        // Only the last row finishes the stream; finishing earlier would end it with rows missing.
        const int flush = y + 1 == side ? Z_FINISH : Z_NO_FLUSH;
        // A completely filled output buffer may mean that more is waiting, so deflate() is called
        // again until it leaves room. On the last row this also brings out the end of the stream.
        do
        {
            z.next_out = out.data();
            z.avail_out = out.size();
            deflate(&z, flush);
            compressed.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    PngChunk(png, "IDAT", compressed);
    PngChunk(png, "IEND", "");
    return png;
}

TEST(ImageHeader, SizesOfEachFormat)
{
    struct Case
    {
        wxBitmapType type;
        ImageFormat format;
    } cases[] = {
        {wxBITMAP_TYPE_PNG, ImageFormat::Png},   {wxBITMAP_TYPE_JPEG, ImageFormat::Jpeg},
        {wxBITMAP_TYPE_BMP, ImageFormat::Bmp},
        {wxBITMAP_TYPE_TIFF, ImageFormat::Tiff}, {wxBITMAP_TYPE_TGA, ImageFormat::Tga},
    };
    for (const auto& c : cases)
    {
        bool ok = false;
        // Width and height differ, so a reader that swaps them is caught.
        const ImageHeaderInfo info = Header(Encode(37, 21, c.type), &ok);
        EXPECT_TRUE(ok) << int(c.type);
        EXPECT_EQ(info.format, c.format) << int(c.type);
        EXPECT_EQ(info.width, 37) << int(c.type);
        EXPECT_EQ(info.height, 21) << int(c.type);
        EXPECT_TRUE(IsDecodableImage(info, kMaxImagePixels)) << int(c.type);
    }
    // The toolkit writes no GIF of a true-colour picture: a header made by hand.
    const ImageHeaderInfo gif = Header(std::string("GIF89a\x25\x00\x15\x00\x00\x00\x00", 13));
    EXPECT_EQ(gif.format, ImageFormat::Gif);
    // GIF sizes are two bytes with the low one first: 25 00 is 37 and 15 00 is 21.
    EXPECT_EQ(gif.width, 37);
    EXPECT_EQ(gif.height, 21);
}

TEST(ImageHeader, CutOffBrokenAndHugeAreRefused)
{
    // Both are whole files from which the rows below cut pieces. The first 20 bytes of the PNG are
    // the signature, the chunk's length and type, and the width; the height is already missing.
    const std::string png = Encode(64, 64, wxBITMAP_TYPE_PNG), jpeg = Encode(64, 64, wxBITMAP_TYPE_JPEG);
    struct Case
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"png cut in its data", png.substr(0, png.size() / 2)},
        {"png cut in its header", png.substr(0, 20)},
        {"jpeg cut before its frame", jpeg.substr(0, 30)},
        {"random bytes", std::string("\x13\x57\x9b\xdf\x02\x46\x8a\xce\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa", 18)},
        {"empty", ""},
        {"30000 x 30000", HugePng()},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(IsDecodableImage(Header(c.bytes), kMaxImagePixels)) << c.what;
    // Index 5 is the 30000 x 30000 row, so the order of the table matters here. The file's size
    // gives no warning: only the header shows the 900 million pixels.
    EXPECT_LT(cases[5].bytes.size(), 200u * 1024) << "the huge picture is a small file";
}

TEST(ImageHeader, LoadingRefusesBeforeDecoding)
{
    testutil::TempDir dir;
    const std::string jpeg = Encode(64, 64, wxBITMAP_TYPE_JPEG);
    ASSERT_TRUE(testutil::WriteFile(dir.File("ok.jpg"), jpeg));
    ASSERT_TRUE(testutil::WriteFile(dir.File("cut.jpg"), jpeg.substr(0, jpeg.size() / 2)));
    // Cut in its last rows: the header is whole, the decoder finds the data short.
    ASSERT_TRUE(testutil::WriteFile(dir.File("end.jpg"), jpeg.substr(0, jpeg.size() - 40)));
    ASSERT_TRUE(testutil::WriteFile(dir.File("huge.png"), HugePng()));
    ASSERT_TRUE(testutil::WriteFile(dir.File("named.png"), Encode(8, 8, wxBITMAP_TYPE_BMP)));
    // One image for all calls: after each success it holds a picture, and the checks below show
    // that a failed load clears it instead of leaving the old one.
    wxImage image;
    EXPECT_TRUE(LoadImageFromLocation(dir.File("ok.jpg"), image));
    EXPECT_EQ(image.GetWidth(), 64);
    EXPECT_TRUE(LoadImageFromLocation(dir.File("named.png"), image)) << "the content decides, not the name";
    EXPECT_FALSE(LoadImageFromLocation(dir.File("cut.jpg"), image));
    EXPECT_FALSE(image.IsOk());
    EXPECT_FALSE(LoadImageFromLocation(dir.File("end.jpg"), image));
    EXPECT_FALSE(image.IsOk());
    EXPECT_FALSE(LoadImageFromLocation(dir.File("huge.png"), image));
    // A type given by the caller is binding: a good JPEG is not loaded when PNG is asked for.
    EXPECT_FALSE(LoadImageFromLocation(dir.File("ok.jpg"), image, wxBITMAP_TYPE_PNG));
}
