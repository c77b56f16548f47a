#pragma once
// The General page of the settings window: language, updates, autostart, full screen, header,
// fading, the Super key, quitting and, in keyboard editions, the on-screen keyboard. Its check
// boxes belong to the settings registry; the page adds what must happen at once.
#include <wx/panel.h>

class MainWindowAccess;
class wxChoice;
class wxFont;

// Which rows the page has: the language row only in the main product, the update and autostart
// rows only when installed (not portable), the keyboard row only in keyboard editions.
struct GeneralPageOptions
{
    bool languageRow = false;
    bool portable = false;
    bool keyboardEdition = false;
};

// The options of the running program.
GeneralPageOptions CurrentGeneralPageOptions();

// The index a language choice stands for: below 0 the last, at or past the end the first;
// -1 when there is no language.
int WrapLanguageIndex(int index, int count);

// The running system's name from an os-release file ("PRETTY_NAME", else "NAME" and
// "VERSION_ID"); empty when the file has neither.
wxString OsReleaseName(const wxString& path);
// "OS Version: <system>, libVLC: <version>" of the running system and player library.
wxString RunningVersionLine();

class settingsMiscPanel : public wxPanel
{
public:
    enum
    {
        ID_LANGUAGE = 6099,
        ID_UPDATE_NOW = 6102,
        ID_KEYBOARD_SETTINGS = 6103,
        ID_KEYBOARD_SMALLER = 6104,
        ID_KEYBOARD_LARGER = 6105,
    };

    settingsMiscPanel(wxWindow* book, MainWindowAccess* owner, const wxFont& bookFont,
                      const GeneralPageOptions& options);

    // Selects the language at the index (wrapped as WrapLanguageIndex says); the texts change
    // at once, without a restart.
    void SelectLanguage(int index);

    wxChoice* GetLanguageChoice() const { return m_language; }

private:
    void OnControl(wxCommandEvent& event);
    // A switch that could not be carried out is set back, with a message.
    void Revert(int id, bool value, const char* messageKey);
    void HideSettings();

    MainWindowAccess* m_owner;
    wxChoice* m_language = nullptr;

    wxDECLARE_EVENT_TABLE();
};
