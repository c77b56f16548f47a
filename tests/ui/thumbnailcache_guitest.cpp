// The thumbnail cache in a real window: placeholders that turn into pictures from files and
// from a loopback web server, replaced files, refused locations, a database that cannot store,
// pruning, and a prompt stop during a stalled download.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <sstream>
#include <string>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "app/virtualroots.h"
#include "data/db.h"
#include "data/private/statements.h"
#include "data/webtables.h"
#include "support/guiutil.h"
#include "support/heavypictures.h"
#include "support/peerserver.h"
#include "support/testutil.h"
#include "ui/bitmapbutton.h"
#include "ui/thumbnailcache.h"

namespace {

PeerServer& Peer()
{
    static PeerServer server;
    return server;
}

// The processor time of the whole process: unlike the time on the clock, it does not grow when
// a loaded machine gives the process less of its cores.
double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

bool WritePng(const wxString& path, int w, int h, unsigned char r, unsigned char g, unsigned char b)
{
    wxImage image(w, h);
    image.SetRGB(wxRect(0, 0, w, h), r, g, b);
    return image.SaveFile(path, wxBITMAP_TYPE_PNG);
}

wxColour CentreOf(const wxBitmap& bitmap)
{
    const wxImage image = bitmap.ConvertToImage();
    const int x = image.GetWidth() / 2, y = image.GetHeight() / 2;
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

struct ThumbnailCacheTest : ::testing::Test
{
    testutil::TempDir dir;
    testutil::NoticeCatcher notices;
    std::unique_ptr<DB> db;
    std::unique_ptr<ThumbnailCache> cache;
    wxFrame* frame = nullptr;
    std::vector<int> gotA, gotB; // request ids that reached the two windows of one name

    void SetUp() override
    {
        wxInitAllImageHandlers();
        db = std::make_unique<DB>(dir.File("thumbs.db"), SchemaDefaults());
        ASSERT_TRUE(db->IsUsable());
        gDB = db.get();
        ASSERT_TRUE(wxFileName::Mkdir(Pics(), 0700, wxPATH_MKDIR_FULL));
        ClearVirtualRoots();
        RegisterVirtualRoot("$$$IMAGEDIR$$$", Pics(), "Pictures");
        frame = new wxFrame(nullptr, wxID_ANY, "thumbnails", wxDefaultPosition, wxSize(200, 100));
        for (std::vector<int>* got : {&gotA, &gotB})
        {
            auto* target = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "thumbtarget");
            target->Bind(EVT_THUMBNAIL_READY, [got](wxCommandEvent& e) { got->push_back(e.GetInt()); });
        }
        frame->Show();
        cache = std::make_unique<ThumbnailCache>();
        gThumbnailCache = cache.get();
    }

    void TearDown() override
    {
        gThumbnailCache = nullptr;
        cache.reset();
        testutil::DestroyAndWait(frame);
        gDB = nullptr;
        ClearVirtualRoots();
    }

    wxString Pics() const { return dir.Path() + "pics/"; }

    bool Delivered(int id)
    {
        auto has = [id](const std::vector<int>& v) { return std::find(v.begin(), v.end(), id) != v.end(); };
        return testutil::RunEventsUntil([&] { return has(gotA) && has(gotB); });
    }
};

} // namespace

TEST(ThumbnailPaths, KindsByPrefix)
{
    struct Case
    {
        const char* path;
        ThumbnailKind kind;
    } cases[] = {
        {"bookmark#http://a.example/", ThumbnailKind::Bookmark},
        {"Bookmark#http://a.example/", ThumbnailKind::Location}, // the prefix is case-sensitive
        {"http://a.example/logo.png", ThumbnailKind::Web},
        {"HTTPS://a.example/logo.png", ThumbnailKind::Web},
        {"/home/u/Pictures/a.jpg", ThumbnailKind::Location},
        {"dbfs:attachments/3/a.png", ThumbnailKind::Location},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyThumbnailPath(c.path), c.kind) << c.path;
    EXPECT_EQ(ThumbnailCache::MakeTag("bookmark#http://a/", 32, 16), "32x16:bookmark#http://a/");
}

TEST_F(ThumbnailCacheTest, PlaceholderTurnsIntoThePictureForEveryWindowOfTheName)
{
    const wxString path = Pics() + "photo.png";
    ASSERT_TRUE(WritePng(path, 64, 48, 255, 0, 0));
    EXPECT_EQ(cache->GetThread(), nullptr) << "the worker starts with the first request";

    const wxBitmap placeholder = cache->GetThumbnail(path, 32, 32, true, "thumbtarget", 7);
    ASSERT_TRUE(placeholder.IsOk());
    EXPECT_EQ(placeholder.GetSize(), wxSize(32, 32));
    cache->GetThumbnail(path, 32, 32, true, "thumbtarget", 7); // the placeholder is held: nothing more queued
    EXPECT_EQ(cache->GetRequestCount(), 1);
    // The same file at another size is another thumbnail.
    EXPECT_EQ(cache->GetThumbnail(path, 16, 16, true, "", 8).GetSize(), wxSize(16, 16));

    ASSERT_TRUE(Delivered(7));
    const wxBitmap thumbnail = cache->GetThumbnail(path, 32, 32, true, "thumbtarget", 7);
    EXPECT_EQ(thumbnail.GetSize(), wxSize(32, 24));
    EXPECT_EQ(CentreOf(thumbnail), *wxRED);
    // Built on the worker, handed over on the GUI thread: wait for the hand-over, not the build.
    ASSERT_TRUE(testutil::RunEventsUntil(
        [&] { return cache->GetThumbnail(path, 16, 16, true, "", 8).GetSize() == wxSize(16, 12); }));
    EXPECT_EQ(cache->GetBuildCount(), 2);
    EXPECT_EQ(gotA, std::vector<int>{7}) << "an empty window name sends nothing";

    // Stored: a new cache reads it from the database without building it again.
    cache = std::make_unique<ThumbnailCache>();
    gThumbnailCache = cache.get();
    EXPECT_EQ(cache->GetThumbnail(path, 32, 32, true, "thumbtarget", 7).GetSize(), wxSize(32, 24));
    EXPECT_EQ(cache->GetQueueLength(), 0u);
    EXPECT_EQ(cache->GetThread(), nullptr) << "nothing to build: no worker";

    // A picture replaced under the same name gets a new thumbnail.
    ASSERT_TRUE(WritePng(path, 40, 40, 0, 0, 255));
    gotA.clear();
    gotB.clear();
    EXPECT_EQ(cache->GetThumbnail(path, 32, 32, true, "thumbtarget", 9).GetSize(), wxSize(32, 32));
    ASSERT_TRUE(Delivered(9));
    const wxBitmap replaced = cache->GetThumbnail(path, 32, 32, true, "thumbtarget", 9);
    EXPECT_EQ(replaced.GetSize(), wxSize(32, 32));
    EXPECT_EQ(CentreOf(replaced), *wxBLUE);

    // A stopped cache starts no worker: the request gets its placeholder and stays unbuilt.
    cache = std::make_unique<ThumbnailCache>();
    gThumbnailCache = cache.get();
    cache->StopThread();
    ASSERT_TRUE(WritePng(Pics() + "late.png", 8, 8, 1, 2, 3));
    EXPECT_TRUE(cache->GetThumbnail(Pics() + "late.png", 32, 32, true, "thumbtarget", 10).IsOk());
    EXPECT_EQ(cache->GetThread(), nullptr);
    EXPECT_EQ(cache->GetQueueLength(), 0u);
}

// A thumbnail stored by an earlier build is found under the tag it was stored with (the file's
// size and its time as wxFileName gives it), also for a file whose time has a fraction of a second.
TEST_F(ThumbnailCacheTest, ThumbnailsStoredBeforeAreFoundUnderTheirTags)
{
    const wxString path = Pics() + "kept.png";
    ASSERT_TRUE(WritePng(path, 20, 10, 255, 0, 0));
    const timespec times[2] = {{1700000000, 600000000}, {1700000000, 600000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.fn_str(), times, 0), 0);
    const wxFileName name(path);
    const wxString earlierTag = ThumbnailCache::MakeTag(path, 32, 32) +
                                wxString::Format("\t%llu\t%lld", name.GetSize().GetValue(),
                                                 static_cast<long long>(name.GetModificationTime().GetValue().GetValue()));
    wxImage stored(32, 16);
    stored.SetRGB(wxRect(0, 0, 32, 16), 0, 0, 255);
    ASSERT_TRUE(db->PutThumbnail(earlierTag, stored));

    const wxBitmap got = cache->GetThumbnail(path, 32, 32, true, "thumbtarget", 1);
    EXPECT_EQ(got.GetSize(), wxSize(32, 16));
    EXPECT_EQ(CentreOf(got), *wxBLUE);
    EXPECT_EQ(cache->GetRequestCount(), 0) << "found, not built again";
}

namespace {

// The kernel's nice value of a thread of this process (field 19 of its stat line), and the
// threads of the given name; INT_MIN when it cannot be read.
int NiceOfThread(const std::string& tid)
{
    const std::string stat = testutil::ReadFile("/proc/self/task/" + tid + "/stat");
    const size_t end = stat.rfind(')'); // the name in brackets may hold spaces
    if (end == std::string::npos)
        return INT_MIN;
    std::istringstream fields(stat.substr(end + 2));
    std::string field;
    for (int i = 3; i <= 19 && fields >> field; ++i)
        if (i == 19)
            return std::stoi(field);
    return INT_MIN;
}

std::vector<std::string> ThreadsNamed(const std::string& name)
{
    std::vector<std::string> tids;
    wxDir tasks("/proc/self/task");
    wxString entry;
    for (bool more = tasks.GetFirst(&entry); more; more = tasks.GetNext(&entry))
    {
        const std::string tid(entry.utf8_str());
        if (testutil::ReadFile("/proc/self/task/" + tid + "/comm") == name + "\n")
            tids.push_back(tid);
    }
    return tids;
}

} // namespace

// One worker per core to spare, as the cores this process may use are counted (a process kept
// to two cores gets one), each behind the GUI thread as the kernel sees it.
TEST_F(ThumbnailCacheTest, WorkersOnePerCoreToSpareEachBehindTheGuiThread)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    const int cores = CPU_COUNT(&all);
    cpu_set_t two; // the first two cores we may use, or the one
    CPU_ZERO(&two);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
        if (CPU_ISSET(cpu, &all))
            CPU_SET(cpu, &two), ++taken;
    struct Case
    {
        const char* name;
        const cpu_set_t* mask;
        int workers;
    } cases[] = {
        {"all cores", &all, std::max(1, cores - 1)},
        {"two cores", &two, 1},
    };
    constexpr int kPictures = 12;
    for (int i = 0; i < kPictures; ++i)
        ASSERT_TRUE(WritePng(Pics() + wxString::Format("p%d.png", i), 64, 48, 0, 255, 0));
    int id = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(sched_setaffinity(0, sizeof(cpu_set_t), c.mask), 0);
        cache = std::make_unique<ThumbnailCache>();
        gThumbnailCache = cache.get();
        ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
        Sql(db)->Execute("DELETE FROM thumbnail_cache;"); // every picture is built anew
        const int first = id + 1;
        for (int i = 0; i < kPictures; ++i)
            cache->GetThumbnail(Pics() + wxString::Format("p%d.png", i), 32, 32, true, "thumbtarget", ++id);
        for (int i = first; i <= id; ++i)
            ASSERT_TRUE(Delivered(i)) << "picture " << i;
        EXPECT_EQ(cache->GetWorkerCount(), std::min(kPictures, c.workers));
        const std::vector<std::string> workers = ThreadsNamed("lumora-thumbs");
        EXPECT_EQ(static_cast<int>(workers.size()), cache->GetWorkerCount());
        const int gui = NiceOfThread(std::to_string(gettid()));
        ASSERT_NE(gui, INT_MIN);
        for (const std::string& tid : workers)
            EXPECT_GT(NiceOfThread(tid), gui) << "thread " << tid;
        cache->StopThread();
        EXPECT_TRUE(ThreadsNamed("lumora-thumbs").empty()) << "every worker has ended";
    }
}

TEST_F(ThumbnailCacheTest, LocationsOutsideTheMediaFoldersGiveNothing)
{
    const wxString outside = dir.Path() + "secret.png";
    ASSERT_TRUE(WritePng(outside, 8, 8, 1, 2, 3));
    ASSERT_TRUE(WritePng(Pics() + "in.png", 8, 8, 1, 2, 3));
    const wxString paths[] = {
        outside,
        Pics() + "../secret.png",
        Pics() + "missing.png",
        "file://" + outside,
        "in.png", // relative
        "dbfs:emails/1/x.png",
    };
    for (const wxString& p : paths)
        EXPECT_FALSE(cache->GetThumbnail(p, 32, 32, true, "thumbtarget", 1).IsOk()) << p;
    EXPECT_EQ(cache->GetRequestCount(), 0);
    EXPECT_EQ(cache->GetEntryCount(), 0u);
}

TEST_F(ThumbnailCacheTest, ADatabaseThatCannotStoreBuildsEachPictureOnce)
{
    db = std::make_unique<DB>(wxString(), SchemaDefaults());
    gDB = db.get();
    ASSERT_FALSE(db->IsOpen());
    const wxString path = Pics() + "photo.png";
    ASSERT_TRUE(WritePng(path, 20, 10, 0, 255, 0));
    cache->GetThumbnail(path, 32, 32, true, "thumbtarget", 4);
    ASSERT_TRUE(Delivered(4));
    for (int i = 0; i < 20; ++i)
    {
        EXPECT_EQ(cache->GetThumbnail(path, 32, 32, true, "thumbtarget", 4).GetSize(), wxSize(20, 10));
        testutil::Settle();
    }
    EXPECT_EQ(cache->GetBuildCount(), 1);
    EXPECT_EQ(cache->GetQueueLength(), 0u);
}

TEST_F(ThumbnailCacheTest, PruningDropsTheOldestHalf)
{
    cache->StopThread();
    for (int i = 1; i <= 501; ++i)
    {
        ThumbnailEntry entry;
        entry.m_lastAccess = i;
        cache->AddEntry(wxString::Format("t%d", i), entry);
    }
    EXPECT_EQ(cache->GetEntryCount(), 501u);
    ThumbnailEntry newest;
    newest.m_lastAccess = 1000;
    cache->AddEntry("newest", newest);
    EXPECT_EQ(cache->GetEntryCount(), 251u);
    EXPECT_FALSE(cache->HasEntry("t251"));
    EXPECT_TRUE(cache->HasEntry("t252"));
    EXPECT_TRUE(cache->HasEntry("newest"));
}

TEST_F(ThumbnailCacheTest, WebPicturesAndPageIconsFromALoopbackServer)
{
    ASSERT_GT(Peer().Port(), 0) << "the peer server did not start";
    const wxString logo = Peer().Url("/img/logo.png");
    const wxBitmap placeholder = cache->GetThumbnail(logo, 32, 32, true, "thumbtarget", 3);
    ASSERT_TRUE(placeholder.IsOk());
    EXPECT_EQ(placeholder.ConvertToImage().GetAlpha(0, 0), 0) << "web placeholders are transparent";
    ASSERT_TRUE(Delivered(3));
    const wxBitmap picture = cache->GetThumbnail(logo, 32, 32, true, "thumbtarget", 3);
    EXPECT_EQ(picture.GetSize(), wxSize(32, 16));
    EXPECT_EQ(CentreOf(picture), *wxBLUE);

    // The page's icon: of 16, 32 and 48 pixels, asked at 24, the 16-pixel one centred with
    // transparent margins; the icon is kept for the page.
    const wxString page = Peer().Url("/page/multiIcon");
    cache->GetSquareThumbnail("bookmark#" + page, 24, true, "thumbtarget", 5);
    ASSERT_TRUE(Delivered(5));
    const wxImage icon = cache->GetSquareThumbnail("bookmark#" + page, 24, true, "thumbtarget", 5).ConvertToImage();
    ASSERT_EQ(icon.GetSize(), wxSize(24, 24));
    EXPECT_EQ(icon.GetRed(12, 12), 16);
    EXPECT_EQ(icon.GetAlpha(12, 12), 255);
    EXPECT_EQ(icon.GetAlpha(0, 0), 0);
    EXPECT_EQ(icon.GetAlpha(3, 12), 0);
    wxMemoryBuffer stored;
    EXPECT_TRUE(GetUrlIcon(page, stored));

    // Too large, or no picture: the placeholder stays and nobody is told.
    gotA.clear();
    const int before = cache->GetBuildCount();
    cache->GetThumbnail(Peer().Url("/huge"), 32, 32, true, "thumbtarget", 6);
    cache->GetThumbnail(Peer().Url("/ok"), 32, 32, true, "thumbtarget", 6);
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return cache->GetBuildCount() == before + 2; }));
    testutil::Settle();
    EXPECT_TRUE(gotA.empty());
}

TEST_F(ThumbnailCacheTest, ABookmarkButtonShowsItsPageIcon)
{
    ASSERT_GT(Peer().Port(), 0) << "the peer server did not start";
    auto* button = new bitmapButton(frame, 7001, nullptr, "", "", 64, 64, 0);
    button->SetThumbnail(Peer().Url("/page/multiIcon"), 32);
    wxCommandEvent ready(EVT_THUMBNAIL_READY, 0);
    button->GetEventHandler()->ProcessEvent(ready); // asks: the placeholder for now
    ASSERT_NE(button->GetBitmap(), nullptr);
    ASSERT_TRUE(testutil::RunEventsUntil(
        [&] { return button->GetBitmap()->IsOk() && CentreOf(*button->GetBitmap()).Red() == 32; }));
    EXPECT_EQ(button->GetBitmap()->GetSize(), wxSize(32, 32));
}

TEST_F(ThumbnailCacheTest, StoppingDuringAStalledDownloadIsPrompt)
{
    ASSERT_GT(Peer().Port(), 0) << "the peer server did not start";
    cache->GetThumbnail(Peer().Url("/stall"), 32, 32, true, "thumbtarget", 2);
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return cache->GetQueueLength() == 0; }));
    const auto start = std::chrono::steady_clock::now();
    cache->StopThread();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "not the stall's minute";
}

// Pictures that cannot be shown (a scan bomb, noise) get the "cannot show" picture instead of
// "loading" for good, the large PNG shows its parts, and a stop ends a decode in work.
TEST_F(ThumbnailCacheTest, UndecodablePicturesSaySoAndAStopEndsADecode)
{
    ASSERT_TRUE(testutil::MakeHeavyPictures(Pics()));
    ASSERT_TRUE(testutil::WriteFile(Pics() + "noise.png", "\x89PNG\r\n\x1a\n" + std::string(300, 'x')));
    const auto pixels = [](const wxBitmap& bitmap) {
        const wxImage image = bitmap.ConvertToImage();
        return std::string(reinterpret_cast<const char*>(image.GetData()), image.GetWidth() * image.GetHeight() * 3);
    };
    int id = 20;
    double bombCpu = 0; // a whole decode of the bomb, up to its refusal
    for (const char* name : {"bomb.jpg", "large.png", "noise.png"})
    {
        SCOPED_TRACE(name);
        const double cpuBefore = ProcessCpuSeconds();
        const wxBitmap placeholder = cache->GetThumbnail(Pics() + name, 32, 32, true, "thumbtarget", ++id);
        ASSERT_TRUE(placeholder.IsOk());
        ASSERT_TRUE(testutil::RunEventsUntil([&] { return std::count(gotA.begin(), gotA.end(), id) > 0; }, 120000));
        if (name == std::string("bomb.jpg"))
            bombCpu = ProcessCpuSeconds() - cpuBefore;
        const int requests = cache->GetRequestCount();
        const wxBitmap shown = cache->GetThumbnail(Pics() + name, 32, 32, true, "thumbtarget", id);
        EXPECT_EQ(shown.GetSize(), wxSize(32, 32));
        EXPECT_NE(pixels(shown), pixels(placeholder)) << "still the loading picture";
        EXPECT_EQ(cache->GetRequestCount(), requests) << "not asked again";
    }
    EXPECT_EQ(pixels(cache->GetThumbnail(Pics() + "bomb.jpg", 32, 32, true, "", 0)),
              pixels(cache->GetThumbnail(Pics() + "noise.png", 32, 32, true, "", 0)))
        << "one picture for every kind of failure";
    const wxImage large = cache->GetThumbnail(Pics() + "large.png", 32, 32, true, "", 0).ConvertToImage();
    for (const testutil::LargePngPart& p : testutil::LargePngParts(32))
    {
        EXPECT_EQ(wxColour(large.GetRed(p.x, p.y), large.GetGreen(p.x, p.y), large.GetBlue(p.x, p.y)), p.colour)
            << "the large PNG at " << p.x << "," << p.y;
    }

    // The worker is early in the bomb (taken, not built) when it is stopped. The stop is judged
    // by the processor time it costs, against a whole decode's: on a loaded machine the time on
    // the clock grows for both alike, up to a bound's worth for a stop that ends the decode.
    const int builds = cache->GetBuildCount();
    cache->GetThumbnail(Pics() + "bomb.jpg", 48, 48, true, "thumbtarget", ++id);
    const auto asked = std::chrono::steady_clock::now();
    while (cache->GetQueueLength() != 0 && std::chrono::steady_clock::now() - asked < std::chrono::minutes(1))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(cache->GetQueueLength(), 0u) << "the worker did not take the picture";
    EXPECT_EQ(cache->GetBuildCount(), builds) << "the decode had ended before the stop";
    const double cpuBefore = ProcessCpuSeconds();
    cache->StopThread();
    const double stopCpu = ProcessCpuSeconds() - cpuBefore;
    EXPECT_LT(stopCpu, bombCpu / 2) << "the decode ran to its end: the stop cost " << stopCpu
                                    << " s of processor time, a whole decode " << bombCpu << " s";
}

// A page icon stored with a bookmark is decoded by the worker, not by the list that paints its
// row: an animated icon of 200 frames once held the window for most of a minute at every start.
// Pictures whose cost their header hides give the "cannot show" picture or their first frame,
// and the process stays small.
TEST_F(ThumbnailCacheTest, StoredIconsAndHostilePicturesAreDecodedByTheWorker)
{
    ASSERT_TRUE(testutil::MakeHostilePictures(Pics()));
    const std::string animated = testutil::ReadFile(Pics() + "frames200.gif");
    const wxString page = "http://127.0.0.1:9/animated-icon";
    ASSERT_TRUE(UpdateUrlInfo(page, wxString(), animated.data(), static_cast<int>(animated.size())));
    const wxBitmap placeholder = cache->GetSquareThumbnail("bookmark#" + page, 32, true, "thumbtarget", 40);
    ASSERT_TRUE(placeholder.IsOk());
    EXPECT_NE(CentreOf(placeholder), wxColour(220, 30, 30)) << "the icon was decoded while the row was painted";
    ASSERT_TRUE(Delivered(40));
    const wxBitmap icon = cache->GetSquareThumbnail("bookmark#" + page, 32, true, "thumbtarget", 40);
    EXPECT_EQ(icon.GetSize(), wxSize(32, 32));
    EXPECT_EQ(CentreOf(icon), wxColour(220, 30, 30));
    ASSERT_TRUE(testutil::RunEventsUntil([&] {
        wxImage stored;
        return db->GetThumbnail(ThumbnailCache::MakeTag("bookmark#" + page, 32, 32), stored) && stored.IsOk();
    })) << "kept for the next start, which then decodes nothing but a small picture";

    // ThreadSanitizer's shadow of the decode's buffers adds to the peak (331 MB on one machine);
    // the plain and the AddressSanitizer builds hold the bound itself.
#ifdef __SANITIZE_THREAD__
    constexpr long long kMostDecodeBytes = 450ll << 20;
#else
    constexpr long long kMostDecodeBytes = 300ll << 20;
#endif
    int id = 50;
    for (const testutil::HostilePicture& p : testutil::HostilePictures())
    {
        SCOPED_TRACE(p.name);
        testutil::ResetPeakResident();
        const long long before = testutil::PeakResidentBytes();
        cache->GetThumbnail(Pics() + p.name, 32, 32, true, "thumbtarget", ++id);
        ASSERT_TRUE(testutil::RunEventsUntil([&] { return std::count(gotA.begin(), gotA.end(), id) > 0; }, 120000));
        EXPECT_LT(testutil::PeakResidentBytes() - before, kMostDecodeBytes) << "memory held while decoding";
        const wxBitmap shown = cache->GetThumbnail(Pics() + p.name, 32, 32, true, "thumbtarget", id);
        EXPECT_EQ(CentreOf(shown) == wxColour(220, 30, 30), p.first.x > 0) << "the first frame, or cannot show";
    }
}
