#pragma once
// PNG decoding for the program's own pictures: row by row straight into the image's colour
// and alpha planes, without the toolkit's per-row buffers and per-pixel pass (half the memory
// touched and less than half the time for the icon atlases decoded at each start).
#include <cstddef>

#include <wx/image.h>

namespace platform {

// True for data that starts with the PNG signature.
bool LooksLikePng(const void* data, size_t length);

// Decodes an 8-bit RGB (without a transparent colour) or RGBA PNG that is not interlaced, with
// alpha where an RGBA picture is not opaque everywhere (as the toolkit's decoder gives it).
// False, with image left untouched, for any other kind, for more than maxPixels pixels and for
// damaged data: the toolkit's decoder handles those.
bool DecodePlainPng(const void* data, size_t length, long long maxPixels, wxImage& image);

} // namespace platform
