/*
 * Copies sets of named files between two folders, steered by rule tables whose last rule has an
 * empty source name. CopyFileSet turns each rule into file names, gathers facts about source and
 * target, decides whether to copy, and hands the pair to CopyFileVerified or the caller's copier.
 * After a successful copy it clears the target's old journals and, for a move, deletes the source,
 * in that order. CopyMissingFiles and CopyNewerFiles run it under a busy cursor and differ in the
 * time test. RemoveLeftoverCopies reads the same tables to find temporary files by their targets'
 * names. The constant tables are the only state shared between calls.
 */
#include "app/filesets.h"

#include <filesystem>
#include <optional>
#include <vector>

#include <wx/app.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "app/checksum.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

// A threshold of 1 means that a source needs at least 2 bytes to be copied, and that a target of 0
// bytes counts as empty. The -1 of the end rule is not used, because the loops stop at its source
// name.
const FileCopyRule kProgramFolderRules[] = {
    {"#FILENAMEPREFIX#.ini", "#FILENAMEPREFIX#.ini", 1},
    {"", "", -1},
};

// The old fixed names change on the way: with the prefix "abc" the old database arrives as
// "abc.db".
const FileCopyRule kOldFolderRules[] = {
    {"Lumora.ini", "#FILENAMEPREFIX#.ini", 1},
    {"Lumora.db", "#FILENAMEPREFIX#.db", 1},
    {"", "", -1},
};

const FileCopyRule kBackupRules[] = {
    {"#FILENAMEPREFIX#.ini", "#FILENAMEPREFIX#.ini", 1},
    {"#FILENAMEPREFIX#.db", "#FILENAMEPREFIX#.db", 1},
    {"", "", -1},
};

namespace {

fs::path PathOf(const wxString& s)
{
    return fs::path(std::string(s.fn_str()));
}

// Keeps "missing" apart from "there but unusable": a missing file has exists false, an unreadable
// one has exists true and length -1. CopyFileSet fills the first as a target but leaves the second
// to the time test.
struct FileFacts
{
    bool exists = false;
    std::optional<fs::file_time_type> time;
    int64_t length = -1; // -1: cannot be read
};

FileFacts FactsOf(const wxString& path)
{
    FileFacts f;
    std::error_code ec;
    const fs::path p = PathOf(path);
    // symlink_status does not follow a link, so a link that points nowhere still counts as
    // existing.
    f.exists = fs::exists(fs::symlink_status(p, ec));
    if (!f.exists)
        return f;
    // The time stays unset on failure. For a target, CopyFileSet then takes any known source time
    // as newer.
    const auto t = fs::last_write_time(p, ec);
    if (!ec)
        f.time = t;
    f.length = platform::RegularFileSize(path);
    if (f.length >= 0 && !platform::HasAccess(path, platform::ACCESS_READ))
        f.length = -1;
    return f;
}

// A database in WAL mode keeps its latest changes in "-wal" until a checkpoint: they count
// as a change of the database.
std::optional<fs::file_time_type> SourceTime(const wxString& path, const FileFacts& facts)
{
    std::error_code ec;
    const auto wal = fs::last_write_time(PathOf(path + "-wal"), ec);
    if (ec)
        return facts.time;
    // The later of the two times: a database of 10:00 with a "-wal" of 10:05 counts as 10:05. If
    // the database's own time is unknown, the journal's time stands alone.
    return facts.time && *facts.time > wal ? *facts.time : wal;
}

bool SameFolder(const wxString& a, const wxString& b)
{
    if (a == b)
        return true;
    std::error_code ec1, ec2;
    // Compares the folders themselves, not their spelling, so a link or an extra "/" is seen
    // through. An error, as when the target does not exist yet, counts as different.
    return fs::equivalent(PathOf(a), PathOf(b), ec1) && !ec1;
}

// A journal left beside the file that a copy replaced belongs to the old file; SQLite would
// apply it to the new one.
void RemoveStaleJournals(const wxString& target)
{
    for (const char* suffix : {"-wal", "-shm", "-journal"})
    {
        std::error_code ec;
        // The error code form does not throw, so a journal that is not there is simply passed
        // over.
        fs::remove(PathOf(target + suffix), ec);
    }
}

} // namespace

// Sums up the bytes while they pass from source to target, then reads the target again after
// Commit and compares checksum and length. A failure in any step gives false, which makes
// CopyFileSet keep the source.
bool CopyFileVerified(const wxString& source, const wxString& target)
{
    platform::ReplacingFile out(target, 0600);
    uint32_t crc = 0;
    int64_t length = 0;
    const bool read = platform::ReadRegularFile(source, [&](const void* data, size_t n) {
        crc = UpdateCrc32(data, n, crc);
        length += static_cast<int64_t>(n);
        return out.Write(data, n);
    });
    if (!read || !out.Commit())
        return false;
    uint32_t back = 0;
    int64_t backLength = 0;
    const bool reread = platform::ReadRegularFile(target, [&](const void* data, size_t n) {
        back = UpdateCrc32(data, n, back);
        backLength += static_cast<int64_t>(n);
        return true;
    });
    return reread && back == crc && backLength == length;
}

int CopyFileSet(const FileCopyRule* rules, const wxString& sourceDir, const wxString& targetDir, bool timeTest,
                bool move, const wxString& prefix, const FileCopier& copier)
{
    // Both folders need their trailing separator, because file names are appended to them directly
    // below.
    if (!rules || sourceDir.empty() || targetDir.empty() || !wxDir::Exists(sourceDir))
        return 0;
    if (SameFolder(sourceDir, targetDir))
        return 0;
    if (!wxDir::Exists(targetDir) && !platform::MakeDirs(targetDir, 0700))
        return 0;

    int copied = 0;
    for (const FileCopyRule* rule = rules; rule->sourceName && *rule->sourceName; ++rule)
    {
        wxString pattern = wxString::FromUTF8(rule->sourceName);
        pattern.Replace("#FILENAMEPREFIX#", prefix);
        wxString targetName = wxString::FromUTF8(rule->targetName);
        targetName.Replace("#FILENAMEPREFIX#", prefix);

        wxArrayString matches;
        if (!wxIsWild(pattern))
        {
            // One look-up instead of a stat of every entry: the program's own folder may be
            // /usr/bin.
            if (wxFileName::FileExists(sourceDir + pattern))
                matches.push_back(pattern);
        }
        else
        {
            // All names are collected before the first copy, so that deleting moved sources cannot
            // disturb the running enumeration.
            wxDir dir(sourceDir);
            wxString name;
            for (bool more = dir.IsOpened() && dir.GetFirst(&name, pattern, wxDIR_FILES | wxDIR_HIDDEN); more;
                 more = dir.GetNext(&name))
                matches.push_back(name);
        }
        for (const wxString& name : matches)
        {
            const wxString source = sourceDir + name;
            const wxString target = targetDir + targetName;
            const FileFacts src = FactsOf(source);
            if (!src.exists || src.length < 0)
                continue; // not a regular file we can read
            const FileFacts dst = FactsOf(target);
            const int64_t threshold = rule->sizeThreshold;
            // A target that cannot be read is not empty; one that is missing counts as 0 bytes.
            const int64_t targetLength = dst.exists ? dst.length : 0;
            // With a threshold of 1, a missing or 0-byte target is empty and one of 1 byte is not.
            // The test for >= 0 keeps an unreadable target (-1) from passing as empty.
            const bool targetEmpty = targetLength >= 0 && targetLength < threshold;
            if (src.length <= threshold)
                continue; // never put an empty (or nearly empty) file in place of a copy
            bool copy = targetEmpty;
            if (!copy && timeTest && dst.exists)
            {
                const auto srcTime = SourceTime(source, src);
                // Equal times do not copy. Without a source time nothing is copied either, since
                // nothing shows that the source is newer.
                copy = srcTime && (!dst.time || *srcTime > *dst.time);
            }
            if (!copy)
                continue;
            const bool ok = copier ? copier(source, target) : CopyFileVerified(source, target);
            if (!ok)
                continue; // the source stays, whatever was asked
            ++copied;
            RemoveStaleJournals(target);
            if (move)
                wxRemoveFile(source);
        }
    }
    return copied;
}

namespace {

// Pairs the busy cursor with a scope: the destructor ends it only if the constructor began it, so
// the calls stay balanced on every way out.
class BusyIfShown
{
public:
    BusyIfShown()
    {
        // The console base first: the copies also run where the application has no windows.
        auto* app = dynamic_cast<wxApp*>(wxAppConsole::GetInstance());
        m_busy = app && app->GetTopWindow();
        if (m_busy)
            wxBeginBusyCursor();
    }
    ~BusyIfShown()
    {
        if (m_busy)
            wxEndBusyCursor();
    }

private:
    bool m_busy = false;
};

} // namespace

// The number of files copied is dropped; the result is true also when nothing needed copying.
bool CopyMissingFiles(const FileCopyRule* rules, const wxString& sourceDir, const wxString& targetDir, bool move,
                      const wxString& prefix)
{
    BusyIfShown busy;
    CopyFileSet(rules, sourceDir, targetDir, false, move, prefix);
    return true;
}

bool CopyNewerFiles(const FileCopyRule* rules, const wxString& sourceDir, const wxString& targetDir, bool move,
                    const wxString& prefix, const FileCopier& copier)
{
    BusyIfShown busy;
    CopyFileSet(rules, sourceDir, targetDir, true, move, prefix, copier);
    return true;
}


// rules must not be null here; an empty folder name would become "/".
int RemoveLeftoverCopies(const FileCopyRule* rules, const wxString& folder, const wxString& prefix)
{
    wxString dir = folder;
    if (!dir.EndsWith("/"))
        dir += "/";
    std::vector<wxString> names;
    for (const FileCopyRule* rule = rules; rule->sourceName[0] != '\0'; ++rule)
    {
        wxString name = wxString::FromUTF8(rule->targetName);
        name.Replace("#FILENAMEPREFIX#", prefix);
        names.push_back(name);
    }
    std::vector<wxString> leftovers;
    platform::ListFolder(dir, [&](const platform::FolderEntry& entry) {
        // A link to a folder goes on to the name test like a file; fs::remove would delete the
        // link, not the folder behind it.
        if (entry.folder && !entry.link)
            return;
        for (const wxString& name : names)
            if (platform::IsReplacingFileOf(entry.name, name))
                leftovers.push_back(entry.name);
    });
    // Deleting starts after the listing has ended. Only real removals count, so a name collected
    // twice is counted once.
    int removed = 0;
    for (const wxString& name : leftovers)
    {
        std::error_code ec;
        if (fs::remove(PathOf(dir + name), ec))
            ++removed;
    }
    return removed;
}
