#include "ui/bitmapcache.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include <wx/arrstr.h>
#include <wx/log.h>

#include "app/app.h"
#include "app/debuglog.h"
#include "ui/imageroutines.h"
#include "app/resources.h"
#include "app/sysutils.h"
#include "platform/pngdecode.h"

bitmapCache* gIcons16 = nullptr;
bitmapCache* gIcons32 = nullptr;
bitmapCache* gIcons48 = nullptr;

const IconFileEntry IconFileTable[] = {
    {6315, "applications-internet.png"}, {6300, "applications-internet.png"}, {6301, "internet-mail.png"},
    {6310, "office-calendar.png"}, {6302, "accessories-text-editor.png"}, {6313, "internet-group-chat.png"},
    {6309, "system-users.png"}, {6303, "applications-multimedia.png"}, {6311, "applications-games.png"},
    {6312, "preferences-system-windows.png"}, {6339, "shopping-bag.png"}, {6314, "go-home.png"},
    {6340, "preferences-desktop-keyboard-shortcuts.png"}, {6341, "preferences-desktop-remote-desktop.png"},
    {6343, "preferences-system-windows.png"}, {6368, "checkbox_checked.png"}, {6369, "checkbox_unchecked.png"},
    {6374, "dialog-information_on.png"}, {6392, "Gnome-stock_person.png"}, {6393, "folder.png"},
    {6394, "image-loading.png"}, {6402, "audio-volume-high.png"}, {6403, "audio-volume-muted.png"},
    {6406, "Gnome-object-rotate-left.png"}, {6407, "Gnome-object-rotate-right.png"}, {6409, "Gnome-zoom-out.png"},
    {6408, "Gnome-zoom-in.png"}, {6410, "Gnome-zoom-fit-best.png"}, {6411, "Gnome-view-fullscreen.png"},
    {6331, "emblem-earth.png"}, {6332, "flag_de.png"}, {6333, "flag_gb.png"}, {6334, "flag_es.png"},
    {6335, "flag_fr.png"}, {6336, "flag_tr.png"}, {6337, "flag_at.png"}, {6338, "flag_ch.png"},
    {6342, "preferences-system.png"}, {6344, "help-browser.png"}, {6345, "system-log-out.png"},
    {6346, "system-shutdown.png"}, {6353, "document-print.png"}, {6356, "list-add.png"}, {6357, "list-remove.png"},
    {6354, "user-trash.png"}, {6355, "edit-redo.png"}, {6351, "go-previous.png"}, {6361, "user-trash-full.png"},
    {6362, "edit-find.png"}, {6363, "media-flash.png"}, {6381, "drive-harddisk.png"}, {6382, "mail-attachment.png"},
    {6383, "text-x-generic-template.png"}, {6384, "preferences-system-windows.png"},
    {6385, "package-x-generic.png"}, {6364, "go-previous.png"}, {6365, "go-next.png"}, {6366, "go-up.png"},
    {6367, "go-down.png"}, {6375, "document-new.png"}, {6376, "document-open.png"}, {6377, "document-save.png"},
    {6378, "document-save-as.png"}, {6379, "edit-undo.png"}, {6380, "edit-redo.png"}, {7000, "go-home.png"},
    {7005, "process-stop.png"}, {7003, "go-next.png"}, {7004, "view-refresh.png"}, {7008, "bookmark-new.png"},
    {7009, "Gnome-help-about.png"}, {7053, "mail-arrow-down-icon.png"}, {7054, "mail-arrow-up-icon.png"},
    {7055, "mail-open-icon.png"}, {7050, "mail-arrow-down-icon.png"}, {7051, "mail-arrow-up-icon.png"},
    {7061, "accessories-text-editor.png"}, {7052, "mail-message-new.png"}, {7063, "mail-forward.png"},
    {7062, "mail-reply-sender.png"}, {7066, "mail-attachment.png"}, {7068, "document-save.png"},
    {7069, "mail-forward.png"}, {7208, "font-x-generic.png"}, {7209, "format-text-bold.png"},
    {7210, "format-text-italic.png"}, {7211, "format-text-underline.png"}, {7212, "format-justify-left.png"},
    {7214, "format-justify-right.png"}, {7213, "format-justify-center.png"}, {6306, "applications-multimedia.png"},
    {6305, "audio-x-generic.png"}, {6304, "image-x-generic.png"}, {6308, "audio-input-microphone.png"},
    {6307, "video-display.png"}, {7358, "emblem-favorite.png"}, {6395, "media-playback-start.png"},
    {6396, "media-playback-stop.png"}, {6397, "media-playback-pause.png"}, {6400, "media-skip-backward.png"},
    {6401, "media-skip-forward.png"}, {6398, "media-seek-backward.png"}, {6399, "media-seek-forward.png"},
    {6405, "list-add.png"}, {6404, "list-remove.png"}, {-1, nullptr},
};

namespace {

// One atlas per icon size, decoded a band of rows at a time as far as its icons are asked for:
// the first screen shows a few icons of the top rows (icons.txt lists them first), the rest is
// decoded once the window has drawn or at its first icon.
struct Atlas
{
    std::unique_ptr<platform::PngRowDecoder> decoder;
    wxImage whole; // the toolkit's decode of a picture the row decoder refuses (GUI thread only)
};

// Key -> rectangle, cut out of UTF-8 index text without copying it: the built-in text lives as
// long as the process, other text is kept in `text`. Widening the whole index to wxStrings and
// copying its map made some hundred fresh pages before the first paint.
struct IconIndex
{
    std::string text;
    std::deque<std::string> joined; // lines put together over escaped LFs
    std::unordered_map<std::string_view, std::string_view> entries;

    void Clear()
    {
        entries.clear();
        joined.clear();
        text.clear();
    }
};

void ParseIndexInto(const char* p, const char* const end, IconIndex& index)
{
    const auto add = [&index](std::string_view line) {
        const size_t eq = line.find('=');
        // A later line for the same key wins.
        index.entries.insert_or_assign(line.substr(0, eq),
                                       eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1));
    };
    if (p == end)
        return;
    std::string escaped; // a line that holds escaped LFs, put together
    for (;;)
    {
        const char* lf = std::find(p, end, '\n');
        if (lf != end && lf != p && lf[-1] == '\\')
        {
            // An escaped LF stays in the line, without its backslash.
            escaped.append(p, lf - 1).push_back('\n');
            p = lf + 1;
            continue;
        }
        if (escaped.empty())
            add(std::string_view(p, lf - p));
        else
        {
            escaped.append(p, lf);
            add(index.joined.emplace_back(std::move(escaped)));
            escaped.clear();
        }
        if (lf == end)
            return;
        p = lf + 1;
    }
}

constexpr int kRowsPerStep = 16; // what the decoding thread does between looks at the lock and the stop

wxString AtlasName(int size)
{
    return wxString::Format("icon_pack_%d", size);
}

// The index and the atlases for all caches, for the life of the process.
struct IconPack
{
    IconIndex index;
    bool loaded = false; // the index
    wxImage replacement; // given by LoadIconPack(atlas, index): stands for every size

    // The atlases' decoders: the GUI thread and the decoding thread.
    std::mutex mutex;
    std::map<int, Atlas> atlases; // by icon size
    std::deque<std::pair<int, int>> queue; // size, rows wanted
    bool running = false;
    std::atomic<bool> stop{false};
    std::thread decoder;

    ~IconPack() { StopDecoding(); }

    // Ends the decoding thread at its next band; what is queued is dropped.
    void StopDecoding()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            queue.clear();
            stop = true;
        }
        if (decoder.joinable())
            decoder.join();
        stop = false;
    }

    // The atlas's decoder, made on first use; null while the picture is missing or not one it
    // takes. Under the lock.
    platform::PngRowDecoder* DecoderOf(int size)
    {
        Atlas& atlas = atlases[size];
        if (!atlas.decoder)
            if (const EmbeddedResource* r = FindEmbeddedResource(AtlasName(size)))
                atlas.decoder = std::make_unique<platform::PngRowDecoder>(r->data, r->size, 1LL << 26);
        return atlas.decoder && atlas.decoder->IsOk() ? atlas.decoder.get() : nullptr;
    }

    void DecodeQueued()
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!queue.empty() && !stop)
        {
            const auto [size, rows] = queue.front();
            platform::PngRowDecoder* d = DecoderOf(size);
            if (!d || d->RowsDone() >= std::min(rows, d->Height()))
            {
                queue.pop_front();
                continue;
            }
            d->DecodeTo(std::min(rows, d->RowsDone() + kRowsPerStep));
            // Lets an icon asked for on the GUI thread in between.
            lock.unlock();
            lock.lock();
        }
        running = false;
    }

    // Queues the decode of the atlas's rows up to rows.
    void Queue(int size, int rows)
    {
        std::lock_guard<std::mutex> lock(mutex);
        queue.emplace_back(size, rows);
        if (running)
            return;
        if (decoder.joinable())
            decoder.join(); // ended: it clears running last
        running = true;
        decoder = std::thread([this] { DecodeQueued(); });
    }
};

IconPack& Pack()
{
    static IconPack pack;
    return pack;
}

// Copies a rectangle out of row-major planes.
wxImage CutOut(const unsigned char* rgb, const unsigned char* alpha, int stride, const wxRect& r)
{
    wxImage sub(r.width, r.height, false);
    if (alpha)
        sub.SetAlpha();
    for (int y = 0; y < r.height; ++y)
    {
        const size_t from = static_cast<size_t>(r.y + y) * stride + r.x;
        std::memcpy(sub.GetData() + static_cast<size_t>(y) * r.width * 3, rgb + from * 3, static_cast<size_t>(r.width) * 3);
        if (alpha)
            std::memcpy(sub.GetAlpha() + static_cast<size_t>(y) * r.width, alpha + from, r.width);
    }
    return sub;
}

// The rectangle of the atlas of one size; invalid while it cannot be had or lies outside (a
// damaged index).
wxImage CutFromAtlas(int size, const wxRect& rect)
{
    IconPack& pack = Pack();
    if (rect.width <= 0 || rect.height <= 0)
        return wxImage();
    if (pack.replacement.IsOk())
    {
        if (!wxRect(pack.replacement.GetSize()).Contains(rect))
            return wxImage();
        return pack.replacement.GetSubImage(rect);
    }
    std::unique_lock<std::mutex> lock(pack.mutex);
    if (platform::PngRowDecoder* d = pack.DecoderOf(size))
    {
        if (!wxRect(0, 0, d->Width(), d->Height()).Contains(rect))
            return wxImage();
        // Rows the decoding thread has not reached yet are decoded here.
        if (!d->DecodeTo(rect.GetBottom() + 1) && d->RowsDone() <= rect.GetBottom())
            return wxImage();
        return CutOut(d->Rgb(), d->Alpha(), d->Width(), rect);
    }
    wxImage& whole = pack.atlases[size].whole; // the map's nodes stay put
    lock.unlock();
    // Not a picture the row decoder takes: the toolkit decodes it whole, at each icon while it fails.
    if (!whole.IsOk())
        whole = LoadResourceImage(AtlasName(size));
    if (!whole.IsOk() || !wxRect(whole.GetSize()).Contains(rect))
        return wxImage();
    return whole.GetSubImage(rect);
}

int ScreenDpi()
{
    if (auto* app = dynamic_cast<lumoraApp*>(wxTheApp))
        return app->m_screenDPI;
    return 96;
}

// Leading decimal digits; anything else reads as 0.
int LeadingInt(std::string_view s)
{
    long v = 0;
    for (char c : s)
    {
        if (c < '0' || c > '9' || v > 1000000)
            break;
        v = v * 10 + (c - '0');
    }
    return static_cast<int>(v);
}

} // namespace

wxStringToStringHashMap ParseIconIndex(const wxString& text)
{
    wxStringToStringHashMap index(100);
    IconIndex parsed;
    parsed.text = text.utf8_string();
    ParseIndexInto(parsed.text.data(), parsed.text.data() + parsed.text.size(), parsed);
    for (const auto& [key, rect] : parsed.entries)
        index[wxString::FromUTF8(key.data(), key.size())] = wxString::FromUTF8(rect.data(), rect.size());
    return index;
}

int bitmapCache::SnapSize(int requested, int dpi)
{
    const int scaled = ScaleAtDpi(requested, dpi);
    // The largest size with an atlas that fits, else the smallest.
    for (auto s = std::rbegin(kAtlasSizes); s != std::rend(kAtlasSizes); ++s)
        if (*s <= scaled)
            return *s;
    return kAtlasSizes[0];
}

bitmapCache::bitmapCache(int width, int height, int dpi, bool prefetch)
    : m_requestedWidth(width), m_requestedHeight(height)
{
    m_width = m_height = SnapSize(width, dpi > 0 ? dpi : ScreenDpi());
    DLOG("bitmapCache %d x %d -> %d x %d", width, height, m_width, m_height);
    if (prefetch)
        PrepareIconPacks();
}

void bitmapCache::PrepareIconPacks(bool whole) const
{
    // The icons are looked for at both sizes (FindRect).
    PrepareIconPack(m_requestedWidth, m_width, whole);
    if (m_requestedWidth != m_width)
        PrepareIconPack(m_requestedWidth, m_requestedWidth, whole);
}

bitmapCache::~bitmapCache()
{
    Clear();
}

void bitmapCache::PrepareIconPack(int nominal, int size, bool whole)
{
    IconPack& pack = Pack();
    const bool hasAtlas = std::find(std::begin(kAtlasSizes), std::end(kAtlasSizes), size) != std::end(kAtlasSizes);
    if (pack.replacement.IsOk() || !hasAtlas)
        return;
    int rows = INT_MAX;
    // The index says how many rows hold the icons asked for before the first paint; without it, all.
    if (!whole && LoadIconPack())
    {
        const auto it = pack.index.entries.find("first\\" + std::to_string(nominal) + '\\' + std::to_string(size));
        if (it != pack.index.entries.end() && LeadingInt(it->second) > 0)
            rows = LeadingInt(it->second);
    }
    // Decoding is most of the icons' cost: it goes on while the start does.
    pack.Queue(size, rows);
}

void bitmapCache::FreeIconPacks()
{
    IconPack& pack = Pack();
    pack.StopDecoding();
    std::lock_guard<std::mutex> lock(pack.mutex);
    pack.atlases.clear();
}

bool bitmapCache::LoadIconPack()
{
    IconPack& pack = Pack();
    if (!pack.loaded)
    {
        pack.index.Clear();
        if (const EmbeddedResource* r = FindEmbeddedResource("icon_infos"))
        {
            const char* text = reinterpret_cast<const char*>(r->data);
            ParseIndexInto(text, text + r->size, pack.index);
        }
        // Not loaded while it is empty: the next cache tries again.
        pack.loaded = !pack.index.entries.empty();
    }
    return pack.loaded;
}

bool bitmapCache::LoadIconPack(const wxImage& atlas, const wxString& index)
{
    IconPack& pack = Pack();
    // Not loaded unless both came: the next cache takes the built-in ones.
    pack.loaded = atlas.IsOk() && !index.empty();
    pack.replacement = pack.loaded ? atlas : wxImage();
    pack.index.Clear();
    if (pack.loaded)
    {
        pack.index.text = index.utf8_string();
        ParseIndexInto(pack.index.text.data(), pack.index.text.data() + pack.index.text.size(), pack.index);
    }
    return pack.loaded;
}

bool bitmapCache::IsIconPackLoaded()
{
    return Pack().loaded;
}

int bitmapCache::AtlasRowsDecoded(int size)
{
    IconPack& pack = Pack();
    std::lock_guard<std::mutex> lock(pack.mutex);
    const auto it = pack.atlases.find(size);
    if (it == pack.atlases.end())
        return 0;
    if (it->second.decoder)
        return it->second.decoder->RowsDone();
    return it->second.whole.IsOk() ? it->second.whole.GetHeight() : 0;
}

void bitmapCache::Clear()
{
    for (auto& [id, bitmap] : m_bitmaps)
        delete bitmap;
    m_bitmaps.clear();
}

wxBitmap* bitmapCache::MakeMissingImage() const
{
    wxImage image = LoadResourceImage("image_missing_png");
    if (image.IsOk())
        image = ParallelScale(image, m_width, m_height, wxIMAGE_QUALITY_HIGH);
    if (!image.IsOk())
    {
        // No picture built in: a plain grey square still shows that something is missing.
        image.Create(m_width, m_height);
        image.SetRGB(wxRect(0, 0, m_width, m_height), 160, 160, 160);
    }
    return new wxBitmap(image, 32);
}

bool bitmapCache::FindRect(const char* fileName, std::string_view& rect, int& atlasSize) const
{
    const auto& entries = Pack().index.entries;
    const auto key = [fileName](const char* kind, int size) {
        return std::string(kind) + '\\' + std::to_string(size) + '\\' + fileName;
    };
    const std::pair<std::string, int> keys[] = {
        {key("auto", m_width), m_width},
        {key("other", m_width), m_width},
        {key("other", m_requestedWidth), m_requestedWidth},
    };
    for (const auto& [k, size] : keys)
    {
        auto it = entries.find(k);
        if (it != entries.end())
        {
            rect = it->second;
            atlasSize = size;
            return true;
        }
        DLOG("image_id '%s' not found", wxString::FromUTF8(k));
    }
    return false;
}

void bitmapCache::Load(const wxString& folder, int mode, const IconFileEntry* table)
{
    Clear();
    m_table = table;
    std::unordered_set<int> seen;
    for (const IconFileEntry* row = table; row && row->fileName; ++row)
        if (!seen.insert(row->id).second)
            DLOG("bitmapCache: Warning double id %d", row->id);
}

wxBitmap* bitmapCache::MakeIcon(int id) const
{
    if (!m_table || !LoadIconPack())
    {
        DLOG("s_icon_pack bad");
        return nullptr;
    }
    const IconFileEntry* end = m_table;
    while (end->fileName)
        ++end;
    // A later row for the same id wins over an earlier one.
    for (const IconFileEntry* row = end; row != m_table;)
        if ((--row)->id == id)
            if (wxBitmap* bitmap = MakeIcon(*row))
                return bitmap;
    return nullptr;
}

wxBitmap* bitmapCache::MakeIcon(const IconFileEntry& row) const
{
    wxLogNull quiet;
    std::string_view rectText;
    int atlasSize = 0;
    if (!FindRect(row.fileName, rectText, atlasSize))
        return nullptr;
    // x.y.w.h
    std::string_view parts[4];
    size_t count = 0;
    for (size_t from = 0;;)
    {
        if (count == 4)
            return nullptr; // a fifth part
        const size_t dot = rectText.find('.', from);
        parts[count++] = rectText.substr(from, dot == std::string_view::npos ? dot : dot - from);
        if (dot == std::string_view::npos)
            break;
        from = dot + 1;
    }
    if (count != 4)
        return nullptr;
    const wxRect rect(LeadingInt(parts[0]), LeadingInt(parts[1]), LeadingInt(parts[2]), LeadingInt(parts[3]));
    // A rectangle outside the atlas (a damaged index) gives no icon rather than a fault.
    wxBitmap* bitmap = nullptr;
    const wxImage sub = CutFromAtlas(atlasSize, rect);
    if (sub.IsOk())
    {
        if (sub.GetWidth() != m_width && sub.GetHeight() >= m_height)
        {
            // Too large: scale down to fit, keeping the aspect ratio.
            const double r = static_cast<double>(sub.GetWidth()) / sub.GetHeight();
            const int w = r > 1 ? m_width : static_cast<int>(m_width * r);
            const int h = r > 1 ? static_cast<int>(m_height / r) : m_height;
            bitmap = new wxBitmap(ParallelScale(sub, w, h, wxIMAGE_QUALITY_BICUBIC), 32);
        }
        else
            bitmap = new wxBitmap(sub, 32);
    }
    if (!bitmap || !bitmap->IsOk())
    {
        delete bitmap;
        DLOG("bitmapCache: could not load '%s from '%s'", wxString::FromUTF8(row.fileName), wxString());
        return nullptr;
    }
    return bitmap;
}

wxBitmap* bitmapCache::GetBitmap(int id)
{
    auto it = m_bitmaps.find(id);
    if (it != m_bitmaps.end() && it->second)
        return it->second;
    if (it == m_bitmaps.end() && id != ICON_MISSING && m_table)
    {
        wxBitmap* made = MakeIcon(id);
        m_bitmaps[id] = made;
        if (made)
            return made;
    }
    it = m_bitmaps.find(ICON_MISSING);
    if (it != m_bitmaps.end() && it->second)
        return it->second;
    // Never loaded: make the missing image now rather than hand out null.
    wxBitmap* missing = MakeMissingImage();
    m_bitmaps[ICON_MISSING] = missing;
    return missing;
}
