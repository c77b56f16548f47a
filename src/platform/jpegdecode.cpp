#include "platform/jpegdecode.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace platform {

namespace {

// libjpeg's default error handler ends the process; ours jumps back to the decoder.
struct ErrorManager
{
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void OnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void OnMessage(j_common_ptr, int) {} // warnings about damaged data are not shown anywhere

} // namespace

bool LooksLikeJpeg(const void* data, size_t length)
{
    const auto* p = static_cast<const unsigned char*>(data);
    return length >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF;
}

int JpegScaleForBox(int pictureWidth, int pictureHeight, int width, int height)
{
    if (pictureWidth <= 0 || pictureHeight <= 0 || width <= 0 || height <= 0)
        return 1;
    // The size fitting gives: the smaller of the two ratios, never enlarged.
    const double fit = std::min({1.0, double(width) / pictureWidth, double(height) / pictureHeight});
    int denom = 1;
    for (int d : {2, 4, 8})
    {
        // libjpeg rounds scaled sizes up; the decoded picture must stay at least the fitted size.
        const long long w = (pictureWidth + d - 1) / d, h = (pictureHeight + d - 1) / d;
        if (w >= pictureWidth * fit && h >= pictureHeight * fit)
            denom = d;
    }
    return denom;
}

namespace {

// Everything with a destructor lives outside the function that calls setjmp.
struct Decode
{
    jpeg_decompress_struct info;
    ErrorManager err;
    bool created = false;
    ~Decode()
    {
        if (created)
            jpeg_destroy_decompress(&info);
    }
};

// False for data that is no JPEG or is refused; pixels may then hold a partly decoded buffer.
bool Run(Decode& d, const void* data, size_t length, int width, int height, long long maxPixels, bool headerOnly,
         int& outW, int& outH, unsigned char*& pixels)
{
    d.info.err = jpeg_std_error(&d.err.base);
    d.err.base.error_exit = OnError;
    d.err.base.emit_message = OnMessage;
    if (setjmp(d.err.jump))
        return false;
    jpeg_create_decompress(&d.info);
    d.created = true;
    jpeg_mem_src(&d.info, static_cast<const unsigned char*>(data), static_cast<unsigned long>(length));
    if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK)
        return false;
    const long long fullW = d.info.image_width, fullH = d.info.image_height;
    if (fullW <= 0 || fullH <= 0)
        return false;
    if (headerOnly)
    {
        outW = static_cast<int>(fullW);
        outH = static_cast<int>(fullH);
        return true;
    }
    if (maxPixels > 0 && fullW * fullH > maxPixels)
        return false;
    if (d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK)
        return false; // no RGB conversion for these in libjpeg: the general loader handles them
    d.info.out_color_space = JCS_RGB;
    d.info.scale_num = 1;
    d.info.scale_denom = static_cast<unsigned>(JpegScaleForBox(int(fullW), int(fullH), width, height));
    d.info.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&d.info);
    if (d.info.output_components != 3)
        return false;
    outW = static_cast<int>(d.info.output_width);
    outH = static_cast<int>(d.info.output_height);
    // malloc: wxImage takes the buffer over and frees it with free().
    pixels = static_cast<unsigned char*>(std::malloc(size_t(outW) * size_t(outH) * 3));
    if (!pixels)
        return false;
    while (d.info.output_scanline < d.info.output_height)
    {
        JSAMPROW row = pixels + size_t(d.info.output_scanline) * size_t(outW) * 3;
        jpeg_read_scanlines(&d.info, &row, 1);
    }
    jpeg_finish_decompress(&d.info);
    return true;
}

} // namespace

bool ReadJpegSize(const void* data, size_t length, int& width, int& height)
{
    if (!LooksLikeJpeg(data, length))
        return false;
    Decode d;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    if (!Run(d, data, length, 0, 0, 0, true, w, h, pixels))
        return false;
    width = w;
    height = h;
    return true;
}

bool DecodeJpegForBox(const void* data, size_t length, int width, int height, long long maxPixels, wxImage& image)
{
    if (!LooksLikeJpeg(data, length))
        return false;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    bool ok;
    {
        Decode d;
        ok = Run(d, data, length, width, height, maxPixels, false, w, h, pixels);
    }
    if (!ok)
    {
        std::free(pixels); // a damaged picture ends the decode half way
        return false;
    }
    image = wxImage(w, h, pixels, false);
    return image.IsOk();
}

} // namespace platform
