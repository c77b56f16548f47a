/*
 * Builds the general settings page and acts on its controls. The page's makeup is decided once, in
 * the constructor, from an options struct taken from the running app, so a row that is left out
 * has no control at all. Check boxes are tied to settings by id, and one handler receives the
 * events and carries out side effects, such as the autostart entry or the header, by reading the
 * setting back from the app. Free functions supply the parts that need no window: the options, the
 * index wrapping and the version line at the bottom.
 */
#include "settings/settingsmiscpanel.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/log.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textfile.h>
#include <wx/utils.h>

#include "app/app.h"
#include "app/debuglog.h"
#include "app/notice.h"
#include "app/texts.h"
#include "media/vlcapi.h"
#include "platform/locale.h"
#include "settings/pagekit.h"
#include "ui/mainwindow_access.h"

GeneralPageOptions CurrentGeneralPageOptions()
{
    const lumoraApp& app = wxGetApp();
    const ProductVariant* variant = app.GetVariant();
    GeneralPageOptions options;
    // With no variant the language row is offered and the keyboard row is not. The null tests come
    // first because variant is dereferenced in both expressions.
    options.languageRow = !variant || !variant->germanDefaults;
    options.portable = app.m_portable;
    options.keyboardEdition = variant && variant->rehabVariant;
    return options;
}

// Keeps a stepped index inside the list by going round at the ends. With 5 languages, -1 gives 4
// and 5 gives 0. It is not a modulo: 7 also gives 0. An empty list gives -1, which callers must
// test before indexing.
int WrapLanguageIndex(int index, int count)
{
    if (count <= 0)
        return -1;
    if (index < 0)
        return count - 1;
    if (index >= count)
        return 0;
    return index;
}

// Returns PRETTY_NAME if it has a value, otherwise NAME with VERSION_ID after it, so NAME=Demo and
// VERSION_ID=4 give "Demo 4". A file that is absent, cannot be read or has none of these keys
// gives an empty string, which tells the caller to try its next source.
wxString OsReleaseName(const wxString& path)
{
    wxTextFile file;
    {
        // Silences the toolkit's log messages for this block only, since failing to open the file
        // is an expected outcome here.
        wxLogNull quiet;
        if (!wxFileExists(path) || !file.Open(path, wxConvUTF8))
            return wxString();
    }
    wxString pretty, name, version;
    for (size_t i = 0; i < file.GetLineCount(); ++i)
    {
        const wxString line = file[i];
        wxString value = line.AfterFirst('=').Strip(wxString::both);
        // Values may stand in matching single or double quotes: "Demo 4" with its quotes has 8
        // characters, and Mid(1, 6) keeps the inner ones. The length test keeps a lone quote from
        // counting as both ends.
        if (value.length() >= 2 && (value[0] == '"' || value[0] == '\'') && value.Last() == value[0])
            value = value.Mid(1, value.length() - 2);
        // A comment line keeps its leading # in the key and so matches nothing. If a key is
        // repeated, the last one wins.
        const wxString key = line.BeforeFirst('=').Strip(wxString::both);
        if (key == "PRETTY_NAME")
            pretty = value;
        else if (key == "NAME")
            name = value;
        else if (key == "VERSION_ID")
            version = value;
    }
    if (!pretty.empty())
        return pretty;
    return version.empty() ? name : name + " " + version;
}

wxString RunningVersionLine()
{
    // os-release names the distribution; without one the kernel's description stands in.
    wxString system = OsReleaseName("/etc/os-release");
    if (system.empty())
        system = OsReleaseName("/usr/lib/os-release");
    if (system.empty())
        system = wxGetOsDescription();
    const std::string vlc = LibVlcVersion();
    return wxString::Format("OS Version: %s, libVLC: %s", system,
                            vlc.empty() ? wxString("-") : wxString::FromUTF8(vlc));
}

// The wildcard entries send this page's check boxes and buttons to OnControl, where ids without a
// case fall through to default.
wxBEGIN_EVENT_TABLE(settingsMiscPanel, wxPanel)
    EVT_CHECKBOX(wxID_ANY, settingsMiscPanel::OnControl)
    EVT_CHOICE(settingsMiscPanel::ID_LANGUAGE, settingsMiscPanel::OnControl)
    EVT_BUTTON(wxID_ANY, settingsMiscPanel::OnControl)
wxEND_EVENT_TABLE()

settingsMiscPanel::settingsMiscPanel(wxWindow* book, MainWindowAccess* owner, const wxFont&,
                                     const GeneralPageOptions& options)
    : m_owner(owner)
{
    InitSettingsPage(this, book);
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    if (options.languageRow && gTexts)
    {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxStaticText(this, wxID_ANY, TextOf("SM_LANGUAGE"), wxDefaultPosition, wxDefaultSize,
                                  wxALIGN_RIGHT, "staticText"),
                 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        row->Add(10, 10, 1);
        const wxArrayString& codes = gTexts->GetLanguages();
        // The selected position is later used as an index into the language codes, so the names
        // must stay in the order of the codes.
        m_language = new wxChoice(this, ID_LANGUAGE, wxDefaultPosition, wxSize(200, -1),
                                  gTexts->GetLanguageNames(codes), 0, wxDefaultValidator, "choice");
        const int current = codes.Index(gTexts->GetLanguageCode());
        // A current language that is not in the list leaves the choice without a selection.
        if (current != wxNOT_FOUND)
            m_language->SetSelection(current);
        row->Add(m_language, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        sizer->Add(row, 0, wxEXPAND);
    }

    // A portable copy gets neither the update rows nor the autostart box.
    if (!options.portable)
    {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        AddRegistryCheckBox(this, row, SETTING_AUTOUPDATE, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        row->AddStretchSpacer();
        row->Add(new wxButton(this, ID_UPDATE_NOW, TextOf("SM_UPDATE_NOW"), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "button"),
                 0, wxALL, 4);
        sizer->Add(row, 0, wxEXPAND);
        AddRegistryCheckBox(this, sizer, SETTING_FORCEAUTOUPDATE);
        AddRegistryCheckBox(this, sizer, SETTING_AUTOSTART);
    }

    for (int id : {SETTING_FULLSCREEN, SETTING_SHOWSPLASH, SETTING_DISPLAY_DATE_TIME})
        AddRegistryCheckBox(this, sizer, id);

    auto* status = new wxBoxSizer(wxHORIZONTAL);
    AddRegistryCheckBox(this, status, SETTING_DISPLAY_CONNECTION_STATUS, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    status->AddSpacer(8);
    AddRegistryCheckBox(this, status, SETTING_DISPLAY_CONNECTION_STATUS_ERROR_ONLY, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    sizer->Add(status, 0, wxEXPAND);

    for (int id : {SETTING_DEDICATED_NAVSCREEN, SETTING_FADE_BACKGROUND, SETTING_FADE_BACKGROUND_ALT,
                   SETTING_DISABLEWINKEY, SETTING_VACUUM_DB_ON_START, SETTING_POWERDOWNONQUIT, SETTING_QUITASK})
        AddRegistryCheckBox(this, sizer, id);

    if (options.keyboardEdition)
    {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxButton(this, ID_KEYBOARD_SETTINGS, TextOf("SM_OPEN_KEYBOARD_SETTINGS"), wxDefaultPosition,
                              wxDefaultSize, 0, wxDefaultValidator, "button"),
                 0, wxALL, 4);
        row->AddStretchSpacer();
        row->Add(new wxStaticText(this, wxID_ANY, TextOf("SM_KEYBOARD_SIZE")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
        row->AddSpacer(10);
        // "+" before "-".
        for (int id : {ID_KEYBOARD_LARGER, ID_KEYBOARD_SMALLER})
            row->Add(new wxButton(this, id, id == ID_KEYBOARD_LARGER ? "+" : "-", wxDefaultPosition, wxSize(48, -1),
                                  0, wxDefaultValidator, "button"),
                     0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
        sizer->Add(row, 0, wxEXPAND);
    }

    // Takes up the spare height, which keeps the version line at the bottom of the page.
    sizer->AddStretchSpacer(1);
    // Clear of the page's border, as the rows above.
    sizer->Add(new wxStaticText(this, wxID_ANY, RunningVersionLine(), wxDefaultPosition, wxDefaultSize, 0,
                                "staticText"),
               0, wxALL, 5);
    SetSizer(sizer);
}

void settingsMiscPanel::SelectLanguage(int index)
{
    if (!gTexts)
        return;
    const wxArrayString codes = gTexts->GetLanguages();
    const int i = WrapLanguageIndex(index, static_cast<int>(codes.size()));
    if (i < 0)
        return;
    // The code comes from the local array, so it stays valid while the texts change language.
    gTexts->SelectLanguage(codes[i]);
    wxLogNull quiet;
    // The code is asked for again after the switch, so the toolkit follows the language the texts
    // now report. Log messages from this step are suppressed.
    platform::UseToolkitLanguage(gTexts->GetLanguageCode(), wxGetApp().m_programDir + "locale");
}

void settingsMiscPanel::HideSettings()
{
    HideSettingsWindow(this, m_owner);
}

// Stores the value before showing the notice, so the setting is already back while the message is
// open. The caller passes the value to return to, not the one that failed.
void settingsMiscPanel::Revert(int id, bool value, const char* messageKey)
{
    lumoraApp& app = wxGetApp();
    app.SetBool(id, value, true);
    ShowNotice(TextOf(messageKey), app.GetDisplayName(), wxOK | wxICON_WARNING, this);
}

void settingsMiscPanel::OnControl(wxCommandEvent& event)
{
    lumoraApp& app = wxGetApp();
    const int id = event.GetId();
    DLOG("settingsMiscPanel::OnControl: %d", id);
    switch (id)
    {
    case ID_LANGUAGE:
        if (m_language)
            SelectLanguage(m_language->GetSelection());
        break;
    case ID_UPDATE_NOW:
        // The settings frame is created to stay on top, so it is hidden before the update check
        // starts.
        HideSettings();
        app.CheckForUpdateNow();
        break;
    case ID_KEYBOARD_SETTINGS:
        HideSettings();
        if (m_owner)
        {
            m_owner->SendKeyboardCommand("ignorehide");
            m_owner->SendKeyboardCommand("showsettings");
        }
        break;
    case ID_KEYBOARD_SMALLER:
        if (m_owner)
            m_owner->ShrinkKeyboard();
        break;
    case ID_KEYBOARD_LARGER:
        if (m_owner)
            m_owner->EnlargeKeyboard();
        break;
    case SETTING_AUTOUPDATE:
        // Asked again at a later start once updates are switched back on.
        if (!app.GetBool(SETTING_AUTOUPDATE))
            app.SetBool(SETTING_PRIVACY_POLICY_CONFIRMED, false, false);
        break;
    case SETTING_AUTOSTART:
    {
        // The box shows what the desktop will do: a switch that failed is taken back.
        const bool on = app.GetBool(SETTING_AUTOSTART);
        // If switching on fails, on is true and the setting goes back to false; if switching off
        // fails, it goes back to true.
        if (!app.SetAutostart(on))
            Revert(SETTING_AUTOSTART, !on, "SM_AUTOSTART_FAILED");
        break;
    }
    case SETTING_POWERDOWNONQUIT:
        if (m_owner)
            m_owner->UpdateQuitButton();
        break;
    case SETTING_DISABLEWINKEY:
        // Unlike autostart, a failure here leaves the setting off whichever way it was switched.
        if (!app.m_keyboardHook.Enable(app.GetBool(SETTING_DISABLEWINKEY)))
            Revert(SETTING_DISABLEWINKEY, false, "SM_DISABLE_WIN_KEY_FAILED");
        break;
    case SETTING_DISPLAY_DATE_TIME:
    case SETTING_DISPLAY_CONNECTION_STATUS:
    case SETTING_DISPLAY_CONNECTION_STATUS_ERROR_ONLY:
        // These three settings share one refresh of the header, which is skipped when the page has
        // no owner.
        if (m_owner)
            m_owner->UpdateHeader();
        break;
    default: break;
    }
}
