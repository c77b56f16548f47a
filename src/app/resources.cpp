#include "app/resources.h"

#include <algorithm>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <utility>

#include <wx/filesys.h>
#include <wx/fs_mem.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "platform/pngdecode.h"

const unsigned char kNullGif[43] = {
    'G', 'I', 'F', '8', '9', 'a', 0x01, 0x00, 0x01, 0x00, // 1 x 1
    0x80, 0x00, 0x00,                                     // two-colour table, background 0
    0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF,                   // the table
    0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00,       // colour 0 is transparent
    0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, // the image
    0x02, 0x02, 0x44, 0x01, 0x00,                         // one pixel of colour 0
    0x3B};

const EmbeddedResource* FindEmbeddedResource(const wxString& name)
{
    for (const EmbeddedResource& r : EmbeddedResources())
        if (name.CmpNoCase(wxString::FromAscii(r.name)) == 0)
            return r.size > 0 ? &r : nullptr;
    return nullptr;
}

void EnsureMemoryFileSystem()
{
    if (!wxFileSystem::HasHandlerForPath("memory:probe"))
        wxFileSystem::AddHandler(new wxMemoryFSHandler);
}

bool AddBytesToMemoryFS(const wxString& memoryName, const void* data, size_t size)
{
    EnsureMemoryFileSystem();
    wxLogNull quiet; // removing a file that is not there complains; a start-up run again re-adds
    wxMemoryFSHandler::RemoveFile(memoryName);
    wxMemoryFSHandler::AddFile(memoryName, data, size);
    return true;
}

bool AddResourceToMemoryFS(const wxString& resourceName, const wxString& memoryName)
{
    const EmbeddedResource* r = FindEmbeddedResource(resourceName);
    if (!r)
        return false;
    return AddBytesToMemoryFS(memoryName.empty() ? resourceName : memoryName, r->data, r->size);
}

static void EnsureImageHandlers()
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxInitAllImageHandlers();
}

static std::unique_ptr<wxImage> DecodeResourceImage(const EmbeddedResource& r)
{
    auto image = std::make_unique<wxImage>();
    // The pictures made by the build are plain 8-bit PNGs; anything else goes to the toolkit.
    if (platform::DecodePlainPng(r.data, r.size, 1LL << 26, *image))
        return image;
    wxLogNull quiet;
    wxMemoryInputStream in(r.data, r.size);
    image->LoadFile(in, wxBITMAP_TYPE_ANY);
    return image;
}

namespace {

using DecodedImage = std::unique_ptr<wxImage>;

// Pictures decoded ahead of their first use, one after another on one thread, which ends when
// none is left. The thread hands each picture over as its only reference and keeps no copy:
// wxImage counts its references without atomics.
struct Prefetcher
{
    std::mutex mutex;
    std::map<wxString, std::future<DecodedImage>> pending; // by lower-case name
    std::deque<std::pair<const EmbeddedResource*, std::promise<DecodedImage>>> queue;
    bool running = false;
    std::future<void> decoder; // last: its end waits for the thread before the queue goes
};

Prefetcher& ThePrefetcher()
{
    static Prefetcher prefetcher;
    return prefetcher;
}

void DecodeQueuedImages()
{
    Prefetcher& p = ThePrefetcher();
    for (;;)
    {
        std::pair<const EmbeddedResource*, std::promise<DecodedImage>> job;
        {
            std::lock_guard<std::mutex> lock(p.mutex);
            if (p.queue.empty())
            {
                p.running = false;
                return;
            }
            job = std::move(p.queue.front());
            p.queue.pop_front();
        }
        job.second.set_value(DecodeResourceImage(*job.first));
    }
}

} // namespace

void PrefetchResourceImages(const std::vector<wxString>& names)
{
    // Registered here, on the calling thread: the decoding thread only reads the handlers.
    EnsureImageHandlers();
    Prefetcher& p = ThePrefetcher();
    std::lock_guard<std::mutex> lock(p.mutex);
    for (const wxString& name : names)
    {
        const EmbeddedResource* r = FindEmbeddedResource(name);
        const wxString key = name.Lower();
        if (!r || p.pending.count(key))
            continue;
        std::promise<DecodedImage> decoded;
        p.pending[key] = decoded.get_future();
        p.queue.emplace_back(r, std::move(decoded));
    }
    if (!p.running && !p.queue.empty())
    {
        p.running = true;
        p.decoder = std::async(std::launch::async, DecodeQueuedImages);
    }
}

void WaitForPrefetchedImages()
{
    Prefetcher& p = ThePrefetcher();
    std::future<void> decoder;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        decoder = std::move(p.decoder);
    }
    if (decoder.valid())
        decoder.wait();
}

std::unique_ptr<wxImage> NewResourceImage(const wxString& name)
{
    std::future<DecodedImage> ahead;
    {
        Prefetcher& p = ThePrefetcher();
        std::lock_guard<std::mutex> lock(p.mutex);
        auto it = p.pending.find(name.Lower());
        if (it != p.pending.end())
        {
            ahead = std::move(it->second);
            p.pending.erase(it);
        }
    }
    if (ahead.valid())
        return ahead.get();
    const EmbeddedResource* r = FindEmbeddedResource(name);
    if (!r)
        return nullptr;
    EnsureImageHandlers();
    return DecodeResourceImage(*r);
}

wxImage LoadResourceImage(const wxString& name)
{
    std::unique_ptr<wxImage> image = NewResourceImage(name);
    return image ? *image : wxImage();
}

std::unique_ptr<wxBitmap> NewResourceBitmap(const wxString& name)
{
    std::unique_ptr<wxImage> image = NewResourceImage(name);
    if (!image || !image->IsOk())
        return nullptr;
    auto bitmap = std::make_unique<wxBitmap>(*image);
    if (!bitmap->IsOk())
        return nullptr;
    return bitmap;
}

wxBitmap LoadResourceBitmap(const wxString& name)
{
    if (std::unique_ptr<wxBitmap> bitmap = NewResourceBitmap(name))
        return *bitmap;
    // A defined, fully transparent placeholder rather than whatever memory held.
    wxImage empty(16, 16, true);
    empty.InitAlpha();
    memset(empty.GetAlpha(), 0, 16 * 16);
    return wxBitmap(empty);
}

wxString LoadResourceText(const wxString& name)
{
    const EmbeddedResource* r = FindEmbeddedResource(name);
    if (!r)
        return wxString();
    const char* text = reinterpret_cast<const char*>(r->data);
    // Most are plain ASCII, which widens directly; the general UTF-8 converter costs some fifty
    // instructions a byte.
    if (std::all_of(r->data, r->data + r->size, [](unsigned char c) { return c < 0x80; }))
        return wxString::FromAscii(text, r->size);
    return wxString::FromUTF8(text, r->size);
}

void PutBuiltInMemoryFiles(const wxString& logoResource)
{
    EnsureMemoryFileSystem();
    AddResourceToMemoryFS(logoResource, "app_logo.png");
    AddResourceToMemoryFS("texts_de", "Lumora_de.txt");
    AddResourceToMemoryFS("texts_en", "Lumora_en.txt");
    AddResourceToMemoryFS("privacy_de", "dsgvo_de.html");
    AddResourceToMemoryFS("privacy_en", "dsgvo_en.html");
    AddResourceToMemoryFS("dummy_32_png", "dummy_32.png");
    AddResourceToMemoryFS("dummy_64_png", "dummy_64.png");
    AddResourceToMemoryFS("dummy_96_png", "dummy_96.png");
    AddBytesToMemoryFS("null.gif", kNullGif, sizeof kNullGif);
}
