#pragma once
// Plain file calls of the program. A file that replaces another is written beside its target
// under a fresh name made with O_EXCL, flushed to the disk and renamed over the target: a
// reader never sees half a file, a crash leaves the old file whole, and a link planted at the
// target or at the temporary name is replaced, never followed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include <wx/string.h>

namespace platform {

// What a replacing file's fresh name carries between its target's name and six random letters:
// no user names a file so, so the start can remove what a killed writer left without ever
// taking a user's own "lumora.db.backup" for it.
inline constexpr char kReplacingFileMarker[] = ".~lumora-new-";
// Whether entry (a bare file name) is a fresh name of a replacing file of name, or a journal
// SQLite kept beside one.
bool IsReplacingFileOf(const wxString& entry, const wxString& name);

// A file written in pieces that takes the place of target only when committed.
class ReplacingFile
{
public:
    // The new file gets mode exactly (the umask does not apply).
    explicit ReplacingFile(const wxString& target, int mode = 0600);
    // Removes the temporary file unless it was committed.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    bool IsOk() const { return m_fd >= 0 && !m_failed; }
    bool Write(const void* data, size_t length);
    // The temporary file's name, for a writer that opens it by name itself (SQLite's backup);
    // it must be done with the file before Commit.
    wxString TempPath() const { return wxString(m_temp.c_str(), wxConvFile); }
    // Flushes, closes and renames over the target. False leaves the target as it was.
    bool Commit();

private:
    void Discard();

    wxString m_target;
    std::string m_temp;
    int m_fd = -1;
    bool m_failed = false;
};

// The whole file in one call.
bool ReplaceFile(const wxString& target, const void* data, size_t length, int mode = 0600);

// Creates path empty with mode when nothing is there; an existing file or link stays untouched.
bool CreateNewFile(const wxString& path, int mode = 0600);
// Creates path for writing with mode only when nothing is there (O_EXCL: a planted file or
// link fails it, never followed); the open descriptor, or -1. The caller closes it.
int OpenNewFile(const wxString& path, int mode = 0600);
// Sets the mode of the regular file at path (not a link).
bool SetFileMode(const wxString& path, int mode);
// Writes every byte to the open descriptor (interrupted writes are resumed); false on failure.
bool WriteAll(int fd, const void* data, size_t length);
// Appends the bytes, creating the file with mode when it is missing.
bool AppendToFile(const wxString& path, const void* data, size_t length, int mode = 0600);

// Size of the regular file at path, links not followed; -1 for anything else.
int64_t RegularFileSize(const wxString& path);
// Size and modification time (whole seconds) of the regular file at path, links followed, in
// one stat; false for anything else.
bool RegularFileSizeAndTime(const wxString& path, int64_t& size, int64_t& seconds);
// Device, inode, size and change time of the file at path (links followed) as one line of
// text, which changes whenever the file is written or replaced; empty when there is none.
std::string FileIdentity(const wxString& path);
// Hands the regular file at path (not a link) to chunk piece by piece. False when it cannot be
// opened or read, or when chunk returns false.
bool ReadRegularFile(const wxString& path, const std::function<bool(const void* data, size_t length)>& chunk);

// Reads the whole file (links followed) into bytes. A missing file gives true with exists
// false and no bytes; a file that is there but cannot be read gives false.
bool ReadFileBytes(const wxString& path, std::string& bytes, bool& exists);

// Writes a few bytes to probePath, reads them back and removes it: whether the folder really
// takes files (a read-only mount or a full disk says no where permissions say yes).
bool CanWriteAndReadBack(const wxString& probePath);

// Renames without ever replacing what is at the target (renameat2 with RENAME_NOREPLACE), so
// no check-then-rename race can lose a file.
enum RenameResult { RENAME_DONE = 0, RENAME_TARGET_EXISTS = 1, RENAME_FAILED = 2 };
int RenameNoReplace(const wxString& from, const wxString& to);

// One entry of a folder listing. For a link, folder describes its target.
struct FolderEntry
{
    wxString name;
    bool folder = false;
    bool link = false;
};
// Hands each entry of folder other than "." and ".." to each. The listing's own type is
// trusted; only links (followed once) and entries of unknown type are looked at on disk.
// False when the folder cannot be opened.
bool ListFolder(const wxString& folder, const std::function<void(const FolderEntry& entry)>& each);

// access(2) for the calling user; modes is any of these or'ed together.
enum AccessMode { ACCESS_READ = 4, ACCESS_WRITE = 2, ACCESS_EXECUTE = 1 };
bool HasAccess(const wxString& path, int modes);

} // namespace platform
