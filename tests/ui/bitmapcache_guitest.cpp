// The icon caches cut from the built-in atlas at 96 and 144 DPI, the missing image, and a
// picture of the whole icon grid for looking at.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <wx/dcmemory.h>
#include <wx/filename.h>

#include "app/debuglog.h"
#include "ui/bitmapcache.h"
#include "app/resources.h"

namespace {

// The "other" icons exist only at some sizes.
const std::set<wxString> kOnlyAt32And48 = {"mail-arrow-down-icon.png", "mail-arrow-up-icon.png",
                                           "mail-open-icon.png", "shopping-bag.png"};
const std::set<wxString> kOnlyAt16 = {"checkbox_checked.png", "checkbox_unchecked.png"};

bool IsFlag(const char* name) { return wxString(name).StartsWith("flag_"); }

// Captures the debug log's lines while it lives.
class LogCapture
{
public:
    LogCapture() : m_old(gDebugLog) { gDebugLog = &m_log; }
    ~LogCapture() { gDebugLog = m_old; }
    wxString Text() const { return m_log.GetMemoryCopy(); }

private:
    DebugLog m_log;
    DebugLog* m_old;
};

int Count(const wxString& text, const wxString& what)
{
    int n = 0;
    for (size_t pos = text.find(what); pos != wxString::npos; pos = text.find(what, pos + 1))
        ++n;
    return n;
}

TEST(IconCacheGui, At96DpiEveryIconHasItsSize)
{
    bitmapCache c48(48, 48, 96), c16(16, 16, 96), c32(32, 32, 96);
    for (bitmapCache* c : {&c48, &c16, &c32})
    {
        c->Load(wxString(), 1, IconFileTable);
        wxBitmap* missing = c->GetBitmap(ICON_MISSING);
        for (const IconFileEntry* e = IconFileTable; e->fileName; ++e)
        {
            wxBitmap* b = c->GetBitmap(e->id);
            ASSERT_NE(b, nullptr);
            if ((c->GetWidth() == 16 && kOnlyAt32And48.count(e->fileName)) ||
                (c->GetWidth() != 16 && kOnlyAt16.count(e->fileName)))
            {
                EXPECT_EQ(b, missing) << e->fileName; // no such icon at this size
                continue;
            }
            EXPECT_NE(b, missing) << e->fileName << " at " << c->GetWidth();
            EXPECT_EQ(b->GetWidth(), c->GetWidth()) << e->fileName;
            if (IsFlag(e->fileName))
                EXPECT_EQ(b->GetHeight(), c->GetWidth() * 10 / 16) << e->fileName;
            else
                EXPECT_EQ(b->GetHeight(), c->GetWidth()) << e->fileName;
        }
    }
    EXPECT_EQ(c48.GetWidth(), 48);
    EXPECT_EQ(c16.GetWidth(), 16);
    EXPECT_EQ(c32.GetWidth(), 32);
    // Two ids of one file are two entries.
    EXPECT_NE(c48.GetBitmap(6300), c48.GetBitmap(6315));
    EXPECT_EQ(c16.GetBitmap(6332)->GetSize(), wxSize(16, 10));
}

TEST(IconCacheGui, At144DpiSmallIconsComeFromTheNominalSize)
{
    LogCapture log;
    bitmapCache c16(16, 16, 144);
    EXPECT_EQ(c16.GetWidth(), 24);
    c16.Load(wxString(), 1, IconFileTable);
    EXPECT_EQ(c16.GetBitmap(6301)->GetSize(), wxSize(24, 24));
    // The check box exists only at 16: found as "other\16" after two misses, kept at 16.
    EXPECT_EQ(c16.GetBitmap(6368)->GetSize(), wxSize(16, 16));
    EXPECT_EQ(Count(log.Text(), "image_id 'auto\\24\\checkbox_checked.png' not found"), 1);
    EXPECT_EQ(Count(log.Text(), "image_id 'other\\24\\checkbox_checked.png' not found"), 1);
    EXPECT_NE(log.Text().find("bitmapCache 16 x 16 -> 24 x 24"), wxString::npos);

    // A 48 cache at 144 dpi is 72; the mail arrows exist only up to 48 and stay 48.
    bitmapCache c48(48, 48, 144);
    c48.Load(wxString(), 1, IconFileTable);
    EXPECT_EQ(c48.GetWidth(), 72);
    EXPECT_EQ(c48.GetBitmap(7053)->GetSize(), wxSize(48, 48));
    EXPECT_EQ(c48.GetBitmap(6332)->GetSize(), wxSize(72, 45));
}

TEST(IconCacheGui, LargerNominalIconIsScaledDownToFit)
{
    // 32 at 72 dpi is 24: "other\32" is the only mail arrow near, and it is made 24 x 24.
    bitmapCache c(32, 32, 72);
    c.Load(wxString(), 1, IconFileTable);
    EXPECT_EQ(c.GetWidth(), 24);
    EXPECT_EQ(c.GetBitmap(7054)->GetSize(), wxSize(24, 24));
}

TEST(IconCacheGui, UnknownIdGivesTheMissingImageNeverNull)
{
    bitmapCache c(32, 32, 96);
    // Never loaded: still a picture.
    wxBitmap* early = c.GetBitmap(12345);
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(early->GetSize(), wxSize(32, 32));
    EXPECT_EQ(c.GetBitmap(ICON_MISSING), early);
    c.Load(wxString(), 1, IconFileTable);
    wxBitmap* missing = c.GetBitmap(999999);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->GetSize(), wxSize(32, 32));
    EXPECT_EQ(missing, c.GetBitmap(ICON_MISSING));
}

TEST(IconCacheGui, DamagedIndexLinesGiveNoIconButNoFault)
{
    wxImage atlas(64, 64);
    atlas.SetRGB(wxRect(0, 0, 64, 64), 0, 128, 0);
    const wxString index = "auto\\16\\good.png=0.0.16.16\n"
                           "auto\\16\\outside.png=60.60.16.16\n"
                           "auto\\16\\short.png=0.0.16\n"
                           "auto\\16\\words.png=a.b.c.d\n"
                           "auto\\16\\twice.png=16.0.16.16\n"
                           "auto\\16\\twice.png=32.0.16.16";
    ASSERT_TRUE(bitmapCache::LoadIconPack(atlas, index));
    static const IconFileEntry table[] = {{1, "good.png"},  {2, "outside.png"}, {3, "short.png"},
                                          {4, "words.png"}, {5, "twice.png"},   {5, "good.png"},
                                          {6, "absent.png"}, {-1, nullptr}};
    LogCapture log;
    bitmapCache c(16, 16, 96);
    c.Load(wxString(), 1, table);
    wxBitmap* missing = c.GetBitmap(ICON_MISSING);
    EXPECT_NE(c.GetBitmap(1), missing);
    for (int id : {2, 3, 4, 6})
        EXPECT_EQ(c.GetBitmap(id), missing) << id;
    EXPECT_NE(c.GetBitmap(5), missing);
    EXPECT_NE(log.Text().find("bitmapCache: Warning double id 5"), wxString::npos);
    EXPECT_NE(log.Text().find("bitmapCache: could not load 'outside.png from ''"), wxString::npos);

    // Back to the built-in atlases for the other tests.
    EXPECT_FALSE(bitmapCache::LoadIconPack(wxImage(), wxString()));
    ASSERT_TRUE(bitmapCache::LoadIconPack());
    bitmapCache builtIn(16, 16, 96);
    builtIn.Load(wxString(), 1, table);
    EXPECT_EQ(builtIn.GetBitmap(1), builtIn.GetBitmap(ICON_MISSING)); // no "good.png" there
}

// The pixels of a rectangle of the built-in atlas of one size.
wxImage AtlasPart(int size, const wxString& key)
{
    wxStringToStringHashMap index = ParseIconIndex(LoadResourceText("icon_infos"));
    const wxArrayString p = wxSplit(index[key], '.');
    if (p.size() != 4)
        return wxImage();
    const wxImage atlas = LoadResourceImage(wxString::Format("icon_pack_%d", size));
    return atlas.GetSubImage(wxRect(wxAtoi(p[0]), wxAtoi(p[1]), wxAtoi(p[2]), wxAtoi(p[3])));
}

bool SamePixels(const wxImage& a, const wxImage& b)
{
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize() || a.HasAlpha() != b.HasAlpha())
        return false;
    const size_t n = static_cast<size_t>(a.GetWidth()) * a.GetHeight();
    return std::equal(a.GetData(), a.GetData() + 3 * n, b.GetData()) &&
           (!a.HasAlpha() || std::equal(a.GetAlpha(), a.GetAlpha() + n, b.GetAlpha()));
}

TEST(IconCacheGui, IconsAreCutFromTheAtlasOfTheSizeFound)
{
    struct Case
    {
        int nominal, dpi, id;
        const char* key; // the index entry the icon comes from
        int atlas;
    };
    const Case cases[] = {
        {48, 96, 6300, "auto\\48\\applications-internet.png", 48},
        {16, 96, 6368, "other\\16\\checkbox_checked.png", 16},
        {32, 96, 7053, "other\\32\\mail-arrow-down-icon.png", 32},
        // At 144 dpi a 16 cache is 24: the check box exists only at the nominal 16.
        {16, 144, 6368, "other\\16\\checkbox_checked.png", 16},
        {16, 144, 6300, "auto\\24\\applications-internet.png", 24},
        {48, 144, 7053, "other\\48\\mail-arrow-down-icon.png", 48},
        {48, 192, 6300, "auto\\96\\applications-internet.png", 96},
    };
    for (const Case& c : cases)
    {
        bitmapCache cache(c.nominal, c.nominal, c.dpi);
        cache.Load(wxString(), 1, IconFileTable);
        const wxImage expected = AtlasPart(c.atlas, c.key);
        ASSERT_TRUE(expected.IsOk()) << c.key;
        const wxImage icon = cache.GetBitmap(c.id)->ConvertToImage();
        EXPECT_TRUE(SamePixels(icon, expected)) << c.key << " at " << c.dpi;
        EXPECT_TRUE(bitmapCache::AtlasRowsDecoded(c.atlas) > 0) << c.atlas;
    }
    // No cache of this binary has the size 64: its atlas is never decoded.
    EXPECT_EQ(bitmapCache::AtlasRowsDecoded(64), 0);
}

// The rectangle of the index an icon of a cache comes from (its size and key), as the cache
// looks for it.
bool FindKey(wxStringToStringHashMap& index, const bitmapCache& c, const char* name, int& atlas, wxString& key)
{
    const std::pair<const char*, int> tries[] = {
        {"auto", c.GetWidth()}, {"other", c.GetWidth()}, {"other", c.GetRequestedWidth()}};
    for (const auto& [kind, size] : tries)
    {
        key = wxString::Format("%s\\%d\\%s", kind, size, name);
        atlas = size;
        if (index.count(key))
            return true;
    }
    return false;
}

TEST(IconCacheGui, IconsAskedWhileTheirAtlasIsStillDecodedHaveTheWholeDecodesPixels)
{
    // The caches decode only the top rows ahead; icons further down, asked for right away while
    // the thread still decodes, decode their rows on the asking thread. Each icon that is not
    // scaled is compared with the same rectangle of the whole atlas decoded in one go.
    wxStringToStringHashMap index = ParseIconIndex(LoadResourceText("icon_infos"));
    std::map<int, wxImage> wholes;
    for (int dpi : {96, 144})
    {
        bitmapCache::FreeIconPacks();
        bitmapCache c48(48, 48, dpi), c32(32, 32, dpi), c16(16, 16, dpi);
        int compared = 0;
        for (bitmapCache* c : {&c48, &c32, &c16})
        {
            c->Load(wxString(), 1, IconFileTable);
            // The table's end first: its icons lie lowest in the atlases.
            const IconFileEntry* end = IconFileTable;
            while (end->fileName)
                ++end;
            for (const IconFileEntry* e = end; e-- != IconFileTable;)
            {
                int atlas = 0;
                wxString key;
                if (!FindKey(index, *c, e->fileName, atlas, key))
                    continue;
                wxImage& whole = wholes[atlas];
                if (!whole.IsOk())
                    whole = LoadResourceImage(wxString::Format("icon_pack_%d", atlas));
                const wxArrayString p = wxSplit(index[key], '.');
                ASSERT_EQ(p.size(), 4u) << key;
                const wxImage expected =
                    whole.GetSubImage(wxRect(wxAtoi(p[0]), wxAtoi(p[1]), wxAtoi(p[2]), wxAtoi(p[3])));
                ASSERT_TRUE(expected.IsOk()) << key;
                const wxImage icon = c->GetBitmap(e->id)->ConvertToImage();
                if (expected.GetWidth() != c->GetWidth())
                    continue; // scaled to the cache's size
                EXPECT_TRUE(SamePixels(icon, expected)) << key << " at " << dpi;
                ++compared;
            }
        }
        EXPECT_GT(compared, 250) << dpi;
    }
    // A decode of every atlas whole, ended at once, leaves nothing behind that breaks the next icon.
    for (int size : kAtlasSizes)
        bitmapCache::PrepareIconPack(size, size, true);
    bitmapCache::FreeIconPacks();
    bitmapCache c(32, 32, 96);
    c.Load(wxString(), 1, IconFileTable);
    EXPECT_TRUE(SamePixels(c.GetBitmap(7004)->ConvertToImage(), AtlasPart(32, "auto\\32\\view-refresh.png")));
}

// Draws every icon of the table in all three caches, then the missing image for an unknown
// id, and saves the picture into the build folder.
wxBitmap IconGrid(int dpi)
{
    bitmapCache c48(48, 48, dpi), c16(16, 16, dpi), c32(32, 32, dpi);
    std::vector<bitmapCache*> caches = {&c16, &c32, &c48};
    int rows = 1;
    for (const IconFileEntry* e = IconFileTable; e->fileName; ++e)
        ++rows;
    const int cell = c48.GetWidth() + 8, perRow = 15;
    const int blocks = (rows + perRow - 1) / perRow;
    wxBitmap grid(perRow * cell, blocks * 3 * cell, 24);
    wxMemoryDC dc(grid);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    for (size_t k = 0; k < caches.size(); ++k)
    {
        caches[k]->Load(wxString(), 1, IconFileTable);
        int i = 0;
        auto draw = [&](int id) {
            const int x = (i % perRow) * cell + 4, y = ((i / perRow) * 3 + static_cast<int>(k)) * cell + 4;
            dc.DrawBitmap(*caches[k]->GetBitmap(id), x, y, true);
            ++i;
        };
        for (const IconFileEntry* e = IconFileTable; e->fileName; ++e)
            draw(e->id);
        draw(4242); // not in the table
    }
    dc.SelectObject(wxNullBitmap);
    return grid;
}

TEST(IconCacheGui, IconGridPictures)
{
    wxFileName::Mkdir(wxString(LUMORA_BINARY_DIR) + "/screenshots", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    for (int dpi : {96, 144})
    {
        const wxBitmap grid = IconGrid(dpi);
        const wxImage img = grid.ConvertToImage();
        // Every cell holds something other than the white background.
        const int cell = bitmapCache::SnapSize(48, dpi) + 8;
        int empty = 0, cells = 0;
        for (int by = 0; by + cell <= img.GetHeight(); by += cell)
            for (int bx = 0; bx + cell <= img.GetWidth(); bx += cell)
            {
                bool ink = false;
                for (int y = by; y < by + cell && !ink; ++y)
                    for (int x = bx; x < bx + cell && !ink; ++x)
                        ink = img.GetRed(x, y) < 250 || img.GetGreen(x, y) < 250 || img.GetBlue(x, y) < 250;
                ++cells;
                empty += !ink;
            }
        // Each cache draws every table row and the unknown id; the last row's tail is empty.
        int drawn = 1;
        for (const IconFileEntry* e = IconFileTable; e->fileName; ++e)
            ++drawn;
        EXPECT_EQ(cells - empty, 3 * drawn) << dpi;
        img.SaveFile(wxString::Format("%s/screenshots/icon_grid_%d.png", LUMORA_BINARY_DIR, dpi), wxBITMAP_TYPE_PNG);
    }
}

} // namespace
