#pragma once
// The Expert page: proxy use and the user's own media folders, which the program reads at its
// next start. The folders are stored by the page itself.
#include <wx/panel.h>

class MainWindowAccess;
class wxDirPickerCtrl;
class wxFileDirPickerEvent;
class wxStaticBoxSizer;

// The desktop's network settings program, when installed; empty otherwise.
wxString FindNetworkSettingsProgram();

class settingsExpertPanel : public wxPanel
{
public:
    enum
    {
        ID_OPEN_NETWORK_SETTINGS = 6220,
    };

    settingsExpertPanel(wxWindow* book, MainWindowAccess* owner);
    ~settingsExpertPanel() override;

    void UpdateUserPaths();
    // Stores the folders the user changed on the page (a folder set elsewhere meanwhile is not
    // overwritten with an old one); a change marks the registry modified (it counts at the
    // next start).
    void StoreUserPaths();

    // The picker of a folder setting (6477 audio ... 6481 video).
    wxDirPickerCtrl* GetPicker(int settingId) const;
    wxStaticBoxSizer* GetFolderGroup() const { return m_group; }

private:
    // The mail's proxy box can be changed only while the web proxy is on.
    void FollowWebProxy();
    void OnControl(wxCommandEvent& event);
    void OnDirChanged(wxFileDirPickerEvent& event);

    MainWindowAccess* m_owner;
    wxStaticBoxSizer* m_group = nullptr;
    // In setting id order: audio, image, letter, other, video.
    wxDirPickerCtrl* m_pickers[5] = {};
    // What each picker showed when filled or last stored.
    wxString m_shown[5];

    wxDECLARE_EVENT_TABLE();
};
