/*
 * Inspects files without following a final link, compares them, and copies one piece by piece
 * under a temporary name. A PieceCopy opens both ends when constructed; the caller then repeats
 * Step until Done and calls CommitAs, which flushes, closes and renames. A failed read, write,
 * flush or rename discards the temporary file and ends that copy for good, while a taken name
 * leaves it ready for another CommitAs.
 */
#include "platform/filecopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "platform/files.h"

namespace platform {

namespace {

int OpenRegularForReading(const wxString& path)
{
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(path.fn_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    // The open descriptor is checked, not the path, so the file tested is the very one read later.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
    {
        ::close(fd);
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

ssize_t ReadSome(int fd, void* buffer, size_t length)
{
    for (;;)
    {
        const ssize_t n = ::read(fd, buffer, length);
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

// Reads until the buffer is full or the file ends, since one read may return less. SameFileContent
// relies on this to keep its two files in step.
bool ReadFull(int fd, char* buffer, size_t length, size_t& got)
{
    got = 0;
    while (got < length)
    {
        const ssize_t n = ReadSome(fd, buffer + got, length - got);
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

EntryInfo InspectEntry(const wxString& path)
{
    EntryInfo info;
    struct stat st;
    // A failed lstat, whatever its cause, is reported as ENTRY_NONE.
    if (path.empty() || ::lstat(path.fn_str(), &st) != 0)
        return info;
    info.type = S_ISREG(st.st_mode) ? ENTRY_FILE : S_ISDIR(st.st_mode) ? ENTRY_FOLDER : ENTRY_OTHER;
    info.device = st.st_dev;
    info.inode = st.st_ino;
    info.size = st.st_size;
    return info;
}

bool SameFileContent(const wxString& a, const wxString& b)
{
    const EntryInfo ia = InspectEntry(a), ib = InspectEntry(b);
    if (ia.type != ENTRY_FILE || ib.type != ENTRY_FILE || ia.size != ib.size)
        return false;
    const int fa = OpenRegularForReading(a);
    const int fb = fa >= 0 ? OpenRegularForReading(b) : -1;
    bool same = fa >= 0 && fb >= 0;
    std::vector<char> ba(1 << 16), bb(1 << 16);
    while (same)
    {
        size_t na = 0, nb = 0;
        // Two files of 100,000 bytes compare as 65,536, then 34,464, then 0 bytes, which ends the
        // loop with same still true.
        if (!ReadFull(fa, ba.data(), ba.size(), na) || !ReadFull(fb, bb.data(), bb.size(), nb) || na != nb ||
            std::memcmp(ba.data(), bb.data(), na) != 0)
            same = false;
        else if (na == 0)
            break;
    }
    if (fa >= 0)
        ::close(fa);
    if (fb >= 0)
        ::close(fb);
    return same;
}

// On an early return a descriptor stays at -1, so IsOk is false and Step and CommitAs refuse to
// work.
PieceCopy::PieceCopy(const wxString& source, const wxString& folder)
{
    m_in = OpenRegularForReading(source);
    if (m_in < 0)
        return;
    if (folder.empty())
        return;
    m_folder = folder;
    // CommitAs appends the bare name to m_folder, so the slash must be there.
    if (!m_folder.EndsWith("/"))
        m_folder += '/';
    std::random_device random;
    for (int attempt = 0; attempt < 100 && m_out < 0; ++attempt)
    {
        char name[40];
        std::snprintf(name, sizeof name, ".import-%08x%08x.part", random(), random());
        const wxString temp = m_folder + name;
        // 0666: the umask decides, as for any file the user makes; nothing is executable.
        m_out = ::open(temp.fn_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_out >= 0)
            m_temp = temp;
        else if (errno != EEXIST)
            break;
    }
}

PieceCopy::~PieceCopy()
{
    Discard();
    if (m_in >= 0)
        ::close(m_in);
}

void PieceCopy::Discard()
{
    if (m_out >= 0)
        ::close(m_out);
    m_out = -1;
    // m_temp is emptied after a successful rename, so the destructor's call here leaves the
    // committed file alone.
    if (!m_temp.empty())
        ::unlink(m_temp.fn_str());
    m_temp.clear();
    m_failed = true;
}

bool PieceCopy::Step(size_t maxBytes)
{
    if (!IsOk())
        return false;
    // Shared by the copies on one thread; nothing in it is needed after a Step returns.
    static thread_local std::vector<char> buffer(1 << 16);
    size_t left = maxBytes;
    while (left > 0 && !m_done)
    {
        const ssize_t n = ReadSome(m_in, buffer.data(), std::min(left, buffer.size()));
        if (n < 0 || (n > 0 && !WriteAll(m_out, buffer.data(), static_cast<size_t>(n))))
        {
            Discard();
            return false;
        }
        // The end shows only as a read of 0 bytes. A file of exactly maxBytes therefore needs a
        // second Step before Done is true.
        if (n == 0)
            m_done = true;
        m_copied += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

int PieceCopy::CommitAs(const wxString& name)
{
    if (!IsOk() || !m_done || name.empty())
        return RENAME_FAILED;
    if (!m_closed)
    {
        // A full disk may show only here; a copy that did not reach the disk is no copy.
        const bool synced = ::fsync(m_out) == 0;
        const bool closed = ::close(m_out) == 0;
        m_out = -1;
        m_closed = true;
        if (!synced || !closed)
        {
            Discard();
            return RENAME_FAILED;
        }
    }
    // When the name is taken, m_temp and m_closed stay set: the next call skips the flush and just
    // tries its own name.
    const int result = RenameNoReplace(m_temp, m_folder + name);
    if (result == RENAME_DONE)
        m_temp.clear();
    else if (result == RENAME_FAILED)
        Discard();
    return result;
}

} // namespace platform
