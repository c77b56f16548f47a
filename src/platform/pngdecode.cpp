#include "platform/pngdecode.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <png.h>

namespace platform {

namespace {

struct Source
{
    const unsigned char* data;
    size_t left;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t length)
{
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (length > source->left)
        png_error(png, "truncated");
    std::memcpy(out, source->data, length);
    source->data += length;
    source->left -= length;
}

// libpng's own handlers print; damaged data is no one's message here.
[[noreturn]] void OnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Everything with a destructor lives outside the function that calls setjmp.
struct Decode
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<unsigned char> row;
    unsigned char* rgb = nullptr; // malloc: wxImage takes the planes over and frees them
    unsigned char* alpha = nullptr;
    ~Decode()
    {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        std::free(rgb);
        std::free(alpha);
    }
};

bool Run(Decode& d, Source& source, long long maxPixels, int& width, int& height)
{
    if (setjmp(png_jmpbuf(d.png)))
        return false;
    png_set_read_fn(d.png, &source, ReadFromMemory);
    png_read_info(d.png, d.info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(d.png, d.info, &w, &h, &depth, &colour, &interlace, nullptr, nullptr);
    const bool hasAlpha = colour == PNG_COLOR_TYPE_RGB_ALPHA;
    if (depth != 8 || (colour != PNG_COLOR_TYPE_RGB && !hasAlpha) || interlace != PNG_INTERLACE_NONE)
        return false;
    if (png_get_valid(d.png, d.info, PNG_INFO_tRNS))
        return false; // a transparent colour: the toolkit makes its alpha

    if (w == 0 || h == 0 || static_cast<long long>(w) * h > maxPixels)
        return false;
    const size_t pixels = size_t(w) * h;
    d.rgb = static_cast<unsigned char*>(std::malloc(pixels * 3));
    d.alpha = hasAlpha ? static_cast<unsigned char*>(std::malloc(pixels)) : nullptr;
    if (!d.rgb || (hasAlpha && !d.alpha))
        return false;
    if (!hasAlpha)
    {
        for (png_uint_32 y = 0; y < h; ++y)
            png_read_row(d.png, d.rgb + size_t(y) * w * 3, nullptr);
    }
    else
    {
        d.row.resize(size_t(w) * 4);
        for (png_uint_32 y = 0; y < h; ++y)
        {
            png_read_row(d.png, d.row.data(), nullptr);
            unsigned char* out = d.rgb + size_t(y) * w * 3;
            unsigned char* a = d.alpha + size_t(y) * w;
            const unsigned char* in = d.row.data();
            for (png_uint_32 x = 0; x < w; ++x, in += 4, out += 3)
            {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                a[x] = in[3];
            }
        }
    }
    png_read_end(d.png, nullptr);
    // As the toolkit's decoder does: an alpha channel that is opaque everywhere is dropped.
    if (d.alpha && std::all_of(d.alpha, d.alpha + pixels, [](unsigned char a) { return a == 255; }))
    {
        std::free(d.alpha);
        d.alpha = nullptr;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

} // namespace

bool LooksLikePng(const void* data, size_t length)
{
    return length >= 8 && png_sig_cmp(static_cast<png_const_bytep>(data), 0, 8) == 0;
}

bool DecodePlainPng(const void* data, size_t length, long long maxPixels, wxImage& image)
{
    if (!LooksLikePng(data, length))
        return false;
    Decode d;
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!d.png)
        return false;
    d.info = png_create_info_struct(d.png);
    if (!d.info)
        return false;
    Source source{static_cast<const unsigned char*>(data), length};
    int width = 0, height = 0;
    if (!Run(d, source, maxPixels, width, height))
        return false;
    image.Create(width, height, d.rgb, d.alpha);
    d.rgb = d.alpha = nullptr;
    return image.IsOk();
}

} // namespace platform
