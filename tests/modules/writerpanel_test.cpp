// The letter writer's pure rules: the width of the A4 text column, the extension a saved name
// gets, and the font indexes read back from the ini file.
#include <gtest/gtest.h>

#include "app/fileutils.h"
#include "modules/letter/writerpanel.h"

TEST(WriterLayout, TheColumnIsAnA4PageLessItsMarginsAtTheScreensDpi)
{
    struct Case
    {
        int left, right, dpi, scrollBar, width;
    } cases[] = {
        {20, 10, 96, 0, 832},   // 18 cm of text and two margins of 76 pixels
        {20, 10, 96, 17, 832},  // the scroll bar is added and taken away again
        {20, 10, 144, 0, 1172}, // more pixels per inch, the same margins in pixels
        {10, 10, 96, 0, 794},
        {0, 0, 96, 0, 793},     // no margins: the bare A4 width
        {0, 8, 127, 0, 1010},   // 2.54 in double precision would give 1009
    };
    for (const Case& c : cases)
        EXPECT_EQ(WriterClientWidth(c.left, c.right, c.dpi, c.scrollBar), c.width)
            << c.left << "/" << c.right << " mm at " << c.dpi << " DPI";
    EXPECT_EQ(WriterMarginPixels(20), 76);
    EXPECT_EQ(WriterMarginPixels(10), 38);
    EXPECT_EQ(WriterMarginPixels(0), 0);
    EXPECT_EQ(WriterMarginPixels(7), 26) << "whole pixels, rounded down";
}

TEST(WriterFiles, ASavedNameEndsInXml)
{
    const char* cases[][2] = {
        {"name", "name.xml"},
        {"a.xml", "a.xml"},
        {"a.XML", "a.XML.xml"}, // the extension is compared as written
        {"letter.xml.bak", "letter.xml.bak.xml"},
        {"/home/u/v1.2/brief", "/home/u/v1.2/brief.xml"},
    };
    for (const auto& c : cases)
    {
        wxString name = c[0];
        EnsureFileExtension(name, "xml");
        EXPECT_EQ(name, c[1]) << c[0];
    }
}

TEST(WriterFonts, StoredIndexesOutsideTheTablesFallBack)
{
    struct Case
    {
        long stored;
        int name, size;
    } cases[] = {{0, 0, 0}, {2, 2, 2}, {3, 0, 3}, {9, 0, 9}, {10, 0, 3}, {99, 0, 3}, {-1, 0, 3}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(ValidWriterFontIndex(c.stored), c.name) << c.stored;
        EXPECT_EQ(ValidWriterSizeIndex(c.stored), c.size) << c.stored;
    }
    EXPECT_EQ(WriterFontSizes[kWriterFontSizeDefault], 12);
    EXPECT_EQ(WriterFontSizes[9], 48);
    EXPECT_EQ(WriterFontSizes[10], -1);
}
