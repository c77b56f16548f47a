/*
 * Scales, shrinks, blurs and turns wxImage pictures, spreading large jobs over OpenMP threads. The
 * public functions at the end check their arguments, choose a routine and see that mask colour and
 * hot spot follow where they apply. A routine allocates a fresh output image, fetches raw pixel
 * pointers and builds its lookup tables on the calling thread, then gives ForEachStep a body that
 * writes one row, or one band of columns. The atomics at the top are settings shared by all
 * threads; they decide how many threads a job gets and whether the AVX2 rows are used.
 */
#include "ui/imageroutines.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include <omp.h>
#include <wx/sysopt.h>

#if defined(__x86_64__)
#include <immintrin.h>
// On other processors the plain loops are compiled alone and UseAvx2 answers false.
#define LUMORA_HAVE_AVX2_PATH 1
#endif

namespace {

// Atomic because a setter may run on one thread while another starts a job. Jobs stay on their
// calling thread until this is switched on.
std::atomic<bool> gParallelOn{false};
// 0 means that no count was chosen, and the OpenMP default applies.
std::atomic<int> gThreads{0};
// Jobs that read and write fewer pixels than this run on the calling thread: a small icon
// takes microseconds, while waking the team and letting it spin afterwards costs every core
// milliseconds (the main window's first paint scales a face for each of its buttons).
constexpr long kDefaultMinimumPixels = 1L << 18;
// Compared with the pixel count a routine passes to ForEachStep. 1 << 18 is 262144, so a bilinear
// job from 400 x 400 to 200 x 200 (200000 pixels) stays on one thread, while 512 x 512 to 100 x
// 100 (272144) may be split.
std::atomic<long> gMinimumPixels{kDefaultMinimumPixels};
// Works together with the processor check in UseAvx2: it can turn the vector rows off, but cannot
// force them on where AVX2 is absent.
std::atomic<bool> gVectorUnits{true};
// One flag per thread, so a worker that opts out leaves the jobs of other threads parallel.
// Nothing sets it back, so the choice lasts as long as the thread.
thread_local bool tOnThisThread = false;

// The four-lane paths do per lane exactly what the plain code does per channel (the same
// multiplications and additions in the same order; this file is compiled without fused
// multiply-add), so both give the same bytes.
bool UseAvx2()
{
#ifdef LUMORA_HAVE_AVX2_PATH
    // The processor is asked once, at the first call, while the switch is read again at each call
    // and can change between jobs.
    static const bool have = __builtin_cpu_supports("avx2");
    return have && gVectorUnits.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

// Runs f.operator()<safe, alpha>() with the run-time flags as compile-time ones.
template <typename F>
void WithFlags(bool safe, bool alpha, const F& f)
{
    // All four instances are compiled and one is chosen per row, so the loops over the pixels need
    // not test these flags.
    if (safe && alpha)
        f.template operator()<true, true>();
    else if (safe)
        f.template operator()<true, false>();
    else if (alpha)
        f.template operator()<false, true>();
    else
        f.template operator()<false, false>();
}

#ifdef LUMORA_HAVE_AVX2_PATH
// One pixel's three colour bytes as the first three of four doubles; the fourth lane holds
// `fourth` when kSetFourth, otherwise the byte that follows. Four bytes are read at once
// unless kSafe, which reads exactly three, for rows that hold the buffer's last pixel.
template <bool kSafe, bool kSetFourth>
__attribute__((target("avx2"))) inline __m256d PixelLanes(const unsigned char* p, int fourth)
{
    uint32_t v;
    // At the last pixel of the picture a four-byte read would go one byte past the buffer.
    // Anywhere else the extra byte belongs to the next pixel and is harmless.
    if constexpr (kSafe)
    {
        // Copied with memcpy because p need not be aligned. Bytes 10, 20, 30 give low = 0x140A and
        // v = 0x001E140A, so lanes 0, 1 and 2 receive 10, 20 and 30.
        uint16_t low;
        memcpy(&low, p, 2);
        v = low | (static_cast<uint32_t>(p[2]) << 16);
    }
    else
        memcpy(&v, p, 4);
    // Widened without a sign: the byte 200 becomes 200.0, not -56.0.
    __m128i ints = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int>(v)));
    // Inserted after the widening, so it replaces whatever the fourth byte left in that lane.
    if constexpr (kSetFourth)
        ints = _mm_insert_epi32(ints, fourth, 3);
    return _mm256_cvtepi32_pd(ints);
}

// The low byte of each lane truncated to an integer, as a cast to unsigned char does.
__attribute__((target("avx2"))) inline uint32_t LaneBytes(__m256d v)
{
    // The fraction is dropped, so a caller that wants rounding adds 0.5 first: 199.7 gives 199,
    // 200.2 gives 200.
    const __m128i i = _mm256_cvttpd_epi32(v);
    // Selects bytes 0, 4, 8 and 12, the lowest of each 32-bit lane; -1 clears the other places.
    // Lanes holding 1, 2, 3 and 4 come out as 0x04030201.
    const __m128i pick = _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi8(i, pick)));
}
#endif

// The pixels a job reads and writes, the measure of its work.
long Pixels(const wxImage& from, const wxImage& to)
{
    // The casts come before the products: 50000 x 50000 is 2500000000, more than an int holds.
    return static_cast<long>(from.GetWidth()) * from.GetHeight() + static_cast<long>(to.GetWidth()) * to.GetHeight();
}

// Runs body(i) for i in [0, n): with the switch on and a job of at least the minimum pixels,
// as one contiguous block of indices per thread; otherwise on the calling thread. Each step
// writes only its own output.
template <typename Body>
void ForEachStep(long n, long pixels, const Body& body)
{
    if (n <= 0)
        return;
    // Read into a local once, so a change of the setting during a job reaches later jobs and not
    // this one.
    int threads = gThreads.load(std::memory_order_relaxed);
    if (threads <= 0)
        threads = omp_get_max_threads();
    // One of these conditions is enough to stay on the calling thread. A result with a single row
    // is a single step, so it is not split however wide it is.
    if (!gParallelOn.load(std::memory_order_relaxed) || tOnThisThread || threads <= 1 || n == 1 ||
        pixels < gMinimumPixels.load(std::memory_order_relaxed))
    {
        for (long i = 0; i < n; ++i)
            body(i);
        return;
    }
#pragma omp parallel for schedule(static) num_threads(threads)
    // The static schedule deals out nearly equal blocks: 100 rows on 4 threads are 25 rows each.
    // Bodies run at the same time for different i, so what they share may only be read, and sums
    // or scratch buffers must be local to the body.
    for (long i = 0; i < n; ++i)
        body(i);
}

void CopyMask(const wxImage& from, wxImage& to)
{
    // SetMaskColour also switches the mask on, so it must not be called for a source without one.
    if (from.HasMask())
        to.SetMaskColour(from.GetMaskRed(), from.GetMaskGreen(), from.GetMaskBlue());
}

// A cursor's hot spot moves with the scaling.
void ScaleHotSpot(const wxImage& from, wxImage& to, int width, int height)
{
    // A hot spot at 10 in a picture 32 wide moves to 10 * 48 / 32 = 15 when the width becomes 48.
    // The option is tested first so that pictures without a hot spot do not gain one at 0.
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
    // Called without data, SetAlpha allocates the channel but promises no contents, so the caller
    // has to write each byte of it.
    out.SetAlpha();
    return out.GetAlpha();
}

// ---- nearest neighbour ----------------------------------------------------------------

wxImage ResampleNearest(const wxImage& src, int width, int height)
{
    // The false skips clearing the pixels, since the loop below writes every one.
    wxImage out(width, height, false);
    if (!out.IsOk())
        return out;
    // Unsigned 64-bit values, so that the shifts and products built from them are carried out at
    // that width too.
    const uint64_t oldW = src.GetWidth(), oldH = src.GetHeight();
    const unsigned char* sData = src.GetData();
    // A mask takes precedence here: the result of a masked picture gets the mask colour from
    // ParallelScale and no alpha channel.
    const unsigned char* sAlpha = src.HasMask() ? nullptr : src.GetAlpha();
    unsigned char* dData = out.GetData();
    unsigned char* dAlpha = GiveAlpha(out, sAlpha != nullptr);
    // 16.16 fixed point in 64 bits, so that pictures above 32767 pixels do not overflow.
    const uint64_t xDelta = (oldW << 16) / width;
    // The same step as for x. Going from 100 pixels to 30 gives 6553600 / 30 = 218453, about 3.33
    // pixels, and the last index is 29 * 218453 >> 16 = 96. Because the division rounds down, the
    // index stays below the source size without a clamp.
    const uint64_t yDelta = (oldH << 16) / height;
    // Only the sampled source pixels are read: a thumbnail of a photo is a few thousand
    // copies, less work than waking the other cores for it.
    const long work = 2L * width * height;
    ForEachStep(height, work, [&](long j) {
        // Computed from j rather than carried from row to row, because each thread begins in the
        // middle of the picture at its own block.
        const uint64_t sy = (j * yDelta) >> 16;
        const unsigned char* sLine = sData + sy * oldW * 3;
        const unsigned char* aLine = sAlpha ? sAlpha + sy * oldW : nullptr;
        unsigned char* d = dData + static_cast<size_t>(j) * width * 3;
        unsigned char* da = dAlpha ? dAlpha + static_cast<size_t>(j) * width : nullptr;
        // Along the row a running sum does; in whole numbers it equals i * xDelta exactly.
        uint64_t x = 0;
        for (int i = 0; i < width; ++i, x += xDelta)
        {
            // The shift drops the fraction, so the pixel at or before the position is taken, not
            // the nearest by rounding.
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

// One destination row of an integer shrink without a mask. Fully transparent pixels count,
// but give no colour.
void ShrinkRow(const unsigned char* sData, const unsigned char* sAlpha, long oldW, long firstRow, int xFactor,
               int yFactor, long width, unsigned char* d, unsigned char* da)
{
    // Columns that do not fill a block are left out: 10 columns with xFactor 3 give width 3 and
    // used = 9.
    const long used = width * xFactor;
    // One running sum per source column and colour. DoShrinkBy comes here only if yFactor * 255
    // fits 32 bits, so a column cannot overflow. The vectors are local, which gives each row its
    // own when rows run in parallel.
    std::vector<uint32_t> cols(static_cast<size_t>(used) * 3, 0), alphas(sAlpha ? used : 0, 0);
    uint32_t* c = cols.data();
    for (long j = firstRow; j < firstRow + yFactor; ++j)
    {
        const unsigned char* p = sData + static_cast<size_t>(j) * oldW * 3;
        if (sAlpha)
        {
            const unsigned char* a = sAlpha + static_cast<size_t>(j) * oldW;
            for (long i = 0; i < used; ++i)
            {
                // Multiplying by 0 or 1 drops the colour of a clear pixel without a branch. The
                // pixel still counts in the divisor: one white opaque pixel among three clear ones
                // gives colour 255 / 4 = 63 and alpha 63.
                const uint32_t keep = a[i] > 0 ? 1 : 0;
                c[i * 3] += p[i * 3] * keep;
                c[i * 3 + 1] += p[i * 3 + 1] * keep;
                c[i * 3 + 2] += p[i * 3 + 2] * keep;
                alphas[i] += a[i];
            }
        }
        else
            for (long i = 0; i < used * 3; ++i)
                c[i] += p[i];
    }
    // No pixel is skipped on this path, so one divisor serves all blocks. Quotients are cut, not
    // rounded: a sum of 1023 over 4 pixels gives 255.
    const unsigned long count = static_cast<unsigned long>(xFactor) * yFactor;
    for (long x = 0; x < width; ++x, d += 3)
    {
        unsigned long r = 0, g = 0, b = 0, a = 0;
        // Adds xFactor neighbouring column sums, which completes the block. With xFactor 3, x = 1
        // takes columns 3 to 5.
        for (long i = x * xFactor; i < (x + 1) * xFactor; ++i)
        {
            r += c[i * 3];
            g += c[i * 3 + 1];
            b += c[i * 3 + 2];
            if (da)
                a += alphas[i];
        }
        if (da)
            da[x] = static_cast<unsigned char>(a / count);
        d[0] = static_cast<unsigned char>(r / count);
        d[1] = static_cast<unsigned char>(g / count);
        d[2] = static_cast<unsigned char>(b / count);
    }
}

// Averages blocks of xFactor x yFactor pixels; leftover columns and rows at the right and bottom
// are ignored, so 100 x 50 by 3 and 3 becomes 33 x 16. It sets mask and hot spot itself, because
// ParallelScale returns its result directly and ParallelShrinkBy adds nothing to it.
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
    // Either the mask or the alpha channel is carried over, not both. The count == 0 case further
    // down relies on this: it writes colour alone and leaves no alpha byte unset.
    if (hasMask)
        out.SetMaskColour(mr, mg, mb);
    else if (src.HasAlpha())
    {
        sAlpha = src.GetAlpha();
        out.SetAlpha();
        dAlpha = out.GetAlpha();
    }
    unsigned char* dData = out.GetData();
    // The limit is 4294967295 / 255 = 16843009 rows in a block. A masked picture cannot use column
    // sums, because the number of pixels that count differs from block to block.
    if (!hasMask && static_cast<uint64_t>(yFactor) * 255 <= UINT32_MAX)
    {
        // Without a mask every pixel counts: sum the columns of the block's rows first.
        ForEachStep(height, Pixels(src, out), [&](long y) {
            unsigned char* d = dData + static_cast<size_t>(y) * width * 3;
            unsigned char* da = dAlpha ? dAlpha + static_cast<size_t>(y) * width : nullptr;
            ShrinkRow(sData, sAlpha, oldW, y * yFactor, xFactor, yFactor, width, d, da);
        });
        ScaleHotSpot(src, out, width, height);
        return out;
    }
    // The general way, block by block with 64-bit or native long sums and a count of its own for
    // each block.
    ForEachStep(height, Pixels(src, out), [&](long y) {
        unsigned char* d = dData + static_cast<size_t>(y) * width * 3;
        unsigned char* da = dAlpha ? dAlpha + static_cast<size_t>(y) * width : nullptr;
        for (long x = 0; x < width; ++x)
        {
            unsigned long r = 0, g = 0, b = 0, a = 0, count = 0;
            for (int y1 = 0; y1 < yFactor; ++y1)
            {
                // An index in pixels: multiplied by 3 it finds the colours, unchanged it finds the
                // alpha byte.
                const long row = (y * yFactor + y1) * oldW + x * xFactor;
                for (int x1 = 0; x1 < xFactor; ++x1)
                {
                    const unsigned char* p = sData + 3 * (row + x1);
                    const unsigned char alpha = sAlpha ? sAlpha[row + x1] : 255;
                    // A pixel in the mask colour is left out of the sums and of the count, so it
                    // does not tint the edge of a shape: three red pixels and one masked pixel
                    // average to pure red.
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
            // The whole block has the mask colour. Writing that colour keeps the block
            // transparent, and the branch keeps a zero count out of the divisions.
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
    // Source indexes of the two neighbours along one axis. Both lie between 0 and the last index,
    // so the loops that use them need no bounds check.
    int offset1, offset2;
    // Weights of the neighbours: dd belongs to offset2, dd1 = 1 - dd to offset1.
    double dd, dd1;
};

// Computes one entry per destination pixel along one axis, used for rows and columns alike. From 3
// pixels to 5 the factor is 2 / 4 = 0.5 and the positions are 0, 0.5, 1, 1.5 and 2; entry 3 then
// has offsets 1 and 2 with weight 0.5 each.
std::vector<LinearTap> LinearTaps(int newDim, int oldDim)
{
    std::vector<LinearTap> taps(newDim);
    const int maxPix = oldDim - 1;
    auto fill = [maxPix](LinearTap& t, double srcPix) {
        const double p1 = static_cast<int>(srcPix);
        // The last source pixel has no right neighbour, so it stands in for it.
        const double p2 = p1 == maxPix ? p1 : p1 + 1.0;
        t.dd = srcPix - static_cast<int>(srcPix);
        t.dd1 = 1.0 - t.dd;
        t.offset1 = p1 < 0.0 ? 0 : p1 > maxPix ? maxPix : static_cast<int>(p1);
        t.offset2 = p2 < 0.0 ? 0 : p2 > maxPix ? maxPix : static_cast<int>(p2);
    };
    // A single destination pixel would make newDim - 1 zero in the division; it samples the middle
    // of the source instead, position 1.5 for 4 pixels.
    if (newDim > 1)
    {
        // The first and last destination pixels sample the first and last source pixels.
        const double factor = static_cast<double>(oldDim - 1) / (newDim - 1);
        // Multiplied anew for each i, so rounding errors do not pile up along the axis.
        for (int i = 0; i < newDim; ++i)
            fill(taps[i], i * factor);
    }
    else
        fill(taps[0], (oldDim - 1) / 2.0);
    return taps;
}

#ifdef LUMORA_HAVE_AVX2_PATH
// Colour and alpha follow the same formula, so alpha rides in the fourth lane.
template <bool kSafe, bool kAlpha>
__attribute__((target("avx2"))) void BilinearRowAvx2(const unsigned char* s1, const unsigned char* s2,
                                                     const unsigned char* a1, const unsigned char* a2,
                                                     const LinearTap* hTaps, int width, double dy, double dy1,
                                                     unsigned char* d, unsigned char* da)
{
    // The vertical weights are the same for the whole row, so they are spread over the lanes once.
    const __m256d vdy = _mm256_set1_pd(dy), vdy1 = _mm256_set1_pd(dy1), half = _mm256_set1_pd(.5);
    for (int x = 0; x < width; ++x, d += 3)
    {
        const LinearTap& h = hTaps[x];
        const long o1 = h.offset1, o2 = h.offset2;
        const __m256d dx = _mm256_set1_pd(h.dd), dx1 = _mm256_set1_pd(h.dd1);
        // Without kAlpha the alpha pointers are null and are not read; the fourth lane then
        // carries a stray byte through the arithmetic and its result is dropped.
        const __m256d top =
            _mm256_add_pd(_mm256_mul_pd(PixelLanes<kSafe, kAlpha>(s1 + o1 * 3, kAlpha ? a1[o1] : 0), dx1),
                          _mm256_mul_pd(PixelLanes<kSafe, kAlpha>(s1 + o2 * 3, kAlpha ? a1[o2] : 0), dx));
        const __m256d bottom =
            _mm256_add_pd(_mm256_mul_pd(PixelLanes<kSafe, kAlpha>(s2 + o1 * 3, kAlpha ? a2[o1] : 0), dx1),
                          _mm256_mul_pd(PixelLanes<kSafe, kAlpha>(s2 + o2 * 3, kAlpha ? a2[o2] : 0), dx));
        // Blends the two rows, then adds a half so that the truncation in LaneBytes rounds to the
        // nearest value: 99.6 becomes 100.1 and gives 100.
        const uint32_t bytes =
            LaneBytes(_mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(top, vdy1), _mm256_mul_pd(bottom, vdy)), half));
        d[0] = static_cast<unsigned char>(bytes);
        d[1] = static_cast<unsigned char>(bytes >> 8);
        d[2] = static_cast<unsigned char>(bytes >> 16);
        if constexpr (kAlpha)
            *da++ = static_cast<unsigned char>(bytes >> 24);
    }
}
#endif

// Blends four source pixels into each output pixel. Alpha is treated as a fourth colour and does
// not weight the others, unlike in the bicubic and box routines, so the colour of clear pixels
// takes part in the blend.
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
    // Both tables are finished before the loop starts and only read inside it, so the threads can
    // share them.
    const std::vector<LinearTap> vTaps = LinearTaps(height, src.GetHeight());
    const std::vector<LinearTap> hTaps = LinearTaps(width, srcW);
    // Asked once per job, so one picture is not made partly by each path when the switch changes
    // meanwhile.
    const bool avx2 = UseAvx2();
    const int lastRow = src.GetHeight() - 1;
    ForEachStep(height, Pixels(src, out), [&](long y) {
        const LinearTap& v = vTaps[y];
        const long row1 = v.offset1 * srcW, row2 = v.offset2 * srcW;
        const double dy = v.dd, dy1 = v.dd1;
        unsigned char* d = dData + static_cast<size_t>(y) * width * 3;
        unsigned char* da = dAlpha ? dAlpha + static_cast<size_t>(y) * width : nullptr;
#ifdef LUMORA_HAVE_AVX2_PATH
        if (avx2)
        {
            const unsigned char* s1 = sData + row1 * 3;
            const unsigned char* s2 = sData + row2 * 3;
            const unsigned char* a1 = sAlpha ? sAlpha + row1 : nullptr;
            const unsigned char* a2 = sAlpha ? sAlpha + row2 : nullptr;
            // offset2 is the lower of the two source rows, so testing it is enough. Rows that
            // touch the bottom of the picture use the exact three-byte reads; the rest may read
            // four.
            WithFlags(v.offset2 == lastRow, sAlpha != nullptr, [&]<bool kSafe, bool kAlpha>() {
                BilinearRowAvx2<kSafe, kAlpha>(s1, s2, a1, a2, hTaps.data(), width, dy, dy1, d, da);
            });
            return;
        }
#endif
        for (int x = 0; x < width; ++x)
        {
            const LinearTap& h = hTaps[x];
            // Pixel indexes of the upper pair, then of the lower pair on the next line; the first
            // digit stands for the row, the second for the column.
            const long i00 = row1 + h.offset1, i01 = row1 + h.offset2;
            const long i10 = row2 + h.offset1, i11 = row2 + h.offset2;
            const double dx = h.dd, dx1 = h.dd1;
            for (int c = 0; c < 3; ++c)
            {
                // With 0 and 100 above, 100 and 200 below, dx = 0.25 and dy = 0.5, top is 25 and
                // bottom is 125. Their mean 75 plus 0.5 is cut to 75.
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

// The cubic B-spline at distance v, zero from distance 2 on. At 0 it gives (8 - 4) / 6 = 2/3 and
// at 1 it gives (27 - 32 + 6) / 6 = 1/6. A sample exactly on a source pixel thus still takes a
// third from its neighbours, which softens the picture slightly.
inline double SplineWeight(double v)
{
    return (SplineCube(v + 2) - 4 * SplineCube(v + 1) + 6 * SplineCube(v) - 4 * SplineCube(v - 1)) / 6;
}

// The four source pixels around a position, from one before it to two after it. The weights add up
// to 1 apart from rounding, and near an edge the same offset can occur more than once.
struct CubicTap
{
    double weight[4];
    int offset[4];
};

// Spreads the destination pixels over the source by the same rule as LinearTaps, end pixel on end
// pixel, but records four neighbours instead of two.
std::vector<CubicTap> CubicTaps(int newDim, int oldDim)
{
    std::vector<CubicTap> taps(newDim);
    auto fill = [oldDim](CubicTap& t, double srcPix) {
        const double dd = srcPix - static_cast<int>(srcPix);
        for (int k = -1; k <= 2; ++k)
        {
            // Outside the picture the edge pixel is repeated. At position 0.5 in a row of 10, k =
            // -1 gives -0.5 and so offset 0; the other three give 0, 1 and 2.
            t.offset[k + 1] = srcPix + k < 0.0 ? 0 : srcPix + k >= oldDim ? oldDim - 1 : static_cast<int>(srcPix + k);
            // k - dd is the neighbour's distance from the position. For dd = 0.5 the weights are
            // 1/48, 23/48, 23/48 and 1/48.
            t.weight[k + 1] = SplineWeight(k - dd);
        }
    };
    // One destination pixel samples the middle, which also avoids dividing by newDim - 1 = 0.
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

// Turns the four sums of one pixel into its bytes, as the plain path does.
template <bool withAlpha>
inline void FinishCubicPixel(double sr, double sg, double sb, double sa, unsigned char* d, unsigned char* da)
{
    if constexpr (withAlpha)
    {
        // sa is the weighted opacity. The colour sums were weighted by it, so dividing gives
        // straight colour back: red 255 at alpha 200 with weight 0.5, beside a clear pixel, has sr
        // = 25500 and sa = 100, hence red 255. With no opacity at all the division would be 0 / 0,
        // so the pixel becomes black.
        if (sa != 0)
        {
            sr /= sa;
            sg /= sa;
            sb /= sa;
        }
        else
            sr = sg = sb = 0;
        *da = static_cast<unsigned char>(sa);
    }
    // No clamp is needed: the spline weights are not negative and add up to 1, so the values stay
    // within 0 to 255 apart from tiny rounding that the cast absorbs.
    d[0] = static_cast<unsigned char>(sr + 0.5);
    d[1] = static_cast<unsigned char>(sg + 0.5);
    d[2] = static_cast<unsigned char>(sb + 0.5);
}

#ifdef LUMORA_HAVE_AVX2_PATH
// With alpha the fourth lane is 1 times the opacity weight, which sums the opacity.
template <bool withAlpha, bool kSafe>
__attribute__((target("avx2"))) void BicubicRowAvx2(const unsigned char* sData, const unsigned char* sAlpha,
                                                    const CubicTap& v, const CubicTap* hTaps, long srcW,
                                                    int width, unsigned char* d, unsigned char* da)
{
    const long rows[4] = {v.offset[0] * srcW, v.offset[1] * srcW, v.offset[2] * srcW, v.offset[3] * srcW};
    for (int x = 0; x < width; ++x)
    {
        const CubicTap& h = hTaps[x];
        __m256d sum = _mm256_setzero_pd();
        // The order of k and i has to stay that of the plain loop, since adding doubles in another
        // order can change the last digit and so a byte.
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 4; ++i)
            {
                const long idx = rows[k] + h.offset[i];
                // The two weights are multiplied first and the opacity comes afterwards, the
                // grouping the plain path uses; another grouping could round differently.
                const double w = v.weight[k] * h.weight[i];
                if constexpr (withAlpha)
                    sum = _mm256_add_pd(sum, _mm256_mul_pd(PixelLanes<kSafe, true>(sData + idx * 3, 1),
                                                           _mm256_set1_pd(sAlpha[idx] * w)));
                else
                    sum = _mm256_add_pd(
                        sum, _mm256_mul_pd(PixelLanes<kSafe, false>(sData + idx * 3, 0), _mm256_set1_pd(w)));
            }
        // Without alpha the fourth lane holds a sum of stray bytes, which FinishCubicPixel<false>
        // does not look at.
        double lanes[4];
        _mm256_storeu_pd(lanes, sum);
        FinishCubicPixel<withAlpha>(lanes[0], lanes[1], lanes[2], lanes[3], d + x * 3, da ? da + x : nullptr);
    }
}
#endif

// Weights 4 x 4 source pixels for each output pixel. The AVX2 row and the plain row share the tap
// tables and the final step, so a change to the arithmetic of one must be made in the other as
// well.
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
        // Start of each of the four source rows, in pixels, worked out once per output row.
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
                    // Offsets were clamped when the taps were built, so each index lies inside the
                    // picture.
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
            FinishCubicPixel<withAlpha>(sr, sg, sb, sa, d, da);
            d += 3;
            if constexpr (withAlpha)
                ++da;
        }
    };
#ifdef LUMORA_HAVE_AVX2_PATH
    if (UseAvx2())
    {
        const int lastRow = src.GetHeight() - 1;
        ForEachStep(height, Pixels(src, out), [&](long y) {
            const CubicTap& v = vTaps[y];
            unsigned char* d = dData + static_cast<size_t>(y) * width * 3;
            unsigned char* da = sAlpha ? dAlpha + static_cast<size_t>(y) * width : nullptr;
            // Offsets do not decrease from the first to the fourth, so the fourth is the lowest
            // row. Clamping makes it the last row for several output rows near the bottom, and
            // these use the three-byte reads.
            WithFlags(v.offset[3] == lastRow, sAlpha != nullptr, [&]<bool kSafe, bool kAlpha>() {
                BicubicRowAvx2<kAlpha, kSafe>(sData, sAlpha, v, hTaps.data(), srcW, width, d, da);
            });
        });
        return out;
    }
#endif
    // The template argument does not appear in the lambda's parameters and cannot be deduced, so
    // operator() is named to pass it.
    if (sAlpha)
        ForEachStep(height, Pixels(src, out), [&](long y) { row.template operator()<true>(y); });
    else
        ForEachStep(height, Pixels(src, out), [&](long y) { row.template operator()<false>(y); });
    return out;
}

// ---- box average --------------------------------------------------------------------------

struct BoxRange
{
    // A range holds at least one pixel, even when the picture is enlarged and neighbouring ranges
    // repeat.
    int start, end; // inclusive
};

std::vector<BoxRange> BoxRanges(int newDim, int oldDim)
{
    // Destination pixel i covers the source pixels from i * old / new up to the one that
    // holds the end of its span, in whole numbers.
    std::vector<BoxRange> boxes(newDim);
    for (int i = 0; i < newDim; ++i)
    {
        // From 10 pixels to 4 the ranges are 0 to 2, 2 to 4, 5 to 7 and 7 to 9, so a pixel on a
        // border counts in full for both neighbours. The product is 64-bit because i * oldDim can
        // exceed an int.
        boxes[i].start = static_cast<int>(static_cast<int64_t>(i) * oldDim / newDim);
        // The - 1 keeps a span that ends exactly between two pixels from taking in the next one:
        // from 10 to 5 the first range is 0 to 1, not 0 to 2. It also makes the last range end at
        // oldDim - 1.
        boxes[i].end = static_cast<int>((static_cast<int64_t>(i + 1) * oldDim - 1) / newDim);
    }
    return boxes;
}

// One destination row of the box average. Column sums over the box's rows come first; they
// are whole numbers, so adding them in another order than pixel by pixel gives exactly the
// same values. With alpha, colours count by their opacity. Acc is wide enough for one
// column of the tallest box.
template <typename Acc, bool withAlpha>
void BoxRow(const unsigned char* sData, const unsigned char* sAlpha, long srcW, const BoxRange& v,
            const BoxRange* hBoxes, int width, unsigned char* d, unsigned char* da)
{
    // With alpha the opacity is summed in a fourth slot beside the colours of its column.
    constexpr int channels = withAlpha ? 4 : 3;
    const long n = srcW * channels;
    std::vector<Acc> cols(static_cast<size_t>(n), 0);
    Acc* c = cols.data();
    for (int j = v.start; j <= v.end; ++j)
    {
        const unsigned char* p = sData + static_cast<size_t>(j) * srcW * 3;
        if constexpr (withAlpha)
        {
            const unsigned char* a = sAlpha + static_cast<size_t>(j) * srcW;
            for (long i = 0; i < srcW; ++i)
            {
                const Acc alpha = a[i];
                // The product is formed in Acc and is at most 255 * 255 = 65025 per row, the
                // figure the caller uses to choose Acc.
                c[i * 4] += p[i * 3] * alpha;
                c[i * 4 + 1] += p[i * 3 + 1] * alpha;
                c[i * 4 + 2] += p[i * 3 + 2] * alpha;
                c[i * 4 + 3] += alpha;
            }
        }
        else
            for (long i = 0; i < n; ++i)
                c[i] += p[i];
    }
    const int rows = v.end - v.start + 1;
    for (int x = 0; x < width; ++x, d += 3)
    {
        const BoxRange& h = hBoxes[x];
        // 64-bit whatever Acc is: a single column may fit 32 bits while the columns of a wide box
        // together do not.
        uint64_t sum[channels] = {};
        for (int i = h.start; i <= h.end; ++i)
            for (int ch = 0; ch < channels; ++ch)
                sum[ch] += c[static_cast<size_t>(i) * channels + ch];
        // The number of pixels in the box. With alpha it divides just the opacity, while the
        // colours are divided by the opacity sum.
        const double count = static_cast<double>(rows * (h.end - h.start + 1));
        if constexpr (withAlpha)
        {
            // Red 200 at alpha 255 beside red 100 at alpha 0 gives the sum 51000 and weight 255:
            // red stays 200 and alpha becomes 255 / 2 = 127. A box without opacity gets black,
            // since there is nothing to divide by.
            const double weight = static_cast<double>(sum[3]);
            for (int ch = 0; ch < 3; ++ch)
                d[ch] = weight != 0 ? static_cast<unsigned char>(static_cast<double>(sum[ch]) / weight) : 0;
            *da++ = static_cast<unsigned char>(weight / count);
        }
        else
            for (int ch = 0; ch < 3; ++ch)
                d[ch] = static_cast<unsigned char>(static_cast<double>(sum[ch]) / count);
    }
}

// Averages the source pixels each output pixel covers, so a strong shrink takes account of all of
// them, where bilinear would look at four.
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
    // The tallest box decides the sum type for the whole picture. Boxes of up to 66051 rows fit 32
    // bits, because 66051 * 65025 is just below 4294967296.
    int tallest = 0;
    for (const BoxRange& v : vBoxes)
        tallest = std::max(tallest, v.end - v.start + 1);
    // 32-bit column sums are faster; a column of 255 * 255 per row must fit.
    const bool narrow = static_cast<uint64_t>(tallest) * 255 * 255 <= UINT32_MAX;
    ForEachStep(height, Pixels(src, out), [&](long y) {
        unsigned char* d = dData + static_cast<size_t>(y) * width * 3;
        unsigned char* da = dAlpha ? dAlpha + static_cast<size_t>(y) * width : nullptr;
        const BoxRange& v = vBoxes[y];
        // The choice is the same for each row; it selects one of four instances, so BoxRow has no
        // test inside its pixel loops.
        if (sAlpha && narrow)
            BoxRow<uint32_t, true>(sData, sAlpha, srcW, v, hBoxes.data(), width, d, da);
        else if (sAlpha)
            BoxRow<uint64_t, true>(sData, sAlpha, srcW, v, hBoxes.data(), width, d, da);
        else if (narrow)
            BoxRow<uint32_t, false>(sData, nullptr, srcW, v, hBoxes.data(), width, d, nullptr);
        else
            BoxRow<uint64_t, false>(sData, nullptr, srcW, v, hBoxes.data(), width, d, nullptr);
    });
    return out;
}

// ---- box blur -----------------------------------------------------------------------------

wxImage EmptyClone(const wxImage& src, bool swap)
{
    // Left uncleared, since each blur pass writes all pixels of its output.
    wxImage out = swap ? wxImage(src.GetHeight(), src.GetWidth(), false)
                       : wxImage(src.GetWidth(), src.GetHeight(), false);
    if (!out.IsOk())
        return out;
    // Allocated exactly when the source has alpha. The blur passes rely on that: they test the
    // source pointer and then write through the output pointer.
    if (src.HasAlpha())
        out.SetAlpha();
    CopyMask(src, out);
    return out;
}

// sum / area for every possible sum of a blur window, when the table is small; a lookup
// is much cheaper than a division per byte and gives the same whole-number quotient.
class Quotients
{
public:
    explicit Quotients(long area) : area_(area)
    {
        // The largest sum is 255 * area, and the + 1 makes room for index 0. Radius 10 has area 21
        // and needs 5356 entries; radius 2055 is the last one that gets a table, and beyond it
        // operator() divides.
        if (255 * area + 1 <= 1 << 20)
        {
            table_.resize(static_cast<size_t>(255 * area + 1));
            for (size_t i = 0; i < table_.size(); ++i)
                table_[i] = static_cast<unsigned char>(static_cast<long>(i) / area);
        }
    }
    unsigned char operator()(long sum) const
    {
        // The index is not checked: a sum must lie between 0 and 255 * area, which holds as long
        // as the window has exactly area pixels.
        return table_.empty() ? static_cast<unsigned char>(sum / area_) : table_[static_cast<size_t>(sum)];
    }

private:
    long area_;
    std::vector<unsigned char> table_;
};

// The horizontal pass, one row per step. Beyond the ends the edge pixel is repeated.
void BlurRows(const wxImage& src, wxImage& out, int radius)
{
    const long w = src.GetWidth();
    const unsigned char* sData = src.GetData();
    const unsigned char* sAlpha = src.GetAlpha();
    unsigned char* dData = out.GetData();
    unsigned char* dAlpha = out.GetAlpha();
    // The window is the pixel itself and radius pixels on either side, so radius 2 has area 5.
    const Quotients quotient(radius * 2L + 1);
    ForEachStep(src.GetHeight(), Pixels(src, out), [&](long y) {
        const long base = y * w;
        // Clamping keeps the window at its full number of pixels near the ends, so one divisor is
        // right everywhere.
        auto at = [&](long k) { return base + std::clamp(k, 0L, w - 1); };
        long r = 0, g = 0, b = 0, a = 0;
        // Builds the sum for the first pixel in full. With radius 2, k runs from -2 to 2, and
        // pixel 0 is counted three times.
        for (long k = -radius; k <= radius; ++k)
        {
            const long idx = at(k);
            r += sData[idx * 3];
            g += sData[idx * 3 + 1];
            b += sData[idx * 3 + 2];
            if (sAlpha)
                a += sAlpha[idx];
        }
        for (long k = 0; k < w; ++k)
        {
            if (k > 0)
            {
                // One pixel leaves and one enters, so the cost per pixel does not grow with the
                // radius. At k = 5 with radius 2, pixel 7 enters and pixel 2 leaves, and the
                // window covers 3 to 7.
                const long gone = at(k - radius - 1), in = at(k + radius);
                r += sData[in * 3] - sData[gone * 3];
                g += sData[in * 3 + 1] - sData[gone * 3 + 1];
                b += sData[in * 3 + 2] - sData[gone * 3 + 2];
                if (sAlpha)
                    a += sAlpha[in] - sAlpha[gone];
            }
            // Written to a separate image, because a pixel that later leaves the window must be
            // subtracted with its unblurred value.
            const long idx = base + k;
            dData[idx * 3] = quotient(r);
            dData[idx * 3 + 1] = quotient(g);
            dData[idx * 3 + 2] = quotient(b);
            if (sAlpha)
                dAlpha[idx] = quotient(a);
        }
    });
}

// The vertical pass walks down bands of columns row by row, so that it reads memory in
// order; the running sums are whole numbers, so the result is the same as column by column.
void BlurColumns(const wxImage& src, wxImage& out, int radius)
{
    // Columns per band, and also the size of the running sums each step keeps on the stack.
    constexpr long kBand = 64;
    const long w = src.GetWidth(), h = src.GetHeight();
    const unsigned char* sData = src.GetData();
    const unsigned char* sAlpha = src.GetAlpha();
    unsigned char* dData = out.GetData();
    unsigned char* dAlpha = out.GetAlpha();
    const Quotients quotient(radius * 2L + 1);
    // A step is a band here, not a row: 130 columns make bands of 64, 64 and 2. Bands do not
    // overlap, so threads write separate columns. A picture up to 64 wide is a single step and
    // stays on the calling thread.
    ForEachStep((w + kBand - 1) / kBand, Pixels(src, out), [&](long band) {
        const long x0 = band * kBand, n = std::min(kBand, w - x0);
        long sums[kBand * 3] = {}, alphas[kBand] = {};
        // Pixel index of the band's first column in row k. The clamp repeats the top and bottom
        // rows beyond the edges, as BlurRows does with the end pixels.
        auto row = [&](long k) { return std::clamp(k, 0L, h - 1) * w + x0; };
        // Sums the whole window for row 0, for all columns of the band side by side.
        for (long k = -radius; k <= radius; ++k)
        {
            const long r = row(k);
            for (long i = 0; i < n * 3; ++i)
                sums[i] += sData[r * 3 + i];
            if (sAlpha)
                for (long i = 0; i < n; ++i)
                    alphas[i] += sAlpha[r + i];
        }
        for (long k = 0; k < h; ++k)
        {
            if (k > 0)
            {
                // The window moves down by adding the row that enters and taking away the one that
                // leaves, for the whole band at once.
                const long in = row(k + radius), gone = row(k - radius - 1);
                for (long i = 0; i < n * 3; ++i)
                    sums[i] += sData[in * 3 + i] - sData[gone * 3 + i];
                if (sAlpha)
                    for (long i = 0; i < n; ++i)
                        alphas[i] += sAlpha[in + i] - sAlpha[gone + i];
            }
            const long at = k * w + x0;
            for (long i = 0; i < n * 3; ++i)
                dData[at * 3 + i] = quotient(sums[i]);
            if (sAlpha)
                for (long i = 0; i < n; ++i)
                    dAlpha[at + i] = quotient(alphas[i]);
        }
    });
}

// Radius 0 is allowed: the window is one pixel and the result equals the source.
bool BlurArgumentsOk(const wxImage& image, int radius)
{
    return image.IsOk() && radius >= 0;
}

} // namespace

void LoadParallelImageSwitch()
{
    // wxSystemOptions gives 0 for an option that was not set, so parallel work stays off unless it
    // is asked for. The option must be set before this call; later changes to it are not noticed.
    gParallelOn = wxSystemOptions::GetOptionInt("openmp_enabled") != 0;
}

void SetParallelImageSwitch(bool on) { gParallelOn = on; }
bool IsParallelImageSwitchOn() { return gParallelOn; }
// Marks the calling thread, so a worker has to call it itself; a call from the thread that starts
// the worker would mark the wrong one.
void KeepImageRoutinesOnThisThread() { tOnThisThread = true; }
// Negative counts become 0, which selects the OpenMP default.
void SetParallelImageThreads(int threads) { gThreads = std::max(0, threads); }
// 0 removes the size limit, and a negative value brings the default back.
void SetParallelImageMinimumPixels(long pixels) { gMinimumPixels = pixels < 0 ? kDefaultMinimumPixels : pixels; }
void SetParallelImageVectorUnits(bool use) { gVectorUnits = use; }
int GetParallelImageThreads()
{
    // Loaded once, so the test and the returned value agree even if another thread changes the
    // setting in between.
    const int n = gThreads;
    return n > 0 ? n : omp_get_max_threads();
}

// Picks the resampler for the requested quality. Bad arguments and failed allocations both come
// back as an invalid image, so callers test IsOk.
wxImage ParallelScale(const wxImage& image, int width, int height, wxImageResizeQuality quality)
{
    if (!image.IsOk() || width <= 0 || height <= 0)
        return wxImage();
    const int oldW = image.GetWidth(), oldH = image.GetHeight();
    if (oldW <= 0 || oldH <= 0)
        return wxImage();
    // A wxImage copy shares its pixels by reference count, so this result and the argument have
    // the same data. Writing through its raw pointer would change both.
    if (oldW == width && oldH == height)
        return image;

    wxImage out;
    switch (quality)
    {
    case wxIMAGE_QUALITY_NEAREST:
        // When both sides divide evenly, nearest neighbour turns into a block average: 400 x 300
        // to 100 x 100 uses factors 4 and 3. 400 x 300 to 150 x 100 is sampled instead, because
        // 400 % 150 is not 0.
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
        // The box average is taken when both sides get smaller. If one side grows or stays, as
        // from 100 x 100 to 50 x 200, the bicubic routine does the whole job.
        out = width < oldW && height < oldH ? ResampleBox(image, width, height)
                                            : ResampleBicubic(image, width, height);
        break;
    }
    if (!out.IsOk())
        return out;
    // The resamplers deal with pixels alone, so mask colour and hot spot are added here for all of
    // them. The integer shrink has returned before this point with both already set.
    CopyMask(image, out);
    ScaleHotSpot(image, out, width, height);
    return out;
}

void ParallelRescale(wxImage& image, int width, int height, wxImageResizeQuality quality)
{
    // The assignment gives image new data, and other wxImage objects that shared the old pixels
    // keep them. With arguments ParallelScale rejects, image itself becomes invalid, so the caller
    // must check sizes first if it still needs the picture.
    image = ParallelScale(image, width, height, quality);
}

wxImage ParallelShrinkBy(const wxImage& image, int xFactor, int yFactor)
{
    // A zero factor would be a division by zero in DoShrinkBy.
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
        BlurRows(image, out, radius);
    return out;
}

wxImage ParallelBlurVertical(const wxImage& image, int radius)
{
    if (!BlurArgumentsOk(image, radius))
        return wxImage();
    wxImage out = EmptyClone(image, false);
    // If the output could not be allocated, its invalid image is returned as it is.
    if (out.IsOk())
        BlurColumns(image, out, radius);
    return out;
}

wxImage ParallelBlur(const wxImage& image, int radius)
{
    if (!BlurArgumentsOk(image, radius))
        return wxImage();
    // Rows first, then columns, which together average a square window at a cost independent of
    // the radius. If the first pass fails, the second rejects its invalid image and returns an
    // invalid one too.
    return ParallelBlurVertical(ParallelBlurHorizontal(image, radius), radius);
}

wxImage ParallelRotate90(const wxImage& image, bool clockwise)
{
    if (!image.IsOk())
        return wxImage();
    const long w = image.GetWidth(), h = image.GetHeight();
    // Width and height change places, so a destination row is h pixels long.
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
    ForEachStep(w, Pixels(image, out), [&](long r) {
        for (long c = 0; c < h; ++c)
        {
            // In a picture 3 wide and 2 high turned clockwise, r = 0 and c = 0 give sx = 0 and sy
            // = 1: the bottom left pixel moves to the top left.
            const long sx = clockwise ? r : w - 1 - r;
            const long sy = clockwise ? h - 1 - c : c;
            // The source index steps by w per row and the destination index by h; both count
            // pixels, not bytes.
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
        // The hot spot follows the pixels. In a 32 x 32 cursor turned clockwise, (5, 10) moves to
        // (31 - 10, 5) = (21, 5).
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
    ForEachStep(h, Pixels(image, out), [&](long y) {
        for (long x = 0; x < w; ++x)
        {
            // Mirrors both coordinates, which is the same as s = w * h - 1 - d: with 3 x 2 pixels,
            // pixel 0 comes from pixel 5.
            const long s = (h - 1 - y) * w + (w - 1 - x), d = y * w + x;
            dData[d * 3] = sData[s * 3];
            dData[d * 3 + 1] = sData[s * 3 + 1];
            dData[d * 3 + 2] = sData[s * 3 + 2];
            if (dAlpha)
                dAlpha[d] = sAlpha[s];
        }
    });
    // Each coordinate is mirrored independently here, so each option is handled by itself: in a
    // picture 32 wide, x = 5 becomes 26.
    if (image.HasOption(wxIMAGE_OPTION_CUR_HOTSPOT_X))
        out.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, w - 1 - image.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_X));
    if (image.HasOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y))
        out.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, h - 1 - image.GetOptionInt(wxIMAGE_OPTION_CUR_HOTSPOT_Y));
    return out;
}
