#pragma once
// JPEG decoding at a reduced scale: libjpeg-turbo can leave out most of the work for a picture
// that is only wanted small (thumbnails), decoding directly at 1/2, 1/4 or 1/8 of its size.
#include <cstddef>

#include <wx/image.h>

namespace platform {

// True for data that starts like a JPEG file.
bool LooksLikeJpeg(const void* data, size_t length);

// Width and height from the JPEG's header, without decoding; false for data that is no JPEG.
bool ReadJpegSize(const void* data, size_t length, int& width, int& height);

// Decodes at the smallest of 1/1, 1/2, 1/4, 1/8 of the size that still fits a width x height
// box no smaller than fitting the whole picture would: scaling it into that box afterwards
// loses nothing. Pictures of more than maxPixels (full size) are refused. False, with image
// left untouched, for anything that is not a JPEG this decoder can read (CMYK, damaged...).
bool DecodeJpegForBox(const void* data, size_t length, int width, int height, long long maxPixels,
                      wxImage& image);

// The scale denominator DecodeJpegForBox would use (1, 2, 4 or 8).
int JpegScaleForBox(int pictureWidth, int pictureHeight, int width, int height);

} // namespace platform
