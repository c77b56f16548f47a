#include "app/picturedecode.h"
#include "app/fileutils.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <wx/log.h>
#include <wx/mstream.h>

#include "platform/jpegdecode.h"
#include "platform/pngdecode.h"
#include "platform/tiffdecode.h"

namespace {

// The toolkit's decoder of the format, on data that holds nothing it would read past.
bool DecodeWithToolkit(wxInputStream& in, wxBitmapType type, wxImage& image)
{
    image.LoadFile(in, type);
    if (image.IsOk() && !platform::DecodeCancelled())
        return true;
    image = wxImage();
    return false;
}

// An icon's bitmap picture is decoded as an icon file that holds only it.
bool DecodeIconBitmap(const unsigned char* bytes, size_t size, wxImage& image)
{
    std::vector<unsigned char> single(22 + size);
    const unsigned char head[] = {0, 0, 1, 0, 1, 0};
    std::memcpy(single.data(), head, sizeof head);
    unsigned char* e = single.data() + 6;
    std::memset(e, 0, 16);
    for (int i = 0; i < 4; ++i)
    {
        e[8 + i] = static_cast<unsigned char>(size >> (8 * i));
        e[12 + i] = static_cast<unsigned char>(22u >> (8 * i));
    }
    std::memcpy(single.data() + 22, bytes, size);
    wxMemoryInputStream in(single.data(), single.size());
    return DecodeWithToolkit(in, wxBITMAP_TYPE_ICO, image);
}

} // namespace

bool DecodeIconEntry(const void* data, size_t length, const IcoEntry& entry, const PictureBudget& budget,
                     wxImage& image)
{
    image = wxImage();
    if (entry.width < 1 || entry.height < 1 || entry.offset >= length)
        return false;
    const size_t size = static_cast<size_t>(std::min<uint64_t>(entry.size, length - entry.offset));
    const auto* bytes = static_cast<const unsigned char*>(data) + entry.offset;
    if (entry.png)
    {
        PictureBudget png = budget;
        png.formats = PictureFormatBit(ImageFormat::Png);
        return DecodePictureData(bytes, size, png, image);
    }
    if (entry.width * entry.height > std::min(budget.maxWholePixels, budget.maxPixels))
        return false;
    wxLogNull quiet;
    return DecodeIconBitmap(bytes, size, image);
}

bool DecodePictureData(const void* data, size_t length, const PictureBudget& budget, wxImage& image)
{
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
    wxMemoryBuffer data;
    if (!in->IsSeekable())
    {
        if (!ReadStream(*in, data))
            return false;
        memory = std::make_unique<wxMemoryInputStream>(data.GetData(), data.GetDataLen());
        in = memory.get();
    }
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
    const long long pixels = info.width * info.height;
    in->Reset();
    if (in->SeekI(0) == wxInvalidOffset)
        return false;
    auto readWhole = [&]() -> bool {
        if (memory)
            return true;
        const wxFileOffset size = in->GetLength();
        if (size > 0 && size < (wxFileOffset(1) << 31))
            data.SetBufSize(static_cast<size_t>(size) + 1); // read without growing
        return ReadStream(*in, data);
    };
    switch (info.format)
    {
    case ImageFormat::Jpeg:
        return readWhole() && platform::DecodeJpegForBox(data.GetData(), data.GetDataLen(), budget.width,
                                                         budget.height, budget.maxPixels, image);
    case ImageFormat::Png:
        if (pixels > budget.maxWholePixels)
        {
            const platform::PngReader read = [in](void* buffer, size_t size) -> size_t {
                in->Read(buffer, size);
                return in->LastRead();
            };
            return platform::DecodePngForBox(read, budget.width, budget.height, budget.maxPixels, image);
        }
        return DecodeWithToolkit(*in, wxBITMAP_TYPE_PNG, image);
    case ImageFormat::Gif:
    {
        if (pixels > budget.maxWholePixels || !readWhole() || info.firstFrameEnd > data.GetDataLen())
            return false;
        // The toolkit reads every frame of an animation before it gives one: it gets the first
        // frame and the trailer.
        std::vector<unsigned char> first(static_cast<const unsigned char*>(data.GetData()),
                                         static_cast<const unsigned char*>(data.GetData()) + info.firstFrameEnd);
        first.push_back(0x3B);
        data = wxMemoryBuffer();
        wxMemoryInputStream one(first.data(), first.size());
        return DecodeWithToolkit(one, wxBITMAP_TYPE_GIF, image);
    }
    case ImageFormat::Tiff:
    {
        const wxFileOffset length = in->GetLength();
        int64_t w = 0, h = 0;
        if (length <= 0 || !platform::ReadTiffSize(reader, static_cast<uint64_t>(length), w, h) || w < 1 || h < 1 ||
            w * h > std::min(budget.maxWholePixels, budget.maxPixels))
            return false;
        in->Reset();
        return in->SeekI(0) != wxInvalidOffset && DecodeWithToolkit(*in, wxBITMAP_TYPE_TIFF, image);
    }
    case ImageFormat::Bmp:
    case ImageFormat::Tga:
        if (pixels > budget.maxWholePixels)
            return false;
        return DecodeWithToolkit(*in, info.format == ImageFormat::Bmp ? wxBITMAP_TYPE_BMP : wxBITMAP_TYPE_TGA,
                                 image);
    case ImageFormat::Ico:
    {
        // The largest picture of the icon.
        std::vector<IcoEntry> entries;
        if (!readWhole() || !ReadIcoEntries(MemoryByteReader(data.GetData(), data.GetDataLen()), entries))
            return false;
        const IcoEntry* largest = nullptr;
        for (const IcoEntry& e : entries)
            if (!largest || e.width * e.height > largest->width * largest->height)
                largest = &e;
        return largest && DecodeIconEntry(data.GetData(), data.GetDataLen(), *largest, budget, image);
    }
    case ImageFormat::Unknown: break;
    }
    return false;
}
