/*
 * Builds two settings pages from check boxes that belong to the settings registry, so neither
 * constructor reads or stores a value itself. Each one prepares the panel, adds its rows to a
 * vertical sizer and installs that sizer last. The media page ends its controls' events in an
 * empty handler, while the modules page has no event table and lets them travel on.
 */
#include "settings/settingsregistrypages.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/app.h"
#include "app/texts.h"
#include "settings/pagekit.h"
#include "ui/webengine.h"

wxBEGIN_EVENT_TABLE(settingsMediaPanel, wxPanel)
    EVT_CHECKBOX(wxID_ANY, settingsMediaPanel::OnControl)
    EVT_BUTTON(wxID_ANY, settingsMediaPanel::OnControl)
wxEND_EVENT_TABLE()

settingsMediaPanel::settingsMediaPanel(wxWindow* parent, MainWindowAccess* owner) : m_owner(owner)
{
    // The panel base was default-constructed without a parent, so this call has to come before any
    // child control is added.
    InitSettingsPage(this, parent);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->AddSpacer(8);
    // Added before the lookup below, which finds the box by its setting id.
    AddRegistryCheckBox(this, sizer, SETTING_USE_HTML_TVPLAYER);
    // The HTML video page plays in the web engine; without one the box cannot be changed.
    if (wxCheckBox* box = wxGetApp().GetCheckBox(SETTING_USE_HTML_TVPLAYER))
        box->Enable(IsWebViewAvailable());
    AddRegistryCheckBox(this, sizer, SETTING_SHOW_RADIO_FAVORITES_ONLY);
    SetSizer(sizer);
}

settingsModulesPanel::settingsModulesPanel(wxWindow* parent, MainWindowAccess* owner,
                                           const ModulesPageOptions& options)
    : m_owner(owner)
{
    InitSettingsPage(this, parent);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->AddSpacer(8);
    // The list order is the row order. Without an installed game seven of these eight rows are
    // made.
    for (int id : {SETTING_MODULE_BROWSER_VISIBLE, SETTING_MODULE_EMAIL_VISIBLE, SETTING_MODULE_WRITER_VISIBLE,
                   SETTING_MODULE_MEDIA_VISIBLE, SETTING_MODULE_CALENDAR_VISIBLE, SETTING_MODULE_CONTACTS_VISIBLE,
                   SETTING_MODULE_GAMES_VISIBLE, SETTING_MODULE_EXTAPPS_VISIBLE})
        if (id != SETTING_MODULE_GAMES_VISIBLE || options.gamesInstalled)
            AddRegistryCheckBox(this, sizer, id);
    sizer->AddSpacer(6);
    // Without the keyboard edition four of these five rows are made.
    for (int id : {SETTING_MODULE_TV_BUTTON_VISIBLE, SETTING_MODULE_RADIO_BUTTON_VISIBLE,
                   SETTING_MODULE_KEYBOARDBUTTON_VISIBLE, SETTING_MODULE_SETTINGSBUTTON_VISIBLE,
                   SETTING_MODULE_QUITBUTTON_VISIBLE})
        if (id != SETTING_MODULE_KEYBOARDBUTTON_VISIBLE || options.keyboardEdition)
            AddRegistryCheckBox(this, sizer, id);
    sizer->AddSpacer(4);
    sizer->Add(new wxStaticText(this, wxID_ANY, TextOf("SM_RESTART_NOTE"), wxDefaultPosition, wxDefaultSize, 0,
                                "staticText"),
               0, wxEXPAND | wxALL, 4);
    SetSizer(sizer);
}
