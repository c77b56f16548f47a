/*
 * Wraps the POSIX calls for replacing, creating, appending, reading, measuring, renaming and
 * listing files. ReplacingFile is the piece with state: data goes to a temporary file beside the
 * target, and Commit renames it over the target, so readers find either the old content or the
 * new. Write must come before Commit, and an earlier failure makes Commit discard the file. The
 * free functions keep nothing between calls and differ chiefly in whether they follow links and
 * accept files that are not regular.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace platform {

bool WriteAll(int fd, const void* data, size_t length)
{
    const auto* p = static_cast<const unsigned char*>(data);
    while (length > 0)
    {
        const ssize_t n = ::write(fd, p, length);
        if (n < 0 && errno == EINTR)
            continue;
        // A result of 0 counts as failure, since retrying it could loop forever.
        if (n <= 0)
            return false;
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

ReplacingFile::ReplacingFile(const wxString& target, int mode) : m_target(target)
{
    const wxCharBuffer name = target.fn_str();
    if (target.empty() || !name.data())
        return;
    // Kept beside the target because rename cannot cross file systems; mkostemp fills in the six
    // X's.
    m_temp = std::string(name.data()) + kReplacingFileMarker + "XXXXXX";
    // mkostemp creates with O_EXCL and mode 0600: nothing planted at the name is followed.
    m_fd = mkostemp(m_temp.data(), O_CLOEXEC);
    if (m_fd < 0)
    {
        m_temp.clear();
        return;
    }
    // fchmod ignores the umask, so the file gets exactly these bits. If it fails, Commit will
    // refuse rather than publish the wrong mode.
    if ((mode & 07777) != 0600 && fchmod(m_fd, mode & 07777) != 0)
        m_failed = true;
}

ReplacingFile::~ReplacingFile()
{
    Discard();
}

void ReplacingFile::Discard()
{
    // Each step is skipped once done, so the destructor may call this again after Commit.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (!m_temp.empty())
        ::unlink(m_temp.c_str());
    m_temp.clear();
}

bool ReplacingFile::Write(const void* data, size_t length)
{
    if (!IsOk())
        return false;
    // A failed write sticks: a partly written file can no longer be committed.
    if (length > 0 && !WriteAll(m_fd, data, length))
        m_failed = true;
    return !m_failed;
}

bool ReplacingFile::Commit()
{
    if (!IsOk())
    {
        Discard();
        return false;
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    const bool synced = ::fsync(m_fd) == 0;
    const bool closed = ::close(m_fd) == 0;
    // Cleared even if close failed, so that Discard does not close a number that may since belong
    // to another file.
    m_fd = -1;
    if (!synced || !closed || ::rename(m_temp.c_str(), m_target.fn_str()) != 0)
    {
        Discard();
        return false;
    }
    m_temp.clear();
    return true;
}

// Recognises leftovers by name alone: after the name and marker, "a1B2c3" and "a1B2c3-wal" match,
// "a1B2c" does not.
bool IsReplacingFileOf(const wxString& entry, const wxString& name)
{
    wxString rest;
    if (!entry.StartsWith(name + kReplacingFileMarker, &rest))
        return false;
    // SQLite's journals beside a database written under the fresh name.
    for (const char* journal : {"-journal", "-wal", "-shm"})
        if (rest.EndsWith(journal, &rest))
            break;
    if (rest.length() != 6)
        return false;
    // The ASCII test comes first because wxIsalnum also accepts letters of other scripts, which
    // mkostemp does not produce.
    for (wxUniChar c : rest)
        if (!(c < 0x80 && wxIsalnum(c)))
            return false;
    return true;
}

bool ReplaceFile(const wxString& target, const void* data, size_t length, int mode)
{
    ReplacingFile file(target, mode);
    // If either step fails, the temporary file is removed and the target keeps its old content.
    return file.Write(data, length) && file.Commit();
}

bool CreateNewFile(const wxString& path, int mode)
{
    // O_EXCL makes an existing file a failure, so its content is not touched.
    const int fd = ::open(path.fn_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Returns the open descriptor, which the caller must close, or -1 with errno set.
int OpenNewFile(const wxString& path, int mode)
{
    return ::open(path.fn_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

bool SetFileMode(const wxString& path, int mode)
{
    // A link at the path fails the open, and fchmod acts on the file just checked even if the path
    // changes meanwhile.
    const int fd = ::open(path.fn_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fchmod(fd, mode) == 0;
    ::close(fd);
    return ok;
}

bool AppendToFile(const wxString& path, const void* data, size_t length, int mode)
{
    // mode matters only when the file is created. O_APPEND puts each write at the current end,
    // even with other writers.
    const int fd = ::open(path.fn_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, data, length);
    // close comes first in the expression so that it also runs after a failed write.
    return ::close(fd) == 0 && written;
}

int64_t RegularFileSize(const wxString& path)
{
    struct stat st;
    if (::lstat(path.fn_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return st.st_size;
}

bool RegularFileSizeAndTime(const wxString& path, int64_t& size, int64_t& seconds)
{
    struct stat st;
    // stat follows links, unlike RegularFileSize: a link to a regular file is accepted here.
    if (::stat(path.fn_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    size = st.st_size;
    seconds = st.st_mtime;
    return true;
}

std::string FileIdentity(const wxString& path)
{
    struct stat st{};
    if (::stat(path.fn_str(), &st) != 0)
        return {};
    // Device 2049, inode 12, 300 bytes, changed at 10 s and 5 ns gives "2049 12 300 10.5". The
    // nanoseconds are not padded, so compare the text as a whole.
    return std::to_string(st.st_dev) + ' ' + std::to_string(st.st_ino) + ' ' + std::to_string(st.st_size) + ' ' +
           std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec);
}

// Hands everything left to read from fd to chunk; false on a read error or when chunk says so.
static bool ReadChunks(int fd, const std::function<bool(const void* data, size_t length)>& chunk)
{
    char buf[65536];
    for (;;)
    {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!chunk(buf, static_cast<size_t>(n)))
            return false;
    }
}

// False may come after some chunks were delivered, so the caller must drop partial results. A
// chunk that stops early also makes the result false.
bool ReadRegularFile(const wxString& path, const std::function<bool(const void* data, size_t length)>& chunk)
{
    const int fd = ::open(path.fn_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    const bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ReadChunks(fd, chunk);
    ::close(fd);
    return ok;
}

// A missing file counts as success with exists false. Content is appended to bytes, so a caller
// wanting just this file passes an empty string.
bool ReadFileBytes(const wxString& path, std::string& bytes, bool& exists)
{
    exists = false;
    const int fd = ::open(path.fn_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    exists = true;
    const bool ok = ReadChunks(fd, [&bytes](const void* data, size_t length) {
        bytes.append(static_cast<const char*>(data), length);
        return true;
    });
    ::close(fd);
    return ok;
}

bool CanWriteAndReadBack(const wxString& probePath)
{
    const uint32_t written = static_cast<uint32_t>(time(nullptr));
    // Starts as the complement, so a failed reopen or short read cannot pass for a match.
    uint32_t read = ~written;
    // An existing file at probePath is overwritten and then deleted; the path must be one reserved
    // for this test.
    int fd = ::open(probePath.fn_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const bool ok = ::pwrite(fd, &written, sizeof written, 0) == sizeof written;
    ::close(fd);
    fd = ok ? ::open(probePath.fn_str(), O_RDONLY | O_CLOEXEC) : -1;
    if (fd >= 0)
    {
        if (::pread(fd, &read, sizeof read, 0) != sizeof read)
            read = ~written;
        ::close(fd);
    }
    ::unlink(probePath.fn_str());
    return read == written;
}

bool HasAccess(const wxString& path, int modes)
{
    int how = 0;
    if (modes & ACCESS_READ)
        how |= R_OK;
    if (modes & ACCESS_WRITE)
        how |= W_OK;
    if (modes & ACCESS_EXECUTE)
        how |= X_OK;
    // No mode bits at all asks merely whether the path exists.
    return ::access(path.fn_str(), how == 0 ? F_OK : how) == 0;
}

} // namespace platform

namespace platform {

int RenameNoReplace(const wxString& from, const wxString& to)
{
    if (::renameat2(AT_FDCWD, from.utf8_str(), AT_FDCWD, to.utf8_str(), RENAME_NOREPLACE) == 0)
        return RENAME_DONE;
    if (errno == EEXIST)
        return RENAME_TARGET_EXISTS;
    // File systems without the flag: a check right before the rename.
    if (errno == EINVAL || errno == ENOSYS)
    {
        struct stat st;
        // lstat also finds a dangling link, which therefore counts as a taken name.
        if (::lstat(to.utf8_str(), &st) == 0)
            return RENAME_TARGET_EXISTS;
        return ::rename(from.utf8_str(), to.utf8_str()) == 0 ? RENAME_DONE : RENAME_FAILED;
    }
    return RENAME_FAILED;
}

bool ListFolder(const wxString& folder, const std::function<void(const FolderEntry& entry)>& each)
{
    DIR* dir = ::opendir(folder.fn_str());
    if (!dir)
        return false;
    // The descriptor belongs to dir and is closed with it; lookups relative to it do not depend on
    // the folder's path.
    const int fd = dirfd(dir);
    // Reused for each entry: a callback must copy what it wants to keep.
    FolderEntry entry;
    while (const dirent* e = ::readdir(dir))
    {
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        unsigned char type = e->d_type;
        struct stat st;
        // Some file systems do not report types in the listing, which costs a stat per entry.
        if (type == DT_UNKNOWN)
        {
            if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // gone since the listing
            type = S_ISLNK(st.st_mode) ? DT_LNK : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
        }
        entry.name = wxString(name, *wxConvFileName);
        if (entry.name.empty())
            continue; // not readable in the file-name encoding
        entry.link = type == DT_LNK;
        // A link is followed here to see whether it leads to a folder; a dangling one gives false.
        entry.folder = entry.link ? ::fstatat(fd, name, &st, 0) == 0 && S_ISDIR(st.st_mode) : type == DT_DIR;
        each(entry);
    }
    ::closedir(dir);
    return true;
}

} // namespace platform
