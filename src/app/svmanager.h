#pragma once
// The settings registry: every setting of the program, typed, addressed by a numeric id.
// (The table and the bound check boxes are filled in by the registry's own change.)
#include <wx/string.h>

class wxCheckBox;
class wxWindow;
class wxCommandEvent;

enum SettingId
{
    SETTING_AUTOUPDATE = 6413,
    SETTING_PRIVACY_POLICY_CONFIRMED = 6414,
    SETTING_AUTOSTART = 6416,
    SETTING_SHOWSPLASH = 6417,
    SETTING_DISABLEWINKEY = 6420,
    SETTING_FADE_BACKGROUND = 6425,
    SETTING_VACUUM_DB_ON_START = 6428,
    SETTING_EMAIL_LOGIN = 6440,
    SETTING_EMAIL_POP3_LOGIN = 6442,
    SETTING_EMAIL_SMTP_LOGIN = 6449,
    SETTING_BROWSER_START_PAGE = 6467,
    SETTING_USER_PATHS_ENABLE = 6476,
    SETTING_USER_AUDIO_PATH = 6477,
    SETTING_USER_IMAGE_PATH = 6478,
    SETTING_USER_LETTER_PATH = 6479,
    SETTING_USER_OTHER_PATH = 6480,
    SETTING_USER_VIDEO_PATH = 6481,
    SETTING_XP_WARNING = 6497,
    SETTING_REMOTE_SUPPORT_ADDRESS = 6498,
};

struct SettingEntry;

class SVManager
{
public:
    SVManager() = default;
    virtual ~SVManager() = default;

    void Init(const SettingEntry* table, const char* path, bool load) {}
    bool Load() { return true; }
    bool Save() { return true; }

    bool GetBool(int id) const { return false; }
    int GetInt(int id) const { return 0; }
    const wxString& GetString(int id) const { return m_empty; }
    void SetBool(int id, bool value, bool updateControl) {}
    void SetInt(int id, int value) {}
    void SetString(int id, const wxString& text, bool updateControl) {}

    bool modified = false;

private:
    wxString m_empty;
};
