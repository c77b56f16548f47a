/*
 * Shows the proxy boxes and five folder pickers, and writes changed folders to the settings
 * itself. UpdateUserPaths fills the pickers and remembers what they show in m_shown;
 * StoreUserPaths compares against that after a picker change and once more in the destructor. A
 * button, present when the desktop's settings program is found, hides the settings window and
 * starts that program.
 */
#include "settings/settingsexpertpanel.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filepicker.h>
#include <wx/filefn.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "app/app.h"
#include "app/configwriter.h"
#include "app/debuglog.h"
#include "app/texts.h"
#include "platform/process.h"
#include "settings/pagekit.h"

namespace {

// The lowest of five consecutive folder ids, so id minus this is the index into m_pickers and
// m_shown: 6477 gives 0 and 6481 gives 4.
constexpr int kFirstPathId = SETTING_USER_AUDIO_PATH;

} // namespace

// Searches PATH anew at each call, once to decide on the button and again on the click, so a
// program removed in between is not started.
wxString FindNetworkSettingsProgram()
{
    wxPathList path;
    path.AddEnvList("PATH");
    return path.FindAbsoluteValidPath("gnome-control-center");
}

wxBEGIN_EVENT_TABLE(settingsExpertPanel, wxPanel)
    EVT_CHECKBOX(wxID_ANY, settingsExpertPanel::OnControl)
    EVT_BUTTON(wxID_ANY, settingsExpertPanel::OnControl)
    EVT_DIRPICKER_CHANGED(wxID_ANY, settingsExpertPanel::OnDirChanged)
wxEND_EVENT_TABLE()

settingsExpertPanel::settingsExpertPanel(wxWindow* book, MainWindowAccess* owner) : m_owner(owner)
{
    // The base was constructed without a parent, so this has to come before the page becomes the
    // parent of its controls.
    InitSettingsPage(this, book);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->AddSpacer(8);
    AddRegistryCheckBox(this, sizer, SETTING_USE_PROXY);
    AddRegistryCheckBox(this, sizer, SETTING_USE_PROXY_EMAIL);
    // The mail's proxy box follows the web proxy from the start, as it does when that changes.
    FollowWebProxy();
    // Only where the desktop has a network settings program to open.
    if (!FindNetworkSettingsProgram().empty())
        sizer->Add(new wxButton(this, ID_OPEN_NETWORK_SETTINGS, TextOf("SX_OPEN_PROXY_CPL"), wxDefaultPosition,
                                wxDefaultSize, 0, wxDefaultValidator, "button"),
                   0, wxALL, 4);
    sizer->AddSpacer(16);
    AddRegistryCheckBox(this, sizer, SETTING_USER_PATHS_ENABLE, wxLEFT | wxBOTTOM, 4);

    m_group = new wxStaticBoxSizer(wxHORIZONTAL, this, wxString());
    wxStaticBox* box = m_group->GetStaticBox();
    box->SetBackgroundStyle(wxBG_STYLE_PAINT);
    auto* grid = new wxFlexGridSizer(2, 4, 4);
    grid->AddGrowableCol(1);
    // Page order differs from the id order the pickers are kept in.
    const struct
    {
        int id;
        const char* key;
    } rows[] = {{SETTING_USER_IMAGE_PATH, "SX_USER_IMAGE_PATH"},
                {SETTING_USER_AUDIO_PATH, "SX_USER_AUDIO_PATH"},
                {SETTING_USER_VIDEO_PATH, "SX_USER_VIDEO_PATH"},
                {SETTING_USER_LETTER_PATH, "SX_USER_LETTER_PATH"},
                {SETTING_USER_OTHER_PATH, "SX_USER_OTHER_PATH"}};
    for (const auto& row : rows)
    {
        grid->Add(new wxStaticText(box, wxID_ANY, TextOf(row.key)), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
        auto* picker = new wxDirPickerCtrl(box, wxID_ANY, wxString(), TextOf("SX_SELECT_DIRECTORY"), wxDefaultPosition,
                                           wxDefaultSize, wxDIRP_USE_TEXTCTRL | wxDIRP_DIR_MUST_EXIST,
                                           wxDefaultValidator, "dirpicker");
        // The image row comes first on the page but goes to slot 1, as its id is one above the
        // audio id.
        m_pickers[row.id - kFirstPathId] = picker;
        grid->Add(picker, 1, wxEXPAND);
    }
    // Inside its frame, and the frame inside the page, with the pickers' buttons whole.
    m_group->Add(grid, 1, wxEXPAND | wxALL, 4);
    sizer->Add(m_group, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    SetSizer(sizer);
    UpdateUserPaths();
}

// Catches a path that differs from m_shown and was not stored by an event. The pickers still exist
// here, since the base class destroys the children later.
settingsExpertPanel::~settingsExpertPanel()
{
    StoreUserPaths();
}

wxDirPickerCtrl* settingsExpertPanel::GetPicker(int settingId) const
{
    const int i = settingId - kFirstPathId;
    return i >= 0 && i < 5 ? m_pickers[i] : nullptr;
}

// Also runs when the folder box is clicked, filling the pickers from the settings again. Disabling
// the static box disables the pickers inside it.
void settingsExpertPanel::UpdateUserPaths()
{
    lumoraApp& app = wxGetApp();
    for (int i = 0; i < 5; ++i)
    {
        m_shown[i] = app.GetString(kFirstPathId + i);
        m_pickers[i]->SetPath(m_shown[i]);
    }
    m_group->GetStaticBox()->Enable(app.GetBool(SETTING_USER_PATHS_ENABLE));
}

void settingsExpertPanel::StoreUserPaths()
{
    lumoraApp& app = wxGetApp();
    for (int i = 0; i < 5; ++i)
    {
        const wxString path = m_pickers[i]->GetPath();
        // Suppose a picker was filled with /a and the setting has since become /b. An untouched
        // picker still equals m_shown, so /b stays; a picker changed to /c is written.
        if (path == m_shown[i])
            continue;
        m_shown[i] = path;
        // The user picked what the setting already holds: m_shown is brought up to date, but no
        // restart is called for.
        if (path == app.GetString(kFirstPathId + i))
            continue;
        app.SetString(kFirstPathId + i, path, false);
        // The folders are read at start-up only: closing offers the restart.
        app.modified = true;
        SaveSettingsNow();
    }
}

void settingsExpertPanel::OnDirChanged(wxFileDirPickerEvent&)
{
    StoreUserPaths();
}

// Does nothing unless both boxes exist. It reads the setting, not the tick on the box, so the
// setting must already hold the new value when OnControl calls this.
void settingsExpertPanel::FollowWebProxy()
{
    lumoraApp& app = wxGetApp();
    if (app.GetCheckBox(SETTING_USE_PROXY) && app.GetCheckBox(SETTING_USE_PROXY_EMAIL))
        app.EnableControl(SETTING_USE_PROXY_EMAIL, app.GetBool(SETTING_USE_PROXY));
}

void settingsExpertPanel::OnControl(wxCommandEvent& event)
{
    DLOG("settingsExpertPanel::OnControl: %d", event.GetId());
    switch (event.GetId())
    {
    case SETTING_USE_PROXY: FollowWebProxy(); break;
    case SETTING_USER_PATHS_ENABLE: UpdateUserPaths(); break;
    case ID_OPEN_NETWORK_SETTINGS:
    {
        // Runs before the search, so the window is hidden even if the program is no longer found.
        HideSettingsWindow(this, m_owner);
        const wxString program = FindNetworkSettingsProgram();
        if (!program.empty())
            platform::StartProgram({program, "network"});
        break;
    }
    default: break;
    }
}
