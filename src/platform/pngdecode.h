#pragma once
// PNG decoding for the program's own pictures: row by row straight into the image's colour
// and alpha planes, without the toolkit's per-row buffers and per-pixel pass (half the memory
// touched and less than half the time for the icon atlases decoded at each start).
#include <cstddef>
#include <cstdint>
#include <functional>

#include <wx/image.h>

namespace platform {

// True for data that starts with the PNG signature.
bool LooksLikePng(const void* data, size_t length);

// Decodes an 8-bit RGB (without a transparent colour) or RGBA PNG that is not interlaced, with
// alpha where an RGBA picture is not opaque everywhere (as the toolkit's decoder gives it).
// False, with image left untouched, for any other kind, for more than maxPixels pixels and for
// damaged data: the toolkit's decoder handles those.
bool DecodePlainPng(const void* data, size_t length, long long maxPixels, wxImage& image);

// The same kinds of picture as DecodePlainPng, decoded a band of rows at a time into planes of
// the picture's full size (colour as DecodePlainPng gives it, alpha kept even where opaque): the
// pages of rows not decoded yet are never touched, so a caller that needs only the top of a
// picture pays for that part. The data must outlive the decoder. Not thread-safe.
class PngRowDecoder
{
public:
    // Fails (IsOk false) for the kinds DecodePlainPng refuses.
    PngRowDecoder(const void* data, size_t length, long long maxPixels);
    ~PngRowDecoder();
    PngRowDecoder(const PngRowDecoder&) = delete;
    PngRowDecoder& operator=(const PngRowDecoder&) = delete;

    // False once the data proved damaged, also part-way through.
    bool IsOk() const;
    int Width() const;
    int Height() const;
    bool HasAlpha() const;
    int RowsDone() const;
    // Decodes the rows up to rows (clamped to the height); false when the data is damaged.
    bool DecodeTo(int rows);
    // Row-major planes of the whole picture; only rows below RowsDone() hold pixels.
    const unsigned char* Rgb() const;
    const unsigned char* Alpha() const; // null without alpha

private:
    struct State;
    State* m_state;
};

// Reads up to size bytes into buffer and says how many it read (0 at the end or on failure).
using PngReader = std::function<size_t(void* buffer, size_t size)>;

// The most a decode reads besides the rows' data (skipped text and the like).
inline constexpr uint64_t kMaxPngHeaderBytes = 256u << 20;

// Decodes a PNG of any kind row by row, averaging each band of rows straight into a picture
// reduced by the largest whole factor that still covers a width x height box (no box, 0 x 0: full
// size), so memory stays near the size of the result whatever the picture's size; an interlaced
// picture, whose passes each cover all of it, is held whole and refused above
// maxInterlacedPixels. Text and other ancillary chunks are skipped unread, and no more is read
// than the rows' data can take. A DecodeCancelScope (platform/jpegdecode.h) of the thread is
// asked between rows and reads. False, with image left untouched, for more than maxPixels
// pixels, damaged data and cancelled decodes.
bool DecodePngForBox(const PngReader& read, int width, int height, long long maxPixels, long long maxInterlacedPixels,
                     wxImage& image);

} // namespace platform
