#include "platform/pngdecode.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <vector>

#include <png.h>

#include "platform/jpegdecode.h"

namespace platform {

namespace {

struct PngSource
{
    const unsigned char* data;
    size_t left;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t length)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->left)
        png_error(png, "truncated");
    std::memcpy(out, source->data, length);
    source->data += length;
    source->left -= length;
}

// A picture read through the caller's reader: what is read is counted, so that a file that goes
// on and on is not read to its end, and a cancelled decode ends at its next read.
struct PngInput
{
    const PngReader* read;
    uint64_t total = 0;
    uint64_t limit = kMaxPngHeaderBytes;
};

void ReadFromReader(png_structp png, png_bytep out, size_t length)
{
    auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
    if (input->total + length > input->limit || DecodeCancelled())
        png_error(png, "refused");
    while (length > 0)
    {
        const size_t got = (*input->read)(out, length);
        if (got == 0 || got > length)
            png_error(png, "truncated");
        out += got;
        length -= got;
        input->total += got;
    }
}

// Text, profiles and the like are skipped unread: hundreds of compressed text chunks once took
// minutes to inflate for a picture of 100 x 100. What is kept is bounded in number and size.
void LimitChunks(png_structp png)
{
    static const png_byte skipped[] = "tEXt\0zTXt\0iTXt\0iCCP\0sPLT\0eXIf\0";
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, skipped, 6);
    png_set_chunk_cache_max(png, 100);
    png_set_chunk_malloc_max(png, 8u << 20);
}

// libpng's own handlers print; damaged data is no one's message here.
[[noreturn]] void OnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Everything with a destructor lives outside the function that calls setjmp.
struct PngDecode
{
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<unsigned char> row;
    std::vector<uint64_t> sums; // a band's colour (weighted by alpha) and alpha per column of the result
    unsigned char* rgb = nullptr; // malloc: wxImage takes the planes over and frees them
    unsigned char* alpha = nullptr;
    ~PngDecode()
    {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        std::free(rgb);
        std::free(alpha);
    }
};

// As the toolkit's decoder does: an alpha channel that is opaque everywhere is dropped.
void DropOpaqueAlpha(PngDecode& d, size_t pixels)
{
    if (d.alpha && std::all_of(d.alpha, d.alpha + pixels, [](unsigned char a) { return a == 255; }))
    {
        std::free(d.alpha);
        d.alpha = nullptr;
    }
}

// Reads the header of a plain picture and makes its planes; inside its own setjmp. Paletted,
// grey, 16-bit, interlaced and transparent-colour pictures are left to the toolkit, which makes
// their alpha.
bool OpenRows(PngDecode& d, PngSource& source, long long maxPixels, png_uint_32& w, png_uint_32& h, bool& hasAlpha)
{
    if (setjmp(png_jmpbuf(d.png)))
        return false;
    png_set_read_fn(d.png, &source, ReadFromMemory);
    LimitChunks(d.png);
    png_read_info(d.png, d.info);
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(d.png, d.info, &w, &h, &depth, &colour, &interlace, nullptr, nullptr);
    hasAlpha = colour == PNG_COLOR_TYPE_RGB_ALPHA;
    if (depth != 8 || (colour != PNG_COLOR_TYPE_RGB && !hasAlpha) || interlace != PNG_INTERLACE_NONE ||
        png_get_valid(d.png, d.info, PNG_INFO_tRNS))
        return false;
    if (w == 0 || h == 0 || static_cast<long long>(w) * h > maxPixels)
        return false;
    // malloc rather than calloc's zeroing: the rows not decoded yet stay untouched pages.
    const size_t pixels = size_t(w) * h;
    d.rgb = static_cast<unsigned char*>(std::malloc(pixels * 3));
    d.alpha = hasAlpha ? static_cast<unsigned char*>(std::malloc(pixels)) : nullptr;
    if (hasAlpha)
        d.row.resize(size_t(w) * 4);
    return d.rgb && (!hasAlpha || d.alpha);
}

// Decodes rows [from, to); inside its own setjmp.
bool ReadRows(PngDecode& d, png_uint_32 w, png_uint_32 from, png_uint_32 to)
{
    if (setjmp(png_jmpbuf(d.png)))
        return false;
    for (png_uint_32 y = from; y < to; ++y)
    {
        if (!d.alpha)
        {
            png_read_row(d.png, d.rgb + size_t(y) * w * 3, nullptr);
            continue;
        }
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
    return true;
}

// The trailing chunks; inside its own setjmp.
bool ReadEnd(PngDecode& d)
{
    if (setjmp(png_jmpbuf(d.png)))
        return false;
    png_read_end(d.png, nullptr);
    return true;
}

bool Run(PngDecode& d, PngSource& source, long long maxPixels, int& width, int& height)
{
    png_uint_32 w = 0, h = 0;
    bool hasAlpha = false;
    if (!OpenRows(d, source, maxPixels, w, h, hasAlpha) || !ReadRows(d, w, 0, h) || !ReadEnd(d))
        return false;
    DropOpaqueAlpha(d, size_t(w) * h);
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// The largest whole factor by which the picture may shrink and still cover what fitting it into
// the box would give.
png_uint_32 ReductionForBox(png_uint_32 w, png_uint_32 h, int boxW, int boxH)
{
    if (boxW <= 0 || boxH <= 0)
        return 1;
    return std::max<png_uint_32>(1, std::max(w / png_uint_32(boxW), h / png_uint_32(boxH)));
}

// Writes the averages of one band of rows (rows tall) as row y of the result and empties the sums.
void EmitBand(PngDecode& d, int outW, int y, png_uint_32 w, png_uint_32 factor, png_uint_32 rows)
{
    unsigned char* out = d.rgb + size_t(y) * outW * 3;
    for (int x = 0; x < outW; ++x)
    {
        uint64_t* sum = &d.sums[size_t(x) * 4];
        const uint64_t columns = std::min<uint64_t>(factor, w - png_uint_32(x) * factor);
        const uint64_t count = columns * rows;
        if (d.alpha)
        {
            // Colours weighted by their alpha, so a transparent pixel's colour does not bleed in.
            const uint64_t weight = sum[3];
            d.alpha[size_t(y) * outW + x] = static_cast<unsigned char>((weight + count / 2) / count);
            for (int c = 0; c < 3; ++c)
                out[x * 3 + c] = weight ? static_cast<unsigned char>((sum[c] + weight / 2) / weight) : 0;
        }
        else
        {
            for (int c = 0; c < 3; ++c)
                out[x * 3 + c] = static_cast<unsigned char>((sum[c] + count / 2) / count);
        }
    }
    std::fill(d.sums.begin(), d.sums.end(), 0);
}

// Adds one decoded row to the sums of the band it belongs to.
void AddRow(PngDecode& d, const unsigned char* in, png_uint_32 w, int channels, png_uint_32 factor)
{
    const bool hasAlpha = channels == 4;
    uint64_t* sum = d.sums.data();
    for (png_uint_32 x = 0, inColumn = 0; x < w; ++x, in += channels)
    {
        if (hasAlpha)
        {
            const unsigned a = in[3];
            sum[0] += in[0] * a;
            sum[1] += in[1] * a;
            sum[2] += in[2] * a;
            sum[3] += a;
        }
        else
        {
            sum[0] += in[0];
            sum[1] += in[1];
            sum[2] += in[2];
        }
        if (++inColumn == factor)
        {
            inColumn = 0;
            sum += 4;
        }
    }
}

// Writes a decoded RGBA row into the picture's planes; a transparent pixel's colour is 0, as the
// averaging gives it.
void SplitRow(PngDecode& d, const unsigned char* in, png_uint_32 w, png_uint_32 y)
{
    unsigned char* out = d.rgb + size_t(y) * w * 3;
    unsigned char* a = d.alpha + size_t(y) * w;
    for (png_uint_32 x = 0; x < w; ++x, in += 4, out += 3)
    {
        const unsigned char alpha = in[3];
        const unsigned char keep = alpha ? 0xFF : 0;
        out[0] = in[0] & keep;
        out[1] = in[1] & keep;
        out[2] = in[2] & keep;
        a[x] = alpha;
    }
}

// A picture that fits the box whole: nothing to average, the rows go straight into the planes
// (the averaging's divisions cost more than the rest of the decode). Called inside RunForBox's
// setjmp.
bool CopyRows(PngDecode& d, png_uint_32 w, png_uint_32 h, int channels, bool interlaced, int passes)
{
    const size_t rowBytes = size_t(w) * channels;
    if (interlaced)
    {
        // Each pass fills in rows decoded so far.
        unsigned char* whole = d.rgb;
        if (channels == 4)
        {
            d.row.assign(rowBytes * h, 0);
            whole = d.row.data();
        }
        else
            std::memset(whole, 0, rowBytes * h);
        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < h; ++y)
            {
                if (DecodeCancelled())
                    return false;
                png_read_row(d.png, whole + rowBytes * y, nullptr);
            }
        if (channels == 4)
            for (png_uint_32 y = 0; y < h; ++y)
                SplitRow(d, whole + rowBytes * y, w, y);
    }
    else
    {
        if (channels == 4)
            d.row.resize(rowBytes);
        for (png_uint_32 y = 0; y < h; ++y)
        {
            if (DecodeCancelled())
                return false;
            if (channels == 3)
                png_read_row(d.png, d.rgb + rowBytes * y, nullptr);
            else
            {
                png_read_row(d.png, d.row.data(), nullptr);
                SplitRow(d, d.row.data(), w, y);
            }
        }
    }
    // What follows the rows is not read: nothing of it is shown.
    DropOpaqueAlpha(d, size_t(w) * h);
    return true;
}

bool RunForBox(PngDecode& d, PngInput& input, int boxW, int boxH, long long maxPixels, long long maxInterlacedPixels,
               int& outW, int& outH)
{
    if (setjmp(png_jmpbuf(d.png)))
        return false;
    png_set_read_fn(d.png, &input, ReadFromReader);
    LimitChunks(d.png);
    png_read_info(d.png, d.info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(d.png, d.info, &w, &h, &depth, &colour, &interlace, nullptr, nullptr);
    const long long pixels = static_cast<long long>(w) * h;
    // An interlaced picture's passes each cover the whole picture: it is held whole.
    const bool interlaced = interlace != PNG_INTERLACE_NONE;
    if (w == 0 || h == 0 || pixels > maxPixels || (interlaced && pixels > maxInterlacedPixels))
        return false;
    // The data of the rows, stored uncompressed, is the most a real picture holds.
    input.limit = input.total + kMaxPngHeaderBytes + 2 * (uint64_t(png_get_rowbytes(d.png, d.info)) + 1) * h;
    // Every kind comes out as 8-bit RGB, or RGBA where it has alpha or a transparent colour.
    png_set_expand(d.png);
    png_set_strip_16(d.png);
    png_set_gray_to_rgb(d.png);
    const int passes = png_set_interlace_handling(d.png);
    png_read_update_info(d.png, d.info);
    const int channels = png_get_channels(d.png, d.info);
    const size_t rowBytes = size_t(w) * channels;
    if (png_get_bit_depth(d.png, d.info) != 8 || (channels != 3 && channels != 4) ||
        png_get_rowbytes(d.png, d.info) != rowBytes)
        return false;
    const bool hasAlpha = channels == 4;

    const png_uint_32 factor = ReductionForBox(w, h, boxW, boxH);
    outW = static_cast<int>((w + factor - 1) / factor);
    outH = static_cast<int>((h + factor - 1) / factor);
    const size_t outPixels = size_t(outW) * outH;
    d.rgb = static_cast<unsigned char*>(std::malloc(outPixels * 3));
    d.alpha = hasAlpha ? static_cast<unsigned char*>(std::malloc(outPixels)) : nullptr;
    if (!d.rgb || (hasAlpha && !d.alpha))
        return false;
    if (factor == 1)
        return CopyRows(d, w, h, channels, interlaced, passes);
    d.sums.assign(size_t(outW) * 4, 0);
    if (interlaced)
    {
        // Each pass fills in rows decoded so far.
        d.row.assign(rowBytes * h, 0);
        for (int pass = 0; pass < passes; ++pass)
            for (png_uint_32 y = 0; y < h; ++y)
            {
                if (DecodeCancelled())
                    return false;
                png_read_row(d.png, d.row.data() + rowBytes * y, nullptr);
            }
    }
    else
        d.row.resize(rowBytes);
    png_uint_32 bandRows = 0;
    for (png_uint_32 y = 0; y < h; ++y)
    {
        const unsigned char* row = d.row.data();
        if (interlaced)
            row += rowBytes * y;
        else
        {
            if (DecodeCancelled())
                return false;
            png_read_row(d.png, d.row.data(), nullptr);
        }
        AddRow(d, row, w, channels, factor);
        if (++bandRows == factor || y + 1 == h)
        {
            EmitBand(d, outW, static_cast<int>(y / factor), w, factor, bandRows);
            bandRows = 0;
        }
    }
    // What follows the rows is not read: nothing of it is shown.
    DropOpaqueAlpha(d, outPixels);
    return true;
}

// Makes libpng's reader for d; false when it cannot.
bool Create(PngDecode& d)
{
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (!d.png)
        return false;
    d.info = png_create_info_struct(d.png);
    return d.info != nullptr;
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
    PngDecode d;
    if (!Create(d))
        return false;
    PngSource source{static_cast<const unsigned char*>(data), length};
    int width = 0, height = 0;
    if (!Run(d, source, maxPixels, width, height))
        return false;
    image.Create(width, height, d.rgb, d.alpha);
    d.rgb = d.alpha = nullptr;
    return image.IsOk();
}

bool DecodePngForBox(const PngReader& read, int width, int height, long long maxPixels, long long maxInterlacedPixels,
                     wxImage& image)
{
    PngDecode d;
    if (!Create(d))
        return false;
    PngInput input{&read};
    int outW = 0, outH = 0;
    if (!RunForBox(d, input, width, height, maxPixels, maxInterlacedPixels, outW, outH))
        return false;
    image.Create(outW, outH, d.rgb, d.alpha);
    d.rgb = d.alpha = nullptr;
    return image.IsOk();
}

struct PngRowDecoder::State
{
    PngDecode d;
    PngSource source;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    png_uint_32 rows = 0;
    bool hasAlpha = false;
    bool ok = false;
};

PngRowDecoder::PngRowDecoder(const void* data, size_t length, long long maxPixels)
    : m_state(new State{{}, {static_cast<const unsigned char*>(data), length}})
{
    State& s = *m_state;
    s.ok = LooksLikePng(data, length) && Create(s.d) &&
           OpenRows(s.d, s.source, maxPixels, s.width, s.height, s.hasAlpha);
}

PngRowDecoder::~PngRowDecoder()
{
    delete m_state;
}

bool PngRowDecoder::IsOk() const
{
    return m_state->ok;
}

int PngRowDecoder::Width() const
{
    return m_state->ok ? static_cast<int>(m_state->width) : 0;
}

int PngRowDecoder::Height() const
{
    return m_state->ok ? static_cast<int>(m_state->height) : 0;
}

bool PngRowDecoder::HasAlpha() const
{
    return m_state->hasAlpha;
}

int PngRowDecoder::RowsDone() const
{
    return static_cast<int>(m_state->rows);
}

bool PngRowDecoder::DecodeTo(int rows)
{
    State& s = *m_state;
    if (!s.ok)
        return false;
    const png_uint_32 to = std::min<png_uint_32>(s.height, static_cast<png_uint_32>(std::max(rows, 0)));
    if (to <= s.rows)
        return true;
    if (!ReadRows(s.d, s.width, s.rows, to))
        return s.ok = false;
    s.rows = to;
    // The decoder's buffers and zlib's window go once the last row is in.
    if (s.rows == s.height)
    {
        png_destroy_read_struct(&s.d.png, &s.d.info, nullptr);
        s.d.row = {};
    }
    return true;
}

const unsigned char* PngRowDecoder::Rgb() const
{
    return m_state->d.rgb;
}

const unsigned char* PngRowDecoder::Alpha() const
{
    return m_state->d.alpha;
}

} // namespace platform
