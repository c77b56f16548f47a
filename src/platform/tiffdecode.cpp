/*
 * Lets libtiff open a picture through the caller's byte reader and asks it for the size of the
 * first directory. TiffSource carries the reader, the length and the current position; libtiff
 * passes it back to each callback as the handle.
 */
#include "platform/tiffdecode.h"

#include <memory>

#include <tiffio.h>

namespace platform {

namespace {

struct TiffSource
{
    // Borrowed from the caller of ReadTiffSize, like the source itself, which lives on that
    // function's stack until TIFFClose.
    const TiffByteReader* read;
    uint64_t length;
    uint64_t at = 0;
};

tmsize_t Read(thandle_t handle, void* buffer, tmsize_t size)
{
    auto* s = static_cast<TiffSource*>(handle);
    if (size <= 0)
        return 0;
    const size_t got = (*s->read)(s->at, buffer, static_cast<size_t>(size));
    s->at += got;
    return static_cast<tmsize_t>(got);
}

tmsize_t Write(thandle_t, void*, tmsize_t)
{
    return 0;
}

toff_t Seek(thandle_t handle, toff_t offset, int whence)
{
    auto* s = static_cast<TiffSource*>(handle);
    switch (whence)
    {
    case SEEK_SET: s->at = offset; break;
    case SEEK_CUR: s->at += offset; break;
    // The offset is unsigned, so a negative one arrives wrapped and the addition wraps back:
    // length 1000 with -8 gives 992.
    case SEEK_END: s->at = s->length + offset; break;
    default: return static_cast<toff_t>(-1);
    }
    return s->at;
}

int Close(thandle_t)
{
    return 0;
}

toff_t Size(thandle_t handle)
{
    return static_cast<TiffSource*>(handle)->length;
}

// Damaged or odd files are no one's message here.
int Quiet(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

} // namespace

bool ReadTiffSize(const TiffByteReader& read, uint64_t length, int64_t& width, int64_t& height)
{
    TiffSource source{&read, length};
    std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                          TIFFOpenOptionsFree);
    if (!options)
        return false;
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), Quiet, nullptr);
    // "m": no memory mapping; the reader is all there is.
    TIFF* tif = TIFFClientOpenExt("picture", "rm", &source, Read, Write, Seek, Close, Size, nullptr, nullptr,
                                  options.get());
    if (!tif)
        return false;
    // TIFFGetField writes through untyped variadic pointers, so these must have exactly the 32-bit
    // type it stores for both tags.
    uint32_t w = 0, h = 0;
    const bool ok = TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) == 1 && TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) == 1;
    TIFFClose(tif);
    if (!ok)
        return false;
    // The results are written only here, so on failure the caller's values stay as they were.
    width = w;
    height = h;
    return true;
}

} // namespace platform
