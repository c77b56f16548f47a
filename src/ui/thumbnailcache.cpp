#include "ui/thumbnailcache.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

#include <wx/app.h>
#include <wx/filesys.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/toplevel.h>

#include "app/debuglog.h"
#include "app/fileutils.h"
#include "app/httpdownload.h"
#include "app/imageheader.h"
#include "app/picturedecode.h"
#include "app/resources.h"
#include "app/virtualroots.h"
#include "data/db.h"
#include "data/transaction.h"
#include "data/webtables.h"
#include "platform/files.h"
#include "platform/jpegdecode.h"
#include "platform/threadpriority.h"
#include "ui/bitmapcache.h"
#include "ui/imagefit.h"
#include "ui/imageroutines.h"

wxDEFINE_EVENT(EVT_THUMBNAIL_READY, wxCommandEvent);

ThumbnailCache* gThumbnailCache = nullptr;

namespace {

const wxString kBookmarkPrefix = "bookmark#";
constexpr int kMaxHeld = 500;
// The workers' name, as the system's tools show the threads.
constexpr const char* kWorkerName = "lumora-thumbs";
// The toolkit's file-system handlers keep caches of their own (the archive handler's open
// archives) that two threads must not use at once: locations other than plain files are
// opened by one worker at a time.
std::mutex gLocationLock;
constexpr int kIconWeb = 6300;
constexpr int kIconLoading = 6394;

int NowSeconds()
{
    return static_cast<int>(static_cast<uint32_t>(std::time(nullptr)));
}

// The page whose icon or picture a web or bookmark path names.
wxString PageUrlOf(const wxString& path, ThumbnailKind kind)
{
    return kind == ThumbnailKind::Bookmark ? path.Mid(kBookmarkPrefix.length()) : path;
}

// Locations the worker may open: the media folders, the stored attachments and inline parts,
// and our own memory files. The part before an archive member ("a.zip#zip:b.png") decides.
bool IsAllowedLocation(const wxString& path)
{
    const wxString container = path.BeforeFirst('#');
    if (container.StartsWith("dbfs:attachments/") || container.StartsWith("dbfs:related_items/") ||
        container.StartsWith("memory:"))
        return true;
    if (!container.StartsWith("/"))
        return false; // another scheme, or a relative path
    return IsInVirtualRoot(container);
}

bool IsPlainFile(const wxString& path)
{
    return path.StartsWith("/") && path.Find('#') == wxNOT_FOUND;
}

} // namespace

ThumbnailKind ClassifyThumbnailPath(const wxString& path)
{
    if (path.StartsWith(kBookmarkPrefix))
        return ThumbnailKind::Bookmark;
    if (path.Left(4).Lower() == "http")
        return ThumbnailKind::Web;
    return ThumbnailKind::Location;
}

// ---- request queue ----

int ThumbnailRequestQueue::Post(ThumbnailRequest request)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed)
            return 2;
        m_requests.push_back(std::move(request));
    }
    m_wake.notify_one();
    return 0;
}

bool ThumbnailRequestQueue::Take(ThumbnailRequest& request, std::chrono::milliseconds wait)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_wake.wait_for(lock, wait, [this] { return m_closed || !m_requests.empty(); }) || m_closed)
        return false;
    // Newest first: the rows painted last are the ones on screen now.
    request = std::move(m_requests.back());
    m_requests.pop_back();
    return true;
}

bool ThumbnailRequestQueue::IsClosed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_closed;
}

void ThumbnailRequestQueue::Close()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        m_requests.clear();
    }
    m_wake.notify_all();
}

size_t ThumbnailRequestQueue::Size() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests.size();
}

// ---- cache ----

// A worker after the first: the same body on a thread of its own.
class ThumbnailCache::Helper : public wxThread
{
public:
    explicit Helper(ThumbnailCache& cache) : wxThread(wxTHREAD_JOINABLE), m_cache(cache) {}

protected:
    ExitCode Entry() override
    {
        m_cache.Work(*this);
        return nullptr;
    }

private:
    ThumbnailCache& m_cache;
};

ThumbnailCache::ThumbnailCache(int maxWorkers)
    : wxThreadHelper(wxTHREAD_JOINABLE),
      m_maxWorkers(maxWorkers > 0 ? maxWorkers : platform::CoresToSpare()),
      m_self(std::make_shared<ThumbnailCache*>(this))
{
}

void ThumbnailCache::StartWorker()
{
    if (m_stopped)
        return;
    if (!m_workerTried)
    {
        m_workerTried = true; // one that could not start is not tried again
        if (CreateThread(wxTHREAD_JOINABLE) != wxTHREAD_NO_ERROR)
        {
            DLOG("ThumbnailCache: could not create the worker thread");
            return;
        }
        if (GetThread()->Run() != wxTHREAD_NO_ERROR)
            DLOG("ThumbnailCache: could not start the worker thread");
        return;
    }
    if (!GetThread() || m_helperFailed || GetWorkerCount() >= m_maxWorkers)
        return;
    auto helper = std::make_unique<Helper>(*this);
    if (helper->Create() != wxTHREAD_NO_ERROR || helper->Run() != wxTHREAD_NO_ERROR)
    {
        DLOG("ThumbnailCache: could not start another worker thread");
        m_helperFailed = true; // the running ones go on alone
        return;
    }
    m_helpers.push_back(std::move(helper));
}

ThumbnailCache::~ThumbnailCache()
{
    StopThread();
    *m_self = nullptr;
    wxCriticalSectionLocker lock(m_entriesLock);
    m_entries.clear();
}

void ThumbnailCache::StopThread()
{
    m_requests.Close();
    if (m_stopped)
        return;
    m_stopped = true; // no worker starts after this
    // A download notices through TestDestroy; a decode ends at the closed queue. A worker that
    // has already ended at the closed queue is only joined: the toolkit's Delete leaves it.
    const auto end = [](wxThread* thread) {
        thread->Delete(nullptr, wxTHREAD_WAIT_BLOCK);
        thread->Wait();
    };
    if (wxThread* thread = GetThread())
        end(thread);
    for (std::unique_ptr<wxThread>& helper : m_helpers)
        end(helper.get());
    m_helpers.clear();
}

wxString ThumbnailCache::MakeTag(const wxString& path, int width, int height)
{
    return wxString::Format("%dx%d:%s", width, height, path);
}

wxString ThumbnailCache::TagFor(const wxString& path, ThumbnailKind kind, int width, int height) const
{
    wxString tag = MakeTag(path, width, height);
    if (kind != ThumbnailKind::Location)
        return tag;
    if (!IsAllowedLocation(path))
        return wxString();
    long long size = 0, time = 0;
    if (IsPlainFile(path))
    {
        // One stat, not the three of wxFileName's queries: a list asks for a page of these. The
        // time in milliseconds of whole seconds, as the toolkit gave it to the tags stored before.
        int64_t bytes = 0, seconds = 0;
        if (!platform::RegularFileSizeAndTime(path, bytes, seconds))
            return wxString();
        size = bytes;
        time = seconds * 1000;
    }
    else
    {
        wxLogNull quiet;
        wxFileSystem fs;
        std::unique_ptr<wxFSFile> file(fs.OpenFile(path, wxFS_READ));
        if (!file || !file->GetStream())
            return wxString();
        size = static_cast<long long>(file->GetStream()->GetSize());
        const wxDateTime modified = file->GetModificationTime();
        time = modified.IsValid() ? modified.GetValue().GetValue() : 0;
    }
    return tag + wxString::Format("\t%lld\t%lld", size, time);
}

wxBitmap ThumbnailCache::GetThumbnail(const wxString& path, int width, int height, bool asynchronous,
                                      const wxString& windowName, int requestId)
{
    if (width <= 0 || height <= 0)
        return wxNullBitmap;
    const ThumbnailKind kind = ClassifyThumbnailPath(path);
    const wxString tag = TagFor(path, kind, width, height);
    if (tag.empty())
        return wxNullBitmap;

    {
        wxCriticalSectionLocker lock(m_entriesLock);
        auto it = m_entries.find(tag);
        if (it != m_entries.end() && !it->second.m_stale)
        {
            it->second.m_lastAccess = NowSeconds();
            return it->second.m_bitmap;
        }
    }

    wxImage image;
    if (gDB && gDB->GetThumbnail(tag, image) && image.IsOk())
    {
        ThumbnailEntry entry;
        entry.m_lastAccess = NowSeconds();
        entry.m_bitmap = wxBitmap(image);
        AddEntry(tag, entry);
        return entry.m_bitmap;
    }

    if (asynchronous)
    {
        ThumbnailEntry entry;
        entry.m_lastAccess = NowSeconds();
        entry.m_bitmap = MakePlaceholder(kind, width, height);
        AddEntry(tag, entry);
        ThumbnailRequest request;
        request.path = wxString(path.wc_str()); // deep copies for the worker
        request.tag = wxString(tag.wc_str());
        request.width = width;
        request.height = height;
        request.windowName = wxString(windowName.wc_str());
        request.requestId = requestId;
        ++m_posted;
        StartWorker();
        m_requests.Post(std::move(request));
        return entry.m_bitmap;
    }

    ThumbnailRequest request;
    request.path = path;
    request.width = width;
    request.height = height;
    image = Build(request);
    if (!image.IsOk())
        return wxNullBitmap;
    if (gDB)
        gDB->PutThumbnail(tag, image);
    ThumbnailEntry entry;
    entry.m_lastAccess = NowSeconds();
    entry.m_bitmap = wxBitmap(image);
    AddEntry(tag, entry);
    return entry.m_bitmap;
}

void ThumbnailCache::AddEntry(const wxString& tag, const ThumbnailEntry& entry)
{
    wxCriticalSectionLocker lock(m_entriesLock);
    Prune();
    m_entries[tag] = entry;
}

void ThumbnailCache::Prune()
{
    if (m_entries.size() <= static_cast<size_t>(kMaxHeld))
        return;
    std::vector<int> times;
    times.reserve(m_entries.size());
    for (const auto& [tag, entry] : m_entries)
        times.push_back(entry.m_lastAccess);
    constexpr size_t kDropped = 251;
    std::nth_element(times.begin(), times.begin() + (kDropped - 1), times.end());
    const int threshold = times[kDropped - 1];
    for (auto it = m_entries.begin(); it != m_entries.end();)
    {
        if (it->second.m_lastAccess <= threshold)
            it = m_entries.erase(it);
        else
            ++it;
    }
}

size_t ThumbnailCache::GetEntryCount() const
{
    wxCriticalSectionLocker lock(m_entriesLock);
    return m_entries.size();
}

bool ThumbnailCache::HasEntry(const wxString& tag) const
{
    wxCriticalSectionLocker lock(m_entriesLock);
    return m_entries.count(tag) != 0;
}

wxBitmap ThumbnailCache::MakePlaceholder(ThumbnailKind kind, int width, int height) const
{
    const bool web = kind != ThumbnailKind::Location;
    wxImage canvas(width, height);
    canvas.SetRGB(wxRect(0, 0, width, height), 255, 255, 255);
    canvas.InitAlpha();
    memset(canvas.GetAlpha(), web ? 0 : 255, static_cast<size_t>(width) * height);
    bitmapCache* icons = width == 16 ? gIcons16 : gIcons32;
    if (icons)
    {
        wxImage icon = icons->GetBitmap(web ? kIconWeb : kIconLoading)->ConvertToImage();
        if (icon.IsOk())
        {
            if (!icon.HasAlpha())
                icon.InitAlpha();
            const int x = std::max(0, (width - icon.GetWidth()) / 2);
            const int y = std::max(0, (height - icon.GetHeight()) / 2);
            canvas.Paste(icon, x, y, wxIMAGE_ALPHA_BLEND_COMPOSE);
        }
    }
    return wxBitmap(canvas, 32);
}

wxImage ThumbnailCache::Build(const ThumbnailRequest& request, bool* refused) const
{
    wxImage image;
    const ThumbnailKind kind = ClassifyThumbnailPath(request.path);
    if (kind != ThumbnailKind::Location)
    {
        // A page icon stored before is decoded here too, never on the GUI thread: an animated
        // icon of hundreds of frames once froze the screen that drew the bookmark list.
        wxMemoryBuffer stored;
        if (GetUrlIcon(PageUrlOf(request.path, kind), stored) && stored.GetDataLen() > 0)
        {
            if (LoadIconImage(stored.GetData(), stored.GetDataLen(), image, request.width, request.height, true,
                              *wxWHITE))
                return image; // already fitted
            // Refused, or stopped: not tried again, not even by downloading it anew.
            if (refused && !platform::DecodeCancelled())
                *refused = true;
            return wxImage();
        }
    }
    if (kind == ThumbnailKind::Bookmark)
    {
        const wxString page = PageUrlOf(request.path, kind);
        wxMemoryBuffer icon;
        if (DownloadFavicon(page, icon) &&
            LoadIconImage(icon.GetData(), icon.GetDataLen(), image, request.width, request.height, true, *wxWHITE))
        {
            UpdateUrlInfo(page, wxString(), icon.GetData(), static_cast<int>(icon.GetDataLen()));
            SetBookmarkBitmap(page, icon.GetData(), static_cast<int>(icon.GetDataLen()));
        }
        return image; // already fitted
    }
    if (kind == ThumbnailKind::Web)
    {
        HttpDownload download;
        download.SetMaxBufferSize(kMaxWebImageBytes);
        wxMemoryBuffer body;
        if (!download.DownloadToBuffer(request.path, body, nullptr, nullptr, true) ||
            !DecodeWebImage(body.GetData(), body.GetDataLen(), image, request.width, request.height))
            return wxImage();
    }
    else
    {
        std::unique_lock<std::mutex> one(gLocationLock, std::defer_lock);
        if (!IsPlainFile(request.path))
            one.lock();
        if (!LoadImageFromLocationForBox(request.path, image, request.width, request.height))
            return wxImage();
    }
    if (image.IsOk())
        ScaleImageToFit(image, request.width, request.height, false);
    return image;
}

wxThread::ExitCode ThumbnailCache::Entry()
{
    Work(*GetThread());
    return nullptr;
}

void ThumbnailCache::Work(wxThread& self)
{
    // Behind the GUI thread, which paints what the workers deliver; the workers side by side
    // are the spread over the cores, so each scales on its own thread.
    platform::MakeThisThreadBackground(kWorkerName);
    KeepImageRoutinesOnThisThread();
    std::unique_ptr<DB> db; // this thread's own connection, opened once there is a database
    ThumbnailRequest request;
    // Built pictures are handed over at once and stored a batch at a time: one transaction (one
    // sync to disk) per batch, not per picture. A batch is stored when it is full, when no
    // request waits, and before the thread ends. Each is a copy of its own (wx's reference
    // counts are not atomic, and the handed-over picture belongs to the GUI thread).
    constexpr size_t kStoreBatch = 32;
    std::vector<std::pair<wxString, wxImage>> unstored;
    auto storeBatch = [&db, &unstored] {
        if (!unstored.empty())
            if (DBTransaction transaction(db.get()); transaction.Active())
            {
                for (const auto& [tag, image] : unstored)
                    db->PutThumbnail(tag, image);
                transaction.Commit();
            }
        unstored.clear();
    };
    // The wait is short, so that a stop from anywhere (also the toolkit's own clean-up of
    // threads at exit, when the program ends before its shut-down) is seen at once.
    while (!self.TestDestroy() && !m_requests.IsClosed())
    {
        if (!m_requests.Take(request, std::chrono::milliseconds(100)))
        {
            storeBatch();
            continue;
        }
        if (!db || !db->IsOpen())
        {
            db.reset();
            db = DB::OpenForThisThread();
        }
        wxImage image;
        bool refused = false;
        {
            // A stop ends the picture in work too, so that closing never waits for a decode.
            platform::DecodeCancelScope cancel([this, &self] { return self.TestDestroy() || m_requests.IsClosed(); });
            image = Build(request, &refused);
        }
        ++m_builds;
        if (self.TestDestroy() || m_requests.IsClosed())
            break;
        if (!image.IsOk())
        {
            // A location that cannot be decoded shows so, instead of "loading" for good; a web
            // picture keeps its placeholder, and a refused page icon keeps it for good.
            std::shared_ptr<ThumbnailCache*> owner = m_self;
            if (ClassifyThumbnailPath(request.path) == ThumbnailKind::Location)
                wxTheApp->CallAfter([owner, request] {
                    if (*owner)
                        (*owner)->DeliverFailure(request);
                });
            else if (refused)
                wxTheApp->CallAfter([owner, request] {
                    if (*owner)
                        (*owner)->KeepRefusal(request);
                });
            continue;
        }
        if (db && db->IsOpen())
            unstored.emplace_back(wxString(request.tag.wc_str()), image.Copy());
        // The picture crosses to the GUI thread as the only reference to its data. It is held
        // there until it is pruned; by then its batch is stored.
        auto built = std::make_shared<wxImage>(image);
        image = wxImage();
        std::shared_ptr<ThumbnailCache*> owner = m_self;
        wxTheApp->CallAfter([owner, request, built] {
            if (*owner)
                (*owner)->Deliver(request, *built, false);
        });
        if (unstored.size() >= kStoreBatch)
            storeBatch();
    }
    storeBatch();
    db.reset();
}

void ThumbnailCache::Deliver(const ThumbnailRequest& request, const wxImage& image, bool stored)
{
    bool held = false;
    {
        wxCriticalSectionLocker lock(m_entriesLock);
        auto it = m_entries.find(request.tag);
        held = it != m_entries.end();
        // Stored: the next request reads it from the database. Otherwise the picture is kept
        // here, so that nothing is built or downloaded again while the database cannot store.
        if (held && stored)
            it->second.m_stale = true;
    }
    if (held && !stored)
    {
        ThumbnailEntry entry;
        entry.m_lastAccess = NowSeconds();
        entry.m_bitmap = wxBitmap(image);
        AddEntry(request.tag, entry);
    }
    SendThumbnailReady(request.windowName, request.requestId);
}

void ThumbnailCache::DeliverFailure(const ThumbnailRequest& request)
{
    {
        wxCriticalSectionLocker lock(m_entriesLock);
        if (!m_entries.count(request.tag))
            return; // pruned meanwhile: a later request tries again
    }
    ThumbnailEntry entry;
    entry.m_lastAccess = NowSeconds();
    entry.m_bitmap = MakeCannotShow(request.width, request.height);
    AddEntry(request.tag, entry);
    SendThumbnailReady(request.windowName, request.requestId);
}

void ThumbnailCache::KeepRefusal(const ThumbnailRequest& request)
{
    wxBitmap placeholder;
    {
        wxCriticalSectionLocker lock(m_entriesLock);
        auto it = m_entries.find(request.tag);
        if (it == m_entries.end())
            return; // pruned meanwhile: a later request tries again
        placeholder = it->second.m_bitmap;
    }
    // Stored as the thumbnail: later starts show it without decoding the icon again.
    if (gDB && placeholder.IsOk())
        gDB->PutThumbnail(request.tag, placeholder.ConvertToImage());
}

void ThumbnailCache::RequestStop()
{
    m_requests.Close();
}

wxBitmap ThumbnailCache::MakeCannotShow(int width, int height) const
{
    wxImage canvas(width, height);
    canvas.SetRGB(wxRect(0, 0, width, height), 255, 255, 255);
    canvas.InitAlpha();
    memset(canvas.GetAlpha(), 255, static_cast<size_t>(width) * height);
    wxImage picture = LoadResourceImage("image_missing_png");
    const int side = std::min({width, height, width == 16 ? 16 : 32});
    if (picture.IsOk() && side > 0)
    {
        ScaleImageToFit(picture, side, side, false);
        if (!picture.HasAlpha())
            picture.InitAlpha();
        canvas.Paste(picture, (width - picture.GetWidth()) / 2, (height - picture.GetHeight()) / 2,
                     wxIMAGE_ALPHA_BLEND_COMPOSE);
    }
    return wxBitmap(canvas, 32);
}

namespace {

void CollectNamed(wxWindow* window, const wxString& name, std::vector<wxWindow*>& found)
{
    if (window->GetName() == name)
        found.push_back(window);
    for (wxWindow* child : window->GetChildren())
        CollectNamed(child, name, found);
}

} // namespace

void SendThumbnailReady(const wxString& windowName, int requestId)
{
    if (windowName.empty())
        return;
    std::vector<wxWindow*> targets;
    for (wxWindow* top : wxTopLevelWindows)
        CollectNamed(top, windowName, targets);
    for (wxWindow* window : targets)
    {
        wxCommandEvent event(EVT_THUMBNAIL_READY, 0);
        event.SetInt(requestId);
        window->GetEventHandler()->AddPendingEvent(event);
    }
}

// ---- decoding ----

bool DecodeWebImage(const void* data, size_t length, wxImage& image, int width, int height)
{
    image = wxImage();
    if (!data || length == 0)
        return false;
    PictureBudget budget;
    budget.width = width;
    budget.height = height;
    budget.formats = kWebPictureFormats;
    return DecodePictureData(data, length, budget, image);
}

namespace {

// The picture of an icon file for a width x height box, chosen by the sizes the pictures' own
// headers give (nothing is decoded to measure it): the one of exactly that size, else the
// nearest smaller, else the nearest larger. -1 for none.
int ChooseIconEntry(const std::vector<IcoEntry>& entries, int width)
{
    int below = -1, above = -1;
    int64_t belowDiff = 0, aboveDiff = 0;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const IcoEntry& e = entries[i];
        if (e.width < 1 || e.height < 1)
            continue;
        const int64_t diff = e.width - width;
        if (diff == 0 && e.height == width)
            return static_cast<int>(i);
        if (diff <= 0 && (below < 0 || diff > belowDiff))
            below = static_cast<int>(i), belowDiff = diff;
        else if (diff > 0 && (above < 0 || diff < aboveDiff))
            above = static_cast<int>(i), aboveDiff = diff;
    }
    return below >= 0 ? below : above;
}

} // namespace

bool LoadIconImage(const void* data, size_t length, wxImage& image, int width, int height, bool transparentMargins,
                   const wxColour& background)
{
    if (!data || length == 0 || width <= 0 || height <= 0)
        return false;
    wxLogNull quiet;
    PictureBudget budget;
    budget.width = width;
    budget.height = height;
    budget.formats = kWebPictureFormats & ~PictureFormatBit(ImageFormat::Ico);
    wxImage picked;
    std::vector<IcoEntry> entries;
    if (ReadIcoEntries(MemoryByteReader(data, length), entries))
    {
        const int chosen = ChooseIconEntry(entries, width);
        if (chosen < 0 || !DecodeIconEntry(data, length, entries[static_cast<size_t>(chosen)], budget, picked))
            return false;
    }
    else if (!DecodePictureData(data, length, budget, picked))
        return false;
    if (picked.GetWidth() > width || picked.GetHeight() > height)
        ScaleImageToFit(picked, width, height, false);
    if (picked.GetWidth() == width && picked.GetHeight() == height)
    {
        image = picked;
        return image.IsOk();
    }

    wxImage box(width, height);
    box.SetRGB(wxRect(0, 0, width, height), background.Red(), background.Green(), background.Blue());
    if (picked.HasAlpha())
    {
        box.InitAlpha();
        memset(box.GetAlpha(), 255, static_cast<size_t>(width) * height);
    }
    const int x = std::max(0, (width - picked.GetWidth()) / 2);
    const int y = std::max(0, (height - picked.GetHeight()) / 2);
    box.Paste(picked, x, y);
    if (transparentMargins)
    {
        if (!box.HasAlpha())
        {
            box.InitAlpha();
            memset(box.GetAlpha(), 255, static_cast<size_t>(width) * height);
        }
        const int right = x + picked.GetWidth(), bottom = y + picked.GetHeight();
        for (int row = 0; row < height; ++row)
            for (int col = 0; col < width; ++col)
                if (row < y || row >= bottom || col < x || col >= right)
                    box.SetAlpha(col, row, 0);
    }
    image = box;
    return image.IsOk();
}
