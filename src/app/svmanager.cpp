/*
 * Keeps the program's settings in a table of rows and ties them to the settings file and to check
 * boxes. Init gives the rows their defaults and Load overlays what the file holds; the getters and
 * setters then find a row by id, and a click on a bound check box updates its row, marks or
 * announces the change and queues a save. The table belongs to the caller and ends with a
 * SETTING_END row, at which the walks stop. m_mutex guards values and texts for readers on other
 * threads, while windows are handled outside it.
 */
#include "app/svmanager.h"

#include <climits>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/confbase.h>
#include <wx/textentry.h>
#include <wx/window.h>

#include "app/configwriter.h"
#include "app/debuglog.h"
#include "app/texts.h"

const char* const kDefaultStartPage = "https://duckduckgo.com/";
const char* const kDefaultRemoteSupportAddress = "remote.lumora-desktop.example::5500";
// The public half of the key that signs our setup programs (Ed25519, hex).
const char* const kDefaultUpdatePublicKey = "62492876c40d91287ba3214d641b84822f11bbcab8329b448ee90a62a1ed6a0b";

// Rows in load and save order (the ini file lists the keys in this order when first written).
// Only the constant fields are given; the others start empty.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
SettingEntry gSettingsTable[] = {
    {SETTING_BOOL, SETTING_RESTART, SETTING_FULLSCREEN, "fullscreen", L"SM_FULLSCREEN", 1, ""},
    {SETTING_BOOL, SETTING_RESTART, SETTING_AUTOUPDATE, "autoupdate", L"SM_AUTOUPDATE", 1, ""},
    {SETTING_BOOL, 0, SETTING_PRIVACY_POLICY_CONFIRMED, "privacy_policy_confirmed", L"", 0, ""},
    {SETTING_BOOL, SETTING_RESTART, SETTING_FORCEAUTOUPDATE, "forceautoupdate", L"SM_FORCEAUTOUPDATE", 0, ""},
    {SETTING_BOOL, 0, SETTING_AUTOSTART, "autostart", L"SM_AUTOSTART", 0, ""},
    {SETTING_BOOL, 0, SETTING_SHOWSPLASH, "showsplash", L"SM_SHOWSPLASH", 1, ""},
    {SETTING_BOOL, SETTING_RESTART, SETTING_POWERDOWNONQUIT, "powerdownonquit", L"SM_POWERDOWNQUIT", 0, ""},
    {SETTING_BOOL, 0, SETTING_QUITASK, "quitask", L"SM_QUITASK", 1, ""},
    {SETTING_BOOL, SETTING_RESTART, SETTING_DISABLEWINKEY, "disablewinkey", L"SM_DISABLE_WIN_KEY", 0, ""},
    {SETTING_BOOL, 0, SETTING_FADE_BACKGROUND, "fade_background", L"SM_FADE_BACKGROUND", 1, ""},
    {SETTING_BOOL, 0, SETTING_FADE_BACKGROUND_ALT, "fade_background_alt", L"SM_FADE_BACKGROUND_ALT", 1, ""},
    {SETTING_BOOL, SETTING_RESTART, SETTING_DEDICATED_NAVSCREEN, "dedicated_navscreen", L"SM_DEDICATED_NAVSCREEN", 0, ""},
    {SETTING_BOOL, 0, SETTING_DISPLAY_DATE_TIME, "display_date_time", L"SM_DISPLAY_DATE_TIME", 0, ""},
    {SETTING_BOOL, 0, SETTING_DISPLAY_CONNECTION_STATUS, "display_connection_status", L"SM_DISPLAY_CONNECTION_STATUS", 0, ""},
    {SETTING_BOOL, 0, SETTING_DISPLAY_CONNECTION_STATUS_ERROR_ONLY, "display_connection_status_error_only", L"SM_DISPLAY_CONNECTION_STATUS_ERROR_ONLY", 0, ""},
    {SETTING_BOOL, SETTING_RESTART, SETTING_VACUUM_DB_ON_START, "vacuum_db_on_start", L"SM_VACUUM_DB_ON_START", 0, ""},
    {SETTING_BOOL, SETTING_RESTART, SETTING_USE_HTML_TVPLAYER, "use_html_tvplayer", L"SM_USE_HTML_TVPLAYER", 0, ""},
    {SETTING_BOOL, SETTING_NOTIFY, SETTING_SHOW_RADIO_FAVORITES_ONLY, "show_radio_favorites_only", L"SM_SHOW_RADIO_FAVORITES_ONLY", 0, ""},
    {SETTING_STRING, 0, SETTING_EMAIL_REALNAME, "email_realname", L"EMAIL_SETTINGS_REALNAME", 0, ""},
    {SETTING_STRING, 0, SETTING_EMAIL_ADDRESS, "email_address", L"EMAIL_SETTINGS_EMAIL", 0, ""},
    {SETTING_STRING, 0, SETTING_EMAIL_LOGIN, "email_login", L"EMAIL_SETTINGS_LOGIN", 0, ""},
    {SETTING_STRING, 0, SETTING_EMAIL_POP3_LOGIN, "email_pop3_login", L"EMAIL_SETTINGS_POP3_LOGIN", 0, ""},
    {SETTING_STRING, 0, SETTING_EMAIL_SMTP_LOGIN, "email_smtp_login", L"EMAIL_SETTINGS_SMTP_LOGIN", 0, ""},
    {SETTING_STRING, 0, SETTING_EMAIL_POP3SERVER, "email_pop3server", L"EMAIL_SETTINGS_POP3SERVER", 0, ""},
    {SETTING_STRING, 0, SETTING_EMAIL_POP3PORT, "email_pop3port", L"EMAIL_SETTINGS_PORT", 0, "110"},
    {SETTING_BOOL, 0, SETTING_EMAIL_POP3SSL, "email_pop3ssl", L"EMAIL_SETTINGS_SSL", 0, ""},
    {SETTING_BOOL, 0, SETTING_EMAIL_POP3STARTTLS, "email_pop3starttls", L"EMAIL_SETTINGS_STARTTLS", 0, ""},
    {SETTING_STRING, 0, SETTING_EMAIL_SMTPSERVER, "email_smtpserver", L"EMAIL_SETTINGS_SMTPSERVER", 0, ""},
    {SETTING_STRING, 0, SETTING_EMAIL_SMTPPORT, "email_smtpport", L"EMAIL_SETTINGS_PORT", 0, "25"},
    {SETTING_BOOL, 0, SETTING_EMAIL_SMTPSSL, "email_smtpssl", L"EMAIL_SETTINGS_SSL", 0, ""},
    {SETTING_BOOL, 0, SETTING_EMAIL_SMTPSTARTTLS, "email_smtpstarttls", L"EMAIL_SETTINGS_STARTTLS", 0, ""},
    {SETTING_BOOL, 0, SETTING_EMAIL_SHOW_PASSWORD, "email_show_password", L"EMAIL_SETTINGS_SHOW_PASSWORD", 0, ""},
    {SETTING_BOOL, 0, SETTING_EMAIL_DELETEMAIL, "email_deletemail", L"EMAIL_SETTINGS_DELETE_MAIL", 1, ""},
    {SETTING_BOOL, SETTING_RESTART, SETTING_EMAIL_DISPLAYHTMLONLY, "email_displayhtmlonly", L"EMAIL_SETTINGS_DISPLAY_HTML_ONLY", 1, ""},
    {SETTING_BOOL, 0, SETTING_EMAIL_WARN_OPEN_URL, "email_warn_open_url", L"EMAIL_SETTINGS_WARN_OPEN_URL", 1, ""},
    {SETTING_BOOL, 0, SETTING_EMAIL_WARN_OPEN_ATTACHMENT, "email_warn_open_attachment", L"EMAIL_SETTINGS_WARN_OPEN_ATTACHMENT", 1, ""},
    {SETTING_BOOL, SETTING_RESTART, SETTING_EMAIL_SHOW_BUTTON_OVERLAYS, "email_show_button_overlays", L"EMAIL_SETTINGS_SHOW_BUTTON_OVERLAYS", 0, ""},
    {SETTING_BOOL, 0, SETTING_EMAIL_ADD_FOOTER, "email_add_footer", L"EMAIL_SETTINGS_ADD_FOOTER", 1, ""},
    {SETTING_BOOL, 0, SETTING_EMAIL_DELETE_CONFIRMATION, "email_delete_confirmation", L"EMAIL_SETTINGS_DELETE_CONFIRMATION", 1, ""},
    {SETTING_INT, 0, SETTING_EMAIL_AUTORECEIVE, "email_autoreceive", L"EMAIL_SETTINGS_AUTORECEIVE", 0, ""},
    {SETTING_BOOL, 0, SETTING_EMAIL_EXTERNAL_PDF_VIEWER, "email_external_pdf_viewer", L"EMAIL_SETTINGS_EXTERNAL_PDF_VIEWER", 1, ""},
    {SETTING_INT, 0, SETTING_EMAIL_VIEW_ZOOM, "email_view_zoom", L"", 100, ""},
    {SETTING_BOOL, 0, SETTING_BROWSER_SHOW_ZOOM_BUTTONS, "browser_show_zoom_buttons", L"SB_SHOW_ZOOM_BUTTONS", 1, ""},
    {SETTING_BOOL, SETTING_RESTART, SETTING_BROWSER_HISTORY_ENABLED, "browser_history_enabled", L"SB_HISTORY_ENABLED", 1, ""},
    {SETTING_BOOL, SETTING_RESTART, SETTING_BROWSER_USE_EDGE_CHROMIUM, "browser_use_edge_chromium", L"SB_USE_EDGE_CHROMIUM", 1, ""},
    {SETTING_STRING, 0, SETTING_BROWSER_START_PAGE, "browser_start_page", L"SB_START_PAGE", 0, kDefaultStartPage},
    {SETTING_BOOL, 0, SETTING_BROWSER_AUTOFILL_FORMS, "browser_autofill_forms", L"SB_AUTOFILL_FORMS", 1, ""},
    {SETTING_BOOL, 0, SETTING_BROWSER_AUTOFILL_PASSWORDS, "browser_autofill_passwords", L"SB_AUTOFILL_PASSWORDS", 1, ""},
    {SETTING_BOOL, 0, SETTING_USE_PROXY, "use_proxy", L"SX_USE_PROXY", 1, ""},
    {SETTING_BOOL, 0, SETTING_USE_PROXY_EMAIL, "use_proxy_email", L"SX_USE_PROXY_EMAIL", 1, ""},
    {SETTING_BOOL, SETTING_RESTART, SETTING_USER_PATHS_ENABLE, "user_paths_enable", L"SX_USER_PATHS_ENABLE", 0, ""},
    {SETTING_STRING, SETTING_RESTART, SETTING_USER_AUDIO_PATH, "user_audio_path", L"SX_USER_AUDIO_PATH", 0, ""},
    {SETTING_STRING, SETTING_RESTART, SETTING_USER_IMAGE_PATH, "user_image_path", L"SX_USER_IMAGE_PATH", 0, ""},
    {SETTING_STRING, SETTING_RESTART, SETTING_USER_LETTER_PATH, "user_letter_path", L"SX_USER_LETTER_PATH", 0, ""},
    {SETTING_STRING, SETTING_RESTART, SETTING_USER_OTHER_PATH, "user_other_path", L"SX_USER_OTHER_PATH", 0, ""},
    {SETTING_STRING, SETTING_RESTART, SETTING_USER_VIDEO_PATH, "user_video_path", L"SX_USER_VIDEO_PATH", 0, ""},
    {SETTING_STRING, 0, SETTING_REMOTE_SUPPORT_ADDRESS, "remote_support_address", L"SX_REMOTE_SUPPPORT_ADDRESS", 0, kDefaultRemoteSupportAddress},
    {SETTING_STRING, 0, SETTING_UPDATE_HOST, "update_host", L"", 0, "update.lumora-desktop.example"},
    {SETTING_STRING, 0, SETTING_UPDATE_DOWNLOAD_HOST, "update_download_host", L"", 0, "download.lumora-desktop.example"},
    {SETTING_STRING, 0, SETTING_UPDATE_PUBLIC_KEY, "update_public_key", L"", 0, kDefaultUpdatePublicKey},
    {SETTING_STRING, 0, SETTING_UPDATE_CA_FILE, "update_ca_file", L"", 0, ""},
    {SETTING_STRING, 0, SETTING_STATION_HOST, "station_host", L"", 0, ""},
    {SETTING_STRING, 0, SETTING_STATION_CA_FILE, "station_ca_file", L"", 0, ""},
    {SETTING_BOOL, SETTING_RESTART, SETTING_MODULE_BROWSER_VISIBLE, "module_browser_visible", L"SM_BROWSER_VISIBLE", 1, ""},
    {SETTING_BOOL, SETTING_RESTART, SETTING_MODULE_EMAIL_VISIBLE, "module_email_visible", L"SM_EMAIL_VISIBLE", 1, ""},
    {SETTING_BOOL, SETTING_RESTART, SETTING_MODULE_WRITER_VISIBLE, "module_writer_visible", L"SM_WRITER_VISIBLE", 1, ""},
    {SETTING_BOOL, SETTING_RESTART, SETTING_MODULE_MEDIA_VISIBLE, "module_media_visible", L"SM_MEDIA_VISIBLE", 1, ""},
    {SETTING_BOOL, SETTING_RESTART, SETTING_MODULE_CALENDAR_VISIBLE, "module_calendar_visible", L"SM_CALENDAR_VISIBLE", 1, ""},
    {SETTING_BOOL, SETTING_RESTART, SETTING_MODULE_GAMES_VISIBLE, "module_games_visible", L"SM_GAMES_VISIBLE", 1, ""},
    {SETTING_BOOL, SETTING_RESTART, SETTING_MODULE_EXTAPPS_VISIBLE, "module_extapps_visible", L"SM_EXTAPPS_VISIBLE", 0, ""},
    {SETTING_BOOL, SETTING_RESTART, SETTING_MODULE_CONTACTS_VISIBLE, "module_contacts_visible", L"SM_CONTACTS_VISIBLE", 1, ""},
    {SETTING_BOOL, SETTING_RESTART, SETTING_MODULE_TV_BUTTON_VISIBLE, "module_tv_button_visible", L"SM_TVBUTTON_VISIBLE", 0, ""},
    {SETTING_BOOL, SETTING_RESTART, SETTING_MODULE_RADIO_BUTTON_VISIBLE, "module_radio_button_visible", L"SM_RADIOBUTTON_VISIBLE", 0, ""},
    {SETTING_BOOL, SETTING_RESTART, SETTING_MODULE_KEYBOARDBUTTON_VISIBLE, "module_keyboardbutton_visible", L"SM_KEYBOARDBUTTON_VISIBLE", 0, ""},
    {SETTING_BOOL, SETTING_RESTART, SETTING_MODULE_REMOTESUPPORT_VISIBLE, "module_remotesupport_visible", L"SM_REMOTESUPPORT_VISIBLE", 0, ""},
    {SETTING_BOOL, SETTING_RESTART, SETTING_MODULE_SETTINGSBUTTON_VISIBLE, "module_settingsbutton_visible", L"SM_SETTINGSBUTTON_VISIBLE", 1, ""},
    {SETTING_BOOL, SETTING_RESTART, SETTING_MODULE_QUITBUTTON_VISIBLE, "module_quitbutton_visible", L"SM_QUITBUTTON_VISIBLE", 1, ""},
    {SETTING_BOOL, 0, SETTING_XP_WARNING, "xp_warning", L"", 1, ""},
    {SETTING_END, 0, 0, nullptr, nullptr, 0, ""},
};
#pragma GCC diagnostic pop
// Counts the closing SETTING_END row too, so the number of real settings is one less.
const size_t gSettingsTableSize = sizeof(gSettingsTable) / sizeof(gSettingsTable[0]);

SVManager::SVManager() = default;

// The table is not owned and stays as it is; only the handlers and the window pointers in its rows
// are taken back.
SVManager::~SVManager()
{
    UnbindControls();
}

// Walks the rows in order, so the first row with the id wins; null for an unknown id or before a
// table is set. It takes no lock itself, because getters call it with m_mutex held and a
// std::mutex cannot be locked twice by one thread.
SettingEntry* SVManager::Find(int id) const
{
    if (!m_table)
        return nullptr;
    for (SettingEntry* row = m_table; row->type != SETTING_END; ++row)
        if (row->id == id)
            return row;
    return nullptr;
}

// Cuts the link between the current table's rows and their windows in both directions. Without it,
// a check box left over from an earlier table would go on writing into whichever row of a new
// table has the same id.
void SVManager::UnbindControls()
{
    if (!m_table)
        return;
    for (SettingEntry* row = m_table; row->type != SETTING_END; ++row)
    {
        if (!row->control)
            continue;
        row->control->Unbind(wxEVT_CHECKBOX, &SVManager::OnCheckBox, this);
        row->control->Unbind(wxEVT_DESTROY, &SVManager::OnControlDestroyed, this);
        row->control = nullptr;
    }
}

// Switches the manager to a table, which may be null, and to its group in the settings file; a
// null path means the root. The old controls must be released first, while m_table still points to
// the rows that know them.
void SVManager::Init(SettingEntry* table, const char* path, bool load)
{
    UnbindControls();
    m_path = path ? wxString::FromUTF8(path) : wxString();
    {
        // Held over the whole reset, so a reader on another thread finds either the old table or
        // the new one with all its defaults, not a mixture.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_table = table;
        modified = false;
        for (SettingEntry* row = m_table; row && row->type != SETTING_END; ++row)
        {
            // Looked up once here and kept in the row; CreateCheckBox uses this stored label. A
            // row with a null or empty label key gets an empty one.
            row->label = (row->labelKey && *row->labelKey) ? TextOf(wxString(row->labelKey)) : wxString();
            // Each type starts from its own default column: email_view_zoom takes the number 100,
            // while email_pop3port is a string row and takes the text "110".
            if (row->type == SETTING_STRING)
                row->text = row->defaultText;
            else
                row->value = row->defaultValue;
            row->control = nullptr;
        }
    }
    // Called after the block above has released the mutex, because Load locks it again for each
    // row.
    if (load)
        Load();
}

namespace {

// Each row of the table with its key, in the table's own group of the settings file: Load and
// Save go the same way. Nothing while there is no settings file.
template <typename Visit>
void ForEachStoredRow(SettingEntry* table, const wxString& path, Visit visit)
{
    // The false keeps wxWidgets from creating a settings file just because someone asks; without
    // one, Load leaves the defaults and Save writes nothing.
    wxConfigBase* config = wxConfigBase::Get(false);
    if (!config || !table)
        return;
    // The path stays set on the shared config object after the walk, so other users of that object
    // must not count on the group they had chosen before.
    config->SetPath(path.empty() ? wxString("/") : path);
    for (SettingEntry* row = table; row->type != SETTING_END; ++row)
        visit(config, row, wxString::FromUTF8(row->key));
}

} // namespace

// Overlays the rows with stored values, a missing key giving the row's default again. Reading the
// config happens outside the lock, which covers just the assignment. The result is true even when
// there is no settings file.
bool SVManager::Load()
{
    ForEachStoredRow(m_table, m_path, [this](wxConfigBase* config, SettingEntry* row, const wxString& key) {
        switch (row->type)
        {
        case SETTING_BOOL:
        {
            long stored = 0;
            // A missing key gives the default as 0 or 1. A stored 2 is read successfully and
            // therefore ends up as off, not as the default.
            if (!config->Read(key, &stored))
                stored = row->defaultValue != 0 ? 1 : 0;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                row->value = stored == 1 ? 1 : 0; // only a stored 1 is on
            }
            // A check box already on the screen follows the loaded value. SetValue sends no event,
            // so this does not count as a change by the user.
            if (auto* cb = dynamic_cast<wxCheckBox*>(row->control))
                cb->SetValue(row->value != 0);
            break;
        }
        case SETTING_INT:
        {
            // Where long has 64 bits, a stored 3000000000 arrives whole and is refused by the
            // range check; cast to int it would have become -1294967296.
            long stored = 0;
            // A value that is no number, or none that fits an int, gives the default.
            if (!config->Read(key, &stored) || stored < INT_MIN || stored > INT_MAX)
                stored = row->defaultValue;
            std::lock_guard<std::mutex> lock(m_mutex);
            row->value = static_cast<int>(stored);
            break;
        }
        case SETTING_STRING:
        {
            // The default applies only when the key is missing; a key stored with an empty text
            // stays empty.
            wxString stored = config->Read(key, row->defaultText);
            std::lock_guard<std::mutex> lock(m_mutex);
            row->text = stored;
            break;
        }
        default:
            break;
        }
    });
    return true;
}

// Writes the rows whether or not they differ from their defaults, which fixes today's defaults in
// the file. It reads the rows without the mutex, so it must run on the thread that changes them.
// It does not flush the config object.
bool SVManager::Save()
{
    ForEachStoredRow(m_table, m_path, [](wxConfigBase* config, SettingEntry* row, const wxString& key) {
        switch (row->type)
        {
        case SETTING_BOOL:
            // Only the low byte of a yes/no value counts, here as in GetBool: 1 is written as 1,
            // but 256 has a zero low byte and is written as 0.
            config->Write(key, static_cast<long>((row->value & 0xff) != 0 ? 1 : 0));
            break;
        case SETTING_INT:
            config->Write(key, static_cast<long>(row->value));
            break;
        case SETTING_STRING:
            config->Write(key, row->text);
            break;
        default:
            break;
        }
    });
    return true;
}

// An unknown id reads as false, the same as a setting that is off.
bool SVManager::GetBool(int id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const SettingEntry* row = Find(id);
    return row && (row->value & 0xff) != 0;
}

// Returns the whole value without the low-byte mask that GetBool applies; an unknown id gives 0.
int SVManager::GetInt(int id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const SettingEntry* row = Find(id);
    return row ? row->value : 0;
}

// The reference points into the row and takes no lock, so the text behind it changes with the next
// SetString, Load or Init. It suits the thread that makes those changes; other threads use
// GetStringCopy.
const wxString& SVManager::GetString(int id) const
{
    const SettingEntry* row = Find(id);
    // m_empty is a member so that an unknown id also yields a reference to something that lives on
    // after the return.
    return row ? row->text : m_empty;
}

wxString SVManager::GetStringCopy(int id) const
{
    // Held until the returned string has been built, so SetString cannot replace the text halfway
    // through the copy.
    std::lock_guard<std::mutex> lock(m_mutex);
    const SettingEntry* row = Find(id);
    // A deep copy: the reader owns its text, whatever the GUI thread does next.
    return row ? wxString(row->text.wc_str(), row->text.length()) : wxString();
}

// Changes the value in memory only: it neither saves nor calls Changed, so a setting altered by
// the program marks no restart and sends no signal. An unknown id is ignored.
void SVManager::SetBool(int id, bool value, bool updateControl)
{
    SettingEntry* row = Find(id);
    if (!row)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Replaces the low byte and keeps the higher bits: 0x100 set to true becomes 0x101, and
        // set to false 0x100 again.
        row->value = (row->value & ~0xff) | (value ? 1 : 0);
    }
    // Touches the window only on request, so a caller that must leave windows alone passes false.
    // A row without a control, or with one of another kind, fails the cast and is passed over.
    if (updateControl)
        if (auto* cb = dynamic_cast<wxCheckBox*>(row->control))
            cb->SetValue(value); // sends no check-box event
}

// Stores the number as given, with no range check, and leaves any control of the row unchanged.
void SVManager::SetInt(int id, int value)
{
    SettingEntry* row = Find(id);
    if (!row)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    row->value = value;
}

void SVManager::SetString(int id, const wxString& text, bool updateControl)
{
    SettingEntry* row = Find(id);
    if (!row)
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        row->text = text;
    }
    // A text field inherits from both wxWindow and wxTextEntry, and the dynamic_cast crosses from
    // one to the other. ChangeValue, unlike SetValue, sends no text event, so the field's handlers
    // do not take this for typing.
    if (updateControl)
        if (auto* field = dynamic_cast<wxTextEntry*>(row->control))
            field->ChangeValue(text);
}

// Makes a check box that shows the setting and writes clicks back to it; null for an unknown id or
// a row of another type. The parent window owns the box. A row remembers one control, so the
// newest box takes over from an earlier one.
wxCheckBox* SVManager::CreateCheckBox(wxWindow* parent, int id, const wxSize& size)
{
    SettingEntry* row = Find(id);
    if (!row)
        return nullptr;
    if (row->type != SETTING_BOOL)
    {
        DLOG("SVManager::CreateCheckBox: setting %d is not a yes/no setting", id);
        return nullptr;
    }
    // The setting's id doubles as the window id, which is how OnCheckBox finds the row again from
    // the event.
    auto* cb = new wxCheckBox(parent, row->id, row->label, wxDefaultPosition, size, 0, wxDefaultValidator, "check");
    cb->SetValue((row->value & 0xff) != 0);
    cb->Bind(wxEVT_CHECKBOX, &SVManager::OnCheckBox, this);
    cb->Bind(wxEVT_DESTROY, &SVManager::OnControlDestroyed, this);
    // The earlier box must be released before the pointer is overwritten, since afterwards nothing
    // here could find it. It may stay on the screen, but its clicks no longer reach the setting.
    if (row->control && row->control != cb)
    {
        row->control->Unbind(wxEVT_CHECKBOX, &SVManager::OnCheckBox, this);
        row->control->Unbind(wxEVT_DESTROY, &SVManager::OnControlDestroyed, this);
    }
    row->control = cb;
    return cb;
}

void SVManager::OnControlDestroyed(wxWindowDestroyEvent& event)
{
    // Forget the window, so a later SetBool, EnableControl or Load never reaches freed memory.
    wxObject* gone = event.GetEventObject();
    // Compares plain object addresses, because a window in the middle of its destruction may no
    // longer pass a cast to its own class. Destroy events of child windows also travel up to their
    // parents, so the sender has to be matched.
    for (SettingEntry* row = m_table; row && row->type != SETTING_END; ++row)
        if (row->control && static_cast<wxObject*>(row->control) == gone)
            row->control = nullptr;
    event.Skip();
}

// Null when the id is unknown, when no box exists at the moment, or when the row's control is
// something else.
wxCheckBox* SVManager::GetCheckBox(int id) const
{
    const SettingEntry* row = Find(id);
    return row ? dynamic_cast<wxCheckBox*>(row->control) : nullptr;
}

// Greys or enables the row's control without changing the setting; nothing happens while it has
// none. Update paints at once instead of at the next idle moment.
void SVManager::EnableControl(int id, bool enable)
{
    const SettingEntry* row = Find(id);
    if (!row || !row->control)
        return;
    row->control->Enable(enable);
    row->control->Refresh(true);
    row->control->Update();
}

void SVManager::OnCheckBox(wxCommandEvent& event)
{
    if (SettingEntry* row = Find(event.GetId()))
    {
        auto* cb = dynamic_cast<wxCheckBox*>(event.GetEventObject());
        // The box's own state is preferred; the event's flag serves when the sender is not a
        // wxCheckBox.
        const bool on = cb ? cb->GetValue() : event.IsChecked();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            row->value = (row->value & ~0xff) | (on ? 1 : 0);
        }
        // Must come after the lock is released: receivers of the signal run on this thread inside
        // the call, and one that reads a setting with GetBool would otherwise wait forever for the
        // mutex held here.
        Changed(row);
        // Saved once the page's own handler (which may take the change back) has run.
        if (wxTheApp)
            wxTheApp->CallAfter([] { SaveSettingsNow(); });
    }
    // The settings page's own handler for the same check box runs too.
    event.Skip();
}

// Acts on the row's flags, which are independent of each other. A change to fullscreen sets
// modified, and switching it back does not clear that; Init does. show_radio_favorites_only is
// announced on the bus with its id, and its receivers have returned before this method does.
void SVManager::Changed(SettingEntry* row)
{
    if (!row)
        return;
    if (row->flags & SETTING_RESTART)
        modified = true;
    if (row->flags & SETTING_NOTIFY)
        SignalBus::Get().Emit(SIGNAL_SETTING_CHANGED, row->id, wxEmptyString);
}
