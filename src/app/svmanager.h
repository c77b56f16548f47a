#pragma once
// The settings registry: every setting the user can change, and a few the program sets itself,
// typed and addressed by a numeric id. lumoraApp derives from SVManager, so every part of the
// program reads a setting through wxGetApp() by its id.
//
// Threads: the GUI thread loads, saves and changes the settings. Worker threads (mail,
// downloads) read them too: they take texts through GetStringCopy, which copies under the
// registry's lock, never through the reference GetString hands out on the GUI thread.
#include <mutex>

#include <wx/string.h>

#include "app/signalbus.h"

class wxCheckBox;
class wxCommandEvent;
class wxConfigBase;
class wxSize;
class wxWindow;
class wxWindowDestroyEvent;

// The ids are also the window ids of the settings' check boxes.
enum SettingId
{
    SETTING_FULLSCREEN = 6412,
    SETTING_AUTOUPDATE = 6413,
    SETTING_PRIVACY_POLICY_CONFIRMED = 6414,
    SETTING_FORCEAUTOUPDATE = 6415,
    SETTING_AUTOSTART = 6416,
    SETTING_SHOWSPLASH = 6417,
    SETTING_POWERDOWNONQUIT = 6418,
    SETTING_QUITASK = 6419,
    SETTING_DISABLEWINKEY = 6420,
    SETTING_DISPLAY_DATE_TIME = 6421,
    SETTING_DISPLAY_CONNECTION_STATUS = 6422,
    SETTING_DISPLAY_CONNECTION_STATUS_ERROR_ONLY = 6423,
    SETTING_FADE_BACKGROUND = 6425,
    SETTING_FADE_BACKGROUND_ALT = 6426,
    SETTING_DEDICATED_NAVSCREEN = 6427,
    SETTING_VACUUM_DB_ON_START = 6428,
    SETTING_USE_HTML_TVPLAYER = 6429,
    SETTING_SHOW_RADIO_FAVORITES_ONLY = 6430,
    SETTING_EMAIL_SHOW_PASSWORD = 6431,
    SETTING_EMAIL_DELETEMAIL = 6432,
    SETTING_EMAIL_DISPLAYHTMLONLY = 6433,
    SETTING_EMAIL_WARN_OPEN_URL = 6434,
    SETTING_EMAIL_WARN_OPEN_ATTACHMENT = 6435,
    SETTING_EMAIL_SHOW_BUTTON_OVERLAYS = 6436,
    SETTING_EMAIL_ADD_FOOTER = 6437,
    SETTING_EMAIL_REALNAME = 6438,
    SETTING_EMAIL_ADDRESS = 6439,
    SETTING_EMAIL_LOGIN = 6440,
    SETTING_EMAIL_POP3_LOGIN = 6442,
    SETTING_EMAIL_POP3SERVER = 6445,
    SETTING_EMAIL_POP3PORT = 6446,
    SETTING_EMAIL_POP3SSL = 6447,
    SETTING_EMAIL_POP3STARTTLS = 6448,
    SETTING_EMAIL_SMTP_LOGIN = 6449,
    SETTING_EMAIL_SMTPSERVER = 6452,
    SETTING_EMAIL_SMTPPORT = 6453,
    SETTING_EMAIL_SMTPSSL = 6454,
    SETTING_EMAIL_SMTPSTARTTLS = 6455,
    SETTING_EMAIL_DELETE_CONFIRMATION = 6459,
    SETTING_EMAIL_AUTORECEIVE = 6460,
    SETTING_EMAIL_EXTERNAL_PDF_VIEWER = 6461,
    SETTING_EMAIL_VIEW_ZOOM = 6462,
    SETTING_BROWSER_SHOW_ZOOM_BUTTONS = 6464,
    SETTING_BROWSER_HISTORY_ENABLED = 6465,
    SETTING_BROWSER_USE_EDGE_CHROMIUM = 6466,
    SETTING_BROWSER_START_PAGE = 6467,
    SETTING_BROWSER_AUTOFILL_FORMS = 6471,
    SETTING_BROWSER_AUTOFILL_PASSWORDS = 6472,
    SETTING_USE_PROXY = 6474,
    SETTING_USE_PROXY_EMAIL = 6475,
    SETTING_USER_PATHS_ENABLE = 6476,
    SETTING_USER_AUDIO_PATH = 6477,
    SETTING_USER_IMAGE_PATH = 6478,
    SETTING_USER_LETTER_PATH = 6479,
    SETTING_USER_OTHER_PATH = 6480,
    SETTING_USER_VIDEO_PATH = 6481,
    SETTING_MODULE_BROWSER_VISIBLE = 6482,
    SETTING_MODULE_EMAIL_VISIBLE = 6483,
    SETTING_MODULE_WRITER_VISIBLE = 6484,
    SETTING_MODULE_MEDIA_VISIBLE = 6485,
    SETTING_MODULE_TV_BUTTON_VISIBLE = 6486,
    SETTING_MODULE_RADIO_BUTTON_VISIBLE = 6487,
    SETTING_MODULE_CALENDAR_VISIBLE = 6488,
    SETTING_MODULE_CONTACTS_VISIBLE = 6489,
    SETTING_MODULE_GAMES_VISIBLE = 6490,
    SETTING_MODULE_EXTAPPS_VISIBLE = 6491,
    SETTING_MODULE_REMOTESUPPORT_VISIBLE = 6493,
    SETTING_MODULE_KEYBOARDBUTTON_VISIBLE = 6494,
    SETTING_MODULE_SETTINGSBUTTON_VISIBLE = 6495,
    SETTING_MODULE_QUITBUTTON_VISIBLE = 6496,
    SETTING_XP_WARNING = 6497,
    SETTING_REMOTE_SUPPORT_ADDRESS = 6498,
    // The update's servers and keys, kept in the ini file only (no page shows them).
    SETTING_UPDATE_HOST = 6499,
    SETTING_UPDATE_DOWNLOAD_HOST = 6500,
    SETTING_UPDATE_PUBLIC_KEY = 6501,
    SETTING_UPDATE_CA_FILE = 6502,
    // The server of the station lists and the TV video page (empty: the vendor's host), and the
    // certificates to trust for it (empty: the system's); ini file only.
    SETTING_STATION_HOST = 6503,
    SETTING_STATION_CA_FILE = 6504,
};

enum SettingType
{
    SETTING_BOOL = 1,
    SETTING_INT = 2,
    SETTING_STRING = 4,
    SETTING_END = 5, // the row after the last setting
};

enum SettingFlag
{
    SETTING_RESTART = 1, // a change through the check box marks the registry modified
    SETTING_NOTIFY = 2,  // a change through the check box is announced as SIGNAL_SETTING_CHANGED
};

// One row of the settings table. The first seven fields are constant; the registry writes only
// value, label, text and control.
struct SettingEntry
{
    int type;
    unsigned flags;
    int id;
    const char* key;         // ini key in the registry's group
    const wchar_t* labelKey; // text key of the check box label; empty when no page shows it
    int defaultValue;        // bool (0 or 1) and int settings
    wxString defaultText;    // text settings
    int value = 0;           // a bool is held in the low byte
    wxString label;
    wxString text;
    wxWindow* control = nullptr; // the bound check box, not owned; cleared when it is destroyed
};

// The program's settings table, 78 rows and the end row, in load and save order.
extern SettingEntry gSettingsTable[];
extern const size_t gSettingsTableSize; // rows including the end row

// Defaults that other code compares against.
extern const char* const kDefaultStartPage;
extern const char* const kDefaultRemoteSupportAddress;
extern const char* const kDefaultUpdatePublicKey;

class SVManager : public SignalEmitter
{
public:
    SVManager();
    ~SVManager();
    SVManager(const SVManager&) = delete;
    SVManager& operator=(const SVManager&) = delete;

    // Attaches the table (null detaches), sets every row to its default and its label from the
    // text tables, clears modified, then loads from the configuration when asked.
    void Init(SettingEntry* table, const char* path, bool load);
    // Read and write every row through the program-wide configuration; without one, nothing
    // happens. Both return true.
    bool Load();
    bool Save();

    bool GetBool(int id) const;
    int GetInt(int id) const;
    // GUI thread: the current text, or an empty text that stays valid for an unknown id.
    const wxString& GetString(int id) const;
    // Any thread: a copy taken under the registry's lock.
    wxString GetStringCopy(int id) const;

    // Setters change the value only: they never mark a restart and never emit.
    void SetBool(int id, bool value, bool updateControl);
    void SetInt(int id, int value);
    void SetString(int id, const wxString& text, bool updateControl);

    // A check box for a bool setting (null for an unknown id or another type), labelled and set
    // from the setting and bound to OnCheckBox. Owned by the parent.
    wxCheckBox* CreateCheckBox(wxWindow* parent, int id, const wxSize& size);
    wxCheckBox* GetCheckBox(int id) const;
    void EnableControl(int id, bool enable);

    void OnCheckBox(wxCommandEvent& event);
    void Changed(SettingEntry* row);

    const wxString& GetPath() const { return m_path; }
    const SettingEntry* GetTable() const { return m_table; }

    // A restart is wanted: set by a check box of a restart setting or the external-programs
    // page; never cleared while the program runs.
    bool modified = false;

private:
    SettingEntry* Find(int id) const;
    void OnControlDestroyed(wxWindowDestroyEvent& event);
    void UnbindControls();

    const wxString m_empty;
    wxString m_path = "/";
    SettingEntry* m_table = nullptr;
    // Guards value and text against readers on worker threads; the GUI thread is the only writer.
    mutable std::mutex m_mutex;
};
