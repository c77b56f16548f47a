// Pure parts of the icon cache and the button face: size snapping, the index parser, and the
// face geometry and best size of the buttons.
#include <gtest/gtest.h>

#include <map>

#include "embedded_resources.h"
#include "ui/bitmapbutton.h"
#include "ui/bitmapcache.h"
#include "app/resources.h"

namespace {

// Looks the key up with find, because operator[] would insert a missing key and upset the later
// check of index.size(). The "<absent>" text tells a missing key from one stored with an empty
// value, such as "no-equals-line".
wxString At(wxStringToStringHashMap& index, const wxString& key)
{
    auto it = index.find(key);
    return it == index.end() ? wxString("<absent>") : it->second;
}

// The scaled size is requested * dpi / 96, taken down to the nearest atlas size and held between
// 16 and 96. So 16 at 120 dpi is 20 and falls to 16, not up to 24, while 16 at 60 dpi is 10 and is
// raised to 16. Zero and negative requests also end at 16, and 200 stops at 96.
TEST(IconCache, SnapsTheScaledSizeDown)
{
    struct Case
    {
        int requested, dpi, expected;
    };
    const Case cases[] = {
        {48, 96, 48}, {48, 144, 72}, {16, 120, 16}, {32, 72, 24}, {48, 192, 96},
        {16, 144, 24}, {32, 96, 32}, {16, 96, 16}, {8, 96, 16},  {0, 96, 16},
        {-5, 96, 16}, {200, 96, 96}, {32, 192, 64}, {16, 60, 16},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bitmapCache::SnapSize(c.requested, c.dpi), c.expected) << c.requested << " at " << c.dpi;
}

TEST(IconCache, ParsesTheIndex)
{
    // One text holds all the odd lines together, so a line that is split wrongly also shows up as
    // a wrong key count at the end.
    const wxString text = "auto\\16\\a.png=0.0.16.16\n"
                          "other\\16\\b.png=16.0.16.16\n"
                          "no-equals-line\n"
                          "auto\\16\\a.png=32.0.16.16\n" // a later line wins
                          "auto\\16\\c.png=1.2.3.4=5\n"  // the first "=" splits
                          "auto\\16\\d.png=7.7.7.7\\\nstill-d\n"
                          "auto\\16\\e.png=8.8.8.8\\\n"; // an escaped LF ends the text
    wxStringToStringHashMap index = ParseIconIndex(text);
    EXPECT_EQ(At(index, "auto\\16\\a.png"), "32.0.16.16");
    EXPECT_EQ(At(index, "other\\16\\b.png"), "16.0.16.16");
    // A line without "=" becomes a key with an empty value; it is not dropped.
    EXPECT_EQ(At(index, "no-equals-line"), "");
    EXPECT_EQ(At(index, "auto\\16\\c.png"), "1.2.3.4=5");
    // A backslash right before the LF keeps the next line in this one.
    EXPECT_EQ(At(index, "auto\\16\\d.png"), "7.7.7.7\nstill-d");
    // The continued line must not turn up a second time as a key of its own.
    EXPECT_EQ(index.count("still-d"), 0u);
    EXPECT_EQ(At(index, "auto\\16\\e.png"), "8.8.8.8\n");
    EXPECT_EQ(index.size(), 6u) << "the six keys above, no empty one";
    // Empty input gives an empty map, not a map with one empty key.
    EXPECT_TRUE(ParseIconIndex(wxString()).empty());
}

TEST(IconCache, BuiltInIndexCoversEveryTableName)
{
    wxStringToStringHashMap index = ParseIconIndex(LoadResourceText("icon_infos"));
    ASSERT_FALSE(index.empty());
    // Keyed by atlas size, so that the size written in an index key leads straight to the image
    // its rectangle must fit.
    std::map<int, wxImage> atlases;
    for (int size : kAtlasSizes)
    {
        atlases[size] = LoadResourceImage(wxString::Format("icon_pack_%d", size));
        ASSERT_TRUE(atlases[size].IsOk()) << size;
        EXPECT_TRUE(atlases[size].HasAlpha()) << size;
    }
    int rows = 0;
    for (const IconFileEntry* e = IconFileTable; e->fileName; ++e, ++rows)
    {
        const wxString name = wxString::FromUTF8(e->fileName);
        bool found = false;
        // One size under either "auto" or "other" is enough, since not every icon exists at every
        // size.
        for (int size : kAtlasSizes)
            found |= index.count(wxString::Format("auto\\%d\\%s", size, name)) ||
                     index.count(wxString::Format("other\\%d\\%s", size, name));
        EXPECT_TRUE(found) << name;
    }
    // The exact row count also catches a table cut short by an early null fileName. Adding or
    // removing an icon means changing this number.
    EXPECT_EQ(rows, 105);
    EXPECT_EQ(At(index, "auto\\16\\flag_de.png").AfterFirst('.').AfterFirst('.'), "16.10");
    EXPECT_EQ(At(index, "other\\16\\checkbox_checked.png").AfterFirst('.').AfterFirst('.'), "16.16");
    // Every rectangle lies inside the atlas of its key's size.
    for (const auto& [key, rect] : index)
    {
        if (key.empty())
            continue;
        const wxArrayString k = wxSplit(key, '\\');
        ASSERT_EQ(k.size(), 3u) << key;
        // These keys carry the atlas size in their third part and a single row count as value, so
        // they must leave the loop before the check for four numbers.
        if (k[0] == "first")
        {
            // The rows decoded before the first paint lie in the atlas of that size.
            const auto atlas = atlases.find(wxAtoi(k[2]));
            // Must stop the test here, because the next lines read through the iterator.
            ASSERT_NE(atlas, atlases.end()) << key;
            EXPECT_GT(wxAtoi(rect), 0) << key;
            EXPECT_LE(wxAtoi(rect), atlas->second.GetHeight()) << key;
            continue;
        }
        const auto atlas = atlases.find(wxAtoi(k[1]));
        ASSERT_NE(atlas, atlases.end()) << key;
        const wxArrayString p = wxSplit(rect, '.');
        ASSERT_EQ(p.size(), 4u) << key;
        const wxRect r(wxAtoi(p[0]), wxAtoi(p[1]), wxAtoi(p[2]), wxAtoi(p[3]));
        // The atlas rectangle starts at 0,0 and Contains takes in the edges: in an atlas 64 wide,
        // x 48 with width 16 ends at pixel 63 and still fits.
        EXPECT_TRUE(wxRect(atlas->second.GetSize()).Contains(r)) << key;
    }
}

TEST(ButtonFace, Layout)
{
    const wxRect R(0, 0, 200, 60);
    const wxSize bmp(32, 32), label(50, 14), none(0, 0);
    struct Case
    {
        const char* what;
        int style;
        wxSize bitmap;
        wxSize label;
        // -1 means no fixed label column. With column 72 the label starts at 80 instead of 40, and
        // the available width stays the same.
        int column;
        bool bitmapDrawn;
        wxPoint bitmapPos;
        bool labelDrawn;
        wxPoint labelPos;
        // The width left for the label, compared only when a label is drawn.
        int available;
    };
    // The numbers follow from a gap of 4. Bitmap only: (200 - 32) / 2 = 84 and (60 - 32) / 2 = 14.
    // Label right: it starts at 4 + 32 + 4 = 40 and has 200 - 32 - 3 * 4 = 156 of room. Label
    // below: y is 4 + 32 + 4 = 40, x is (200 - 50) / 2 = 75, and the room is 200 - 8 = 192.
    const Case cases[] = {
        {"bitmap only, centred", 0, bmp, label, -1, true, {84, 14}, false, {0, 0}, 0},
        {"label right", BB_LABEL_RIGHT, bmp, label, -1, true, {4, 14}, true, {40, 23}, 156},
        {"label right, column 72", BB_LABEL_RIGHT, bmp, label, 72, true, {4, 14}, true, {80, 23}, 156},
        {"label left", BB_LABEL_LEFT, bmp, label, -1, true, {164, 14}, true, {8, 23}, 156},
        {"label below", BB_LABEL_BELOW, bmp, label, -1, true, {84, 4}, true, {75, 40}, 192},
        {"label above", BB_LABEL_ABOVE, bmp, label, -1, true, {4, 14}, true, {75, -4}, 192},
        {"label centred", BB_LABEL_CENTRE, bmp, label, -1, true, {4, 14}, true, {75, 23}, 192},
        {"no bitmap, right", BB_LABEL_RIGHT, none, label, -1, false, {0, 0}, true, {4, 23}, 192},
        {"no bitmap, below", BB_LABEL_BELOW, none, label, -1, false, {0, 0}, true, {75, 42}, 192},
        {"no bitmap, above", BB_LABEL_ABOVE, none, label, -1, false, {0, 0}, true, {75, 4}, 192},
    };
    for (const Case& c : cases)
    {
        const BitmapButtonLayout l = LayoutBitmapButton(R, c.style, c.bitmap, c.label, 0, 0, 0, 0, c.column);
        EXPECT_EQ(l.bitmapDrawn, c.bitmapDrawn) << c.what;
        // A position means nothing for a part that is not drawn; the {0, 0} in those cases only
        // fills the field.
        if (c.bitmapDrawn)
        {
            EXPECT_EQ(l.bitmapPos, c.bitmapPos) << c.what;
        }
        EXPECT_EQ(l.labelDrawn, c.labelDrawn) << c.what;
        if (c.labelDrawn)
        {
            EXPECT_EQ(l.labelPos, c.labelPos) << c.what;
            EXPECT_EQ(l.available, c.available) << c.what;
        }
    }
}

TEST(ButtonFace, MarginsAndNoRoomForTheLabel)
{
    // List rows: margins 2, 4, 2, 2 move the inner rectangle.
    const BitmapButtonLayout row =
        LayoutBitmapButton(wxRect(10, 100, 300, 40), BB_LABEL_RIGHT, wxSize(32, 32), wxSize(80, 14), 2, 4, 2, 2, -1);
    // The margins go left, right, top, bottom: x is 10 + 2, the width 300 - 2 - 4 = 294, the
    // height 40 - 2 - 2 = 36. Positions are then worked out inside this rectangle but given in the
    // coordinates of the outer one.
    EXPECT_EQ(row.inner, wxRect(12, 102, 294, 36));
    EXPECT_EQ(row.bitmapPos, wxPoint(16, 104));
    EXPECT_EQ(row.labelPos, wxPoint(12 + 40, 102 + 11));
    // A face narrower than bitmap + margins leaves no room: no label at all.
    const BitmapButtonLayout tight =
        LayoutBitmapButton(wxRect(0, 0, 40, 40), BB_LABEL_RIGHT, wxSize(32, 32), wxSize(80, 14), 0, 0, 0, 0, -1);
    // 40 - 32 - 3 * 4 is -4, so the available width can be negative and callers must not take it
    // as a size.
    EXPECT_LE(tight.available, 0);
    EXPECT_FALSE(tight.labelDrawn);
    // A label wider than the room is drawn, shortened.
    const BitmapButtonLayout narrow =
        LayoutBitmapButton(wxRect(0, 0, 100, 40), BB_LABEL_CENTRE, wxSize(0, 0), wxSize(150, 14), 0, 0, 0, 0, -1);
    EXPECT_TRUE(narrow.labelDrawn);
    // 100 less 4 on each side; the label's own 150 does not widen it.
    EXPECT_EQ(narrow.available, 92);
}

TEST(ButtonFace, BestSize)
{
    const wxSize bmp(32, 32), label(50, 14), none(0, 0), noMin(-1, -1);
    // The label counts as 50 + 4 wide, then come 8 between the parts and 8 around them. The height
    // comes from the taller part, here the bitmap; in the next check the label, 40 + 8 = 48.
    EXPECT_EQ(BitmapButtonBestSize(BB_LABEL_RIGHT, bmp, label, noMin), wxSize(32 + 54 + 8 + 8, 32 + 8));
    EXPECT_EQ(BitmapButtonBestSize(BB_LABEL_LEFT, bmp, wxSize(50, 40), noMin), wxSize(102, 48));
    // Stacked, the wider part sets the width: 54 beats the bitmap's 32.
    EXPECT_EQ(BitmapButtonBestSize(BB_LABEL_BELOW, bmp, label, noMin), wxSize(54 + 8, 32 + 14 + 4 + 8));
    // Above, centred and bitmap-only ignore the label.
    EXPECT_EQ(BitmapButtonBestSize(BB_LABEL_ABOVE, bmp, label, noMin), wxSize(40, 40));
    EXPECT_EQ(BitmapButtonBestSize(0, bmp, none, noMin), wxSize(40, 40));
    // The minimum works on each axis alone: the width grows to 100, while the height stays 40
    // because 20 is less than the face needs.
    EXPECT_EQ(BitmapButtonBestSize(0, bmp, none, wxSize(100, 20)), wxSize(100, 40));
}

} // namespace
