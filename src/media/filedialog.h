#pragma once
// The program's own open and save dialog around a FileCtrl: the user only ever sees the media
// folders (or the caller's root) and, when opening, the stored e-mail attachments.
#include <wx/dialog.h>

class FileCtrl;
class wxButton;
class wxTextCtrl;

enum
{
    ID_FILEDIALOG_NEWDIR = 7600,
    ID_FILEDIALOG_LIST = 7601,
};

class FileDialog : public wxDialog
{
public:
    // Of style only wxFD_SAVE is read. Saving always goes to disk: the source buttons are left out.
    FileDialog(wxWindow* parent, const wxString& title, int style, int fileCtrlFlags, const wxString& root,
               const wxArrayString& masks, const wxString& startFolder, const wxString& fileName);

    // Save: the current folder and the typed name, which is kept to one file name so the file
    // stays in that folder. Open: the selected row's path ("" when none).
    wxString GetPath() const;
    wxString GetFilename() const;
    wxString GetDirectory() const;
    void UpdateOkButton();
    // Makes a folder of that name in the current folder; false (after telling the user) when
    // the name is no usable folder name or the folder cannot be made.
    bool CreateFolder(const wxString& text);

    FileCtrl* GetFileCtrl() const { return m_fileCtrl; }
    wxTextCtrl* GetNameField() const { return m_name; }
    wxButton* GetOkButton() const { return m_ok; }
    bool IsSaveMode() const { return m_name != nullptr; }

private:
    void OnButton(wxCommandEvent& event);
    void OnListBox(wxCommandEvent& event);
    void OnListDClick(wxCommandEvent& event);
    void OnTextEnter(wxCommandEvent& event);
    void FocusName();
    // The typed name as the one path component it is saved under; empty when none is usable.
    wxString SaveName() const;

    int m_style;
    int m_flags;
    FileCtrl* m_fileCtrl = nullptr;
    wxTextCtrl* m_name = nullptr;
    wxButton* m_ok = nullptr;
    wxButton* m_newDir = nullptr;
    wxDECLARE_EVENT_TABLE();
};
