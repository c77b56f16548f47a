#pragma once
// The first frame of a GIF, decoded here rather than by the toolkit, whose decoder reads every
// frame and cannot be stopped: the work follows the frame's pixels (codes that make no pixels,
// such as endless clear codes, end the decode), and a DecodeCancelScope (platform/jpegdecode.h)
// of the thread is asked between rows.
#include <cstddef>

#include <wx/image.h>

namespace platform {

// The most LZW codes a frame may take for each of its pixels (plus a table's worth): real
// encoders write at most one code per pixel and a clear code every few thousand.
inline constexpr long long kMaxGifCodesPerPixel = 2;

// Decodes the first frame of the GIF in data (which needs to hold only up to that frame's end)
// at the frame's own size, as the toolkit gives it: a transparent colour becomes the mask colour
// (255, 0, 255). False, with image left untouched, for damaged data, a frame of more than
// maxPixels pixels, too many codes, and cancelled decodes.
bool DecodeGifFirstFrame(const void* data, size_t length, long long maxPixels, wxImage& image);

} // namespace platform
