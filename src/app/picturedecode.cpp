/*
 * Turns untrusted picture bytes into a wxImage within a budget of pixels. DecodePicture makes the
 * stream seekable, reads the header, applies the format and size limits and hands a Picture to one
 * function per format. JPEG, PNG and GIF go to the platform decoders on the calling thread; TIFF,
 * BMP, TGA and icon bitmaps are copied and given to DecodeWithToolkit, which waits for a detached
 * thread. Icons pass through DecodeIconEntry, which sends a PNG entry back through
 * DecodePictureData. Each decoder rewinds the stream itself, since the header reader leaves it at
 * an arbitrary position.
 */
#include "app/picturedecode.h"
#include "app/fileutils.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include <wx/imagbmp.h>
#include <wx/imagtga.h>
#include <wx/imagtiff.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "platform/gifdecode.h"
#include "platform/jpegdecode.h"
#include "platform/pngdecode.h"
#include "platform/tiffdecode.h"

namespace {

// The picture being decoded: its seekable stream, what its header says, and the budget.
struct Picture
{
    // Only references, so a Picture must not outlive the locals of DecodePicture that it is built
    // from.
    wxInputStream& in;
    const ImageHeaderInfo& info;
    const PictureBudget& budget;

    // Meaningful once the header has passed IsDecodableImage; DecodeTiffPicture does not use it,
    // because a TIFF's size comes from ReadTiffSize.
    long long Pixels() const { return info.width * info.height; }
    bool Rewind()
    {
        // Clears the end-of-file or error state an earlier read may have left before seeking.
        in.Reset();
        return in.SeekI(0) != wxInvalidOffset;
    }
    size_t Read(void* buffer, size_t size)
    {
        in.Read(buffer, size);
        return in.LastRead();
    }
    // The first bytes of the picture, up to most: only what its decoder can use is read.
    bool ReadStart(uint64_t most, std::string& bytes)
    {
        if (!Rewind())
            return false;
        // A stream of unknown length keeps the limit as given; the loop then ends at the first
        // read that returns nothing.
        const wxFileOffset length = in.GetLength();
        if (length > 0 && uint64_t(length) < most)
            most = uint64_t(length);
        bytes.clear();
        constexpr size_t kPiece = 1 << 16;
        while (bytes.size() < most)
        {
            const size_t at = bytes.size();
            // Grown piece by piece, so memory follows the data that is really there and not the
            // size a header claims. A limit of 150000 bytes is read as 65536, 65536 and 18928.
            bytes.resize(at + std::min<uint64_t>(kPiece, most - at));
            const size_t got = Read(bytes.data() + at, bytes.size() - at);
            bytes.resize(at + got);
            if (got == 0)
                break;
            if (platform::DecodeCancelled())
                return false;
        }
        // Fewer bytes than asked for still count as success; a caller that needs them all must
        // compare the size itself.
        return !bytes.empty();
    }
};

// The toolkit's decoders, which cannot be stopped, run on a thread of their own over a copy of
// the data: a decode no longer wanted is left to end by itself, and nobody waits for it. Each
// uses a handler of its own, not the toolkit's list, which the program's end may tear down.
std::unique_ptr<wxImageHandler> ToolkitHandler(wxBitmapType type)
{
    switch (type)
    {
    case wxBITMAP_TYPE_BMP: return std::make_unique<wxBMPHandler>();
    case wxBITMAP_TYPE_ICO: return std::make_unique<wxICOHandler>();
    case wxBITMAP_TYPE_TGA: return std::make_unique<wxTGAHandler>();
    case wxBITMAP_TYPE_TIFF: return std::make_unique<wxTIFFHandler>();
    default: return nullptr;
    }
}

// Raised before a decoding thread starts and lowered as its last step, so an abandoned decode
// stays counted until it has finished with the toolkit.
std::atomic<int> gToolkitDecodes{0};

// Owned jointly by the waiting and the decoding thread, so whichever leaves last frees it. The
// mutex guards done and image.
struct ToolkitDecode
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::unique_ptr<wxImage> image;
};

bool DecodeWithToolkit(std::string bytes, wxBitmapType type, wxImage& image)
{
    auto decode = std::make_shared<ToolkitDecode>();
    try
    {
        // Counted before the thread exists, otherwise a quick decode could lower the count first;
        // the catch below takes it back when no thread could be created.
        ++gToolkitDecodes;
        std::thread([decode, bytes = std::move(bytes), type] {
            auto made = std::make_unique<wxImage>();
            {
                // Log suppression holds per thread, so the caller's own wxLogNull does not reach
                // this one. The block ends before the result is published, so the stream and
                // handler are gone by then.
                wxLogNull quiet;
                wxMemoryInputStream in(bytes.data(), bytes.size());
                const std::unique_ptr<wxImageHandler> handler = ToolkitHandler(type);
                if (!handler || !handler->LoadFile(made.get(), in, false, -1))
                    *made = wxImage();
            }
            {
                std::lock_guard<std::mutex> lock(decode->mutex);
                decode->image = std::move(made);
                decode->done = true;
                decode->finished.notify_all();
            }
            --gToolkitDecodes;
        }).detach();
    }
    catch (const std::system_error&)
    {
        --gToolkitDecodes;
        return false;
    }
    std::unique_lock<std::mutex> lock(decode->mutex);
    // Wakes at least every 20 ms to look for a cancel. Returning early is possible because the
    // thread holds its own copy of the bytes and its own share of the state.
    while (!decode->finished.wait_for(lock, std::chrono::milliseconds(20), [&] { return decode->done; }))
        if (platform::DecodeCancelled())
            return false;
    if (!decode->image->IsOk() || platform::DecodeCancelled())
        return false;
    // The picture leaves as the only reference to its data: wx's reference counts are not atomic.
    image = *decode->image;
    decode->image.reset();
    return true;
}

// Bounds for the formats read whole by the toolkit: what the largest pixel kind and its
// headers can take.
constexpr uint64_t kToolkitHeaderBytes = 16u << 20;
// A picture of 1000 x 1000 may thus have up to 16777216 + 16000000 = 32777216 bytes read.
constexpr uint64_t kToolkitBytesPerPixel = 16;

bool DecodeJpegPicture(Picture& p, wxImage& image)
{
    if (!p.Rewind())
        return false;
    const platform::JpegReader read = [&p](void* buffer, size_t size) { return p.Read(buffer, size); };
    return platform::DecodeJpegForBox(read, p.budget.width, p.budget.height, p.budget.maxPixels, image);
}

bool DecodePngPicture(Picture& p, wxImage& image)
{
    if (!p.Rewind())
        return false;
    // Lets the decoder draw from the stream as it goes, so the file is not held in memory. Both
    // limits are passed on, as the decoder chooses between whole and reduced reading.
    const platform::PngReader read = [&p](void* buffer, size_t size) { return p.Read(buffer, size); };
    return platform::DecodePngForBox(read, p.budget.width, p.budget.height, p.budget.maxPixels,
                                     p.budget.maxWholePixels, image);
}

// The first frame only, read up to its end; the largest frame decides the size, as a toolkit
// would allocate it.
bool DecodeGifPicture(Picture& p, wxImage& image)
{
    std::string bytes;
    // The size check comes after ReadStart because a truncated file still reads successfully, only
    // shorter than the frame's end.
    if (p.Pixels() > p.budget.maxWholePixels || !p.ReadStart(p.info.firstFrameEnd, bytes) ||
        bytes.size() < p.info.firstFrameEnd)
        return false;
    return platform::DecodeGifFirstFrame(bytes.data(), bytes.size(), p.budget.maxWholePixels, image);
}

bool DecodeTiffPicture(Picture& p, wxImage& image)
{
    const wxFileOffset length = p.in.GetLength();
    // Seeks for every request, since TIFF directories may lie anywhere in the file; a failed seek
    // reads as zero bytes.
    const ImageByteReader reader = [&p](uint64_t offset, void* buffer, size_t size) -> size_t {
        p.in.Reset();
        if (p.in.SeekI(static_cast<wxFileOffset>(offset)) == wxInvalidOffset)
            return 0;
        return p.Read(buffer, size);
    };
    int64_t w = 0, h = 0;
    // The sides are checked before they are multiplied. The smaller of the two limits applies
    // because this format cannot be reduced while decoding.
    if (length <= 0 || !platform::ReadTiffSize(reader, static_cast<uint64_t>(length), w, h) || w < 1 || h < 1 ||
        w * h > std::min(p.budget.maxWholePixels, p.budget.maxPixels))
        return false;
    std::string bytes;
    return p.ReadStart(kToolkitHeaderBytes + kToolkitBytesPerPixel * uint64_t(w * h), bytes) &&
           DecodeWithToolkit(std::move(bytes), wxBITMAP_TYPE_TIFF, image);
}

bool DecodeBitmapPicture(Picture& p, wxImage& image)
{
    std::string bytes;
    return p.Pixels() <= p.budget.maxWholePixels &&
           p.ReadStart(kToolkitHeaderBytes + kToolkitBytesPerPixel * uint64_t(p.Pixels()), bytes) &&
           DecodeWithToolkit(std::move(bytes), p.info.format == ImageFormat::Bmp ? wxBITMAP_TYPE_BMP : wxBITMAP_TYPE_TGA,
                             image);
}

// The largest picture of the icon.
bool DecodeIcoPicture(Picture& p, wxImage& image)
{
    std::string bytes;
    std::vector<IcoEntry> entries;
    if (!p.ReadStart(kToolkitHeaderBytes + kToolkitBytesPerPixel * uint64_t(p.Pixels()), bytes) ||
        !ReadIcoEntries(MemoryByteReader(bytes.data(), bytes.size()), entries))
        return false;
    const IcoEntry* largest = nullptr;
    // The comparison is strict, so of equal sizes the first wins: with 16 x 16, 32 x 32 and 32 x
    // 32 the second entry is taken. If no entry has a readable header, the 0 x 0 one chosen is
    // refused by DecodeIconEntry.
    for (const IcoEntry& e : entries)
        if (!largest || e.width * e.height > largest->width * largest->height)
            largest = &e;
    return largest && DecodeIconEntry(bytes.data(), bytes.size(), *largest, p.budget, image);
}

// An icon's bitmap picture is decoded as an icon file that holds only it.
bool DecodeIconBitmap(const unsigned char* bytes, size_t size, wxImage& image)
{
    // The 22 bytes are the 6-byte icon header and one 16-byte directory entry; the picture follows
    // directly.
    std::string single(22 + size, '\0');
    const unsigned char head[] = {0, 0, 1, 0, 1, 0};
    std::memcpy(single.data(), head, sizeof head);
    char* e = single.data() + 6;
    for (int i = 0; i < 4; ++i)
    {
        // Length and offset are stored low byte first: a size of 4660 (0x1234) becomes 34 12 00
        // 00, and the offset 22 becomes 16 00 00 00. The entry's other fields stay zero.
        e[8 + i] = static_cast<char>(size >> (8 * i));
        e[12 + i] = static_cast<char>(22u >> (8 * i));
    }
    std::memcpy(single.data() + 22, bytes, size);
    return DecodeWithToolkit(std::move(single), wxBITMAP_TYPE_ICO, image);
}

} // namespace

int ToolkitDecodesRunning()
{
    return gToolkitDecodes.load();
}

bool DecodeIconEntry(const void* data, size_t length, const IcoEntry& entry, const PictureBudget& budget,
                     wxImage& image)
{
    image = wxImage();
    // With the offset below length, the subtraction that follows cannot wrap around.
    if (entry.width < 1 || entry.height < 1 || entry.offset >= length)
        return false;
    // An entry that claims more than the file holds is cut to what is left: offset 900 and size
    // 500 in 1000 bytes give 100.
    const size_t size = static_cast<size_t>(std::min<uint64_t>(entry.size, length - entry.offset));
    const auto* bytes = static_cast<const unsigned char*>(data) + entry.offset;
    if (entry.png)
    {
        PictureBudget png = budget;
        // Narrowed to PNG, so the embedded data cannot be taken for another format, such as a
        // further icon.
        png.formats = PictureFormatBit(ImageFormat::Png);
        return DecodePictureData(bytes, size, png, image);
    }
    if (entry.width * entry.height > std::min(budget.maxWholePixels, budget.maxPixels))
        return false;
    return DecodeIconBitmap(bytes, size, image);
}

bool DecodePictureData(const void* data, size_t length, const PictureBudget& budget, wxImage& image)
{
    // The stream reads the caller's memory in place, so data must stay valid until the decode
    // returns.
    wxMemoryInputStream in(data, length);
    return DecodePicture(in, budget, image);
}

bool DecodePicture(wxInputStream& stream, const PictureBudget& budget, wxImage& image)
{
    wxLogNull quiet;
    image = wxImage();
    wxInputStream* in = &stream;
    // The header is read before anything is decoded; a stream that cannot seek is read into
    // memory first.
    std::unique_ptr<wxMemoryInputStream> memory;
    // Holds the bytes that the memory stream only points to.
    wxMemoryBuffer data;
    if (!in->IsSeekable())
    {
        if (!ReadStream(*in, data))
            return false;
        memory = std::make_unique<wxMemoryInputStream>(data.GetData(), data.GetDataLen());
        in = memory.get();
    }
    // Captures the pointer after the possible switch above, so it reads the stream that will be
    // decoded.
    const ImageByteReader reader = [in](uint64_t offset, void* buffer, size_t size) -> size_t {
        in->Reset();
        if (in->SeekI(static_cast<wxFileOffset>(offset)) == wxInvalidOffset)
            return 0;
        in->Read(buffer, size);
        return in->LastRead();
    };
    ImageHeaderInfo info;
    if (!ReadImageHeader(reader, info) || !(budget.formats & PictureFormatBit(info.format)) ||
        !IsDecodableImage(info, budget.maxPixels))
        return false;
    Picture picture{*in, info, budget};
    bool decoded = false;
    switch (info.format)
    {
    case ImageFormat::Jpeg: decoded = DecodeJpegPicture(picture, image); break;
    case ImageFormat::Png: decoded = DecodePngPicture(picture, image); break;
    case ImageFormat::Gif: decoded = DecodeGifPicture(picture, image); break;
    case ImageFormat::Tiff: decoded = DecodeTiffPicture(picture, image); break;
    case ImageFormat::Bmp:
    case ImageFormat::Tga: decoded = DecodeBitmapPicture(picture, image); break;
    case ImageFormat::Ico: decoded = DecodeIcoPicture(picture, image); break;
    case ImageFormat::Unknown: break;
    }
    // Drops whatever a failing decoder left behind, so false always comes with an invalid image.
    if (!decoded)
        image = wxImage();
    return decoded;
}
