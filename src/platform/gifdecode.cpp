/*
 * Walks the bytes of a GIF to its first frame and turns that frame into an image. Bytes is the one
 * cursor over the input: the header and block loop read through it, then CodeReader takes the
 * compressed codes from where it stands. DecodeLzw fills an array of colour indexes in the order
 * the data gives them, and the last step maps these through the palette and puts the rows in
 * place. The parts must be read in file order, since the cursor does not go back.
 */
#include "platform/gifdecode.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/jpegdecode.h"

namespace platform {

namespace {

class Bytes
{
public:
    Bytes(const unsigned char* data, size_t length) : m_data(data), m_length(length) {}
    bool Take(size_t n, const unsigned char*& out)
    {
        // m_at stays at or below m_length, so the subtraction cannot wrap, whereas m_at + n could.
        // A refused call leaves the cursor where it was.
        if (n > m_length - m_at)
            return false;
        out = m_data + m_at;
        m_at += n;
        return true;
    }
    bool Byte(unsigned& b)
    {
        const unsigned char* p;
        if (!Take(1, p))
            return false;
        b = *p;
        return true;
    }
    // Skips data sub-blocks up to their terminator.
    bool SkipSubBlocks()
    {
        for (unsigned size = 0;;)
        {
            const unsigned char* p;
            if (!Byte(size))
                return false;
            if (size == 0)
                return true;
            if (!Take(size, p))
                return false;
        }
    }

private:
    const unsigned char* m_data;
    size_t m_length;
    size_t m_at = 0;
};

// Reads the codes of an image's data sub-blocks, least significant bit first.
class CodeReader
{
public:
    explicit CodeReader(Bytes& in) : m_in(in) {}
    // False at the end of the data.
    bool Next(int bits, unsigned& code)
    {
        // Codes may cross bytes and sub-blocks. At most 11 bits are left when a byte is added, so
        // no more than 19 are held and 32 are enough.
        while (m_have < bits)
        {
            if (m_blockLeft == 0)
            {
                // A sub-block of size 0 is the terminator; m_ended keeps a later call from reading
                // on into what follows it.
                if (m_ended || !m_in.Byte(m_blockLeft) || m_blockLeft == 0)
                {
                    m_ended = true;
                    return false;
                }
            }
            unsigned b;
            if (!m_in.Byte(b))
            {
                m_ended = true;
                return false;
            }
            --m_blockLeft;
            m_bits |= uint32_t(b) << m_have;
            m_have += 8;
        }
        // With 3-bit codes the byte 0x8C (10001100) gives 4, then 1, and its last two bits wait
        // for the next byte.
        code = m_bits & ((1u << bits) - 1);
        m_bits >>= bits;
        m_have -= bits;
        return true;
    }

private:
    Bytes& m_in;
    uint32_t m_bits = 0;
    int m_have = 0;
    unsigned m_blockLeft = 0;
    bool m_ended = false;
};

// Decodes the LZW data into pixels (colour indexes, in the order they are written). Pixels the
// data does not reach stay 0. False for damaged codes, too many codes and a cancelled decode.
bool DecodeLzw(Bytes& in, unsigned minCodeSize, int width, std::vector<unsigned char>& pixels)
{
    if (minCodeSize < 1 || minCodeSize > 11)
        return false;
    const unsigned clear = 1u << minCodeSize, end = clear + 1;
    const long long maxCodes = kMaxGifCodesPerPixel * static_cast<long long>(pixels.size()) + 4096;
    // An entry's string is its prefix entry's string plus its suffix colour. A prefix is smaller
    // than its entry, so a walk ends at a plain colour.
    std::vector<uint16_t> prefix(4096);
    std::vector<unsigned char> suffix(4096), stack(4097);
    for (unsigned i = 0; i < clear; ++i)
        suffix[i] = static_cast<unsigned char>(i);
    CodeReader codes(in);
    int codeSize = int(minCodeSize) + 1;
    unsigned next = clear + 2;
    int old = -1;
    unsigned char first = 0;
    size_t out = 0, nextRowCheck = size_t(width);
    long long count = 0;
    unsigned code = 0;
    while (out < pixels.size() && codes.Next(codeSize, code))
    {
        if (++count > maxCodes)
            return false;
        if (code == clear)
        {
            // The old entries can stay: codes above next are refused until the entries have been
            // rewritten.
            codeSize = int(minCodeSize) + 1;
            next = clear + 2;
            old = -1;
            continue;
        }
        if (code == end)
            break;
        // The first code after a clear has nothing before it to extend, so it must be a plain
        // colour and adds no entry.
        if (old < 0)
        {
            if (code >= clear)
                return false;
            first = static_cast<unsigned char>(code);
            pixels[out++] = first;
            old = int(code);
            continue;
        }
        size_t depth = 0;
        unsigned walk = code;
        // The code may name the entry this very step will add: the previous string plus that
        // string's first colour. With minCodeSize 2, the codes 4, 1, 6 clear the table, write 1,
        // then write 1 1, as 6 is the next free entry.
        if (code >= next)
        {
            if (code > next)
                return false;
            stack[depth++] = first;
            walk = unsigned(old);
        }
        while (walk >= clear)
        {
            stack[depth++] = suffix[walk];
            walk = prefix[walk];
        }
        first = suffix[walk];
        stack[depth++] = first;
        // Codes widen once next no longer fits: from 3 bits to 4 when next becomes 8. A full table
        // of 4096 entries stays as it is until a clear.
        if (next < 4096)
        {
            prefix[next] = static_cast<uint16_t>(old);
            suffix[next] = first;
            if (++next == (1u << codeSize) && codeSize < 12)
                ++codeSize;
        }
        old = int(code);
        while (depth > 0 && out < pixels.size())
            pixels[out++] = stack[--depth];
        if (out >= nextRowCheck)
        {
            if (DecodeCancelled())
                return false;
            nextRowCheck = out + size_t(width);
        }
    }
    return true;
}

// Rows in the order an interlaced frame writes them.
std::vector<int> RowOrder(int height, bool interlaced)
{
    std::vector<int> rows;
    rows.reserve(size_t(height));
    if (!interlaced)
    {
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
        return rows;
    }
    // For 10 rows the order is 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
    const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = starts[pass]; y < height; y += steps[pass])
            rows.push_back(y);
    return rows;
}

} // namespace

bool DecodeGifFirstFrame(const void* data, size_t length, long long maxPixels, wxImage& image)
{
    Bytes in(static_cast<const unsigned char*>(data), length);
    const unsigned char* h;
    if (!in.Take(13, h) || (std::memcmp(h, "GIF87a", 6) != 0 && std::memcmp(h, "GIF89a", 6) != 0))
        return false;
    const unsigned char* palette = nullptr;
    unsigned colours = 0;
    // The top bit announces a palette of 2 to 256 colours: a size field of 7 gives 2 << 7 = 256.
    if (h[10] & 0x80)
    {
        colours = 2u << (h[10] & 7);
        if (!in.Take(colours * 3, palette))
            return false;
    }
    int transparent = -1;
    for (;;)
    {
        unsigned kind;
        if (!in.Byte(kind) || kind == 0x3B)
            return false; // no frame
        if (kind == 0x21)
        {
            unsigned label;
            if (!in.Byte(label))
                return false;
            const unsigned char* g;
            if (label == 0xF9)
            {
                // The control block of the frame that follows: its transparent colour.
                unsigned size;
                if (!in.Byte(size) || size < 4 || !in.Take(size, g))
                    return false;
                // A later control block replaces an earlier one's choice, so the one nearest the
                // frame counts.
                transparent = (g[0] & 1) ? g[3] : -1;
            }
            if (!in.SkipSubBlocks())
                return false;
            continue;
        }
        if (kind != 0x2C)
            return false;
        break;
    }
    const unsigned char* d;
    if (!in.Take(9, d))
        return false;
    // Sizes are stored low byte first: 0x2C, 0x01 is 44 + 256 = 300.
    const int width = d[4] | (d[5] << 8), height = d[6] | (d[7] << 8);
    // Checked before allocating, and in long long because 65535 x 65535 overflows a 32-bit int.
    if (width == 0 || height == 0 || static_cast<long long>(width) * height > maxPixels)
        return false;
    if (d[8] & 0x80)
    {
        colours = 2u << (d[8] & 7);
        if (!in.Take(colours * 3, palette))
            return false;
    }
    unsigned minCodeSize;
    if (!in.Byte(minCodeSize))
        return false;
    std::vector<unsigned char> indexes(size_t(width) * height, 0);
    if (!DecodeLzw(in, minCodeSize, width, indexes) || DecodeCancelled())
        return false;

    // The palette as the toolkit makes it: the transparent colour is the mask colour, which no
    // other colour may then be.
    unsigned char rgb[256 * 3] = {};
    // Entries the palette lacks stay black, so an index beyond it still finds a colour.
    if (palette)
        std::memcpy(rgb, palette, std::min(colours, 256u) * 3);
    const bool masked = transparent >= 0;
    if (masked)
    {
        // This must run before the transparent entry is set, or it would change that one too.
        for (unsigned i = 0; i < 256; ++i)
            if (rgb[i * 3] == 255 && rgb[i * 3 + 1] == 0 && rgb[i * 3 + 2] == 255)
                rgb[i * 3 + 2] = 254;
        rgb[transparent * 3] = 255;
        rgb[transparent * 3 + 1] = 0;
        rgb[transparent * 3 + 2] = 255;
    }
    // The buffer comes from malloc because wxImage takes it over and releases it with free.
    auto* pixels = static_cast<unsigned char*>(std::malloc(size_t(width) * height * 3));
    if (!pixels)
        return false;
    const std::vector<int> rows = RowOrder(height, (d[8] & 0x40) != 0);
    for (int written = 0; written < height; ++written)
    {
        const unsigned char* from = indexes.data() + size_t(written) * width;
        unsigned char* to = pixels + size_t(rows[size_t(written)]) * width * 3;
        for (int x = 0; x < width; ++x, to += 3)
            std::memcpy(to, rgb + from[x] * 3, 3);
    }
    wxImage decoded(width, height, pixels, false);
    if (!decoded.IsOk())
        return false;
    if (masked)
        decoded.SetMaskColour(255, 0, 255);
    image = decoded;
    return true;
}

} // namespace platform
