#pragma once
// The icon caches: icons by numeric id, cut from the built-in atlases "icon_pack_<size>" (one
// per icon size) by the rectangles of their index "icon_infos", at a pixel size that suits the
// screen's DPI. An id without an icon gives the missing-image picture, so callers never get
// nothing.
#include <string_view>
#include <unordered_map>

#include <wx/bitmap.h>
#include <wx/hashmap.h>
#include <wx/image.h>
#include <wx/string.h>

struct IconFileEntry
{
    int id;
    const char* fileName; // null ends the table
};

// Every icon of the program: id and file name in the atlas; ends with {-1, nullptr}.
extern const IconFileEntry IconFileTable[];

constexpr int ICON_MISSING = -1;

// The icon sizes that have an atlas.
constexpr int kAtlasSizes[] = {16, 24, 32, 48, 64, 72, 96};

// Parses index text into key -> rectangle text. Lines split at LF (a backslash right before
// the LF keeps it in the line); the first "=" separates key and rectangle; a later line with
// the same key wins; a line without "=" is a key with an empty rectangle.
wxStringToStringHashMap ParseIconIndex(const wxString& text);

class bitmapCache
{
public:
    // dpi 0 takes the screen DPI of the application object. Without prefetch the atlas of its
    // size is decoded at PrepareIconPacks() or at the first icon.
    bitmapCache(int width, int height, int dpi = 0, bool prefetch = true);
    ~bitmapCache();
    bitmapCache(const bitmapCache&) = delete;
    bitmapCache& operator=(const bitmapCache&) = delete;

    // Empties the cache and takes its icons from the atlas (mode 1; the folder is not used).
    // Each icon is cut and scaled when first asked for; the table must outlive the cache.
    void Load(const wxString& folder, int mode, const IconFileEntry* table);
    // The id's bitmap, owned by the cache, or the missing image; never null.
    wxBitmap* GetBitmap(int id);
    void Clear();

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetRequestedWidth() const { return m_requestedWidth; }
    int GetRequestedHeight() const { return m_requestedHeight; }
    size_t GetCount() const { return m_bitmaps.size(); }

    // The nominal size scaled by the DPI and snapped down to 16, 24, 32, 48, 64, 72 or 96.
    static int SnapSize(int requested, int dpi);

    // Starts decoding the built-in atlas of one icon size on a thread, so that start-up goes on:
    // the rows that hold the icons a cache of that nominal size asks for before the main
    // window's first paint (as the index says), or whole. A cache does it for its sizes. An icon
    // from rows not decoded yet decodes them on the asking thread.
    static void PrepareIconPack(int nominal, int size, bool whole = false);
    // The same for this cache's sizes.
    void PrepareIconPacks(bool whole = false) const;
    // Ends the decoding thread without waiting for the rest of its work and frees the decoded
    // atlases (the program's end); the caches keep the icons they made.
    static void FreeIconPacks();
    // Loads the shared index from the built-in resources (once, while it fails).
    static bool LoadIconPack();
    // Uses the given atlas for every size and the given index instead (tests); an invalid
    // atlas goes back to the built-in ones.
    static bool LoadIconPack(const wxImage& atlas, const wxString& index);
    static bool IsIconPackLoaded();
    // How many rows of the built-in atlas of that size are decoded.
    static int AtlasRowsDecoded(int size);

private:
    wxBitmap* MakeMissingImage() const;
    // The icon of the table's last row for the id that gives one; null when none does.
    wxBitmap* MakeIcon(int id) const;
    wxBitmap* MakeIcon(const IconFileEntry& row) const;
    // The rectangle and the size of the atlas it lies in.
    bool FindRect(const char* fileName, std::string_view& rect, int& atlasSize) const;

    std::unordered_map<int, wxBitmap*> m_bitmaps; // null: the id was asked for and has no icon
    const IconFileEntry* m_table = nullptr;
    int m_requestedWidth;
    int m_requestedHeight;
    int m_width;
    int m_height;
};

extern bitmapCache* gIcons16;
extern bitmapCache* gIcons32;
extern bitmapCache* gIcons48;
