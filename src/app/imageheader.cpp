/*
 * Finds the format and pixel size of an image from its header, without decoding it.
 * ReadImageHeader compares the first bytes with known signatures and hands over to a walker for
 * that format, which pulls bytes by offset through the ImageByteReader. For formats with a
 * signature the format is set before the walk, so it may be set even when the result is false. The
 * complete flag means something different for each format, from "the end was found" to "the header
 * was readable". IsDecodableImage then combines format, size and that flag into a yes or no.
 */
#include "app/imageheader.h"

#include "app/byteorder.h"

#include <cstring>
#include <vector>

namespace {

bool ReadExactly(const ImageByteReader& read, uint64_t offset, void* buffer, size_t size)
{
    return read(offset, buffer, size) == size;
}

// Walks the chunks up to IEND; the size comes from IHDR, which must come first.
bool ReadPng(const ImageByteReader& read, ImageHeaderInfo& info)
{
    unsigned char ihdr[8 + 8 + 13];
    // Reading starts behind the 8-byte signature: four bytes of chunk length, the type at 4, then
    // width at 8 and height at 12.
    if (!ReadExactly(read, 8, ihdr, sizeof ihdr) || std::memcmp(ihdr + 4, "IHDR", 4) != 0)
        return false;
    info.width = Be32(ihdr + 8);
    info.height = Be32(ihdr + 12);
    uint64_t offset = 8;
    // The cap bounds the work on a file made of countless tiny chunks; reaching it leaves complete
    // false.
    for (int chunks = 0; chunks < 1'000'000; ++chunks)
    {
        unsigned char head[8];
        // The size is already known, so this is still a success, only without complete.
        if (!ReadExactly(read, offset, head, sizeof head))
            return true; // cut off before IEND
        const uint32_t length = Be32(head);
        if (length > 0x7fffffffu)
            return true;
        if (std::memcmp(head + 4, "IEND", 4) == 0)
        {
            info.complete = true;
            return true;
        }
        // A chunk adds 12 bytes to its data: length, type and checksum, four each. IHDR with 13
        // bytes of data moves the offset from 8 to 33. The data itself is never read.
        offset += 12 + uint64_t(length);
    }
    return true;
}

// Segments up to the first scan, for the size. The data is not searched for its end: a file that
// goes on for gigabytes would be read to its end; the decoder refuses one that is cut off.
bool ReadJpeg(const ImageByteReader& read, ImageHeaderInfo& info)
{
    uint64_t offset = 2;
    bool haveSize = false;
    for (int segments = 0; segments < 100'000; ++segments)
    {
        unsigned char m[4];
        // Only the two marker bytes are read at first, because some markers have no length field
        // behind them.
        if (!ReadExactly(read, offset, m, 2))
            return haveSize;
        if (m[0] != 0xFF)
            return haveSize;
        if (m[1] == 0xFF) // fill byte
        {
            // Moves by one byte, so the second 0xFF is tried as the start of the marker.
            ++offset;
            continue;
        }
        const unsigned char marker = m[1];
        if (marker == 0xD9)
        {
            info.complete = haveSize;
            return haveSize;
        }
        // These markers stand alone, without a length, so only their two bytes are skipped.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
        {
            offset += 2;
            continue;
        }
        if (!ReadExactly(read, offset + 2, m + 2, 2))
            return haveSize;
        // The length includes its own two bytes, so anything below 2 is invalid.
        const uint16_t length = Be16(m + 2);
        if (length < 2)
            return haveSize;
        // C4, C8 and CC lie in the range of the frame headers but are not frame headers, and hold
        // no size.
        const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (sof && !haveSize)
        {
            unsigned char f[5];
            if (!ReadExactly(read, offset + 4, f, sizeof f))
                return false;
            // The first of the five bytes is the sample precision; height comes before width.
            info.height = Be16(f + 1);
            info.width = Be16(f + 3);
            haveSize = true;
        }
        offset += 2 + uint64_t(length);
        if (marker == 0xDA) // start of scan: the rest is the decoder's, which sees where it ends
        {
            // Here complete says only that a size came before the scan, not that the file is
            // whole.
            info.complete = haveSize;
            return haveSize;
        }
    }
    return haveSize;
}

bool ReadTiff(const ImageByteReader& read, ImageHeaderInfo& info, bool little)
{
    auto u16 = [little](const unsigned char* p) { return little ? Le16(p) : Be16(p); };
    auto u32 = [little](const unsigned char* p) { return little ? Le32(p) : Be32(p); };
    unsigned char head[8];
    if (!ReadExactly(read, 0, head, sizeof head))
        return false;
    // Only the first directory is read; further pages do not affect the size.
    const uint32_t ifd = u32(head + 4);
    unsigned char countBytes[2];
    if (!ReadExactly(read, ifd, countBytes, 2))
        return false;
    const uint16_t count = u16(countBytes);
    bool haveW = false, haveH = false;
    for (uint16_t i = 0; i < count; ++i)
    {
        unsigned char e[12];
        if (!ReadExactly(read, ifd + 2 + uint64_t(i) * 12, e, sizeof e))
            return false;
        const uint16_t tag = u16(e), type = u16(e + 2);
        // A 16-bit value sits in the first two bytes of the four-byte field. Read as 32 bits in a
        // big-endian file, a width of 640 (02 80 00 00) would come out as 41943040.
        const uint32_t value = type == 3 ? u16(e + 8) : u32(e + 8);
        // A tag given twice counts once, as libtiff reads it: the first.
        if (tag == 256 && !haveW)
            info.width = value, haveW = true;
        else if (tag == 257 && !haveH)
            info.height = value, haveH = true;
    }
    info.complete = haveW && haveH;
    return info.complete;
}

// Reads forward through a picture a piece at a time, for formats walked byte by byte.
class Cursor
{
public:
    // Keeps a reference to the reader, which must outlive the cursor. While bytes are buffered,
    // m_buffer[m_at] is the byte at m_offset in the file.
    Cursor(const ImageByteReader& read, uint64_t offset) : m_read(read), m_offset(offset) {}
    bool Byte(unsigned char& b)
    {
        if (m_at == m_have && !Fill())
            return false;
        b = m_buffer[m_at++];
        ++m_offset;
        return true;
    }
    bool Bytes(unsigned char* out, size_t n)
    {
        // On failure, out may be partly filled and the cursor has moved.
        for (size_t i = 0; i < n; ++i)
            if (!Byte(out[i]))
                return false;
        return true;
    }
    bool Skip(uint64_t n)
    {
        const uint64_t buffered = m_have - m_at;
        if (n <= buffered)
        {
            m_at += static_cast<size_t>(n);
            m_offset += n;
            return true;
        }
        // Past the buffered bytes the buffer is dropped and the next Byte refills at the new
        // offset. With 100 bytes buffered, a skip of 300 reads just one probe byte. The offset
        // stays moved even when the probe fails.
        m_offset += n;
        m_at = m_have = 0;
        unsigned char probe;
        // The byte before the new position must exist for the skip to have been inside the file.
        return m_read(m_offset - 1, &probe, 1) == 1;
    }
    uint64_t Offset() const { return m_offset; }

private:
    bool Fill()
    {
        // A short read is fine here; only zero bytes counts as the end.
        m_have = m_read(m_offset, m_buffer, sizeof m_buffer);
        m_at = 0;
        return m_have > 0;
    }
    const ImageByteReader& m_read;
    uint64_t m_offset;
    unsigned char m_buffer[16384];
    size_t m_at = 0, m_have = 0;
};

// Skips the data sub-blocks that follow an extension's label or an image's code size.
bool SkipSubBlocks(Cursor& c)
{
    // Each round consumes at least the size byte, so the loop ends at the end of the input at the
    // latest.
    for (;;)
    {
        unsigned char size;
        if (!c.Byte(size))
            return false;
        if (size == 0)
            return true;
        if (!c.Skip(size))
            return false;
    }
}

// Walks every block: each frame has a rectangle of its own, which the decoder allocates whatever
// the screen says, so the size is that of the largest frame. Only the first frame is decoded; it
// must be whole.
bool ReadGif(const ImageByteReader& read, const unsigned char* h, ImageHeaderInfo& info)
{
    // The blocks start behind the 6-byte signature and the 7-byte screen descriptor.
    Cursor c(read, 13);
    // The low three bits give the colour table's size: 7 means 3 << 8, or 768 bytes. The result of
    // Skip can be ignored, because after a failed one the next Byte fails too.
    if (h[10] & 0x80)
        c.Skip(3u << ((h[10] & 7) + 1));
    constexpr int kMaxBlocks = 1'000'000;
    for (int blocks = 0; blocks < kMaxBlocks; ++blocks)
    {
        unsigned char kind;
        if (!c.Byte(kind) || kind == 0x3B)
            break;
        if (kind == 0x21)
        {
            unsigned char label;
            if (!c.Byte(label) || !SkipSubBlocks(c))
                break;
            continue;
        }
        if (kind != 0x2C)
            break;
        unsigned char d[9];
        if (!c.Bytes(d, sizeof d))
            break;
        // The first four bytes of the descriptor are the frame's position; width and height
        // follow. The 64-bit type keeps the product from overflowing.
        const int64_t w = Le16(d + 4), fh = Le16(d + 6);
        if (w * fh >= info.width * info.height)
            info.width = w, info.height = fh;
        // With the width at 0, complete stays false when this frame is counted, and later frames
        // do not set it.
        if (info.frames == 0 && (w == 0 || fh == 0))
            info.width = info.height = 0; // a first frame of nothing: nothing to show
        if (d[8] & 0x80)
            c.Skip(3u << ((d[8] & 7) + 1));
        unsigned char codeSize;
        if (!c.Byte(codeSize) || !SkipSubBlocks(c))
            break;
        if (++info.frames == 1)
        {
            // The offset just behind the first frame's terminating empty sub-block.
            info.firstFrameEnd = c.Offset();
            info.complete = info.width > 0;
        }
    }
    // Without a whole frame the screen size is reported, but complete remains false.
    if (info.frames == 0)
        info.width = Le16(h + 6), info.height = Le16(h + 8);
    return true;
}

bool ReadIcoEntry(const ImageByteReader& read, const unsigned char* e, IcoEntry& entry)
{
    entry.size = Le32(e + 8);
    entry.offset = Le32(e + 12);
    unsigned char h[24];
    // These 24 bytes reach through the height field of a PNG and cover the size fields of a bitmap
    // header as well.
    if (!ReadExactly(read, entry.offset, h, sizeof h))
        return false;
    if (std::memcmp(h, "\x89PNG\r\n\x1a\n", 8) == 0)
    {
        entry.png = true;
        entry.width = Be32(h + 16);
        entry.height = Be32(h + 20);
        return true;
    }
    // A bitmap: the mask below the colours doubles the height its header gives.
    if (Le32(h) < 40)
        return false;
    entry.width = int32_t(Le32(h + 4));
    const int64_t height = int32_t(Le32(h + 8));
    // A 32-pixel icon carries 64 here. The value is widened first, so negating the smallest 32-bit
    // number does not overflow.
    entry.height = (height < 0 ? -height : height) / 2;
    return entry.width > 0;
}

} // namespace

bool ReadIcoEntries(const ImageByteReader& read, std::vector<IcoEntry>& entries)
{
    entries.clear();
    unsigned char h[6];
    if (!ReadExactly(read, 0, h, sizeof h) || Le16(h) != 0 || Le16(h + 2) != 1 || Le16(h + 4) == 0)
        return false;
    const int count = Le16(h + 4);
    for (int i = 0; i < count; ++i)
    {
        unsigned char e[16];
        // A directory that is cut off fails as a whole, though the entries read so far remain in
        // the vector.
        if (!ReadExactly(read, 6 + uint64_t(i) * 16, e, sizeof e))
            return false;
        IcoEntry entry;
        // An image that can't be read keeps its place with size 0 by 0, so positions in the vector
        // match those in the directory.
        if (!ReadIcoEntry(read, e, entry))
            entry.width = entry.height = 0;
        entries.push_back(entry);
    }
    return true;
}

namespace {

bool ReadIco(const ImageByteReader& read, ImageHeaderInfo& info)
{
    std::vector<IcoEntry> entries;
    if (!ReadIcoEntries(read, entries))
        return false;
    // The largest image by area gives the size; the first wins a tie, and entries of 0 by 0 never
    // count.
    for (const IcoEntry& e : entries)
        if (e.width * e.height > info.width * info.height)
            info.width = e.width, info.height = e.height;
    info.complete = info.width > 0;
    return true;
}

// TGA carries no signature: only a plausible header of a type the decoder knows counts.
bool ReadTga(const unsigned char* h, size_t n, ImageHeaderInfo& info)
{
    if (n < 18)
        return false;
    const unsigned colorMapType = h[1], type = h[2], depth = h[16];
    const bool knownType = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
    const bool knownDepth = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
    if (colorMapType > 1 || !knownType || !knownDepth)
        return false;
    info.format = ImageFormat::Tga;
    info.width = Le16(h + 12);
    info.height = Le16(h + 14);
    info.complete = true;
    return true;
}

} // namespace

ImageByteReader MemoryByteReader(const void* data, size_t length)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Captures the pointer, not a copy, so the memory must outlive the reader. Reads near the end
    // are shortened: offset 90 of 100 bytes with size 32 returns 10.
    return [bytes, length](uint64_t offset, void* buffer, size_t size) -> size_t {
        if (offset >= length)
            return 0;
        const size_t n = size < length - offset ? size : static_cast<size_t>(length - offset);
        std::memcpy(buffer, bytes + offset, n);
        return n;
    };
}

bool ReadImageHeader(const ImageByteReader& read, ImageHeaderInfo& info)
{
    info = ImageHeaderInfo();
    unsigned char h[32] = {};
    // A short file is no error yet; each format below checks n for the bytes it needs.
    const size_t n = read(0, h, sizeof h);
    if (n >= 8 && std::memcmp(h, "\x89PNG\r\n\x1a\n", 8) == 0)
    {
        info.format = ImageFormat::Png;
        return ReadPng(read, info);
    }
    if (n >= 3 && h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF)
    {
        info.format = ImageFormat::Jpeg;
        return ReadJpeg(read, info);
    }
    if (n >= 6 && (std::memcmp(h, "GIF87a", 6) == 0 || std::memcmp(h, "GIF89a", 6) == 0))
    {
        info.format = ImageFormat::Gif;
        if (n < 13)
            return false;
        return ReadGif(read, h, info);
    }
    if (n >= 2 && h[0] == 'B' && h[1] == 'M')
    {
        info.format = ImageFormat::Bmp;
        if (n < 26)
            return false;
        const uint32_t headerSize = Le32(h + 14);
        // The old 12-byte header stores width and height as unsigned 16-bit numbers, the later
        // ones as signed 32-bit numbers.
        if (headerSize == 12)
        {
            info.width = Le16(h + 18);
            info.height = Le16(h + 20);
        }
        else
        {
            info.width = int32_t(Le32(h + 18));
            const int32_t height = int32_t(Le32(h + 22));
            // A negative height marks rows stored from the top down; only its magnitude is the
            // size.
            info.height = height < 0 ? -int64_t(height) : height;
        }
        info.complete = true;
        return true;
    }
    if (n >= 8 && (std::memcmp(h, "II*\0", 4) == 0 || std::memcmp(h, "MM\0*", 4) == 0))
    {
        info.format = ImageFormat::Tiff;
        return ReadTiff(read, info, h[0] == 'I');
    }
    // Six bytes with small values are a weak signature, so the distinctive ones are tried first.
    if (n >= 6 && Le16(h) == 0 && Le16(h + 2) == 1 && Le16(h + 4) > 0)
    {
        info.format = ImageFormat::Ico;
        return ReadIco(read, info);
    }
    // TGA comes last because its check rests on plausible values alone and could claim files of
    // other formats.
    return ReadTga(h, n, info);
}

bool IsDecodableImage(const ImageHeaderInfo& info, int64_t maxPixels)
{
    if (info.format == ImageFormat::Unknown || info.width < 1 || info.height < 1)
        return false;
    if (info.width * info.height > maxPixels)
        return false;
    // For BMP, TIFF and TGA, complete comes from header fields alone and says nothing about the
    // pixel data, so it is not asked for.
    const bool mustBeWhole = info.format == ImageFormat::Png || info.format == ImageFormat::Jpeg ||
                             info.format == ImageFormat::Gif || info.format == ImageFormat::Ico;
    if (mustBeWhole && !info.complete)
        return false;
    return true;
}
