// How the file browser scales with the size of a folder: folders of 50 and of 5,000 copies of
// generated photos, each timed from SetDirectory until every row on screen shows its thumbnail,
// with a cold cache (a fresh database and thumbnail cache per run). Prints the medians and the
// ratio 5,000 : 50 (goal: at most 1.5). Run under a display: build/bench/media_browse
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/sizer.h>

#include "app/app.h"
#include "app/virtualroots.h"
#include "data/db.h"
#include "media/filectrl.h"
#include "platform/display.h"
#include "ui/bitmapcache.h"
#include "ui/thumbnailcache.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

void Pump(wxEventLoopBase& loop)
{
    while (loop.Pending())
        loop.Dispatch();
    wxTheApp->ProcessPendingEvents();
    loop.DispatchTimeout(2);
}

struct Times
{
    double listing; // SetDirectory itself, on the GUI thread
    double total;   // until every row on screen shows its thumbnail
};

// One cold run: seconds from SetDirectory until the rows on screen all have their thumbnail.
Times TimeFolder(wxEventLoopBase& loop, const wxString& base, const wxString& folder, int run)
{
    DB db(base + wxString::Format("run%d.db", run), SchemaDefaults());
    gDB = &db;
    auto cache = std::make_unique<ThumbnailCache>();
    gThumbnailCache = cache.get();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "browse", wxPoint(0, 0), wxSize(400, 800));
    auto* ctrl = new FileCtrl(frame, 7363, "Files", FCF_PATH_ROW, base, base, wxString(), wxSplit("jpg", ','));
    ctrl->GetListBox()->m_rowHeight = 44;
    ctrl->GetListBox()->m_pictureRowHeight = 92;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(ctrl, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    for (int i = 0; i < 50; ++i)
        Pump(loop);
    // Shared with the handler: the list may still hear of a thumbnail after this run ended.
    auto readyRows = std::make_shared<std::set<int>>();
    std::set<int>& ready = *readyRows;
    ctrl->GetListBox()->Bind(EVT_THUMBNAIL_READY, [readyRows](wxCommandEvent& e) {
        readyRows->insert(e.GetInt());
        e.Skip();
    });
    const auto start = Clock::now();
    ctrl->SetDirectory(folder, true, false);
    const double listing = std::chrono::duration<double>(Clock::now() - start).count();
    ctrl->GetListBox()->Refresh();
    for (;;)
    {
        Pump(loop);
        const size_t begin = ctrl->GetListBox()->GetVisibleRowsBegin(), end = ctrl->GetListBox()->GetVisibleRowsEnd();
        bool all = end > begin;
        for (size_t row = begin; all && row < end && row < ctrl->GetEntries().size(); ++row)
            all = ready.count(static_cast<int>(row)) > 0;
        if (all)
            break;
        if (Clock::now() - start > std::chrono::seconds(120))
        {
            std::fprintf(stderr, "media_browse: thumbnails did not arrive\n");
            break;
        }
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    frame->Destroy();
    for (int i = 0; i < 20; ++i)
        Pump(loop);
    gThumbnailCache = nullptr;
    cache.reset();
    gDB = nullptr;
    return {listing, seconds};
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    platform::PrepareToolkit();
    wxApp::SetInstance(new lumoraApp());
    if (!wxEntryStart(argc, argv))
        return 1;
    wxInitAllImageHandlers();
    gIcons32 = new bitmapCache(32, 32, 96);
    gIcons32->Load(wxString(), 1, IconFileTable);
    wxGetApp().m_imageExtensions = wxSplit("jpg,jpeg,bmp,png,gif,tif,tiff,tga", ',');

    const wxString base = wxFileName::CreateTempFileName("media_browse") + ".d/";
    wxFileName::Mkdir(base, 0700, wxPATH_MKDIR_FULL);
    ClearVirtualRoots();
    RegisterVirtualRoot("$$$IMAGEDIR$$$", base, "Pictures");

    // One generated photo of 1600 x 1200, copied under every name.
    wxImage photo(1600, 1200);
    for (int y = 0; y < 1200; ++y)
        for (int x = 0; x < 1600; ++x)
            photo.SetRGB(x, y, (x * 3 + y) & 255, (y * 5) & 255, (x ^ y) & 255);
    photo.SaveFile(base + "photo.jpg", wxBITMAP_TYPE_JPEG);
    for (int count : {50, 5000})
    {
        const wxString folder = base + wxString::Format("f%d/", count);
        wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL);
        for (int i = 0; i < count; ++i)
            fs::copy_file((base + "photo.jpg").utf8_string(),
                          (folder + wxString::Format("IMG_%05d.jpg", i)).utf8_string());
    }

    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    std::vector<double> small, large, smallListing, largeListing;
    // Taking turns, so that a busy machine slows both sides alike; the medians of many runs.
    const int runs = 9;
    for (int run = 0; run < runs; ++run)
    {
        const Times a = TimeFolder(loop, base, base + "f50/", run * 2);
        const Times b = TimeFolder(loop, base, base + "f5000/", run * 2 + 1);
        small.push_back(a.total);
        smallListing.push_back(a.listing);
        large.push_back(b.total);
        largeListing.push_back(b.listing);
    }
    const double s = Median(small), l = Median(large);
    std::printf("50 files:    %.3f s (median of %d; listing %.1f ms)\n5000 files:  %.3f s (median of %d; listing %.1f ms)\n"
                "ratio:       %.2f (goal <= 1.5)\n",
                s, runs, Median(smallListing) * 1000, l, runs, Median(largeListing) * 1000, l / s);
    fs::remove_all(base.utf8_string());
    delete gIcons32;
    gIcons32 = nullptr;
    wxEntryCleanup();
    return 0;
}
