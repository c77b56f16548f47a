// Finding the icon reference of a web page.
#include <gtest/gtest.h>

#include "app/httpdownload.h"

// Tag and attribute names, quoting and attribute order must not matter. The rel value counts as a
// list of words, so extra spaces are harmless, but apple-touch-icon is a different word from icon.
// A "shortcut icon" link is preferred to an earlier plain "icon" link, entities in the address are
// decoded (&amp; becomes &), and a page without a usable reference gives an empty string.
TEST(Favicon, ReferenceOfAPage)
{
    struct Case
    {
        const char* html;
        const char* reference;
    } cases[] = {
        {R"(<link rel="icon" href="/a.png">)", "/a.png"},
        {R"(<LINK REL='Icon' HREF='/a.png'/>)", "/a.png"},
        {R"(<link href=/a.png rel=icon>)", "/a.png"},
        {R"(<link rel="stylesheet" href="/s.css"><link rel="icon" href="/a.png">)", "/a.png"},
        {R"(<link href="/a.png" rel="icon"><link rel="stylesheet" href="/s.css">)", "/a.png"},
        {R"(<link rel="icon" href="/a.png"><link rel="shortcut icon" href="/b.ico">)", "/b.ico"},
        {R"(<link rel=" shortcut  icon " href="/b.ico">)", "/b.ico"},
        {R"(<link rel="icon" href="/x?a=1&amp;b=2">)", "/x?a=1&b=2"},
        {R"(<link rel="icon">)", ""},
        {R"(<linkx rel="icon" href="/a.png">)", ""},
        {R"(<link rel="apple-touch-icon" href="/t.png">)", ""},
        {"", ""},
        {R"(<link rel="icon" href="/a.png")", "/a.png"}, // cut off at the end
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindFaviconReference(wxString::FromUTF8(c.html)), wxString::FromUTF8(c.reference)) << c.html;
}
