#pragma once
// What a picture file says about itself before it is decoded: its format and size from the
// header, and for PNG and JPEG whether the file runs to its end. A few kilobytes can declare
// a picture of gigapixels, and decoders allocate what the header asks for, so pictures are
// measured first and refused above a limit; a cut-off file is refused instead of being shown
// half grey.
#include <cstddef>
#include <cstdint>
#include <functional>

enum class ImageFormat
{
    Unknown,
    Png,
    Jpeg,
    Gif,
    Bmp,
    Tiff,
    Tga,
};

struct ImageHeaderInfo
{
    ImageFormat format = ImageFormat::Unknown;
    int64_t width = 0;
    int64_t height = 0;
    bool complete = false; // the structure could be followed to its end
};

// Reads up to size bytes at offset into buffer; returns how many it read (0 past the end).
using ImageByteReader = std::function<size_t(uint64_t offset, void* buffer, size_t size)>;

// A reader over bytes in memory (which must outlive it).
ImageByteReader MemoryByteReader(const void* data, size_t length);

// False when the format is not one of the above or its header is cut off or broken.
bool ReadImageHeader(const ImageByteReader& read, ImageHeaderInfo& info);

// True when the picture may be decoded: a known format with a readable header, a size of at
// least 1 x 1 and at most maxPixels, and (PNG, JPEG) nothing cut off.
bool IsDecodableImage(const ImageHeaderInfo& info, int64_t maxPixels);
