#include "platform/jpegdecode.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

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

thread_local DecodeCancelScope* tCancelScope = nullptr;
thread_local const std::function<bool()>* tCancelled = nullptr;

// Called by libjpeg between scans and rows: ends a decode that costs more than a picture may.
void OnProgress(j_common_ptr info)
{
    if (info->is_decompressor)
    {
        const auto* d = reinterpret_cast<j_decompress_ptr>(info);
        const long long scans = d->input_scan_number;
        if (scans > kMaxJpegScans || scans * d->image_width * d->image_height > kMaxJpegScanPixels)
            std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
    }
    if (DecodeCancelled())
        std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Reads the picture through the caller's reader a buffer at a time: nothing after what the decode
// needs is read, and no more than a bound that follows the picture's size.
struct ReaderSource
{
    jpeg_source_mgr base{};
    const JpegReader* read = nullptr;
    std::vector<unsigned char> buffer;
    uint64_t total = 0;
    uint64_t limit = kMaxJpegHeaderBytes;
    bool cutOff = false; // the data ended before the picture did
};

void Fail(j_decompress_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr info)
{
    auto* s = reinterpret_cast<ReaderSource*>(info->src);
    if (s->total > s->limit || DecodeCancelled())
        Fail(info);
    const size_t n = s->cutOff ? 0 : (*s->read)(s->buffer.data(), s->buffer.size());
    if (n == 0 || n > s->buffer.size())
    {
        // As libjpeg's own sources do: an end marker, so that the decoder ends; the picture is
        // then refused.
        static const JOCTET end[2] = {0xFF, JPEG_EOI};
        s->cutOff = true;
        s->base.next_input_byte = end;
        s->base.bytes_in_buffer = 2;
        return TRUE;
    }
    s->total += n;
    s->base.next_input_byte = s->buffer.data();
    s->base.bytes_in_buffer = n;
    return TRUE;
}

void SkipInput(j_decompress_ptr info, long count)
{
    auto* s = reinterpret_cast<ReaderSource*>(info->src);
    while (count > 0 && !s->cutOff)
    {
        if (s->base.bytes_in_buffer == 0)
            FillInput(info);
        const size_t step = std::min<size_t>(static_cast<size_t>(count), s->base.bytes_in_buffer);
        s->base.next_input_byte += step;
        s->base.bytes_in_buffer -= step;
        count -= static_cast<long>(step);
    }
}

void AttachReader(j_decompress_ptr info, ReaderSource& source, const JpegReader& read)
{
    source.read = &read;
    source.buffer.resize(64 * 1024);
    source.base.init_source = InitSource;
    source.base.fill_input_buffer = FillInput;
    source.base.skip_input_data = SkipInput;
    source.base.resync_to_restart = jpeg_resync_to_restart;
    source.base.term_source = TermSource;
    info->src = &source.base;
}

JpegReader MemoryReader(const void* data, size_t length)
{
    return [bytes = static_cast<const unsigned char*>(data), left = length](void* buffer, size_t size) mutable {
        const size_t n = std::min(size, left);
        std::memcpy(buffer, bytes, n);
        bytes += n;
        left -= n;
        return n;
    };
}

} // namespace

DecodeCancelScope::DecodeCancelScope(std::function<bool()> cancelled)
    : m_cancelled(std::move(cancelled)), m_outer(tCancelScope)
{
    tCancelScope = this;
    tCancelled = &m_cancelled;
}

DecodeCancelScope::~DecodeCancelScope()
{
    tCancelScope = m_outer;
    tCancelled = m_outer ? &m_outer->m_cancelled : nullptr;
}

bool DecodeCancelled()
{
    return tCancelled && (*tCancelled)();
}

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
struct JpegDecode
{
    jpeg_decompress_struct info;
    ErrorManager err;
    jpeg_progress_mgr progress{};
    ReaderSource source;
    std::vector<unsigned char> cmykRow;
    bool created = false;
    ~JpegDecode()
    {
        if (created)
            jpeg_destroy_decompress(&info);
    }
};

// False for data that is no JPEG or is refused; pixels may then hold a partly decoded buffer.
bool Run(JpegDecode& d, const JpegReader& read, int width, int height, long long maxPixels, bool headerOnly,
         int& outW, int& outH, unsigned char*& pixels)
{
    d.info.err = jpeg_std_error(&d.err.base);
    d.err.base.error_exit = OnError;
    d.err.base.emit_message = OnMessage;
    if (setjmp(d.err.jump))
        return false;
    jpeg_create_decompress(&d.info);
    d.created = true;
    d.progress.progress_monitor = OnProgress;
    d.info.progress = &d.progress;
    AttachReader(&d.info, d.source, read);
    if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK || d.source.cutOff)
        return false;
    const long long fullW = d.info.image_width, fullH = d.info.image_height;
    if (fullW <= 0 || fullH <= 0)
        return false;
    d.source.limit = d.source.total + kMaxJpegHeaderBytes + kMaxJpegBytesPerPixel * uint64_t(fullW * fullH);
    if (headerOnly)
    {
        outW = static_cast<int>(fullW);
        outH = static_cast<int>(fullH);
        return true;
    }
    if (maxPixels > 0 && fullW * fullH > maxPixels)
        return false;
    // libjpeg has no RGB conversion for CMYK: those come out as CMYK and are converted here.
    const bool cmyk = d.info.jpeg_color_space == JCS_CMYK || d.info.jpeg_color_space == JCS_YCCK;
    d.info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    d.info.scale_num = 1;
    d.info.scale_denom = static_cast<unsigned>(JpegScaleForBox(int(fullW), int(fullH), width, height));
    d.info.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&d.info);
    if (d.info.output_components != (cmyk ? 4 : 3))
        return false;
    outW = static_cast<int>(d.info.output_width);
    outH = static_cast<int>(d.info.output_height);
    // malloc: wxImage takes the buffer over and frees it with free().
    pixels = static_cast<unsigned char*>(std::malloc(size_t(outW) * size_t(outH) * 3));
    if (!pixels)
        return false;
    d.cmykRow.resize(cmyk ? size_t(outW) * 4 : 0);
    // Adobe's encoders write CMYK inverted.
    const bool inverted = d.info.saw_Adobe_marker;
    while (d.info.output_scanline < d.info.output_height)
    {
        unsigned char* out = pixels + size_t(d.info.output_scanline) * size_t(outW) * 3;
        JSAMPROW row = cmyk ? d.cmykRow.data() : out;
        jpeg_read_scanlines(&d.info, &row, 1);
        for (size_t x = 0; cmyk && x < size_t(outW); ++x)
        {
            const unsigned char* in = &d.cmykRow[x * 4];
            const unsigned k = inverted ? in[3] : 255u - in[3];
            for (int c = 0; c < 3; ++c)
                out[x * 3 + c] = static_cast<unsigned char>((inverted ? in[c] : 255u - in[c]) * k / 255u);
        }
    }
    // What follows the last row (a trailer, or gigabytes of nothing) is not read: the decoder's
    // own end would read up to the end marker.
    return !d.source.cutOff;
}

} // namespace

bool ReadJpegSize(const void* data, size_t length, int& width, int& height)
{
    if (!LooksLikeJpeg(data, length))
        return false;
    JpegDecode d;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    if (!Run(d, MemoryReader(data, length), 0, 0, 0, true, w, h, pixels))
        return false;
    width = w;
    height = h;
    return true;
}

bool DecodeJpegForBox(const void* data, size_t length, int width, int height, long long maxPixels, wxImage& image)
{
    if (!LooksLikeJpeg(data, length))
        return false;
    return DecodeJpegForBox(MemoryReader(data, length), width, height, maxPixels, image);
}

bool DecodeJpegForBox(const JpegReader& read, int width, int height, long long maxPixels, wxImage& image)
{
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    bool ok;
    {
        JpegDecode d;
        ok = Run(d, read, width, height, maxPixels, false, w, h, pixels);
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
