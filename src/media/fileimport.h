#pragma once
// The dialog that offers to import the pictures, music and films of a newly connected volume.
// Until the Media module's copying lands it only names the volume and can be closed: it
// imports nothing and always ends with wxID_CANCEL.
#include <wx/dialog.h>

enum FileImportCategory
{
    IMPORT_PICTURES = 0x01,
    IMPORT_MUSIC = 0x02,
    IMPORT_MOVIES = 0x04,
    IMPORT_OTHER = 0x08,
    IMPORT_ALL = 0x10, // stands for all four above
};

class FileImportDialog : public wxDialog
{
public:
    FileImportDialog(wxWindow* parent, const wxString& caption, const wxString& mountPath);

    const wxString& GetMountPath() const { return m_mountPath; }
    // After wxID_OK: what was imported (FileImportCategory bits) and where it went, each
    // folder with a trailing separator.
    int GetCategoryMask() const { return m_mask; }
    const wxString& GetPictureFolder() const { return m_pictureFolder; }
    const wxString& GetMusicFolder() const { return m_musicFolder; }
    const wxString& GetMovieFolder() const { return m_movieFolder; }

private:
    wxString m_mountPath;
    int m_mask = 0;
    wxString m_pictureFolder, m_musicFolder, m_movieFolder;
};
