#include "ui/imageroutines.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include <omp.h>
#include <wx/sysopt.h>

namespace {

std::atomic<bool> gParallelOn{false};
std::atomic<int> gThreads{0};

// Runs body(i) for i in [0, n): with the switch on, as one contiguous block of indices per
// thread; with it off, on the calling thread. Each step writes only its own output.
template <typename Body>
void ForEachStep(long n, const Body& body)
{
    if (n <= 0)
        return;
    int threads = gThreads.load(std::memory_order_relaxed);
    if (threads <= 0)
        threads = omp_get_max_threads();
    if (!gParallelOn.load(std::memory_order_relaxed) || threads <= 1 || n == 1)
    {
        for (long i = 0; i < n; ++i)
            body(i);
        return;
    }
#pragma omp parallel for schedule(static) num_threads(threads)
    for (long i = 0; i < n; ++i)
        body(i);
}

void CopyMask(const wxImage& from, wxImage& to)
{
    if (from.HasMask())
        to.SetMaskColour(from.GetMaskRed(), from.GetMaskGreen(), from.GetMaskBlue());
}

// A cursor's hot spot moves with the scaling.
void ScaleHotSpot(const wxImage& from, wxImage& to, int width, int height)
{
    if (from.HasOption(wxIMAGE_OPTION_CUR_HOTSPOT_X))
        to.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X,
                     (from.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_X) * width) / from.GetWidth());
    if (from.HasOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y))
        to.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y,
                     (from.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_Y) * height) / from.GetHeight());
}

// Gives out an alpha channel when wanted and returns it; null otherwise.
unsigned char* GiveAlpha(wxImage& out, bool wanted)
{
    if (!wanted)
        return nullptr;
    out.SetAlpha();
    return out.GetAlpha();
}

// ---- nearest neighbour ----------------------------------------------------------------

wxImage ResampleNearest(const wxImage& src, int width, int height)
{
    wxImage out(width, height, false);
    if (!out.IsOk())
        return out;
    const uint64_t oldW = src.GetWidth(), oldH = src.GetHeight();
    const unsigned char* sData = src.GetData();
    const unsigned char* sAlpha = src.HasMask() ? nullptr : src.GetAlpha();
    unsigned char* dData = out.GetData();
    unsigned char* dAlpha = GiveAlpha(out, sAlpha != nullptr);
    // 16.16 fixed point in 64 bits, so that pictures above 32767 pixels do not overflow.
    const uint64_t xDelta = (oldW << 16) / width;
    const uint64_t yDelta = (oldH << 16) / height;
    ForEachStep(height, [&](long j) {
        const uint64_t sy = (j * yDelta) >> 16;
        const unsigned char* sLine = sData + sy * oldW * 3;
        const unsigned char* aLine = sAlpha ? sAlpha + sy * oldW : nullptr;
        unsigned char* d = dData + static_cast<size_t>(j) * width * 3;
        unsigned char* da = dAlpha ? dAlpha + static_cast<size_t>(j) * width : nullptr;
        uint64_t x = 0;
        for (int i = 0; i < width; ++i, x += xDelta)
        {
            const uint64_t sx = x >> 16;
            const unsigned char* p = sLine + sx * 3;
            d[0] = p[0];
            d[1] = p[1];
            d[2] = p[2];
            d += 3;
            if (da)
                *da++ = aLine[sx];
        }
    });
    return out;
}

// ---- integer shrink by box average ------------------------------------------------------

wxImage DoShrinkBy(const wxImage& src, int xFactor, int yFactor)
{
    const long oldW = src.GetWidth(), oldH = src.GetHeight();
    const long width = oldW / xFactor, height = oldH / yFactor;
    wxImage out(width, height, false);
    if (!out.IsOk())
        return out;
    const bool hasMask = src.HasMask();
    const unsigned char mr = src.GetMaskRed(), mg = src.GetMaskGreen(), mb = src.GetMaskBlue();
    const unsigned char* sData = src.GetData();
    const unsigned char* sAlpha = nullptr;
    unsigned char* dAlpha = nullptr;
    if (hasMask)
        out.SetMaskColour(mr, mg, mb);
    else if (src.HasAlpha())
    {
        sAlpha = src.GetAlpha();
        out.SetAlpha();
        dAlpha = out.GetAlpha();
    }
    unsigned char* dData = out.GetData();
    ForEachStep(height, [&](long y) {
        unsigned char* d = dData + static_cast<size_t>(y) * width * 3;
        unsigned char* da = dAlpha ? dAlpha + static_cast<size_t>(y) * width : nullptr;
        for (long x = 0; x < width; ++x)
        {
            unsigned long r = 0, g = 0, b = 0, a = 0, count = 0;
            for (int y1 = 0; y1 < yFactor; ++y1)
            {
                const long row = (y * yFactor + y1) * oldW + x * xFactor;
                for (int x1 = 0; x1 < xFactor; ++x1)
                {
                    const unsigned char* p = sData + 3 * (row + x1);
                    const unsigned char alpha = sAlpha ? sAlpha[row + x1] : 255;
                    if (!hasMask || p[0] != mr || p[1] != mg || p[2] != mb)
                    {
                        // Fully transparent pixels count, but give no colour.
                        if (alpha > 0)
                        {
                            r += p[0];
                            g += p[1];
                            b += p[2];
                        }
                        a += alpha;
                        ++count;
                    }
                }
            }
            if (count == 0)
            {
                d[0] = mr;
                d[1] = mg;
                d[2] = mb;
            }
            else
            {
                if (da)
                    da[x] = static_cast<unsigned char>(a / count);
                d[0] = static_cast<unsigned char>(r / count);
                d[1] = static_cast<unsigned char>(g / count);
                d[2] = static_cast<unsigned char>(b / count);
            }
            d += 3;
        }
    });
    ScaleHotSpot(src, out, width, height);
    return out;
}

// ---- bilinear -----------------------------------------------------------------------------

struct LinearTap
{
    int offset1, offset2;
    double dd, dd1;
};

std::vector<LinearTap> LinearTaps(int newDim, int oldDim)
{
    std::vector<LinearTap> taps(newDim);
    const int maxPix = oldDim - 1;
    auto fill = [maxPix](LinearTap& t, double srcPix) {
        const double p1 = static_cast<int>(srcPix);
        const double p2 = p1 == maxPix ? p1 : p1 + 1.0;
        t.dd = srcPix - static_cast<int>(srcPix);
        t.dd1 = 1.0 - t.dd;
        t.offset1 = p1 < 0.0 ? 0 : p1 > maxPix ? maxPix : static_cast<int>(p1);
        t.offset2 = p2 < 0.0 ? 0 : p2 > maxPix ? maxPix : static_cast<int>(p2);
    };
    if (newDim > 1)
    {
        // The first and last destination pixels sample the first and last source pixels.
        const double factor = static_cast<double>(oldDim - 1) / (newDim - 1);
        for (int i = 0; i < newDim; ++i)
            fill(taps[i], i * factor);
    }
    else
        fill(taps[0], (oldDim - 1) / 2.0);
    return taps;
}

wxImage ResampleBilinear(const wxImage& src, int width, int height)
{
    wxImage out(width, height, false);
    if (!out.IsOk())
        return out;
    const long srcW = src.GetWidth();
    const unsigned char* sData = src.GetData();
    const unsigned char* sAlpha = src.GetAlpha();
    unsigned char* dData = out.GetData();
    unsigned char* dAlpha = GiveAlpha(out, sAlpha != nullptr);
    const std::vector<LinearTap> vTaps = LinearTaps(height, src.GetHeight());
    const std::vector<LinearTap> hTaps = LinearTaps(width, srcW);
    ForEachStep(height, [&](long y) {
        const LinearTap& v = vTaps[y];
        const long row1 = v.offset1 * srcW, row2 = v.offset2 * srcW;
        const double dy = v.dd, dy1 = v.dd1;
        unsigned char* d = dData + static_cast<size_t>(y) * width * 3;
        unsigned char* da = dAlpha ? dAlpha + static_cast<size_t>(y) * width : nullptr;
        for (int x = 0; x < width; ++x)
        {
            const LinearTap& h = hTaps[x];
            const long i00 = row1 + h.offset1, i01 = row1 + h.offset2;
            const long i10 = row2 + h.offset1, i11 = row2 + h.offset2;
            const double dx = h.dd, dx1 = h.dd1;
            for (int c = 0; c < 3; ++c)
            {
                const double top = sData[i00 * 3 + c] * dx1 + sData[i01 * 3 + c] * dx;
                const double bottom = sData[i10 * 3 + c] * dx1 + sData[i11 * 3 + c] * dx;
                d[c] = static_cast<unsigned char>(top * dy1 + bottom * dy + .5);
            }
            d += 3;
            if (da)
            {
                const double top = sAlpha[i00] * dx1 + sAlpha[i01] * dx;
                const double bottom = sAlpha[i10] * dx1 + sAlpha[i11] * dx;
                *da++ = static_cast<unsigned char>(top * dy1 + bottom * dy + .5);
            }
        }
    });
    return out;
}

// ---- bicubic (B-spline) -------------------------------------------------------------------

inline double SplineCube(double v) { return v <= 0.0 ? 0.0 : v * v * v; }

inline double SplineWeight(double v)
{
    return (SplineCube(v + 2) - 4 * SplineCube(v + 1) + 6 * SplineCube(v) - 4 * SplineCube(v - 1)) / 6;
}

struct CubicTap
{
    double weight[4];
    int offset[4];
};

std::vector<CubicTap> CubicTaps(int newDim, int oldDim)
{
    std::vector<CubicTap> taps(newDim);
    auto fill = [oldDim](CubicTap& t, double srcPix) {
        const double dd = srcPix - static_cast<int>(srcPix);
        for (int k = -1; k <= 2; ++k)
        {
            t.offset[k + 1] = srcPix + k < 0.0 ? 0 : srcPix + k >= oldDim ? oldDim - 1 : static_cast<int>(srcPix + k);
            t.weight[k + 1] = SplineWeight(k - dd);
        }
    };
    if (newDim > 1)
    {
        const double factor = static_cast<double>(oldDim - 1) / (newDim - 1);
        for (int i = 0; i < newDim; ++i)
            fill(taps[i], static_cast<double>(i) * factor);
    }
    else
        fill(taps[0], static_cast<double>(oldDim - 1) / 2.0);
    return taps;
}

wxImage ResampleBicubic(const wxImage& src, int width, int height)
{
    wxImage out(width, height, false);
    if (!out.IsOk())
        return out;
    const long srcW = src.GetWidth();
    const unsigned char* sData = src.GetData();
    const unsigned char* sAlpha = src.GetAlpha();
    unsigned char* dData = out.GetData();
    unsigned char* dAlpha = GiveAlpha(out, sAlpha != nullptr);
    const std::vector<CubicTap> vTaps = CubicTaps(height, src.GetHeight());
    const std::vector<CubicTap> hTaps = CubicTaps(width, srcW);
    // One row; the alpha case is a separate instance so that the inner loop has no branch.
    auto row = [&]<bool withAlpha>(long y) {
        const CubicTap& v = vTaps[y];
        unsigned char* d = dData + static_cast<size_t>(y) * width * 3;
        unsigned char* da = withAlpha ? dAlpha + static_cast<size_t>(y) * width : nullptr;
        const long rows[4] = {v.offset[0] * srcW, v.offset[1] * srcW, v.offset[2] * srcW, v.offset[3] * srcW};
        for (int x = 0; x < width; ++x)
        {
            const CubicTap& h = hTaps[x];
            double sr = 0, sg = 0, sb = 0, sa = 0;
            // The sums run in this order so that rounding matches exactly.
            for (int k = 0; k < 4; ++k)
            {
                for (int i = 0; i < 4; ++i)
                {
                    const long idx = rows[k] + h.offset[i];
                    const double w = v.weight[k] * h.weight[i];
                    const unsigned char* p = sData + idx * 3;
                    if constexpr (withAlpha)
                    {
                        // Colours count by their opacity, so clear pixels lend no colour.
                        const double aw = sAlpha[idx] * w;
                        sr += p[0] * aw;
                        sg += p[1] * aw;
                        sb += p[2] * aw;
                        sa += aw;
                    }
                    else
                    {
                        sr += p[0] * w;
                        sg += p[1] * w;
                        sb += p[2] * w;
                    }
                }
            }
            if constexpr (withAlpha)
            {
                if (sa != 0)
                {
                    sr /= sa;
                    sg /= sa;
                    sb /= sa;
                }
                else
                    sr = sg = sb = 0;
                *da++ = static_cast<unsigned char>(sa);
            }
            d[0] = static_cast<unsigned char>(sr + 0.5);
            d[1] = static_cast<unsigned char>(sg + 0.5);
            d[2] = static_cast<unsigned char>(sb + 0.5);
            d += 3;
        }
    };
    if (sAlpha)
        ForEachStep(height, [&](long y) { row.template operator()<true>(y); });
    else
        ForEachStep(height, [&](long y) { row.template operator()<false>(y); });
    return out;
}

// ---- box average --------------------------------------------------------------------------

struct BoxRange
{
    int start, end; // inclusive
};

std::vector<BoxRange> BoxRanges(int newDim, int oldDim)
{
    // Destination pixel i covers the source pixels from i * old / new up to the one that
    // holds the end of its span, in whole numbers.
    std::vector<BoxRange> boxes(newDim);
    for (int i = 0; i < newDim; ++i)
    {
        boxes[i].start = static_cast<int>(static_cast<int64_t>(i) * oldDim / newDim);
        boxes[i].end = static_cast<int>((static_cast<int64_t>(i + 1) * oldDim - 1) / newDim);
    }
    return boxes;
}

wxImage ResampleBox(const wxImage& src, int width, int height)
{
    wxImage out(width, height, false);
    if (!out.IsOk())
        return out;
    const long srcW = src.GetWidth();
    const unsigned char* sData = src.GetData();
    const unsigned char* sAlpha = src.GetAlpha();
    unsigned char* dData = out.GetData();
    unsigned char* dAlpha = GiveAlpha(out, sAlpha != nullptr);
    const std::vector<BoxRange> vBoxes = BoxRanges(height, src.GetHeight());
    const std::vector<BoxRange> hBoxes = BoxRanges(width, srcW);
    const int channels = sAlpha ? 4 : 3;
    ForEachStep(height, [&](long y) {
        const BoxRange& v = vBoxes[y];
        // Column sums over the box's rows first. The sums are whole numbers, so adding them
        // in another order than pixel by pixel gives exactly the same values. With alpha,
        // colours count by their opacity.
        std::vector<uint64_t> cols(static_cast<size_t>(srcW) * channels, 0);
        for (int j = v.start; j <= v.end; ++j)
        {
            const unsigned char* p = sData + static_cast<size_t>(j) * srcW * 3;
            const unsigned char* a = sAlpha ? sAlpha + static_cast<size_t>(j) * srcW : nullptr;
            uint64_t* c = cols.data();
            if (a)
                for (long i = 0; i < srcW; ++i, p += 3, c += 4)
                {
                    const unsigned alpha = a[i];
                    c[0] += p[0] * alpha;
                    c[1] += p[1] * alpha;
                    c[2] += p[2] * alpha;
                    c[3] += alpha;
                }
            else
                for (long i = 0; i < srcW; ++i, p += 3, c += 3)
                {
                    c[0] += p[0];
                    c[1] += p[1];
                    c[2] += p[2];
                }
        }
        const int rows = v.end - v.start + 1;
        unsigned char* d = dData + static_cast<size_t>(y) * width * 3;
        unsigned char* da = dAlpha ? dAlpha + static_cast<size_t>(y) * width : nullptr;
        for (int x = 0; x < width; ++x)
        {
            const BoxRange& h = hBoxes[x];
            uint64_t s[4] = {0, 0, 0, 0};
            for (int i = h.start; i <= h.end; ++i)
            {
                const uint64_t* c = cols.data() + static_cast<size_t>(i) * channels;
                for (int ch = 0; ch < channels; ++ch)
                    s[ch] += c[ch];
            }
            const double count = static_cast<double>(rows * (h.end - h.start + 1));
            if (da)
            {
                const double weight = static_cast<double>(s[3]);
                for (int ch = 0; ch < 3; ++ch)
                    d[ch] = weight != 0 ? static_cast<unsigned char>(static_cast<double>(s[ch]) / weight) : 0;
                *da++ = static_cast<unsigned char>(weight / count);
            }
            else
                for (int ch = 0; ch < 3; ++ch)
                    d[ch] = static_cast<unsigned char>(static_cast<double>(s[ch]) / count);
            d += 3;
        }
    });
    return out;
}

// ---- box blur -----------------------------------------------------------------------------

wxImage EmptyClone(const wxImage& src, bool swap)
{
    wxImage out = swap ? wxImage(src.GetHeight(), src.GetWidth(), false)
                       : wxImage(src.GetWidth(), src.GetHeight(), false);
    if (!out.IsOk())
        return out;
    if (src.HasAlpha())
        out.SetAlpha();
    CopyMask(src, out);
    return out;
}

// One blur pass over `lines` lines of `length` pixels; pixel k of line l is at
// index l * lineStep + k * pixelStep. Beyond the ends the edge pixel is repeated.
void BlurLines(const wxImage& src, wxImage& out, int radius, long lines, long length, long lineStep,
               long pixelStep)
{
    const unsigned char* sData = src.GetData();
    const unsigned char* sAlpha = src.GetAlpha();
    unsigned char* dData = out.GetData();
    unsigned char* dAlpha = out.GetAlpha();
    const long area = radius * 2L + 1;
    ForEachStep(lines, [&](long l) {
        const long base = l * lineStep;
        auto at = [&](long k) { return base + std::clamp(k, 0L, length - 1) * pixelStep; };
        long r = 0, g = 0, b = 0, a = 0;
        for (long k = -radius; k <= radius; ++k)
        {
            const long idx = at(k);
            r += sData[idx * 3];
            g += sData[idx * 3 + 1];
            b += sData[idx * 3 + 2];
            if (sAlpha)
                a += sAlpha[idx];
        }
        for (long k = 0; k < length; ++k)
        {
            if (k > 0)
            {
                const long out1 = at(k - radius - 1), in1 = at(k + radius);
                r += sData[in1 * 3] - sData[out1 * 3];
                g += sData[in1 * 3 + 1] - sData[out1 * 3 + 1];
                b += sData[in1 * 3 + 2] - sData[out1 * 3 + 2];
                if (sAlpha)
                    a += sAlpha[in1] - sAlpha[out1];
            }
            const long idx = base + k * pixelStep;
            dData[idx * 3] = static_cast<unsigned char>(r / area);
            dData[idx * 3 + 1] = static_cast<unsigned char>(g / area);
            dData[idx * 3 + 2] = static_cast<unsigned char>(b / area);
            if (sAlpha)
                dAlpha[idx] = static_cast<unsigned char>(a / area);
        }
    });
}

bool BlurArgumentsOk(const wxImage& image, int radius)
{
    return image.IsOk() && radius >= 0;
}

} // namespace

void LoadParallelImageSwitch()
{
    gParallelOn = wxSystemOptions::GetOptionInt("openmp_enabled") != 0;
}

void SetParallelImageSwitch(bool on) { gParallelOn = on; }
bool IsParallelImageSwitchOn() { return gParallelOn; }
void SetParallelImageThreads(int threads) { gThreads = std::max(0, threads); }
int GetParallelImageThreads()
{
    const int n = gThreads;
    return n > 0 ? n : omp_get_max_threads();
}

wxImage ParallelScale(const wxImage& image, int width, int height, wxImageResizeQuality quality)
{
    if (!image.IsOk() || width <= 0 || height <= 0)
        return wxImage();
    const int oldW = image.GetWidth(), oldH = image.GetHeight();
    if (oldW <= 0 || oldH <= 0)
        return wxImage();
    if (oldW == width && oldH == height)
        return image;

    wxImage out;
    switch (quality)
    {
    case wxIMAGE_QUALITY_NEAREST:
        if (oldW % width == 0 && oldW >= width && oldH % height == 0 && oldH >= height)
            return DoShrinkBy(image, oldW / width, oldH / height);
        out = ResampleNearest(image, width, height);
        break;
    case wxIMAGE_QUALITY_BILINEAR:
        out = ResampleBilinear(image, width, height);
        break;
    case wxIMAGE_QUALITY_BICUBIC:
        out = ResampleBicubic(image, width, height);
        break;
    case wxIMAGE_QUALITY_BOX_AVERAGE:
        out = ResampleBox(image, width, height);
        break;
    case wxIMAGE_QUALITY_HIGH:
        out = width < oldW && height < oldH ? ResampleBox(image, width, height)
                                            : ResampleBicubic(image, width, height);
        break;
    }
    if (!out.IsOk())
        return out;
    CopyMask(image, out);
    ScaleHotSpot(image, out, width, height);
    return out;
}

void ParallelRescale(wxImage& image, int width, int height, wxImageResizeQuality quality)
{
    image = ParallelScale(image, width, height, quality);
}

wxImage ParallelShrinkBy(const wxImage& image, int xFactor, int yFactor)
{
    if (!image.IsOk() || xFactor <= 0 || yFactor <= 0 || image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return wxImage();
    return DoShrinkBy(image, xFactor, yFactor);
}

wxImage ParallelBlurHorizontal(const wxImage& image, int radius)
{
    if (!BlurArgumentsOk(image, radius))
        return wxImage();
    wxImage out = EmptyClone(image, false);
    if (out.IsOk())
        BlurLines(image, out, radius, image.GetHeight(), image.GetWidth(), image.GetWidth(), 1);
    return out;
}

wxImage ParallelBlurVertical(const wxImage& image, int radius)
{
    if (!BlurArgumentsOk(image, radius))
        return wxImage();
    wxImage out = EmptyClone(image, false);
    if (out.IsOk())
        BlurLines(image, out, radius, image.GetWidth(), image.GetHeight(), 1, image.GetWidth());
    return out;
}

wxImage ParallelBlur(const wxImage& image, int radius)
{
    if (!BlurArgumentsOk(image, radius))
        return wxImage();
    return ParallelBlurVertical(ParallelBlurHorizontal(image, radius), radius);
}

wxImage ParallelRotate90(const wxImage& image, bool clockwise)
{
    if (!image.IsOk())
        return wxImage();
    const long w = image.GetWidth(), h = image.GetHeight();
    wxImage out(h, w, false);
    if (!out.IsOk())
        return out;
    const unsigned char* sData = image.GetData();
    const unsigned char* sAlpha = nullptr;
    unsigned char* dAlpha = nullptr;
    CopyMask(image, out);
    if (image.HasAlpha())
    {
        sAlpha = image.GetAlpha();
        out.SetAlpha();
        dAlpha = out.GetAlpha();
    }
    unsigned char* dData = out.GetData();
    // Destination row r (of width h) comes from source column w-1-r (clockwise: column r).
    ForEachStep(w, [&](long r) {
        for (long c = 0; c < h; ++c)
        {
            const long sx = clockwise ? r : w - 1 - r;
            const long sy = clockwise ? h - 1 - c : c;
            const long s = sy * w + sx, d = r * h + c;
            dData[d * 3] = sData[s * 3];
            dData[d * 3 + 1] = sData[s * 3 + 1];
            dData[d * 3 + 2] = sData[s * 3 + 2];
            if (dAlpha)
                dAlpha[d] = sAlpha[s];
        }
    });
    if (image.HasOption(wxIMAGE_OPTION_CUR_HOTSPOT_X))
    {
        const int hx = image.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_X);
        const int hy = image.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_Y);
        out.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, clockwise ? h - 1 - hy : hy);
        out.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, clockwise ? hx : w - 1 - hx);
    }
    return out;
}

wxImage ParallelRotate180(const wxImage& image)
{
    if (!image.IsOk())
        return wxImage();
    const long w = image.GetWidth(), h = image.GetHeight();
    wxImage out(w, h, false);
    if (!out.IsOk())
        return out;
    const unsigned char* sData = image.GetData();
    const unsigned char* sAlpha = image.GetAlpha();
    unsigned char* dAlpha = GiveAlpha(out, sAlpha != nullptr);
    CopyMask(image, out);
    unsigned char* dData = out.GetData();
    ForEachStep(h, [&](long y) {
        for (long x = 0; x < w; ++x)
        {
            const long s = (h - 1 - y) * w + (w - 1 - x), d = y * w + x;
            dData[d * 3] = sData[s * 3];
            dData[d * 3 + 1] = sData[s * 3 + 1];
            dData[d * 3 + 2] = sData[s * 3 + 2];
            if (dAlpha)
                dAlpha[d] = sAlpha[s];
        }
    });
    if (image.HasOption(wxIMAGE_OPTION_CUR_HOTSPOT_X))
        out.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, w - 1 - image.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_X));
    if (image.HasOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y))
        out.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, h - 1 - image.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_Y));
    return out;
}
