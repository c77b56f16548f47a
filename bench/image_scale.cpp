// Scales and blurs a photo-sized picture with our parallel routines, with wxImage's own
// single-threaded routines and with libvips' resize on the same pixels in memory, all in one
// run, and prints the ratios. For the routines that may be bound by memory bandwidth it also
// prints how their speed compares with a parallel memcpy of the same bytes in the same run.
// Run by hand: build/bench/image_scale [repeats]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <omp.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>

#include "ui/imageroutines.h"

#ifdef LUMORA_BENCH_VIPS
#include <vips/vips.h>
#endif

namespace {

double Seconds(const std::function<void()>& f, int repeats)
{
    double best = 1e30;
    for (int i = 0; i < repeats; ++i)
    {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

// Times two routines alternately, so that a slow spell of a shared machine hits both alike.
std::pair<double, double> SecondsPair(const std::function<void()>& a, const std::function<void()>& b, int repeats)
{
    double bestA = 1e30, bestB = 1e30;
    for (int i = 0; i < repeats; ++i)
    {
        bestA = std::min(bestA, Seconds(a, 1));
        bestB = std::min(bestB, Seconds(b, 1));
    }
    return {bestA, bestB};
}

// The bandwidth floor: the source bytes copied with the same number of threads.
void ParallelCopy(unsigned char* to, const unsigned char* from, size_t bytes, int threads)
{
    const size_t chunk = (bytes + threads - 1) / threads;
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int i = 0; i < threads; ++i)
    {
        const size_t begin = std::min(bytes, chunk * i), end = std::min(bytes, begin + chunk);
        memcpy(to + begin, from + begin, end - begin);
    }
}

#ifdef LUMORA_BENCH_VIPS
// vips' resize with the kernel nearest to ours, computed into memory.
bool VipsScale(const wxImage& photo, double scale, VipsKernel kernel)
{
    VipsImage* in = vips_image_new_from_memory(photo.GetData(), 3ul * photo.GetWidth() * photo.GetHeight(),
                                               photo.GetWidth(), photo.GetHeight(), 3, VIPS_FORMAT_UCHAR);
    VipsImage* out = nullptr;
    bool ok = in && vips_resize(in, &out, scale, "kernel", kernel, nullptr) == 0;
    size_t size = 0;
    void* pixels = ok ? vips_image_write_to_memory(out, &size) : nullptr;
    ok = ok && pixels;
    g_free(pixels);
    if (out)
        g_object_unref(out);
    if (in)
        g_object_unref(in);
    return ok;
}
#endif

bool Same(const wxImage& a, const wxImage& b)
{
    return a.GetSize() == b.GetSize() && memcmp(a.GetData(), b.GetData(), 3ul * a.GetWidth() * a.GetHeight()) == 0 &&
           a.HasAlpha() == b.HasAlpha() &&
           (!a.HasAlpha() || memcmp(a.GetAlpha(), b.GetAlpha(), 1ul * a.GetWidth() * a.GetHeight()) == 0);
}

// A smooth picture with some noise, like a photo.
wxImage Photo(int w, int h, bool alpha)
{
    wxImage img(w, h, false);
    std::mt19937 rng(1);
    unsigned char* d = img.GetData();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, d += 3)
        {
            const int n = static_cast<int>(rng() % 17) - 8;
            d[0] = static_cast<unsigned char>(std::clamp(x * 255 / w + n, 0, 255));
            d[1] = static_cast<unsigned char>(std::clamp(y * 255 / h + n, 0, 255));
            d[2] = static_cast<unsigned char>(std::clamp((x + y) * 128 / (w + h) + 64 + n, 0, 255));
        }
    if (alpha)
    {
        img.SetAlpha();
        memset(img.GetAlpha(), 255, static_cast<size_t>(w) * h);
    }
    return img;
}

} // namespace

int main(int argc, char** argv)
{
    wxInitializer init;
    wxInitAllImageHandlers();
    const int repeats = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    const int cores = omp_get_max_threads();
    SetParallelImageSwitch(true);
    printf("threads: %d, best of %d runs\n\n", cores, repeats);

    const wxImage photo = Photo(4000, 3000, false);
#ifdef LUMORA_BENCH_VIPS
    const bool haveVips = VIPS_INIT(argv[0]) == 0;
    if (haveVips)
        vips_cache_set_max(0); // each run computes anew
#else
    const bool haveVips = false;
    printf("(built without libvips: install libvips-dev for the peer column)\n\n");
#endif
    struct Target
    {
        const char* name;
        int w, h;
        wxImageResizeQuality q;
        int vipsKernel;        // a VipsKernel
        bool bandwidth;        // compare with a memcpy of the source
    };
    const Target targets[] = {
        {"screen, high (box)", 1920, 1440, wxIMAGE_QUALITY_HIGH, 1 /* linear */, false},
        {"screen, bicubic", 1920, 1440, wxIMAGE_QUALITY_BICUBIC, 2 /* cubic */, false},
        {"screen, bilinear", 1920, 1440, wxIMAGE_QUALITY_BILINEAR, 1 /* linear */, true},
        {"thumbnail, high (box)", 200, 150, wxIMAGE_QUALITY_HIGH, 1 /* linear */, true},
        // An exact divisor of both sides: wxImage's rule makes this a box average (ShrinkBy),
        // which reads every source pixel, while vips' nearest reads one in 400.
        {"thumbnail, nearest", 200, 150, wxIMAGE_QUALITY_NEAREST, 0 /* nearest */, true},
        // Not a divisor: the nearest-neighbour resampling itself.
        {"thumbnail, nearest 213", 213, 160, wxIMAGE_QUALITY_NEAREST, 0 /* nearest */, false},
    };
    const size_t sourceBytes = 3ul * photo.GetWidth() * photo.GetHeight();
    std::vector<unsigned char> scratch(sourceBytes);
    struct Bandwidth
    {
        const char* name;
        double ours, copy;
    };
    std::vector<Bandwidth> bandwidths;

    printf("%-24s %10s %10s %10s %8s %9s %s\n", "4000x3000 to", "wxImage", "ours", "vips", "wx/ours", "vips/ours",
           "identical");
    for (const Target& t : targets)
    {
        wxImage a, b;
        const auto [tw, to] = SecondsPair([&] { a = photo.Scale(t.w, t.h, t.q); },
                                          [&] { b = ParallelScale(photo, t.w, t.h, t.q); }, repeats);
        double tv = 0;
#ifdef LUMORA_BENCH_VIPS
        if (haveVips)
        {
            const double scale = static_cast<double>(t.w) / photo.GetWidth();
            tv = SecondsPair([&] { VipsScale(photo, scale, static_cast<VipsKernel>(t.vipsKernel)); },
                             [&] { ParallelScale(photo, t.w, t.h, t.q); }, repeats)
                     .first;
        }
#endif
        if (t.bandwidth)
        {
            const auto [tc, to2] = SecondsPair([&] { ParallelCopy(scratch.data(), photo.GetData(), sourceBytes, cores); },
                                               [&] { ParallelScale(photo, t.w, t.h, t.q); }, repeats);
            bandwidths.push_back({t.name, to2, tc});
        }
        printf("%-24s %9.1fms %9.1fms %9.1fms %8.2f %9.2f %s\n", t.name, tw * 1e3, to * 1e3, tv * 1e3, tw / to,
               haveVips ? tv / to : 0.0, Same(a, b) ? "yes" : "NO");
    }
    {
        const wxImage screen = photo.Scale(1920, 1440, wxIMAGE_QUALITY_BILINEAR);
        wxImage a, b;
        const auto [tw, to] = SecondsPair([&] { a = screen.Blur(2); }, [&] { b = ParallelBlur(screen, 2); }, repeats);
        printf("%-24s %9.1fms %9.1fms %10s %8.2f %8s %s\n", "blur 1920x1440, r=2", tw * 1e3, to * 1e3, "-", tw / to,
               "-", Same(a, b) ? "yes" : "NO");
    }
    printf("\nsource read by ours against a parallel memcpy of the same %.1f MB (%d threads):\n",
           sourceBytes / 1e6, cores);
    for (const Bandwidth& b : bandwidths)
        printf("  %-22s ours %6.1f GB/s, memcpy %6.1f GB/s, ours/memcpy %.2f\n", b.name, sourceBytes / b.ours / 1e9,
               sourceBytes / b.copy / 1e9, b.copy / b.ours);
    printf("\ngoal: wx/ours >= %.1f (0.7 x cores) unless ours/memcpy is near 1 (bound by memory), "
           "vips/ours >= 1\n",
           0.7 * cores);
#ifdef LUMORA_BENCH_VIPS
    if (haveVips)
        vips_shutdown();
#endif
    return 0;
}
