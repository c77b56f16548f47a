#pragma once
// Importing web shortcuts as bookmarks: the "*.url" files of another system's favourites and
// freedesktop link entries ("*.desktop" with Type=Link), found in a folder the user names.
// The scan is a plain function of the folder; the dialog lists what it found, unticked, and
// appends the ticked ones to the bookmarks.
#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/vlbox.h>

#include "app/configwriter.h"

struct BookmarkImportEntry
{
    bool ticked = false;
    wxString name; // the file name without folder and extension; label and title of the bookmark
    wxString url;
};

// The shortcut files are outside input: what the scan reads at most.
constexpr int64_t kMaxShortcutFileBytes = 64 * 1024;
constexpr int kMaxShortcutFiles = 10000;

// The address a shortcut file's text names: "InternetShortcut/URL" of a "*.url" file, or
// "Desktop Entry/URL" of a link entry whose Type is Link. The text may be UTF-8 (else Latin-1)
// or carry a UTF-8, UTF-16 or UTF-32 byte order mark. Empty when it names none.
wxString ReadShortcutUrl(const std::string& bytes, bool desktopEntry);

// The shortcuts below folder (sub-folders and hidden files included, links not followed) that
// point to an "http:" or "https:" address (any letter case) for which isBookmark says no; each
// address once, the first in path order winning. Files larger than kMaxShortcutFileBytes or
// unreadable are skipped; at most kMaxShortcutFiles files are read. Sorted by path.
std::vector<BookmarkImportEntry> ScanShortcuts(const wxString& folder,
                                               const std::function<bool(const wxString& url)>& isBookmark);

// A file name made fit to be a label: control characters removed, surrounding spaces trimmed.
wxString CleanShortcutName(const wxString& name);

class BookmarkImportListBox : public wxVListBox
{
public:
    BookmarkImportListBox(wxWindow* parent, std::vector<BookmarkImportEntry>* entries);

    BookmarkImportEntry* GetEntry(size_t index) const;
    int GetHoverRow() const { return m_hoverRow; }

protected:
    wxCoord OnMeasureItem(size_t n) const override { return m_rowHeight; }
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;

private:
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event) { event.Skip(); }
    void OnMouseMove(wxMouseEvent& event);
    void OnThumbnailReady(wxCommandEvent& event);

    int m_hoverRow = -1;
    int m_rowHeight;
    std::vector<BookmarkImportEntry>* m_entries;

    wxDECLARE_EVENT_TABLE();
};

class BookmarkImportDialog : public wxDialog, public ConfigWriter
{
public:
    // Scans folder (no folder: an empty list). ShowModal answers wxID_OK after an import and
    // wxID_CANCEL after Cancel.
    BookmarkImportDialog(wxWindow* parent, const wxSize& size, const wxString& folder);

    bool WriteConfig(wxConfigBase*) override { return true; }
    void SelectAll(bool ticked);

    BookmarkImportListBox* GetList() const { return m_list; }
    std::vector<BookmarkImportEntry>& GetEntries() { return m_entries; }

private:
    void OnButton(wxCommandEvent& event);
    void Finish(int code);

    BookmarkImportListBox* m_list = nullptr;
    std::vector<BookmarkImportEntry> m_entries;

    wxDECLARE_EVENT_TABLE();
};

enum BookmarkImportCommand
{
    BOOKMARK_IMPORT_SELECT_ALL = 6370,
    BOOKMARK_IMPORT_SELECT_NONE = 6371,
};
