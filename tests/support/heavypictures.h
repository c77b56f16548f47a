#pragma once
// The pictures that once froze the program, made for a test by tests/data/pictures/
// heavy_pictures.py: "bomb.jpg" (10000 x 10000, progressive, its last scan repeated 3000 times)
// and "large.png" (10000 x 10000, some 300 KB: red and blue above, green below).
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include <wx/colour.h>
#include <wx/filename.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include "support/testutil.h"

namespace testutil {

// Pictures whose cost their first bytes hide, made by tests/data/pictures/hostile_pictures.py:
// "tags.tif" (20000 x 20000 given first, 16 x 16 after), "frame.gif" (a 20000 x 20000 frame on
// a 100 x 100 screen), "frames200.gif" (200 frames of 400 x 400), "frames3000.gif" (3000 of
// 500 x 500), "big200.gif" (200 of 4000 x 4000); every GIF is red (220, 30, 30).
struct HostilePicture
{
    const char* name;
    wxSize first; // the picture shown: the first frame; 0 x 0 when it must be refused
};
inline std::vector<HostilePicture> HostilePictures()
{
    return {{"tags.tif", wxSize()},
            {"frame.gif", wxSize()},
            {"frames200.gif", wxSize(400, 400)},
            {"frames3000.gif", wxSize(500, 500)},
            {"big200.gif", wxSize(4000, 4000)}};
}
inline bool MakeHostilePictures(const wxString& folder)
{
    const std::string output = CommandOutput("/usr/bin/python3 '" LUMORA_TEST_DATA_DIR
                                             "/pictures/hostile_pictures.py' '" +
                                             folder.ToStdString() + "' 2>&1");
    for (const HostilePicture& p : HostilePictures())
        if (!wxFileName::FileExists(folder + "/" + p.name))
        {
            ADD_FAILURE() << "the hostile pictures were not made: " << output;
            return false;
        }
    return true;
}

// The most memory the process has held since ResetPeakResident (the kernel's high-water mark).
inline void ResetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}
inline long long PeakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    return 0;
}

// The JPEGs that trip one clause of the decoder's limit each (heavy_pictures.py): "scans.jpg",
// 64 x 64 with 3000 scans, and "passes.jpg", 6000 x 6000 with 48 scans.
inline bool MakeClausePictures(const wxString& folder)
{
    const std::string output = CommandOutput("/usr/bin/python3 '" LUMORA_TEST_DATA_DIR
                                             "/pictures/heavy_pictures.py' '" +
                                             folder.ToStdString() + "' scans.jpg passes.jpg 2>&1");
    const bool made = wxFileName::FileExists(folder + "/scans.jpg") && wxFileName::FileExists(folder + "/passes.jpg");
    if (!made)
        ADD_FAILURE() << "the pictures of many scans were not made: " << output;
    return made;
}

inline bool MakeHeavyPictures(const wxString& folder)
{
    const std::string output = CommandOutput("/usr/bin/python3 '" LUMORA_TEST_DATA_DIR
                                             "/pictures/heavy_pictures.py' '" +
                                             folder.ToStdString() + "' 2>&1");
    const bool made = wxFileName::FileExists(folder + "/bomb.jpg") && wxFileName::FileExists(folder + "/large.png");
    if (!made)
        ADD_FAILURE() << "the heavy pictures were not made (cjpeg and jpegtran of libjpeg-turbo-progs?): " << output;
    return made;
}

// Points of a picture of "large.png" side pixels square, and the colour each should show.
struct LargePngPart
{
    int x, y;
    wxColour colour;
};
inline std::vector<LargePngPart> LargePngParts(int side)
{
    return {{side / 4, side / 4, wxColour(220, 30, 30)},
            {side * 3 / 4, side / 4, wxColour(30, 30, 220)},
            {side / 2, side * 3 / 4, wxColour(30, 200, 30)}};
}

// Pictures whose decode costs far more than their pixels, made here: a PNG behind text chunks
// that inflate to gigabytes, a GIF frame of nothing but clear codes, and the pattern of
// "large.png" as a plain or an interlaced PNG of any size.
inline void AppendBe32(std::string& s, uint32_t v)
{
    for (int shift : {24, 16, 8, 0})
        s += static_cast<char>((v >> shift) & 0xff);
}

inline void AppendPngChunk(std::string& png, const char* type, const std::string& data)
{
    AppendBe32(png, static_cast<uint32_t>(data.size()));
    const std::string body = std::string(type, 4) + data;
    png += body;
    AppendBe32(png, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

inline std::string Deflated(const std::string& raw, int level)
{
    uLongf size = compressBound(raw.size());
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                        raw.size(), level),
              Z_OK);
    out.resize(size);
    return out;
}

// The colour of a pattern picture at a point: red and blue above, green below.
inline wxColour PatternAt(int x, int y, int w, int h)
{
    if (y >= h / 2)
        return wxColour(30, 200, 30);
    return x < w / 2 ? wxColour(220, 30, 30) : wxColour(30, 30, 220);
}

// An 8-bit RGB PNG of the pattern, interlaced (its seven passes written one after another) or not;
// extra chunks go before the data.
inline std::string PatternPng(int w, int h, bool interlaced, const std::string& extraChunks = std::string())
{
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    AppendBe32(ihdr, uint32_t(w));
    AppendBe32(ihdr, uint32_t(h));
    ihdr += std::string("\x08\x02\x00\x00", 4);
    ihdr += static_cast<char>(interlaced ? 1 : 0);
    AppendPngChunk(png, "IHDR", ihdr);
    png += extraChunks;
    struct Pass
    {
        int x0, y0, dx, dy;
    };
    const std::vector<Pass> passes = interlaced ? std::vector<Pass>{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8},
                                                                    {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2},
                                                                    {0, 1, 1, 2}}
                                                : std::vector<Pass>{{0, 0, 1, 1}};
    std::string raw;
    for (const Pass& p : passes)
    {
        if (p.x0 >= w || p.y0 >= h)
            continue;
        for (int y = p.y0; y < h; y += p.dy)
        {
            raw += '\0';
            for (int x = p.x0; x < w; x += p.dx)
            {
                const wxColour c = PatternAt(x, y, w, h);
                raw += static_cast<char>(c.Red());
                raw += static_cast<char>(c.Green());
                raw += static_cast<char>(c.Blue());
            }
        }
    }
    AppendPngChunk(png, "IDAT", Deflated(raw, 1));
    AppendPngChunk(png, "IEND", "");
    return png;
}

// A PNG of 100 x 100 behind text chunks that each inflate to 7 MB.
inline std::string TextChunksPng(int chunks)
{
    const std::string text = std::string("Comment", 7) + '\0' + '\0' + Deflated(std::string(7 << 20, 'a'), 9);
    std::string all;
    for (int i = 0; i < chunks; ++i)
        AppendPngChunk(all, "zTXt", text);
    return PatternPng(100, 100, false, all);
}

// A GIF whose one frame of w x h is nothing but clear codes, dataBytes of them.
inline std::string ClearCodesGif(int w, int h, size_t dataBytes)
{
    std::string gif = "GIF89a";
    auto le16 = [&gif](int v) {
        gif += static_cast<char>(v & 0xff);
        gif += static_cast<char>(v >> 8);
    };
    le16(w);
    le16(h);
    gif += std::string("\x80\x00\x00", 3);                    // two colours
    gif += std::string("\xdc\x1e\x1e\x1e\x1e\xdc", 6);        // red, blue
    gif += ',';
    le16(0);
    le16(0);
    le16(w);
    le16(h);
    gif += '\0';
    gif += '\x02'; // codes of 3 bits; the clear code is 4
    // Eight clear codes (100 in 3 bits, least significant first) fill three bytes.
    const std::string eight("\x24\x49\x92", 3);
    std::string data;
    while (data.size() < dataBytes)
        data += eight;
    for (size_t at = 0; at < data.size(); at += 255)
    {
        const size_t n = std::min<size_t>(255, data.size() - at);
        gif += static_cast<char>(n);
        gif.append(data, at, n);
    }
    gif += '\0';
    gif += ';';
    return gif;
}

} // namespace testutil
