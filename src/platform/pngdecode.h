#pragma once
// PNG decoding for the program's own pictures: row by row straight into the image's colour
// and alpha planes, without the toolkit's per-row buffers and per-pixel pass (half the memory
// touched and less than half the time for the icon atlases decoded at each start).
#include <cstddef>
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

// Reads up to size bytes into buffer and says how many it read (0 at the end or on failure).
using PngReader = std::function<size_t(void* buffer, size_t size)>;

// Decodes a PNG of any kind but interlaced row by row, averaging each band of rows straight into
// a picture reduced by the largest whole factor that still covers a width x height box (no box,
// 0 x 0: full size), so memory stays near the size of the result whatever the picture's size.
// A DecodeCancelScope (platform/jpegdecode.h) of the thread is asked between rows. False, with
// image left untouched, for interlaced pictures, more than maxPixels pixels, damaged data and
// cancelled decodes.
bool DecodePngForBox(const PngReader& read, int width, int height, long long maxPixels, wxImage& image);

} // namespace platform
