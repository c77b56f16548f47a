#pragma once
// The Internet page: the browser's switches, the start page with its own Apply, clearing the
// history and the bookmark import.
#include <functional>

#include <wx/panel.h>

class MainWindowAccess;
class wxTextCtrl;

class settingsBrowserPanel : public wxPanel
{
public:
    enum
    {
        ID_START_PAGE_APPLY = 6468,
        ID_BOOKMARK_IMPORT = 6469,
        ID_CLEAR_HISTORY = 6470,
    };

    settingsBrowserPanel(wxWindow* book, MainWindowAccess* owner);

    // The start-page field shows the stored start page again (it may have been set elsewhere,
    // from the bookmark menu); the settings window calls it whenever the page comes into view.
    void RefreshStartPage();
    wxTextCtrl* GetStartPageField() const { return m_startPage; }

    // Asks for the folder whose shortcuts the bookmark import reads; empty when the user
    // cancels. Tests put in their own and get the previous one back.
    using FolderChooser = std::function<wxString(wxWindow* parent)>;
    static FolderChooser SetFolderChooser(FolderChooser chooser);

private:
    void OnControl(wxCommandEvent& event);
    void ApplyStartPage();
    void ImportBookmarks();

    MainWindowAccess* m_owner;
    wxTextCtrl* m_startPage = nullptr;

    wxDECLARE_EVENT_TABLE();
};
