#pragma once
// What a picture file says about itself before it is decoded: its format and size from the
// header, for PNG whether the file runs to its end, for JPEG whether its header does. A few kilobytes can declare
// a picture of gigapixels, and decoders allocate what the header asks for, so pictures are
// measured first and refused above a limit; a cut-off file is refused instead of being shown
// half grey.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

enum class ImageFormat
{
    Unknown,
    Png,
    Jpeg,
    Gif,
    Bmp,
    Tiff,
    Tga,
    Ico,
};

struct ImageHeaderInfo
{
    ImageFormat format = ImageFormat::Unknown;
    int64_t width = 0;
    int64_t height = 0;
    bool complete = false; // the structure could be followed to its end
    // GIF: the frames found, and where the first frame's data ends (the trailer may follow it).
    int frames = 0;
    uint64_t firstFrameEnd = 0;
};

// One picture of an icon file, with the size its own header gives (the one its decoder makes).
struct IcoEntry
{
    uint64_t offset = 0;
    uint64_t size = 0;
    int64_t width = 0;
    int64_t height = 0;
    bool png = false;
};

// Reads up to size bytes at offset into buffer; returns how many it read (0 past the end).
using ImageByteReader = std::function<size_t(uint64_t offset, void* buffer, size_t size)>;

// A reader over bytes in memory (which must outlive it).
ImageByteReader MemoryByteReader(const void* data, size_t length);

// False when the format is not one of the above or its header is cut off or broken. The size is
// the one the decoder will make: a GIF's is that of its largest frame (frames may be larger than
// the screen they are said to be drawn on), an icon's that of its largest picture, each read
// from the picture's own header; a TIFF's is left for libtiff to read (platform::ReadTiffSize).
bool ReadImageHeader(const ImageByteReader& read, ImageHeaderInfo& info);

// The pictures of an icon file; false for anything else and for a broken directory. An entry
// whose header cannot be read gets the size 0 x 0.
bool ReadIcoEntries(const ImageByteReader& read, std::vector<IcoEntry>& entries);

// True when the picture may be decoded: a known format with a readable header, a size of at
// least 1 x 1 and at most maxPixels, and (PNG, JPEG header) nothing cut off.
bool IsDecodableImage(const ImageHeaderInfo& info, int64_t maxPixels);
