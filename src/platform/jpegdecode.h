#pragma once
// JPEG decoding at a reduced scale: libjpeg-turbo can leave out most of the work for a picture
// that is only wanted small (thumbnails), decoding directly at 1/2, 1/4 or 1/8 of its size.
#include <cstddef>
#include <cstdint>
#include <functional>

#include <wx/image.h>

namespace platform {

// True for data that starts like a JPEG file.
bool LooksLikeJpeg(const void* data, size_t length);

// Width and height from the JPEG's header, without decoding; false for data that is no JPEG.
bool ReadJpegSize(const void* data, size_t length, int& width, int& height);

// A progressive picture may repeat its scans thousands of times, each a pass over the whole
// picture: one with more scans than any encoder writes, or whose scans cover more pixels in all
// than 15 scans of the largest picture allowed, is refused.
inline constexpr int kMaxJpegScans = 100;
inline constexpr long long kMaxJpegScanPixels = 1'500'000'000;

// Reads up to size bytes into buffer and says how many it read (0 at the end or on failure).
using JpegReader = std::function<size_t(void* buffer, size_t size)>;
// The most a decode reads: the header's segments, and then what the picture's pixels can take
// (many times what any encoder writes), so that a file that goes on and on is not read to its end.
inline constexpr uint64_t kMaxJpegHeaderBytes = 64u << 20;
inline constexpr uint64_t kMaxJpegBytesPerPixel = 16;

// While one exists, JPEG and PNG decodes on its thread stop (as failed) once cancelled returns
// true; it is asked between scans and rows. Nested scopes: the innermost holds.
class DecodeCancelScope
{
public:
    explicit DecodeCancelScope(std::function<bool()> cancelled);
    ~DecodeCancelScope();
    DecodeCancelScope(const DecodeCancelScope&) = delete;
    DecodeCancelScope& operator=(const DecodeCancelScope&) = delete;

private:
    std::function<bool()> m_cancelled;
    DecodeCancelScope* m_outer;
};

// Whether the innermost DecodeCancelScope of this thread asks its decode to stop.
bool DecodeCancelled();

// Decodes at the smallest of 1/1, 1/2, 1/4, 1/8 of the size that still fits a width x height
// box no smaller than fitting the whole picture would: scaling it into that box afterwards
// loses nothing (no box, 0 x 0: full size). CMYK pictures come out as RGB. Pictures of more
// than maxPixels (full size) or kMaxJpegScans scans, and cancelled decodes, are refused. False,
// with image left untouched, for anything that is not a JPEG this decoder can read.
bool DecodeJpegForBox(const void* data, size_t length, int width, int height, long long maxPixels,
                      wxImage& image);

// As above, reading the picture through read from its start; a picture whose data ends before
// its last row is refused, and nothing after its last row is read.
bool DecodeJpegForBox(const JpegReader& read, int width, int height, long long maxPixels, wxImage& image);

// The scale denominator DecodeJpegForBox would use (1, 2, 4 or 8).
int JpegScaleForBox(int pictureWidth, int pictureHeight, int width, int height);

} // namespace platform
