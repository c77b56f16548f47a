#pragma once
// Copying files that come from outside (a connected drive) into the user's folders: what is
// at a path is looked at without following links, a copy goes in pieces so that the caller
// can show progress and stop between them, and it appears under its final name only when
// complete, never in place of a file that is there.
#include <cstddef>
#include <cstdint>

#include <wx/string.h>

namespace platform {

enum EntryType { ENTRY_NONE = 0, ENTRY_FILE = 1, ENTRY_FOLDER = 2, ENTRY_OTHER = 3 };

// What is at path itself (a link is ENTRY_OTHER, as are FIFOs, sockets and devices).
struct EntryInfo
{
    EntryType type = ENTRY_NONE;
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
};
EntryInfo InspectEntry(const wxString& path);

// Whether both are regular files (links not followed) with the same bytes.
bool SameFileContent(const wxString& a, const wxString& b);

// One copy of the regular file source into folder. It is written under a fresh hidden name
// there, with mode 0666 less the umask (never the source's bits), and renamed to its name by
// CommitAs. Dropped without a commit, nothing of it stays.
class PieceCopy
{
public:
    // source must be a regular file: a link, a FIFO or a device is refused without blocking.
    PieceCopy(const wxString& source, const wxString& folder);
    ~PieceCopy();
    PieceCopy(const PieceCopy&) = delete;
    PieceCopy& operator=(const PieceCopy&) = delete;

    bool IsOk() const { return m_in >= 0 && (m_out >= 0 || m_closed) && !m_failed; }
    // Copies up to maxBytes more; false once reading or writing failed (a full disk).
    bool Step(size_t maxBytes);
    bool Done() const { return m_done; }
    int64_t Copied() const { return m_copied; }
    // The fresh file being written, while there is one.
    const wxString& TempPath() const { return m_temp; }
    // Flushes and gives the complete copy the name, unless something is there:
    // RENAME_DONE, RENAME_TARGET_EXISTS (try another name) or RENAME_FAILED (files.h).
    int CommitAs(const wxString& name);

private:
    void Discard();

    int m_in = -1;
    int m_out = -1;
    wxString m_folder, m_temp;
    int64_t m_copied = 0;
    bool m_done = false;
    bool m_failed = false;
    bool m_closed = false; // flushed and closed; the fresh name is still ours
};

} // namespace platform
