// Replacing a file through a fresh name beside it, and the plain file calls of the program.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include <wx/dir.h>

#include "platform/files.h"
#include "support/testutil.h"

namespace {

// Names in the folder, hidden ones included.
wxArrayString Entries(const wxString& folder)
{
    // GetAllFiles goes into subfolders because of wxDIR_DIRS and gathers the full paths of files;
    // a folder by itself adds no entry.
    wxArrayString names;
    wxDir::GetAllFiles(folder, &names, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN);
    names.Sort();
    return names;
}

// Uses lstat, so a link reports its own type and not that of its target. The result holds the type
// bits as well as the permissions: callers mask with 07777 for the permissions or pass it to
// S_ISREG, and -1 means the path could not be examined.
int ModeOf(const wxString& path)
{
    struct stat st;
    return lstat(path.fn_str(), &st) == 0 ? static_cast<int>(st.st_mode) : -1;
}

} // namespace

TEST(ReplaceFile, WritesNewAndReplacesOldWithTheGivenMode)
{
    testutil::TempDir tmp;
    const wxString target = tmp.File("t.txt");
    // No mode is passed here, so the 0600 checked below is the default of the call.
    ASSERT_TRUE(platform::ReplaceFile(target, "first", 5));
    EXPECT_EQ(testutil::ReadFile(target), "first");
    EXPECT_EQ(ModeOf(target) & 07777, 0600);

    // The target now exists with mode 0600; finding 0644 afterwards shows that the mode given
    // replaces the old one instead of being inherited.
    ASSERT_TRUE(platform::ReplaceFile(target, "second, longer", 14, 0644));
    EXPECT_EQ(testutil::ReadFile(target), "second, longer");
    EXPECT_EQ(ModeOf(target) & 07777, 0644);

    // A null pointer is accepted together with a size of 0 and leaves an empty file.
    ASSERT_TRUE(platform::ReplaceFile(target, nullptr, 0));
    EXPECT_EQ(testutil::ReadFile(target), "");
    EXPECT_EQ(Entries(tmp.Path()).size(), 1u) << "no temporary file is left";
}

// Links planted where a careless writer would open the file: at the target itself and at the
// fixed names such writers use beside it. None is followed; the victim keeps its bytes.
TEST(ReplaceFile, PlantedLinksAreNeverFollowed)
{
    for (const char* planted : {"", ".part", ".tmp", "~"})
    {
        SCOPED_TRACE(planted);
        testutil::TempDir tmp;
        const wxString victim = tmp.File("victim");
        const wxString target = tmp.File("t.txt");
        ASSERT_TRUE(testutil::WriteFile(victim, "keep me"));
        // The suffix is added to the full target path, so ".part" plants t.txt.part as a link to
        // the victim. A writer that opened that name without care would overwrite the victim
        // through it.
        ASSERT_EQ(symlink(victim.fn_str(), (target + planted).fn_str()), 0);

        ASSERT_TRUE(platform::ReplaceFile(target, "new", 3));
        EXPECT_EQ(testutil::ReadFile(victim), "keep me");
        // ModeOf does not follow links, so this shows that the target itself is a regular file.
        // Reading the content alone would also succeed through a link.
        EXPECT_TRUE(S_ISREG(ModeOf(target)));
        EXPECT_EQ(testutil::ReadFile(target), "new");
    }
}

TEST(ReplaceFile, FailuresLeaveTheOldFileAndNoLeftovers)
{
    testutil::TempDir tmp;
    const wxString target = tmp.File("t.txt");
    ASSERT_TRUE(testutil::WriteFile(target, "old"));

    {
        // The inner scope matters: the destructor runs at its closing brace, and the checks after
        // it need the temporary file to be removed already.
        platform::ReplacingFile unfinished(target);
        ASSERT_TRUE(unfinished.IsOk());
        EXPECT_TRUE(unfinished.Write("half", 4));
    } // never committed
    EXPECT_EQ(testutil::ReadFile(target), "old");
    EXPECT_EQ(Entries(tmp.Path()).size(), 1u);

    // A full disk, as the file-size limit makes it.
    const std::string big(256 * 1024, 'b');
    // Starts as true so that the check below passes only if the call really ran under the limit
    // and returned false.
    bool written = true;
    // 256 KiB are written against a limit of 64 KiB, so the failure comes during the write, after
    // the temporary file could be opened. It must be cleaned up on this path too.
    testutil::WithFileSizeLimit(64 * 1024, [&] { written = platform::ReplaceFile(target, big.data(), big.size()); });
    EXPECT_FALSE(written);
    EXPECT_EQ(testutil::ReadFile(target), "old");
    EXPECT_EQ(Entries(tmp.Path()).size(), 1u);

    // A target in a folder that does not exist.
    EXPECT_FALSE(platform::ReplaceFile(tmp.File("no/such/t.txt"), "x", 1));
    // An object that failed to open may still be used: Write and Commit report failure, so a
    // caller can check the final result alone.
    platform::ReplacingFile nowhere(tmp.File("no/such/t.txt"));
    EXPECT_FALSE(nowhere.IsOk());
    EXPECT_FALSE(nowhere.Write("x", 1));
    EXPECT_FALSE(nowhere.Commit());
}

TEST(PlainFiles, CreateAppendAndReadRegularFilesOnly)
{
    testutil::TempDir tmp;
    const wxString path = tmp.File("new");
    ASSERT_TRUE(platform::CreateNewFile(path, 0600));
    EXPECT_EQ(ModeOf(path) & 07777, 0600);
    EXPECT_FALSE(platform::CreateNewFile(path)) << "an existing file is left alone";
    ASSERT_TRUE(platform::AppendToFile(path, "ab", 2));
    // The second append must land behind the first: 2 + 2 bytes give the size of 4, and the read
    // below checks their order.
    ASSERT_TRUE(platform::AppendToFile(path, "cd", 2));
    EXPECT_EQ(platform::RegularFileSize(path), 4);

    std::string seen;
    // Appends what it is given, so the result does not depend on how many blocks the reader
    // delivers. Returning true lets the reading go on.
    auto collect = [&](const void* data, size_t n) {
        seen.append(static_cast<const char*>(data), n);
        return true;
    };
    EXPECT_TRUE(platform::ReadRegularFile(path, collect));
    EXPECT_EQ(seen, "abcd");

    // A link to the file, a folder and a missing name are not regular files.
    const wxString link = tmp.File("link");
    ASSERT_EQ(symlink(path.fn_str(), link.fn_str()), 0);
    EXPECT_FALSE(platform::CreateNewFile(link));
    // The link leads to a file with readable content, so -1 and an untouched buffer show that it
    // was refused and not followed.
    for (const wxString& other : {link, tmp.Path(), tmp.File("missing")})
    {
        SCOPED_TRACE(other.ToStdString());
        seen.clear();
        EXPECT_EQ(platform::RegularFileSize(other), -1);
        EXPECT_FALSE(platform::ReadRegularFile(other, collect));
        EXPECT_EQ(seen, "");
    }
    // The file itself is readable, as shown above; a callback that returns false makes the whole
    // read report failure.
    EXPECT_FALSE(platform::ReadRegularFile(path, [](const void*, size_t) { return false; }));
}

TEST(PlainFiles, ProbeAndAccess)
{
    testutil::TempDir tmp;
    EXPECT_TRUE(platform::CanWriteAndReadBack(tmp.File(".probe")));
    // Entries includes hidden files, so a .probe left behind would be counted.
    EXPECT_EQ(Entries(tmp.Path()).size(), 0u) << "the probe is removed";
    EXPECT_FALSE(platform::CanWriteAndReadBack(tmp.File("no/such/.probe")));

    ASSERT_TRUE(testutil::WriteFile(tmp.File("script"), "#!/bin/sh\n"));
    EXPECT_TRUE(platform::HasAccess(tmp.File("script"), platform::ACCESS_READ | platform::ACCESS_WRITE));
    // The same file is tested with and without its execute bits, so only the mode can explain the
    // different answers.
    ASSERT_EQ(chmod(tmp.File("script").fn_str(), 0755), 0);
    EXPECT_TRUE(platform::HasAccess(tmp.File("script"), platform::ACCESS_EXECUTE));
    ASSERT_EQ(chmod(tmp.File("script").fn_str(), 0644), 0);
    // Root may read and write anything, but execute only what has an execute bit.
    EXPECT_FALSE(platform::HasAccess(tmp.File("script"), platform::ACCESS_EXECUTE));
    EXPECT_FALSE(platform::HasAccess(tmp.File("missing"), platform::ACCESS_READ));
}

TEST(ListFolder, TypesOfFilesFoldersAndLinks)
{
    testutil::TempDir tmp;
    ASSERT_TRUE(testutil::WriteFile(tmp.File("file.jpg"), "x"));
    ASSERT_TRUE(testutil::WriteFile(tmp.File(".hidden"), "x"));
    // Nothing else creates dir, so the helper has to make the folder along with the file. The name
    // inner is missing from the expected map because the listing stays on one level.
    ASSERT_TRUE(testutil::WriteFile(tmp.File("dir/inner"), "x"));
    ASSERT_EQ(symlink(tmp.File("dir").fn_str(), tmp.File("todir").fn_str()), 0);
    ASSERT_EQ(symlink(tmp.File("file.jpg").fn_str(), tmp.File("tofile").fn_str()), 0);
    ASSERT_EQ(symlink(tmp.File("missing").fn_str(), tmp.File("broken").fn_str()), 0);

    std::map<wxString, std::pair<bool, bool>> seen; // name -> folder, link
    ASSERT_TRUE(platform::ListFolder(tmp.Path(), [&](const platform::FolderEntry& e) {
        // Keyed by name, so the order in which the entries arrive does not matter.
        seen[e.name] = {e.folder, e.link};
    }));
    // For a link, the first flag comes from its target: todir counts as a folder and tofile does
    // not. The target of broken is missing, so it is still listed, as a link that is no folder.
    const std::map<wxString, std::pair<bool, bool>> expected = {
        {".hidden", {false, false}}, {"broken", {false, true}}, {"dir", {true, false}},
        {"file.jpg", {false, false}}, {"todir", {true, true}},  {"tofile", {false, true}},
    };
    EXPECT_EQ(seen, expected) << "no . or .., a link is what it leads to";
    EXPECT_FALSE(platform::ListFolder(tmp.File("missing"), [](const platform::FolderEntry&) {}));
}
