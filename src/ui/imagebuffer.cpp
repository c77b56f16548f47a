#include "ui/imagebuffer.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/rawbmp.h>

ImageBuffer::ImageBuffer(const wxImage* image, bool useAlpha)
{
    if (!image || !image->IsOk())
        return;
    m_width = image->GetWidth();
    m_height = image->GetHeight();
    const size_t count = static_cast<size_t>(m_width) * m_height;
    m_pixels.resize(count * 4);
    const unsigned char* rgb = image->GetData();
    const unsigned char* alpha = useAlpha && image->HasAlpha() ? image->GetAlpha() : nullptr;
    for (size_t i = 0; i < count; ++i)
    {
        m_pixels[i * 4] = alpha ? alpha[i] : 255;
        m_pixels[i * 4 + 1] = rgb[i * 3];
        m_pixels[i * 4 + 2] = rgb[i * 3 + 1];
        m_pixels[i * 4 + 3] = rgb[i * 3 + 2];
    }
}

ImageBuffer::~ImageBuffer() = default;

wxBitmap* ImageBuffer::GetBitmap(int w, int h)
{
    // An empty buffer has nothing to show; callers skip the null result.
    if (IsEmpty() || w < 1 || h < 1)
        return nullptr;
    for (const auto& b : m_cache)
        if (b->GetWidth() == w && b->GetHeight() == h)
            return b.get();

    auto bitmap = std::make_unique<wxBitmap>(w, h, 32);
    if (!bitmap->IsOk())
        return nullptr;
    {
        wxAlphaPixelData data(*bitmap);
        if (!data)
            return nullptr;
        // End-aligned bilinear: the first and last destination pixels sample the first and
        // last source pixels.
        const double stepX = w > 1 ? static_cast<double>(m_width - 1) / (w - 1) : 0.0;
        const double stepY = h > 1 ? static_cast<double>(m_height - 1) / (h - 1) : 0.0;
        const unsigned char* px = m_pixels.data();
        const int W = m_width, H = m_height;
        auto at = [px, W](int x, int y) { return px + (static_cast<size_t>(y) * W + x) * 4; };
        wxAlphaPixelData::Iterator rowStart(data);
        double y = 0.0;
        for (int r = 0; r < h; ++r, y += stepY)
        {
            wxAlphaPixelData::Iterator p = rowStart;
            const int iy = static_cast<int>(y);
            const double fy = y - iy;
            const int iy1 = iy + 1 < H ? iy + 1 : iy;
            double x = 0.0;
            for (int c = 0; c < w; ++c, x += stepX, ++p)
            {
                const int ix = static_cast<int>(x);
                const double fx = x - ix;
                const int ix1 = ix + 1 < W ? ix + 1 : ix;
                const unsigned char* p00 = at(ix, iy);
                const unsigned char* p10 = at(ix1, iy);
                const unsigned char* p01 = at(ix, iy1);
                const unsigned char* p11 = at(ix1, iy1);
                unsigned char v[4];
                for (int ch = 0; ch < 4; ++ch)
                {
                    const double top = (p10[ch] - p00[ch]) * fx + p00[ch];
                    const double bottom = (p11[ch] - p01[ch]) * fx + p01[ch];
                    v[ch] = static_cast<unsigned char>((bottom - top) * fy + top + 0.5);
                }
                // The toolkit keeps straight alpha: store the colour as it is, not
                // premultiplied, or translucent parts would come out dark.
                p.Alpha() = v[0];
                p.Red() = v[1];
                p.Green() = v[2];
                p.Blue() = v[3];
            }
            rowStart.OffsetY(data, 1);
        }
    }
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
