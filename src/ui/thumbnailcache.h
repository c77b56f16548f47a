#pragma once
// Thumbnails of files and other locations, of web pictures and of bookmarks' page icons,
// without blocking the screen that asks: from memory, from the database, or built on the
// cache's own worker threads (one per core to spare, each behind the GUI thread). A request that cannot be answered at once gets a placeholder; once a
// worker has built the picture, the GUI thread takes it over and sends
// EVT_THUMBNAIL_READY (integer = the caller's request id) to every window of the asking name,
// which repaints and asks again.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/event.h>
#include <wx/hashmap.h>
#include <wx/image.h>
#include <wx/string.h>
#include <wx/thread.h>

wxDECLARE_EVENT(EVT_THUMBNAIL_READY, wxCommandEvent);

enum class ThumbnailKind
{
    Bookmark, // "bookmark#" + page URL: the page's icon
    Web,      // "http..." in any letter case: the picture at that address
    Location, // anything else: a file, a dbfs location, a memory file
};
ThumbnailKind ClassifyThumbnailPath(const wxString& path);

struct ThumbnailEntry
{
    bool m_stale = false; // a newer thumbnail was stored: read it from the database next time
    int m_lastAccess = 0; // seconds; the pruning key
    wxBitmap m_bitmap;
};

struct ThumbnailRequest
{
    wxString path;
    wxString tag;
    int width = 0;
    int height = 0;
    wxString windowName;
    int requestId = 0;
};

class ThumbnailRequestQueue
{
public:
    // 0 when queued; 2 when the queue has been closed (the request is dropped).
    int Post(ThumbnailRequest request);
    // The newest request; false when none came within the wait or the queue is closed.
    bool Take(ThumbnailRequest& request, std::chrono::milliseconds wait);
    void Close();
    bool IsClosed() const;
    size_t Size() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<ThumbnailRequest> m_requests;
    bool m_closed = false;
};

class ThumbnailCache : public wxThreadHelper
{
public:
    // The first worker (GetThread) starts with the first request, another one with each
    // further request up to maxWorkers (0: the cores to spare); without a request the cache
    // still answers from memory and the database.
    explicit ThumbnailCache(int maxWorkers = 0);
    ~ThumbnailCache() override;
    ThumbnailCache(const ThumbnailCache&) = delete;
    ThumbnailCache& operator=(const ThumbnailCache&) = delete;

    // GUI thread. The thumbnail, a placeholder, or the null bitmap (a location that cannot be
    // opened or lies outside the media folders and the stored attachments).
    wxBitmap GetThumbnail(const wxString& path, int width, int height, bool asynchronous,
                          const wxString& windowName, int requestId);
    wxBitmap GetSquareThumbnail(const wxString& path, int size, bool asynchronous, const wxString& windowName,
                                int requestId)
    {
        return GetThumbnail(path, size, size, asynchronous, windowName, requestId);
    }

    // Ends the workers and waits for them; a download in progress is abandoned.
    void StopThread();
    // Asks the workers to end, without waiting: a decode in work stops at its next row.
    void RequestStop();
    // Workers started so far (GUI thread).
    int GetWorkerCount() const { return (GetThread() ? 1 : 0) + static_cast<int>(m_helpers.size()); }

    static wxString MakeTag(const wxString& path, int width, int height);
    // Prunes when more than 500 are held, then stores the entry (replacing one of the tag).
    void AddEntry(const wxString& tag, const ThumbnailEntry& entry);

    size_t GetEntryCount() const;
    bool HasEntry(const wxString& tag) const;
    size_t GetQueueLength() const { return m_requests.Size(); }
    // Builds the workers have finished (also failed ones), in all.
    int GetBuildCount() const { return m_builds.load(); }
    // Requests handed to the workers, in all (queued, in work or built).
    int GetRequestCount() const { return m_posted.load(); }

    // Web pictures larger than this are not taken.
    static constexpr size_t kMaxWebImageBytes = 2u << 20;

protected:
    wxThread::ExitCode Entry() override;

private:
    class Helper;
    // The body of every worker; self is the worker's own thread.
    void Work(wxThread& self);
    // The tag of a request: for a location it also carries the file's size and time, so a
    // picture replaced under the same name gets a new thumbnail. Empty: nothing to show.
    wxString TagFor(const wxString& path, ThumbnailKind kind, int width, int height) const;
    void Prune();
    wxBitmap MakePlaceholder(ThumbnailKind kind, int width, int height) const;
    // refused: set when a page icon stored before was refused (not when the decode was stopped).
    wxImage Build(const ThumbnailRequest& request, bool* refused = nullptr) const;
    // GUI thread: the first worker, once, unless the cache was stopped; then one more per
    // call while fewer than the most are running.
    void StartWorker();
    // GUI thread: takes over what the worker built and tells the asking windows.
    void Deliver(const ThumbnailRequest& request, const wxImage& image, bool stored);
    // GUI thread: a location the worker could not decode gets the "cannot show" picture.
    void DeliverFailure(const ThumbnailRequest& request);
    // GUI thread: a page icon that was refused keeps its placeholder, also in the database.
    void KeepRefusal(const ThumbnailRequest& request);
    wxBitmap MakeCannotShow(int width, int height) const;

    std::unordered_map<wxString, ThumbnailEntry, wxStringHash, wxStringEqual> m_entries;
    mutable wxCriticalSection m_entriesLock;
    ThumbnailRequestQueue m_requests;
    std::atomic<int> m_builds{0};
    std::atomic<int> m_posted{0};
    bool m_stopped = false;
    bool m_workerTried = false;
    int m_maxWorkers = 1;
    // The workers after the first, joinable; ended and deleted by StopThread.
    std::vector<std::unique_ptr<wxThread>> m_helpers;
    bool m_helperFailed = false;
    // Deliveries queued on the GUI thread check this before they touch the cache.
    std::shared_ptr<ThumbnailCache*> m_self;
};

extern ThumbnailCache* gThumbnailCache;

// A page icon (ICO, or PNG, JPEG, GIF, BMP) fitted into width x height, decoded under the limits
// of DecodePicture (an animation gives its first frame): the image of exactly
// that width, else the nearest smaller one, else the nearest larger one scaled down, centred on
// the background colour; with transparentMargins the area around the picture is transparent.
bool LoadIconImage(const void* data, size_t length, wxImage& image, int width, int height,
                   bool transparentMargins, const wxColour& background);

// Decodes a picture from the network with the PNG, JPEG, GIF, ICO or BMP decoder only, under
// the limits of DecodePicture (app/picturedecode.h), for a width x height box (0 x 0: whole).
bool DecodeWebImage(const void* data, size_t length, wxImage& image, int width = 0, int height = 0);

// Sends EVT_THUMBNAIL_READY to every window named windowName (GUI thread).
void SendThumbnailReady(const wxString& windowName, int requestId);
