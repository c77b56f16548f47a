#pragma once
// The one way a picture from outside the program is decoded. Its size is learnt from the decoder
// that will decode it (libtiff's own tags, every GIF frame's rectangle, the PNG and JPEG headers,
// each icon picture's own header) before anything is allocated; an animation gives its first
// frame only; what costs more than the budget is decoded reduced into the box where the format
// allows it (JPEG, PNG) and refused otherwise. The cost follows the pixels too: PNG, GIF and JPEG
// are decoded by the program's own code, which skips text chunks, bounds a GIF's codes and a
// JPEG's scans and reads no more of a file than the picture can take; these stop between rows
// and scans when the thread's platform::DecodeCancelScope asks them to. The toolkit's decoders
// (TIFF, BMP, TGA, icon bitmaps) run on a thread of their own that a cancelled decode leaves
// behind. Meant for worker threads; on the GUI thread only with a small budget.
#include <cstddef>
#include <vector>

#include <wx/image.h>
#include <wx/stream.h>

#include "app/imageheader.h"

// Pictures larger than this many pixels are not decoded (memory for one is 3 bytes a pixel).
constexpr long long kMaxImagePixels = 100'000'000;
// The most a picture may cost when it must be decoded whole.
constexpr long long kMaxUnscaledPixels = 32'000'000;
// Pictures the program stored itself (thumbnails, contact photos) are small; a larger one is
// not decoded on the GUI thread.
constexpr long long kMaxStoredPicturePixels = 4'000'000;

constexpr unsigned PictureFormatBit(ImageFormat format)
{
    return 1u << static_cast<unsigned>(format);
}
// Picture files: what the file kinds call pictures.
constexpr unsigned kFilePictureFormats = PictureFormatBit(ImageFormat::Png) | PictureFormatBit(ImageFormat::Jpeg) |
                                         PictureFormatBit(ImageFormat::Gif) | PictureFormatBit(ImageFormat::Bmp) |
                                         PictureFormatBit(ImageFormat::Tiff) | PictureFormatBit(ImageFormat::Tga);
// Pictures and page icons from the network.
constexpr unsigned kWebPictureFormats = PictureFormatBit(ImageFormat::Png) | PictureFormatBit(ImageFormat::Jpeg) |
                                        PictureFormatBit(ImageFormat::Gif) | PictureFormatBit(ImageFormat::Bmp) |
                                        PictureFormatBit(ImageFormat::Ico);

struct PictureBudget
{
    // The box the picture is shown in (0 x 0: its full size). A JPEG is decoded at the smallest
    // reduced scale that still covers it; a PNG above maxWholePixels is read band by band into
    // a picture reduced by a whole factor that still covers it.
    int width = 0;
    int height = 0;
    // Above this, formats that cannot be reduced while decoding (GIF, BMP, TIFF, TGA, icons,
    // interlaced PNGs) are refused.
    long long maxWholePixels = kMaxUnscaledPixels;
    // Above this, every picture is refused.
    long long maxPixels = kMaxImagePixels;
    unsigned formats = kFilePictureFormats;
};

// Decodes the picture in, which is read from its start (a stream that cannot seek is read into
// memory first). False, with image invalid, for anything refused, damaged or cancelled.
bool DecodePicture(wxInputStream& in, const PictureBudget& budget, wxImage& image);
bool DecodePictureData(const void* data, size_t length, const PictureBudget& budget, wxImage& image);

// One picture of an icon file held in data (entries from ReadIcoEntries), under the budget.
bool DecodeIconEntry(const void* data, size_t length, const IcoEntry& entry, const PictureBudget& budget,
                     wxImage& image);

// Decodes by the toolkit's decoders that were left to end by themselves and still run: the
// process then ends without the toolkit's clean-up, which they might still use.
int ToolkitDecodesRunning();
