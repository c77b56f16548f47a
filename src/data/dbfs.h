#pragma once
// "dbfs:" locations: the data blob of one row of attachments or related_items as a file of the
// virtual file system, e.g. "dbfs:attachments/12/report.pdf" (the name after the id only gives
// the MIME type). No other table can be named, and the id is bound, so a location (which may
// come from received HTML) never adds to the SQL.
#include <wx/filesys.h>

class dbFSHandler : public wxFileSystemHandler
{
public:
    bool CanOpen(const wxString& location) override;
    // A new file (owned by the caller) or null when the location names no row.
    wxFSFile* OpenFile(wxFileSystem& fs, const wxString& location) override;
    // dbfs locations cannot be listed.
    wxString FindFirst(const wxString& pattern, int flags = 0) override { return wxString(); }
    wxString FindNext() override { return wxString(); }
};

// A file over a copy of the row's blob. The stream owns that copy, since readers such as the
// archive handler keep the stream after deleting the file. A row with an empty or NULL blob
// gives an empty stream.
class dbFSFile : public wxFSFile
{
public:
    // Takes over data, a block from malloc (may be null).
    dbFSFile(void* data, int length, const wxString& location);
};

// Registers one dbFSHandler with wxFileSystem unless one is there already.
void RegisterDbfsHandler();
