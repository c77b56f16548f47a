// The file-set copy behind the take-over, migration, restore and backup of the data files:
// sizes against the threshold, modification times, moves, and the folders it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sys/stat.h>

#include "app/filesets.h"
#include "platform/files.h"
#include "support/testutil.h"

namespace fs = std::filesystem;
using testutil::ReadFile;
using testutil::TempDir;
using testutil::WriteFile;

namespace {

// One rule holds the source name, the target name and a size threshold; the entry with empty names
// ends the table. With the prefix "lumora" both names become lumora.db. A source must be larger
// than the threshold: with 1, a file of 2 bytes is copied and one of 1 byte is not.
const FileCopyRule kOneRule[] = {{"#FILENAMEPREFIX#.db", "#FILENAMEPREFIX#.db", 1}, {"", "", -1}};

// Goes through UTF-8 explicitly, so the path does not depend on the current locale.
fs::path P(const wxString& s)
{
    return fs::path(std::string(s.utf8_str()));
}

// Sets the file's modification time to now minus the given minutes.
void SetAge(const wxString& path, int minutes)
{
    fs::last_write_time(P(path), fs::file_time_type::clock::now() - std::chrono::minutes(minutes));
}

// symlink_status does not follow links, so a link whose target is gone still counts as existing.
// The error code keeps a failed look-up from throwing.
bool Exists(const wxString& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(P(path), ec));
}

// One row of the table: the files before the copy, the two switches, and what must be there
// afterwards. Ages count back from now, so the larger number is the older file: source 1 and
// target 60 means a newer source. An age is ignored where its file is missing.
struct Case
{
    const char* name;
    // An empty string is an existing file of 0 bytes, which the rules treat differently from no
    // file at all.
    std::optional<std::string> source; // nullopt: no source file
    int sourceAge;                     // minutes
    std::optional<std::string> target; // nullopt: no target file
    int targetAge;
    bool timeTest;
    bool move;
    std::optional<std::string> expectTarget; // what the target holds afterwards
    bool expectSourceKept;
};

const Case kCases[] = {
    // Restore at start-up (no time test): only a missing or empty target is filled, and only
    // from a source above the threshold.
    {"empty target, 2-byte source", "ab", 10, "", 5, false, false, "ab", true},
    {"missing target", "abc", 10, std::nullopt, 0, false, false, "abc", true},
    {"1-byte target is kept", "ab", 10, "x", 5, false, false, "x", true},
    {"1-byte source copies nothing", "a", 10, std::nullopt, 0, false, false, std::nullopt, true},
    {"no time test: newer source ignored", "new", 1, "old", 60, false, false, "old", true},
    // Backup at exit (time test): newer sources replace their copies, older ones do not.
    {"newer source replaces its copy", "new", 1, "old", 60, true, false, "new", true},
    {"unchanged source leaves its copy", "same", 60, "copy", 1, true, false, "copy", true},
    {"emptied source never spoils the copy", "", 1, "good", 60, true, false, "good", true},
    {"1-byte source never spoils the copy", "x", 1, "good", 60, true, false, "good", true},
    // Migration (move): into a missing or empty target only; the source goes only then.
    {"move into a missing target", "old data", 10, std::nullopt, 0, false, true, "old data", false},
    {"move into an existing target keeps both", "old data", 10, "current", 60, false, true, "current", true},
    {"move of an empty source keeps it", "", 10, std::nullopt, 0, false, true, std::nullopt, true},
};

class FileSetCase : public testing::TestWithParam<Case>
{
};

TEST_P(FileSetCase, CopiesByTheRules)
{
    const Case& c = GetParam();
    TempDir from, to;
    const wxString source = from.File("lumora.db");
    const wxString target = to.File("lumora.db");
    if (c.source)
    {
        ASSERT_TRUE(WriteFile(source, *c.source));
        // Must follow the write, which sets the modification time to now.
        SetAge(source, c.sourceAge);
    }
    if (c.target)
    {
        ASSERT_TRUE(WriteFile(target, *c.target));
        SetAge(target, c.targetAge);
    }
    CopyFileSet(kOneRule, from.Path(), to.Path(), c.timeTest, c.move, "lumora");
    if (c.expectTarget)
    {
        ASSERT_TRUE(Exists(target));
        EXPECT_EQ(ReadFile(target), *c.expectTarget);
    }
    else
        EXPECT_FALSE(Exists(target));
    // A source that was there must still exist exactly when the row says so; one that never
    // existed must not have appeared.
    EXPECT_EQ(Exists(source), c.source.has_value() && c.expectSourceKept);
    if (c.source && c.expectSourceKept)
    {
        EXPECT_EQ(ReadFile(source), *c.source);
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, FileSetCase, testing::ValuesIn(kCases), [](const auto& info) {
    std::string n = info.param.name;
    // Test names may hold only letters, digits and underscores, so everything else is replaced:
    // "empty target, 2-byte source" becomes empty_target__2_byte_source. Row names must still
    // differ after this, because duplicate test names are rejected.
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

TEST(FileSets, FailedCopyKeepsTheSourceOfAMove)
{
    TempDir root;
    const wxString from = root.File("old/"), to = root.File("data/");
    ASSERT_TRUE(WriteFile(from + "Lumora.ini", "[x]\na=1\n"));
    ASSERT_TRUE(fs::create_directory(P(to)));
    // Root ignores permission bits, so the mode set below would stop nothing if the test ran with
    // root's rights.
    testutil::Unprivileged nobody(root.Path());
    // The data folder takes no new file: the copy cannot be written.
    ASSERT_EQ(chmod(to.fn_str(), 0500), 0);
    // The order matters in a move: the source may go only once its copy is written. Here the copy
    // fails, so the count is 0 and the source keeps its content.
    EXPECT_EQ(CopyFileSet(kOldFolderRules, from, to, false, true, "lumora"), 0);
    EXPECT_EQ(ReadFile(from + "Lumora.ini"), "[x]\na=1\n");
    EXPECT_FALSE(Exists(to + "lumora.ini"));
    chmod(to.fn_str(), 0700);
}

TEST(FileSets, NamedFilesAreLookedUpWithoutListingTheFolderPatternsByListing)
{
    // A named file is found by its name alone: the program's own folder may be /usr/bin, and
    // a folder that cannot be listed shows that none was.
    TempDir root;
    const wxString from = root.File("program/"), to = root.File("data/");
    ASSERT_TRUE(WriteFile(from + "lumora.ini", "[x]\na=1\n"));
    {
        testutil::Unprivileged nobody(root.Path());
        // Write and search rights without read: a file can be opened by its name, but the folder
        // cannot be listed.
        ASSERT_EQ(chmod(from.fn_str(), 0311), 0);
        EXPECT_EQ(CopyFileSet(kProgramFolderRules, from, to, false, false, "lumora"), 1);
        // The pattern part below lists this same folder, so the read right has to be back by then.
        chmod(from.fn_str(), 0700);
    }
    EXPECT_EQ(ReadFile(to + "lumora.ini"), "[x]\na=1\n");

    // A pattern is matched against the folder's entries.
    const FileCopyRule kPatterns[] = {{"#FILENAMEPREFIX#*.i?i", "found.ini", 1}, {"*.none", "none.ini", 1}, {"", "", -1}};
    TempDir other;
    ASSERT_TRUE(WriteFile(from + "lumora.txt", "not matched"));
    // lumora.ini matches the first pattern, with * standing for nothing and ? for n; lumora.txt
    // does not. The second pattern finds no file, so none.ini is not created and the count is 1.
    EXPECT_EQ(CopyFileSet(kPatterns, from, other.Path(), false, false, "lumora"), 1);
    EXPECT_EQ(ReadFile(other.File("found.ini")), "[x]\na=1\n");
    EXPECT_FALSE(Exists(other.File("none.ini")));
}

TEST(FileSets, UnreadableTargetIsNeverTakenForEmpty)
{
    TempDir from, to;
    ASSERT_TRUE(WriteFile(from.File("Lumora.ini"), "[x]\na=1\n"));
    // A folder under the target's name exists but cannot be read as a file. If that were taken for
    // an empty target, the move could end with the source gone and no copy in its place.
    ASSERT_TRUE(fs::create_directory(P(to.File("lumora.ini"))));
    CopyFileSet(kOldFolderRules, from.Path(), to.Path(), false, true, "lumora");
    EXPECT_EQ(ReadFile(from.File("Lumora.ini")), "[x]\na=1\n");
    EXPECT_TRUE(fs::is_directory(P(to.File("lumora.ini"))));
}

TEST(FileSets, SameFolderUnderAnotherSpellingTouchesNothing)
{
    TempDir dir, links;
    ASSERT_TRUE(WriteFile(dir.File("Lumora.ini"), "[x]\na=1\n"));
    ASSERT_TRUE(WriteFile(dir.File("Lumora.db"), "database"));
    const wxString alias = links.File("alias");
    // The link lives in a second temporary folder, so the folder under test holds nothing but the
    // two data files.
    fs::create_directory_symlink(P(dir.Path()), P(alias));
    for (const wxString& spelling : {alias + "/", dir.Path() + "./", alias + "/../alias/"})
    {
        // With the prefix "Lumora" each file's target name equals its source name, so source and
        // target are the same file. A move that missed this could truncate or delete the user's
        // only copy.
        CopyFileSet(kOldFolderRules, spelling, dir.Path(), false, true, "Lumora");
        EXPECT_EQ(ReadFile(dir.File("Lumora.ini")), "[x]\na=1\n") << spelling;
        EXPECT_EQ(ReadFile(dir.File("Lumora.db")), "database") << spelling;
    }
}

TEST(FileSets, MigrationRenamesToTheVariantAndMovesBothFiles)
{
    TempDir from, to;
    ASSERT_TRUE(WriteFile(from.File("Lumora.ini"), "[x]\na=1\n"));
    ASSERT_TRUE(WriteFile(from.File("Lumora.db"), "database"));
    // The prefix applies to the target names: the old folder's Lumora.ini arrives as
    // celtrix-reha.ini, and Lumora.db likewise. The result counts the files moved.
    EXPECT_EQ(CopyFileSet(kOldFolderRules, from.Path(), to.Path(), false, true, "celtrix-reha"), 2);
    EXPECT_EQ(ReadFile(to.File("celtrix-reha.ini")), "[x]\na=1\n");
    EXPECT_EQ(ReadFile(to.File("celtrix-reha.db")), "database");
    EXPECT_FALSE(Exists(from.File("Lumora.ini")));
    EXPECT_FALSE(Exists(from.File("Lumora.db")));
}

TEST(FileSets, MissingSourceFolderCreatesNothing)
{
    TempDir root;
    const wxString target = root.File("backups/");
    // The backup folder does not exist beforehand, so finding it afterwards would mean it was
    // created with nothing to put in it.
    EXPECT_EQ(CopyFileSet(kBackupRules, root.File("gone/"), target, true, false, "lumora"), 0);
    EXPECT_FALSE(Exists(target));
}

TEST(FileSets, BackupFolderIsPrivate)
{
    TempDir data;
    ASSERT_TRUE(WriteFile(data.File("lumora.ini"), "[x]\na=1\n"));
    // The backup folder lies inside the data folder and is created by this call, so its mode is
    // the one the copy chose.
    EXPECT_TRUE(CopyNewerFiles(kBackupRules, data.Path(), data.File("backups/"), false, "lumora"));
    struct stat st = {};
    ASSERT_EQ(stat(data.File("backups").fn_str(), &st), 0);
    // The mask removes the file type bits from st_mode. Folder and copy must be open to their
    // owner alone, as they hold the user's data.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    struct stat copy = {};
    ASSERT_EQ(stat(data.File("backups/lumora.ini").fn_str(), &copy), 0);
    EXPECT_EQ(copy.st_mode & 0777, 0600u);
}

TEST(FileSets, ChangesStillInTheWalCountAsNewer)
{
    TempDir data, backups;
    ASSERT_TRUE(WriteFile(data.File("lumora.db"), "database"));
    ASSERT_TRUE(WriteFile(data.File("lumora.db-wal"), "recent changes"));
    ASSERT_TRUE(WriteFile(backups.File("lumora.db"), "old copy"));
    // By the database file alone the copy is newer (30 minutes against 60) and would be kept. The
    // log beside it is 1 minute old, and that has to count: in WAL mode SQLite writes changes
    // there first, so the main file's time can lag behind.
    SetAge(data.File("lumora.db"), 60);
    SetAge(backups.File("lumora.db"), 30);
    SetAge(data.File("lumora.db-wal"), 1);
    CopyFileSet(kOneRule, data.Path(), backups.Path(), true, false, "lumora");
    EXPECT_EQ(ReadFile(backups.File("lumora.db")), "database");
}

TEST(FileSets, RestoredDatabaseDropsTheJournalOfTheFileItReplaced)
{
    TempDir backups, data;
    ASSERT_TRUE(WriteFile(backups.File("lumora.db"), "good copy"));
    // An empty database counts as missing and is filled from the backup.
    ASSERT_TRUE(WriteFile(data.File("lumora.db"), ""));
    ASSERT_TRUE(WriteFile(data.File("lumora.db-wal"), "frames of a lost file"));
    CopyMissingFiles(kBackupRules, backups.Path(), data.Path(), false, "lumora");
    EXPECT_EQ(ReadFile(data.File("lumora.db")), "good copy");
    // SQLite looks for a database's pending changes in the -wal file beside it. This one belongs
    // to the file that was replaced, not to the restored copy, so it has to go.
    EXPECT_FALSE(Exists(data.File("lumora.db-wal")));
}

TEST(FileSets, CopierDecidesHowAFileIsCopied)
{
    TempDir data, backups;
    ASSERT_TRUE(WriteFile(data.File("lumora.ini"), "[x]\na=1\n"));
    ASSERT_TRUE(WriteFile(data.File("lumora.db"), "database"));
    ASSERT_TRUE(WriteFile(backups.File("lumora.db"), "good copy"));
    // Makes the copy older than the database, so the time test would let it be replaced and only
    // the copier's refusal can save it.
    SetAge(backups.File("lumora.db"), 60);
    // A copier that refuses the database (one found damaged) leaves its copy alone.
    CopyNewerFiles(kBackupRules, data.Path(), backups.Path(), false, "lumora",
                   [](const wxString& source, const wxString& target) {
                       // Returning false means "not copied". Database files are refused before
                       // anything is written; other files go through the normal verified copy.
                       return !source.EndsWith(".db") && CopyFileVerified(source, target);
                   });
    EXPECT_EQ(ReadFile(backups.File("lumora.ini")), "[x]\na=1\n");
    EXPECT_EQ(ReadFile(backups.File("lumora.db")), "good copy");
}

} // namespace

// A leftover's name is a data file's name, the mark .~lumora-new-, exactly six letters or digits,
// and optionally -journal or -wal. The rows marked false each miss one of these parts or belong to
// another file, so a looser match would delete something of the user's.
TEST(FileSets, LeftoversOfAnInterruptedCopyGoAndNothingElse)
{
    TempDir dir;
    struct Entry
    {
        const char* name;
        bool leftover;
    } entries[] = {
        {"celtrix-reha.db.~lumora-new-Ab3xY9", true},
        {"celtrix-reha.db.~lumora-new-Ab3xY9-journal", true},
        {"celtrix-reha.db.~lumora-new-q1W2e3-wal", true},
        {"celtrix-reha.ini.~lumora-new-ZZZZZZ", true},
        {"celtrix-reha.db", false},
        {"celtrix-reha.ini", false},
        {"celtrix-reha.db-journal", false},              // the database's own journal
        {"celtrix-reha.db.~lumora-new-old", false},      // not six characters
        {"celtrix-reha.db.~lumora-new-Ab3xY9x", false},  // seven
        {"celtrix-reha.db.~lumora-new-Ab-xY9", false},   // not a fresh name's characters
        {"lumora.db.~lumora-new-Ab3xY9", false},         // another variant's
        {"notes.txt.~lumora-new-Ab3xY9", false},
        // A user's own copies, however much they look like the unmarked names of older versions.
        {"celtrix-reha.db.backup", false},
        {"celtrix-reha.ini.before", false},
        {"celtrix-reha.db.orig12", false},
        {"celtrix-reha.db.mine01-journal", false},
        {"celtrix-reha.db.Ab3xY9", false},
    };
    for (const Entry& e : entries)
        ASSERT_TRUE(WriteFile(dir.File(e.name), "x"));
    // "Folder" has six letters, so this name fits the pattern completely and only its being a
    // folder keeps it.
    ASSERT_TRUE(fs::create_directory(P(dir.File("celtrix-reha.db.~lumora-new-Folder"))));
    // The four entries marked as leftovers; the folder is not counted.
    EXPECT_EQ(RemoveLeftoverCopies(kBackupRules, dir.Path(), "celtrix-reha"), 4);
    for (const Entry& e : entries)
        EXPECT_EQ(Exists(dir.File(e.name)), !e.leftover) << e.name;
    EXPECT_TRUE(Exists(dir.File("celtrix-reha.db.~lumora-new-Folder"))) << "a folder is never taken for a leftover";
}

// Ties the two sides together: the temporary name that ReplacingFile picks has to fit the pattern
// RemoveLeftoverCopies looks for. A change to one without the other would leave half-written files
// behind for good.
TEST(FileSets, TheNameAReplacingFileIsWrittenUnderCountsAsALeftover)
{
    TempDir dir;
    ASSERT_TRUE(WriteFile(dir.File("celtrix-reha.db.backup"), "mine"));
    platform::ReplacingFile file(dir.File("celtrix-reha.db"));
    ASSERT_TRUE(file.IsOk());
    ASSERT_TRUE(file.Write("half", 4));
    // Read while the file is still being written and has not yet replaced its target, which is the
    // state an interrupted run leaves behind.
    const wxString temp = file.TempPath();
    ASSERT_TRUE(Exists(temp));
    // What a kill during the write leaves: the fresh file, which the next start removes.
    EXPECT_EQ(RemoveLeftoverCopies(kBackupRules, dir.Path(), "celtrix-reha"), 1);
    EXPECT_FALSE(Exists(temp)) << temp;
    EXPECT_EQ(ReadFile(dir.File("celtrix-reha.db.backup")), "mine");
}
