/*
 * Keeps one source picture and scales it on request into bitmaps that wait in a first-in,
 * first-out cache. Both constructors end in the one that takes ownership, which leaves width and
 * height at -1 when it gets no valid image, so that GetBitmap returns null. FillBitmapColour
 * stands apart: it writes one colour into a caller's bitmap through the same raw pixel access.
 */
#include "ui/imagebuffer.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/rawbmp.h>

#include "ui/imageroutines.h"

ImageBuffer::ImageBuffer(const wxImage* image, bool useAlpha)
    : ImageBuffer(image && image->IsOk() ? std::make_unique<wxImage>(image->Copy()) : nullptr, useAlpha)
{
}

ImageBuffer::ImageBuffer(std::unique_ptr<wxImage> image, bool useAlpha)
{
    if (!image || !image->IsOk())
        return;
    m_image = std::move(image);
    // Without the channel the scaled picture has no alpha either, so GetBitmap writes 255 for each
    // pixel.
    if (!useAlpha && m_image->HasAlpha())
        m_image->ClearAlpha();
    m_width = m_image->GetWidth();
    m_height = m_image->GetHeight();
}

ImageBuffer::~ImageBuffer() = default;

wxBitmap* ImageBuffer::GetBitmap(int w, int h)
{
    // An empty buffer has nothing to show; callers skip the null result.
    if (IsEmpty() || w < 1 || h < 1)
        return nullptr;
    // A hit does not move the entry, so eviction follows creation order, not last use.
    for (const auto& b : m_cache)
        if (b->GetWidth() == w && b->GetHeight() == h)
            return b.get();

    const wxImage scaled = ParallelScale(*m_image, w, h, wxIMAGE_QUALITY_BILINEAR);
    if (!scaled.IsOk())
        return nullptr;
    auto bitmap = std::make_unique<wxBitmap>(w, h, 32);
    if (!bitmap->IsOk())
        return nullptr;
    {
        // The enclosing braces end the raw access before the bitmap is handed on, as wxWidgets
        // requires.
        wxAlphaPixelData data(*bitmap);
        if (!data)
            return nullptr;
        const unsigned char* rgb = scaled.GetData();
        const unsigned char* alpha = scaled.HasAlpha() ? scaled.GetAlpha() : nullptr;
        wxAlphaPixelData::Iterator rowStart(data);
        for (int r = 0; r < h; ++r)
        {
            wxAlphaPixelData::Iterator p = rowStart;
            for (int c = 0; c < w; ++c, ++p, rgb += 3)
            {
                // The toolkit keeps straight alpha: store the colour as it is, not
                // premultiplied, or translucent parts would come out dark.
                p.Red() = rgb[0];
                p.Green() = rgb[1];
                p.Blue() = rgb[2];
                p.Alpha() = alpha ? *alpha++ : 255;
            }
            rowStart.OffsetY(data, 1);
        }
    }
    // Room is made before the new bitmap goes in, so the one returned below is not the one
    // deleted.
    if (static_cast<int>(m_cache.size()) >= m_cacheCapacity)
        m_cache.pop_front();
    m_cache.push_back(std::move(bitmap));
    return m_cache.back().get();
}

void FillBitmapColour(wxBitmap* bitmap, uint32_t colour)
{
    if (!bitmap || !bitmap->IsOk() || bitmap->GetDepth() != 32)
        return;
    wxAlphaPixelData data(*bitmap);
    if (!data)
        return;
    // 0x11223344 gives b = 0x11, g = 0x22, r = 0x33 and a = 0x44.
    const unsigned char b = colour >> 24, g = (colour >> 16) & 0xFF, r = (colour >> 8) & 0xFF, a = colour & 0xFF;
    wxAlphaPixelData::Iterator rowStart(data);
    for (int y = 0; y < data.GetHeight(); ++y)
    {
        wxAlphaPixelData::Iterator p = rowStart;
        for (int x = 0; x < data.GetWidth(); ++x, ++p)
        {
            p.Red() = r;
            p.Green() = g;
            p.Blue() = b;
            p.Alpha() = a;
        }
        rowStart.OffsetY(data, 1);
    }
}
