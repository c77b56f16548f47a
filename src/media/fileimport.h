#pragma once
// The dialog that offers to import the pictures, music, films and documents of a newly
// connected volume: the user picks the kinds and a name for the import (a sub-folder of each
// media folder), the volume is searched (pass 1) and what was found is copied (pass 2), with
// files imported before skipped on request and a summary at the end.
//
// The volume is outside input: no link on it is followed, the search stays on its file
// system and takes regular files only. Nothing in the media folders is ever replaced: a file
// of the same name and bytes counts as known, any other name clash gets a numbered name. Each
// copy appears under its name only when complete, and is recorded as imported only then.
#include <cstdint>
#include <set>

#include <wx/arrstr.h>
#include <wx/dialog.h>
#include <wx/dir.h>

#include "app/configwriter.h"

class bitmapButton;
class bitmapToggleButton;
class ProgressView;
class wxCheckBox;

enum ImportMask
{
    IMPORT_PICTURES = 0x01,
    IMPORT_MUSIC = 0x02,
    IMPORT_MOVIES = 0x04,
    IMPORT_OTHER = 0x08,
    IMPORT_ALL = 0x10, // stands for all four above
};

// The window ids of the kind buttons (their icons).
enum
{
    ID_IMPORT_PICTURES = 6304,
    ID_IMPORT_MUSIC = 6305,
    ID_IMPORT_MOVIES = 6306,
    ID_IMPORT_OTHER = 6384,
    ID_IMPORT_ALL = 6385,
};

class FileImportDialog : public wxDialog, public ConfigWriter
{
public:
    FileImportDialog(wxWindow* parent, const wxString& caption, const wxString& mountPath);
    ~FileImportDialog() override;

    bool WriteConfig(wxConfigBase* config) override;

    const wxString& GetMountPath() const { return m_mountPath; }
    // After Continue: the kinds chosen (ImportMask bits) and where they went, each folder with
    // a trailing separator (empty when no import was started).
    int GetCategoryMask() const { return m_mask; }
    const wxString& GetPictureFolder() const { return m_targetPictures; }
    const wxString& GetMusicFolder() const { return m_targetMusic; }
    const wxString& GetMovieFolder() const { return m_targetMovies; }
    const wxString& GetOtherFolder() const { return m_targetOther; }
    const wxArrayString& GetRecentNames() const { return m_recentNames; }

    // The mask the kind buttons show.
    int GetMaskFromToggles() const;
    wxCheckBox* GetSkipKnownBox() const { return m_skipKnown; }
    bitmapButton* GetContinueButton() const { return m_continue; }

    // The least time between two progress steps of the search, in milliseconds; tests lower it
    // (a negative value makes every file a step).
    static int s_progressStepMs;

private:
    void OnButton(wxCommandEvent& event);
    // Asks for the name and copies; false when it ended before the search (no name, no volume).
    bool RunImport();
    // The name for this import from the user: true with the cleaned name, false for Cancel.
    bool AskImportName(wxString& name);
    // Copies what pass 1 found; the files that could not be copied go to failed, named by
    // their place on the drive.
    void CopyFound(const wxArrayString& found, ProgressView& progress, int& copied, int& known,
                   wxArrayString& failed);
    bool AskCancel(wxWindow* parent);

    wxString m_mountPath;
    int m_mask = 0;
    bool m_keepFolderStructure = false;
    wxString m_targetPictures, m_targetMusic, m_targetMovies, m_targetOther;
    wxArrayString m_recentNames; // newest first

    bitmapToggleButton* m_toggles[5] = {};
    wxCheckBox* m_skipKnown = nullptr;
    bitmapButton* m_continue = nullptr;

    wxDECLARE_EVENT_TABLE();
};

// The part of the summary that counts and names the files that could not be copied.
wxString FailedCopiesText(const wxArrayString& names);

// Pass 1: collects the files of the volume whose extension is asked for, skipping those
// imported before when asked, with a pulse of the progress at most every s_progressStepMs.
class FileImportTraverser : public wxDirTraverser
{
public:
    FileImportTraverser(ProgressView& progress, wxArrayString& found, const wxArrayString& extensions,
                        bool skipKnown, uint64_t device);

    wxDirTraverseResult OnFile(const wxString& filename) override;
    wxDirTraverseResult OnDir(const wxString& dirname) override;

    bool m_cancelled = false;
    int m_foundCount = 0;
    int m_knownCount = 0;

private:
    bool Step();

    ProgressView& m_progress;
    wxArrayString& m_found;
    const wxArrayString& m_extensions;
    bool m_skipKnown;
    uint64_t m_device;
    std::set<uint64_t> m_visited; // inodes of the folders entered
    long long m_lastStep;
};
