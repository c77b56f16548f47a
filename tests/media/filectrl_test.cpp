// The file browser's rules without windows: masks, sorting, one-line names, new names, and
// which real folders count as inside the media folders.
#include <gtest/gtest.h>

#include <unistd.h>

#include "app/virtualroots.h"
#include "media/filectrl.h"
#include "support/testutil.h"

// Drives the browser's rule functions with tables of inputs and expected results, without a dialog
// or a running program. The mask, sorting and name checks work on strings and entries in memory,
// while the last test builds real folders and symbolic links in a temporary directory. That test
// also changes the registered media roots, which are shared state, so it clears them before and
// after.
TEST(FileCtrlMasks, ExtensionRules)
{
    const wxArrayString jpg = wxSplit("jpg", ','), all = wxSplit("*", ','), bare = wxSplit("readme", ',');
    struct Case
    {
        const char* name;
        const wxArrayString& masks;
        bool match;
    } cases[] = {
        {"a.jpg", jpg, true},        {"A.JPG", jpg, true},         {"a.jpeg", jpg, false},
        {"a.jpg.txt", jpg, false},   {"jpg", jpg, true},           {"README", bare, true},
        {"x.readme", bare, true},    {"anything.bin", all, true},  {"noext", all, true},
        {"a.", jpg, false},          {"", jpg, false},
    };
    // In these rows a mask is compared with the text after the last dot or, without a dot, with
    // the whole name: a.jpg.txt gives txt and fails, jpg passes.
    for (const auto& c : cases)
        EXPECT_EQ(FileNameMatchesMask(c.name, c.masks), c.match) << c.name;
}

TEST(FileCtrlSorting, FoldersFirstThenNamesWithoutCase)
{
    qxFileList list;
    for (auto [name, folder] : {std::pair{"b.jpg", false}, std::pair{"Zoo", true}, std::pair{"A.jpg", false},
                                std::pair{"alpha", true}, std::pair{"c.JPG", false}})
        list.push_back(std::make_unique<FileCtrlEntry>(wxString("/x/") + name, name, folder, 7, wxDateTime()));
    // Only the folders show that case is ignored: by bytes Zoo would come before alpha, while A, b
    // and c keep their order either way.
    SortFileEntries(list);
    std::vector<wxString> names;
    for (const auto& e : list)
        names.push_back(e->name);
    EXPECT_EQ(names, (std::vector<wxString>{"alpha", "Zoo", "A.jpg", "b.jpg", "c.JPG"}));
}

TEST(FileCtrlNames, OneLineForDisplayAndCleanNewNames)
{
    EXPECT_EQ(DisplayFileName("a\nb.jpg"), "a b.jpg");
    EXPECT_EQ(DisplayFileName(wxString("t\tx\x7f") + "y"), "t x y");
    struct Case
    {
        const char* typed;
        const char* name; // "" = refused
    } cases[] = {
        {"new name", "new name"}, {"a:b?c", "a b c"}, {"../x", ".. x"}, {"/etc/x", " etc x"},
        {"", ""},                 {".", ""},          {"..", ""},        {"...", "..."},
    };
    // Only the whole names . and .. are refused for their dots; ../x loses its slash and becomes
    // the plain name ".. x".
    for (const auto& c : cases)
        EXPECT_EQ(CleanNewFileName(c.typed), c.name) << c.typed;
}

TEST(FileCtrlRoots, RealPathsDecideAndLinksCount)
{
    testutil::TempDir dir;
    const wxString pics = dir.File("Pictures/");
    ASSERT_TRUE(testutil::WriteFile(pics + "sub/a.jpg", "x"));
    ASSERT_TRUE(testutil::WriteFile(dir.File("outside/b.jpg"), "x"));
    ASSERT_EQ(symlink("/", (pics + "toroot").utf8_str()), 0);
    ASSERT_EQ(symlink((pics + "sub").utf8_str(), (pics + "inner").utf8_str()), 0);
    ASSERT_EQ(symlink(dir.File("outside").utf8_str(), (pics + "out").utf8_str()), 0);
    ClearVirtualRoots();
    RegisterVirtualRoot("$$$IMAGEDIR$$$", pics, "Pictures");
    EXPECT_TRUE(IsRealPathInMediaFolders(pics));
    EXPECT_TRUE(IsRealPathInMediaFolders(pics + "sub/"));
    EXPECT_TRUE(IsRealPathInMediaFolders(pics + "inner/"));
    EXPECT_TRUE(IsRealPathInMediaFolders("$$$IMAGEDIR$$$/sub"));
    // The text begins with the root's path but the link resolves to /, so comparing prefixes alone
    // would accept it.
    EXPECT_FALSE(IsRealPathInMediaFolders(pics + "toroot/"));
    EXPECT_FALSE(IsRealPathInMediaFolders(pics + "out/"));
    EXPECT_FALSE(IsRealPathInMediaFolders(pics + "missing/"));
    EXPECT_FALSE(IsRealPathInMediaFolders(dir.File("outside/")));
    ClearVirtualRoots();
}
