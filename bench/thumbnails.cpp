// Square thumbnails of a folder of 500 photo-sized JPEGs through the thumbnail cache: cold
// (empty cache and database, built on the cache's worker and stored) and warm (a new cache over
// the same database), and in the same run vipsthumbnail on the same folder. Prints the medians
// and the ratios. Goals: cold no slower than vipsthumbnail; warm at least 20 x faster than cold.
// Run by hand, on a display:
//   xvfb-run -a -s "-screen 0 1280x800x24" build/bench/thumbnails [rounds [photos]] [--busy N]
// --busy N keeps N spinning processes on the cores while both sides run.
#include <spawn.h>
#include <sys/resource.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <thread>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/panel.h>

#include "busycores.h"

#include "app/virtualroots.h"
#include "data/db.h"
#include "ui/thumbnailcache.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
int kFiles = 500; // the second argument may ask for fewer
constexpr int kDistinct = 8; // the rest are hard links: another path is another thumbnail
constexpr int kSize = 128;

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Processor time of this process, and of its waited-for children.
double OwnCpu()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

double ChildrenCpu()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// A 4000 x 3000 picture with smooth shapes and sensor-like noise, so that it compresses like
// a photo (a few MB) rather than like a flat test card.
wxImage MakePhoto(int seed)
{
    const int w = 4000, h = 3000;
    wxImage image(w, h);
    unsigned char* p = image.GetData();
    std::mt19937 noise(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, p += 3)
        {
            const int n = static_cast<int>(noise() % 24) - 12;
            p[0] = static_cast<unsigned char>(std::clamp((x * 255 / w + seed * 31) % 256 + n, 0, 255));
            p[1] = static_cast<unsigned char>(std::clamp((y * 255 / h + seed * 57) % 256 + n, 0, 255));
            p[2] = static_cast<unsigned char>(std::clamp(((x + y) / 16 % 2) * 90 + 80 + n, 0, 255));
        }
    image.SetOption(wxIMAGE_OPTION_QUALITY, 90);
    return image;
}

bool RunProgram(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void RemoveDb(const wxString& path)
{
    for (const char* suffix : {"", "-wal", "-shm"})
        wxRemoveFile(path + suffix);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> numbers;
    int busy = 0;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (a == "--busy" && i + 1 < argc)
            busy = std::max(0, std::atoi(argv[++i]));
        else if (a.empty() || a.find_first_not_of("0123456789") != std::string::npos)
        {
            std::fprintf(stderr, "usage: thumbnails [rounds [photos]] [--busy N]\n"
                                 "  --busy  keeps N processes spinning while both sides run\n");
            return a == "--help" || a == "-h" ? 0 : 2;
        }
        else
            numbers.push_back(a);
    }
    const int rounds = numbers.size() > 0 ? std::max(1, std::atoi(numbers[0].c_str())) : 3;
    if (numbers.size() > 1)
        kFiles = std::clamp(std::atoi(numbers[1].c_str()), kDistinct, 500);
    wxApp::SetInstance(new wxApp);
    int wxArgc = 1; // the rounds are ours, not the toolkit's
    if (!wxEntryStart(wxArgc, argv) || !wxTheApp->CallOnInit())
    {
        std::fprintf(stderr, "thumbnails: no display\n");
        return 2;
    }
    wxLog::EnableLogging(false);
    wxInitAllImageHandlers();

    char base[] = "/tmp/lumora-thumbbench-XXXXXX";
    if (!mkdtemp(base))
        return 2;
    const std::string root = base;
    const wxString pics = wxString::FromUTF8(root + "/Pictures/");
    const wxString vipsOut = wxString::FromUTF8(root + "/vips/");
    wxFileName::Mkdir(pics, 0700, wxPATH_MKDIR_FULL);
    wxFileName::Mkdir(vipsOut, 0700, wxPATH_MKDIR_FULL);
    std::vector<wxString> files;
    for (int i = 0; i < kFiles; ++i)
    {
        const wxString path = pics + wxString::Format("photo-%03d.jpg", i);
        if (i < kDistinct)
            MakePhoto(i).SaveFile(path, wxBITMAP_TYPE_JPEG);
        else if (link(files[i % kDistinct].utf8_str(), path.utf8_str()) != 0)
            return 2;
        files.push_back(path);
    }
    RegisterVirtualRoot("$$$IMAGEDIR$$$", pics, "Pictures");

    auto* frame = new wxFrame(nullptr, wxID_ANY, "thumbnails");
    auto* target = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "benchtarget");
    std::set<int> delivered;
    wxEventLoop* exitWhenAll = nullptr;
    target->Bind(EVT_THUMBNAIL_READY, [&](wxCommandEvent& e) {
        delivered.insert(e.GetInt());
        if (exitWhenAll && static_cast<int>(delivered.size()) == kFiles)
            exitWhenAll->Exit();
    });
    frame->Show();

    bench::BusyCores spinners(busy);
    std::printf("thumbnails: %d processes keep the cores busy, %u cores, load average %s\n", spinners.Count(),
                std::thread::hardware_concurrency(), bench::LoadAverage().c_str());
    std::vector<double> cold, warm, vips, coldCpu, vipsCpu, warmCpu;
    const wxString dbPath = wxString::FromUTF8(root + "/thumbs.db");
    for (int r = 0; r < rounds; ++r)
    {
        // vipsthumbnail first: both sides then find the files in the page cache.
        std::vector<std::string> args = {"vipsthumbnail", "-s", std::to_string(kSize) + "x" + std::to_string(kSize),
                                         "-o", std::string(vipsOut.utf8_str()) + "%s.jpg"};
        for (const wxString& f : files)
            args.emplace_back(f.utf8_str());
        Clock::time_point t = Clock::now();
        double cpu = ChildrenCpu();
        if (!RunProgram(args))
        {
            std::fprintf(stderr, "thumbnails: vipsthumbnail failed (package libvips-tools)\n");
            return 2;
        }
        vips.push_back(Seconds(t));
        vipsCpu.push_back(ChildrenCpu() - cpu);

        RemoveDb(dbPath);
        auto db = std::make_unique<DB>(dbPath, SchemaDefaults());
        gDB = db.get();
        {
            ThumbnailCache cache;
            delivered.clear();
            t = Clock::now();
            cpu = OwnCpu();
            for (int i = 0; i < kFiles; ++i)
                cache.GetSquareThumbnail(files[i], kSize, true, "benchtarget", i);
            wxEventLoop loop; // a real loop: the worker's hand-overs wake it, nothing polls
            exitWhenAll = &loop;
            loop.Run();
            exitWhenAll = nullptr;
            // The list asks again for what was announced: now from the database.
            for (int i = 0; i < kFiles; ++i)
                cache.GetSquareThumbnail(files[i], kSize, true, "benchtarget", i);
            cold.push_back(Seconds(t));
            coldCpu.push_back(OwnCpu() - cpu);
        }
        {
            ThumbnailCache cache; // nothing in memory: served from the database
            t = Clock::now();
            cpu = OwnCpu(); // no worker runs: the GUI thread's own
            int real = 0;
            for (int i = 0; i < kFiles; ++i)
                real += cache.GetSquareThumbnail(files[i], kSize, true, "benchtarget", i).GetWidth() == kSize;
            warm.push_back(Seconds(t));
            warmCpu.push_back(OwnCpu() - cpu);
            if (real != kFiles)
                std::fprintf(stderr, "thumbnails: only %d of %d warm thumbnails are %d wide\n", real, kFiles, kSize);
        }
        gDB = nullptr;
        db.reset();
        // What the stored pictures cost on disk (the log copied in at the close).
        const double storedKb = wxFileName::GetSize(dbPath).ToDouble() / 1024 / kFiles;
        std::printf("round %d: cold %.3f s (processor %.3f s), warm %.4f s (processor %.4f s), "
                    "vipsthumbnail %.3f s (processor %.3f s), %.1f KB stored a thumbnail\n",
                    r + 1, cold.back(), coldCpu.back(), warm.back(), warmCpu.back(), vips.back(), vipsCpu.back(), storedKb);
        std::printf("  load average %s\n", bench::LoadAverage().c_str());
        std::fflush(stdout);
    }
    frame->Destroy();
    RemoveDb(dbPath);
    wxFileName::Rmdir(wxString::FromUTF8(root), wxPATH_RMDIR_RECURSIVE);

    const double c = Median(cold), w = Median(warm), v = Median(vips);
    std::printf("thumbnails of %d photos (4000x3000) at %d px, medians of %d rounds:\n", kFiles, kSize, rounds);
    std::printf("  cold %.3f s / vipsthumbnail %.3f s = %.2f (goal: at most 1) %s\n", c, v, c / v,
                c <= v ? "MET" : "OVER");
    // On a busy machine the wall times mostly say how many threads each side had: vipsthumbnail
    // runs several, the cache one worker. The processor times show the work itself.
    std::printf("  processor time: cold %.3f s / vipsthumbnail %.3f s = %.2f\n", Median(coldCpu), Median(vipsCpu),
                Median(coldCpu) / Median(vipsCpu));
    std::printf("  cold %.3f s / warm %.4f s = %.1f (goal: at least 20) %s\n", c, w, c / w,
                c >= 20 * w ? "MET" : "UNDER");
    std::printf("  warm processor time %.4f s (%.3f ms a thumbnail)\n", Median(warmCpu),
                Median(warmCpu) * 1000 / kFiles);
    wxEntryCleanup();
    return 0;
}
