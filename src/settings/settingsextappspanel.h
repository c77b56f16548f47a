#pragma once
// The external programs page: edits the application's list of programs that the Apps screen
// (and, when marked, the navigation) starts. The New and Delete buttons change the list at once;
// Apply copies the fields into the selected entry.
#include <functional>

#include <wx/panel.h>

class MainWindowAccess;
class wxButton;
class wxCheckBox;
class wxListBox;
class wxTextCtrl;

// The label a chosen program gets: its file name without the extension.
wxString ProgramLabelFromPath(const wxString& path);

class settingsExtAppsPanel : public wxPanel
{
public:
    enum
    {
        ID_NEW = 6189,
        ID_DELETE = 6190,
        ID_PATH = 6191,
        ID_CHOOSE = 6192,
        ID_PARAMETER = 6193,
        ID_LABEL = 6194,
        ID_START_MAXIMIZED = 6195,
        ID_USE_SHELLEX = 6196,
        ID_SHOW_IN_MAIN_NAV = 6197,
        ID_RESET = 6198,
        ID_APPLY = 6199,
    };

    settingsExtAppsPanel(wxWindow* book, MainWindowAccess* owner);

    void FillList(int index);
    void ShowSelected();
    void UpdateEditControls();

    wxListBox* GetList() const { return m_list; }

    // The program file dialog: the chosen path, empty when cancelled. Tests put their own.
    using ProgramChooser = std::function<wxString(wxWindow* parent)>;
    static ProgramChooser SetProgramChooser(ProgramChooser chooser);

private:
    void OnControl(wxCommandEvent& event);
    void OnListBox(wxCommandEvent& event);

    MainWindowAccess* m_owner;
    wxListBox* m_list = nullptr;
    wxTextCtrl* m_label = nullptr;
    wxTextCtrl* m_path = nullptr;
    wxTextCtrl* m_parameter = nullptr;
    wxCheckBox* m_startMaximized = nullptr;
    wxCheckBox* m_useShellEx = nullptr;
    wxCheckBox* m_showInMainNav = nullptr;
    wxButton* m_choose = nullptr;
    wxButton* m_delete = nullptr;
    wxButton* m_reset = nullptr;
    wxButton* m_apply = nullptr;

    wxDECLARE_EVENT_TABLE();
};
