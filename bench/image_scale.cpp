// Scales and blurs a photo-sized picture with our parallel routines, with wxImage's own
// single-threaded routines and with `vips resize`, all in one run, and prints the ratios.
// Run by hand: build/bench/image_scale [repeats]
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>

#include <omp.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>

#include "ui/imageroutines.h"

extern char** environ;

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

bool Run(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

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
    struct Target
    {
        const char* name;
        int w, h;
        wxImageResizeQuality q;
    };
    const Target targets[] = {
        {"screen, high (box)", 1920, 1440, wxIMAGE_QUALITY_HIGH},
        {"screen, bicubic", 1920, 1440, wxIMAGE_QUALITY_BICUBIC},
        {"screen, bilinear", 1920, 1440, wxIMAGE_QUALITY_BILINEAR},
        {"thumbnail, high (box)", 200, 150, wxIMAGE_QUALITY_HIGH},
        {"thumbnail, nearest", 200, 150, wxIMAGE_QUALITY_NEAREST},
    };

    // The peer: vips on its own uncompressed format, so that file work stays small.
    wxString tmp = wxFileName::CreateTempFileName("lumora-bench");
    wxRemoveFile(tmp);
    wxFileName::Mkdir(tmp, 0700);
    const std::string ppm = (tmp + "/in.ppm").ToStdString(), v = (tmp + "/in.v").ToStdString(),
                      out = (tmp + "/out.v").ToStdString();
    photo.SaveFile(ppm, wxBITMAP_TYPE_PNM);
    const bool haveVips = Run({"vips", "copy", ppm, v});
    if (!haveVips)
        printf("(vips not found: install libvips-tools for the peer column)\n\n");

    printf("%-24s %10s %10s %10s %8s %8s %s\n", "4000x3000 to", "wxImage", "ours", "vips", "wx/ours", "vips/ours",
           "identical");
    for (const Target& t : targets)
    {
        wxImage a, b;
        const auto [tw, to] = SecondsPair([&] { a = photo.Scale(t.w, t.h, t.q); },
                                          [&] { b = ParallelScale(photo, t.w, t.h, t.q); }, repeats);
        double tv = 0;
        if (haveVips)
        {
            const std::string scale = std::to_string(static_cast<double>(t.w) / photo.GetWidth());
            tv = Seconds([&] { Run({"vips", "resize", v, out, scale}); }, repeats);
        }
        printf("%-24s %9.1fms %9.1fms %9.1fms %8.2f %8.2f %s\n", t.name, tw * 1e3, to * 1e3, tv * 1e3, tw / to,
               haveVips ? tv / to : 0.0, Same(a, b) ? "yes" : "NO");
    }
    {
        const wxImage screen = photo.Scale(1920, 1440, wxIMAGE_QUALITY_BILINEAR);
        wxImage a, b;
        const auto [tw, to] = SecondsPair([&] { a = screen.Blur(2); }, [&] { b = ParallelBlur(screen, 2); }, repeats);
        printf("%-24s %9.1fms %9.1fms %10s %8.2f %8s %s\n", "blur 1920x1440, r=2", tw * 1e3, to * 1e3, "-", tw / to,
               "-", Same(a, b) ? "yes" : "NO");
    }
    printf("\ngoal: wx/ours >= %.1f (0.7 x cores), vips/ours >= 1\n", 0.7 * cores);
    wxFileName::Rmdir(tmp, wxPATH_RMDIR_RECURSIVE);
    return 0;
}
