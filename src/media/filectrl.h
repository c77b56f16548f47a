#pragma once
// The program's own file browser: a framed list of large rows that shows either the media
// folders on disk or the e-mail attachments stored in the database. Navigation never leaves
// the root folder, or the five media folders when the root is the marker "$$$ROOTDIR$$$";
// links are followed only where their real target lies inside a media folder. Pictures show
// as thumbnails; disk rows offer Delete and Rename on the right button.
#include <memory>
#include <vector>

#include <wx/arrstr.h>
#include <wx/datetime.h>
#include <wx/filectrl.h>
#include <wx/panel.h>
#include <wx/vlbox.h>

#include "app/filekinds.h"
#include "app/signalbus.h"

class wxButton;
class wxStaticText;
class FileCtrl;

enum FileSource
{
    FILESOURCE_DISK = 0,
    FILESOURCE_ATTACHMENTS = 1,
};

enum
{
    FCF_PATH_ROW = 1,
    FCF_FILE_ROW = 2,
    FCF_SOURCE_BUTTONS = 4,
    FCF_NEWDIR_BUTTON = 8,
};

enum
{
    ID_FILECTRL_DIRUP = 7599,
    ID_FILECTRL_SOURCE_DISK = 6381,
    ID_FILECTRL_SOURCE_ATTACHMENTS = 6382,
    ID_FILECTRL_DELETE = 6386,
    ID_FILECTRL_RENAME = 6387,
};

extern const char* const kAttachmentPathPrefix; // "dbfs:attachments/"

struct FileCtrlEntry
{
    FileCtrlEntry(const wxString& path, const wxString& name, bool folder, int attachmentId,
                  const wxDateTime& time);

    // The time given, or else the file's modification time, read when first asked for: a
    // listing of thousands of files does not wait for it.
    const wxDateTime& GetTime() const;

    wxString path;
    wxString name;
    bool folder = false;
    bool fromDatabase = false;
    int attachmentId = -1;
    FileKind kind = FILEKIND_OTHER;
    bool rootRow = false; // one of the five rows of the media folders' overview

private:
    mutable wxDateTime m_time;
    mutable bool m_timeRead = false;
};

using qxFileList = std::vector<std::unique_ptr<FileCtrlEntry>>;

// Folders first, then files, each by name without regard to case.
void SortFileEntries(qxFileList& entries);
// True when a mask is "*" or equals the name's extension (the text after the last ".", or
// the whole name without one) in lower case.
bool FileNameMatchesMask(const wxString& name, const wxArrayString& masks);
// The name as one line and as it is: control characters (a newline among them) become blanks,
// and the characters that reorder or hide text go (ShownFileName).
wxString DisplayFileName(const wxString& name);
// The name a rename or a new folder takes: forbidden characters become blanks; empty when
// the result would be empty, "." or "..".
wxString CleanNewFileName(const wxString& text);
// Whether the real location of folder (links resolved) lies inside the real folder of one of
// the media folders.
bool IsRealPathInMediaFolders(const wxString& folder);

// Removes a file (a link itself, never its target); once it is gone, the drive import no longer
// counts it as known.
bool RemoveMediaFile(const wxString& path);

class FileListBox : public wxVListBox
{
public:
    // parent: the window it lies in inside the owner (the owner's frame).
    FileListBox(FileCtrl* owner, wxWindow* parent, int id, qxFileList* entries);

    // Selects a row (-1 clears); with notify the owner (and so its parent) hears of it as of
    // a click.
    void SelectRow(int row, bool notify);
    void UpdateIconSize();
    // Whether a row offers Delete and Rename: disk rows inside the media folders that are
    // neither one of the overview's rows nor a media folder itself.
    bool HasMenu(int row) const;
    // What the menu items do; the menu asks first where it must.
    void DeleteRow(int row);
    void RenameRow(int row, const wxString& newName);

    int m_hoverRow = -1;
    int m_rowHeight;
    int m_pictureRowHeight;
    int m_iconSize = 16;

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override;
    wxCoord OnMeasureItem(size_t n) const override;
    void OnDrawBackground(wxDC& dc, const wxRect& rect, size_t n) const override {}

private:
    void OnMouse(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnThumbnailReady(wxCommandEvent& event);
    wxBitmap IconFor(const FileCtrlEntry& entry) const;

    FileCtrl* m_owner;
    qxFileList* m_entries;
    wxDECLARE_EVENT_TABLE();
};

class FileCtrl : public wxPanel, public SignalReceiver
{
public:
    FileCtrl(wxWindow* parent, int listId, const wxString& caption, int flags, const wxString& root,
             const wxString& startFolder, const wxString& fileName, const wxArrayString& masks,
             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~FileCtrl() override;

    void SetDirectory(const wxString& folder, bool reload, bool notify);
    void SetRootAndDirectory(const wxString& root, const wxString& folder, bool reload, bool notify);
    void SetMasks(const wxArrayString& masks, bool reload);
    void ReadDir(bool keepSelection, bool keepScroll);
    void UpdateLabels();
    bool GetParentDir(wxString* parent) const;
    bool MatchesMask(const wxString& name) const { return FileNameMatchesMask(name, m_masks); }
    bool SelectNext(bool wrap);
    bool SelectPrevious(bool wrap);

    const FileCtrlEntry* GetSelectedEntry() const;
    wxString GetSelectedName() const;
    wxString GetSelectedPath() const;
    wxString GetDirectory() const { return m_currentFolder; }
    wxString GetRoot() const { return m_root; }
    FileSource GetSource() const { return m_source; }
    void SetSource(FileSource source);
    const qxFileList& GetEntries() const { return m_entries; }
    FileListBox* GetListBox() const { return m_list; }
    wxButton* GetDirUpButton() const { return m_dirUp; }
    wxString GetPathLabel() const;

private:
    void OnButton(wxCommandEvent& event);
    void OnListBox(wxCommandEvent& event);
    void ReadDisk();
    void ReadRootView();
    void ReadAttachments();
    // The attachment list shows each content once: checksums filled in later bring a reload.
    bool OnSignal(const int& code, int id, const wxString& text) override;
    bool CanEnter(const wxString& folder) const;

    FileSource m_source = FILESOURCE_DISK;
    wxString m_root;
    wxString m_currentFolder;
    wxString m_fileName;
    wxArrayString m_masks;
    qxFileList m_entries;
    wxButton* m_dirUp = nullptr;
    FileListBox* m_list = nullptr;
    wxStaticText* m_pathText = nullptr;
    wxStaticText* m_fileText = nullptr;
    wxDECLARE_EVENT_TABLE();
};
