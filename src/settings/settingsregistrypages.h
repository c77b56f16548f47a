#pragma once
// The two pages of the settings window that hold only check boxes of the settings registry:
// TV/Radio and Modules. The registry stores each click itself.
#include <wx/panel.h>

class MainWindowAccess;

class settingsMediaPanel : public wxPanel
{
public:
    settingsMediaPanel(wxWindow* parent, MainWindowAccess* owner);

private:
    // Clicks end here: nothing on this page concerns the settings window.
    void OnControl(wxCommandEvent&) {}

    MainWindowAccess* m_owner;
    wxDECLARE_EVENT_TABLE();
};

// What the Modules page offers besides the settings: the Games switch only where a game can
// be started, the keyboard button's only in editions with the on-screen keyboard.
struct ModulesPageOptions
{
    bool gamesInstalled = false;
    bool keyboardEdition = false;
};

class settingsModulesPanel : public wxPanel
{
public:
    settingsModulesPanel(wxWindow* parent, MainWindowAccess* owner, const ModulesPageOptions& options);

private:
    MainWindowAccess* m_owner;
};
