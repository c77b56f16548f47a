// What the settings pages work out without a window: the language a choice stands for, the
// system's name, the label of a chosen program, the About page and the debug upload's body.
#include <gtest/gtest.h>

#include "app/addresses.h"
#include "settings/settingsaboutpanel.h"
#include "settings/settingsdebugpanel.h"
#include "settings/settingsextappspanel.h"
#include "settings/settingsmiscpanel.h"
#include "support/testutil.h"

// Passes fixed inputs to free functions and compares what they return, mostly row by row from
// small tables. Only the os-release test touches the disk, in a temporary folder of its own. The
// tests share no state, so their order does not matter.
TEST(SettingsPages, LanguageIndexWrapsAroundTheList)
{
    // An index past either end jumps to the opposite end and is not taken modulo the count: 7 of 3
    // gives 0, where a remainder would give 1. An empty list has no valid index and gives -1.
    const struct
    {
        int index, count, expected;
    } cases[] = {
        {-1, 3, 2}, {3, 3, 0}, {7, 3, 0}, {1, 3, 1}, {0, 3, 0}, {-1, 1, 0}, {0, 0, -1}, {-1, 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WrapLanguageIndex(c.index, c.count), c.expected) << c.index << " of " << c.count;
}

TEST(SettingsPages, SystemNameComesFromOsRelease)
{
    testutil::TempDir dir;
    const struct
    {
        // PRETTY_NAME wins over NAME. Without it NAME and VERSION_ID are joined by a space, so
        // 'Other' and 3.1 give "Other 3.1", with either kind of quote removed.
        const char* content;
        const char* expected;
    } cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "Debian GNU/Linux 12 (bookworm)"},
        {"NAME='Other'\nVERSION_ID=3.1\n", "Other 3.1"},
        {"NAME=Plain\n", "Plain"},
        {"ID=x\n", ""},
    };
    for (const auto& c : cases)
    {
        // Each row overwrites the same file, so a failed write must stop the test, or the row
        // would be judged by the content before it.
        ASSERT_TRUE(testutil::WriteFile(dir.File("os-release"), c.content));
        EXPECT_EQ(OsReleaseName(dir.File("os-release")), wxString::FromUTF8(c.expected)) << c.content;
    }
    EXPECT_EQ(OsReleaseName(dir.File("missing")), "");
}

TEST(SettingsPages, ProgramLabelIsTheFileNameWithoutExtension)
{
    const struct
    {
        // Only the last extension goes: org.gnome.Calculator.desktop keeps its inner dot, and the
        // dot in the folder a.d does not count.
        const char* path;
        const char* label;
    } cases[] = {
        {"/usr/bin/gimp", "gimp"},
        {"/opt/a.d/run.sh", "run"},
        {"/x/noext", "noext"},
        {"/usr/share/applications/org.gnome.Calculator.desktop", "org.gnome.Calculator"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgramLabelFromPath(c.path), c.label) << c.path;
}

TEST(SettingsPages, AboutPageEscapesItsTextsAndLinksOverHttps)
{
    const wxString html = BuildAboutHtml({"2.2.6.1", "Distribution", "A&B <Media>", "www.a-b.example", ""});
    EXPECT_NE(html.Find("Version 2.2.6.1"), wxNOT_FOUND);
    EXPECT_NE(html.Find("Distribution: <b>A&amp;B &lt;Media&gt; - "), wxNOT_FOUND) << html;
    EXPECT_NE(html.Find("<a href=\"https://www.a-b.example\">www.a-b.example</a>"), wxNOT_FOUND) << html;
    EXPECT_EQ(html.Find("http://"), wxNOT_FOUND);
    // The escaped form A&amp;B does not contain "A&B", so a match here means that raw text reached
    // the page.
    EXPECT_EQ(html.Find("A&B"), wxNOT_FOUND);
    // A host that would break out of the attribute stays inside it.
    const wxString hostile = BuildAboutHtml({"1", "S", "V", "x\" onclick=\"y", ""});
    EXPECT_EQ(hostile.Find("\" onclick"), wxNOT_FOUND) << hostile;
}

TEST(SettingsPages, DebugUploadBodyCarriesTheTextUnchangedOnceDecoded)
{
    for (const char* text : {"a&b=c", "50% + 1", "äöü", "line\r\nnext", ""})
    {
        const std::string body = DebugUploadBody(wxString::FromUTF8(text));
        // A search from position 0 backwards can match only at the start, which makes this a
        // prefix test. It must stop the test, since substr(4) below throws on a body shorter than
        // four characters.
        ASSERT_EQ(body.rfind("msg=", 0), 0u) << body;
        // A raw & or = after "msg=" would let a form parser split the text into further fields.
        EXPECT_EQ(body.find_first_of("&=", 4), std::string::npos) << body;
        EXPECT_EQ(UrlDecode(wxString::FromUTF8(body.substr(4))), wxString::FromUTF8(text)) << body;
    }
}
