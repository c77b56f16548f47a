// Copies from outside input: only regular files are read (a FIFO must not block), a copy
// never takes the place of a file, and a dropped copy leaves nothing behind.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/filecopy.h"
#include "platform/files.h"
#include "support/testutil.h"

namespace {

// Counts direct children only. directory_iterator leaves out . and .. but reports names that begin
// with a dot, so a hidden unfinished copy would raise the count.
size_t EntriesIn(const wxString& folder)
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(std::string(folder.utf8_str())))
        ++n;
    return n;
}

} // namespace

TEST(PieceCopy, OnlyRegularFilesAreCopied)
{
    testutil::TempDir src, dst;
    ASSERT_TRUE(testutil::WriteFile(src.File("file.jpg"), "bytes"));
    // The link leads to a file that is copied under its own name, so a refusal can only come from
    // the entry being a link.
    ASSERT_EQ(symlink(src.File("file.jpg").utf8_str(), src.File("link.jpg").utf8_str()), 0);
    // Nothing opens this FIFO for writing, so a plain blocking open for reading would hang the
    // test here.
    ASSERT_EQ(mkfifo(src.File("fifo.jpg").utf8_str(), 0644), 0);
    ASSERT_TRUE(wxMkdir(src.File("folder.jpg")));
    struct Case
    {
        const char* name;
        platform::EntryType type;
        bool copies;
    } cases[] = {
        {"file.jpg", platform::ENTRY_FILE, true},   {"link.jpg", platform::ENTRY_OTHER, false},
        {"fifo.jpg", platform::ENTRY_OTHER, false}, {"folder.jpg", platform::ENTRY_FOLDER, false},
        {"none.jpg", platform::ENTRY_NONE, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(platform::InspectEntry(src.File(c.name)).type, c.type) << c.name;
        // Each copy is destroyed at the end of its pass without a commit. For file.jpg, the one
        // that opens, the destructor must therefore remove whatever was created, or the count
        // after the loop would not be 0.
        platform::PieceCopy copy(src.File(c.name), dst.Path());
        EXPECT_EQ(copy.IsOk(), c.copies) << c.name;
    }
    EXPECT_EQ(EntriesIn(dst.Path()), 0u) << "refused or dropped copies leave nothing";
}

TEST(PieceCopy, InPiecesUnderAFreshNameAndNeverOverAFile)
{
    testutil::TempDir src, dst;
    // With steps of 100000 bytes the first step leaves 200000 to go, so the test can look at a
    // copy that is certainly unfinished.
    const std::string bytes(300000, 'x');
    ASSERT_TRUE(testutil::WriteFile(src.File("a.jpg"), bytes));
    ASSERT_TRUE(testutil::WriteFile(dst.File("a.jpg"), "already there"));
    // The umask belongs to the whole process and acts when a file is created, so it is set before
    // the copy starts and put back afterwards. The expected mode follows from it: 0666 with the
    // bits of 027 cleared is 0640.
    const mode_t old = umask(027);
    {
        platform::PieceCopy copy(src.File("a.jpg"), dst.Path());
        ASSERT_TRUE(copy.IsOk());
        ASSERT_TRUE(copy.Step(100000));
        EXPECT_FALSE(copy.Done());
        EXPECT_EQ(copy.Copied(), 100000);
        EXPECT_TRUE(copy.TempPath().AfterLast('/').StartsWith(".")) << "hidden while unfinished";
        while (!copy.Done())
            ASSERT_TRUE(copy.Step(100000));
        // A refused commit does not use up the copy: the same object can be committed again under
        // another name, without copying the bytes a second time.
        EXPECT_EQ(copy.CommitAs("a.jpg"), platform::RENAME_TARGET_EXISTS);
        EXPECT_EQ(copy.CommitAs("a (2).jpg"), platform::RENAME_DONE);
    }
    umask(old);
    EXPECT_EQ(testutil::ReadFile(dst.File("a.jpg")), "already there");
    EXPECT_EQ(testutil::ReadFile(dst.File("a (2).jpg")), bytes);
    struct stat st{};
    ASSERT_EQ(stat(dst.File("a (2).jpg").utf8_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "0666 less the umask";
    // The two entries are the old a.jpg and the new a (2).jpg; the hidden temporary name must be
    // gone after the commit.
    EXPECT_EQ(EntriesIn(dst.Path()), 2u);

    // Dropped half-way: nothing of it stays.
    {
        // Only 1000 of the 300000 bytes are asked for before the scope ends, so the destructor has
        // a partly written file to remove.
        platform::PieceCopy copy(src.File("a.jpg"), dst.Path());
        ASSERT_TRUE(copy.Step(1000));
    }
    EXPECT_EQ(EntriesIn(dst.Path()), 2u);
}

TEST(PieceCopy, SameContentComparesTheBytes)
{
    testutil::TempDir dir;
    ASSERT_TRUE(testutil::WriteFile(dir.File("a"), "same bytes"));
    ASSERT_TRUE(testutil::WriteFile(dir.File("b"), "same bytes"));
    // This one has the same length as a and differs only in its last byte, so neither the size nor
    // the first bytes can decide.
    ASSERT_TRUE(testutil::WriteFile(dir.File("c"), "same bytez"));
    // Nine bytes against ten: everything here matches the start of a, so a comparison that stops
    // at the shorter end would wrongly call them equal.
    ASSERT_TRUE(testutil::WriteFile(dir.File("d"), "same byte"));
    ASSERT_EQ(symlink(dir.File("a").utf8_str(), dir.File("link").utf8_str()), 0);
    EXPECT_TRUE(platform::SameFileContent(dir.File("a"), dir.File("b")));
    EXPECT_FALSE(platform::SameFileContent(dir.File("a"), dir.File("c")));
    EXPECT_FALSE(platform::SameFileContent(dir.File("a"), dir.File("d")));
    EXPECT_FALSE(platform::SameFileContent(dir.File("a"), dir.File("link"))) << "links are not followed";
}
