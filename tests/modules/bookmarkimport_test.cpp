// The shortcut scan over a folder of outside files: what is offered, what is skipped and why.
#include <gtest/gtest.h>

#include <set>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/filename.h>

#include "modules/bookmarkimport.h"
#include "support/testutil.h"

namespace {

// Checks the shortcut scan at two levels: a folder of awkward files goes through the whole scan,
// and single texts go straight to the address reader. The folder tests write files with Put, run
// Scan with a set of addresses that count as already bookmarked, and compare names and addresses
// in order. Most of the files are built so that just one property can explain why they are left
// out.
std::string Url(const std::string& url)
{
    // The lines end in CR LF, so a reader that split at LF alone would leave a stray CR at the end
    // of the address.
    return "[InternetShortcut]\r\nURL=" + url + "\r\n";
}

// UTF-16LE with its byte order mark.
std::string Utf16(const std::string& ascii)
{
    std::string out("\xFF\xFE", 2);
    // Each ASCII character becomes its own byte followed by a zero byte, which is its
    // little-endian UTF-16 form.
    for (char c : ascii)
        out += std::string{c, '\0'};
    return out;
}

struct ScanFolder : ::testing::Test
{
    testutil::TempDir dir;

    // The assertion leaves Put alone, not the calling test, which carries on with the file
    // missing.
    void Put(const wxString& rel, const std::string& bytes)
    {
        ASSERT_TRUE(testutil::WriteFile(dir.File(rel), bytes)) << rel;
    }
    // The callback answers whether an address is already a bookmark. It refers to the parameter,
    // which lives until the scan returns.
    std::vector<BookmarkImportEntry> Scan(std::set<wxString> bookmarks = {})
    {
        return ScanShortcuts(dir.Path(), [&](const wxString& url) { return bookmarks.count(url) > 0; });
    }
};

TEST_F(ScanFolder, OffersWebShortcutsOnceAndSkipsTheRest)
{
    Put("Sub Folder/inner.url", Url("https://inner.example/"));
    Put(".hidden.url", Url("http://hidden.example/"));
    Put("bom8.url", "\xEF\xBB\xBF" + Url("http://bom8.example/\xC3\xA4"));
    Put("wide.url", Utf16(Url("https://wide.example/")));
    // The explicit length is needed because the data begins with a zero byte, where a plain
    // literal would end.
    Put("garbage.url", std::string("\x00\xFF\x13[[[=\n\x01\x02", 11));
    Put("upper.url", Url("HTTP://UPPER.EXAMPLE/"));
    Put("script.url", Url("javascript:alert(1)"));
    Put("file.url", Url("file:///etc/passwd"));
    Put("known.url", Url("http://known.example/"));
    Put("dup-a.url", Url("http://dup.example/"));
    Put("dup-b.url", Url("http://dup.example/"));
    Put("link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nURL=https://link.example/\n");
    Put("app.desktop", "[Desktop Entry]\nType=Application\nExec=sh\nURL=https://app.example/\n");
    // The address must come out as written, with no variable expanded.
    Put("env.url", Url("http://env.example/$HOME"));
    Put("notes.txt", Url("http://text.example/"));
    Put("ctrl\x01name\x7f.url", Url("http://ctrl.example/"));
    // The shortcut at its start is valid; the 1 MiB of semicolons behind it (1 << 20 bytes) makes
    // the file too big to be offered.
    Put("big.url", Url("http://big.example/") + std::string(1 << 20, ';'));
    Put("outside/target.url", Url("http://through-link.example/"));
    ASSERT_EQ(symlink(".", dir.File("loop").fn_str()), 0);                                    // a link loop
    // Followed, this link would come before outside/ in path order and take the address under the
    // name "linked"; the expected name "target" shows that it is passed over.
    ASSERT_EQ(symlink(dir.File("outside/target.url").fn_str(), dir.File("linked.url").fn_str()), 0);
    ASSERT_EQ(mkfifo(dir.File("fifo.url").fn_str(), 0600), 0); // reading would block forever

    std::vector<std::pair<wxString, wxString>> got;
    for (const BookmarkImportEntry& e : Scan({"http://known.example/"}))
    {
        EXPECT_FALSE(e.ticked);
        got.emplace_back(e.name, e.url);
    }
    // In path order; a sub-folder's name is never part of the label.
    const std::vector<std::pair<wxString, wxString>> expected{
        {".hidden", "http://hidden.example/"},
        {"inner", "https://inner.example/"},
        {"bom8", wxString::FromUTF8("http://bom8.example/\xC3\xA4")},
        {"ctrlname", "http://ctrl.example/"},
        {"dup-a", "http://dup.example/"},
        {"env", "http://env.example/$HOME"},
        {"link", "https://link.example/"},
        {"target", "http://through-link.example/"}, // the real file under outside/
        {"upper", "HTTP://UPPER.EXAMPLE/"},
        {"wide", "https://wide.example/"},
    };
    // Order counts here: the capital S of "Sub Folder" sorts before "bom8", and outside/target.url
    // falls between link and upper. Of the two equal addresses the first path, dup-a, is kept.
    EXPECT_EQ(got, expected);
}

TEST_F(ScanFolder, NoFolderOrAnEmptyOneGivesNothing)
{
    // No shortcut turns up in these folders, so there is no address to ask the missing callback
    // about.
    EXPECT_TRUE(ScanShortcuts(wxString(), nullptr).empty());
    EXPECT_TRUE(ScanShortcuts(dir.File("missing"), nullptr).empty());
    EXPECT_TRUE(Scan().empty());
}

TEST_F(ScanFolder, ReadsAtMostTheFileLimit)
{
    // The "<=" writes one file more than the limit. Each has its own address, so the missing one
    // cannot be put down to duplicates.
    for (int i = 0; i <= kMaxShortcutFiles; ++i)
        Put(wxString::Format("many/%05d.url", i), Url("http://many.example/" + std::to_string(i)));
    EXPECT_EQ(Scan().size(), static_cast<size_t>(kMaxShortcutFiles));
}

TEST(ShortcutText, AddressOfEachKind)
{
    // An empty url means that no address is found. The desktop flag must fit the text: a web
    // shortcut read as a desktop entry gives nothing, and neither does the reverse. Group and key
    // names match in any case, spaces around the value are dropped, and the first URL key wins.
    struct Case
    {
        std::string text;
        bool desktop;
        const char* url;
    } cases[] = {
        {Url("http://a/"), false, "http://a/"},
        {"[InternetShortcut]\nURL =  http://spaced/  \n", false, "http://spaced/"},
        {"[Other]\nURL=http://wrong-group/\n", false, ""},
        {"[internetshortcut]\n; a comment\nurl=http://any-case/\nURL=http://second/\n", false, "http://any-case/"},
        {"[InternetShortcut]\nURLX=http://other-key/\n", false, ""},
        {Url("http://a/"), true, ""},
        {"[Desktop Entry]\nType=Link\nURL=http://d/\n", true, "http://d/"},
        {"[Desktop Entry]\nType=Application\nURL=http://d/\n", true, ""},
        {"[Desktop Entry]\nType=Link\nURL=http://d/\n", false, ""},
        {"", false, ""},
        {"\xFF\xFE", false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadShortcutUrl(c.text, c.desktop), c.url) << c.text;
}

} // namespace
