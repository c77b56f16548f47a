#pragma once
// The settings window: one frame with a book of pages, created hidden by the main window and
// shown on demand. It saves the E-mail page and offers a restart when it is closed.
#include <set>

#include <wx/font.h>
#include <wx/frame.h>

#include "app/configwriter.h"
#include "settings/settingsregistrypages.h"

class MainWindowAccess;
class settingsBrowserPanel;
class settingsDebugPanel;
class settingsEmailPanel;
class wxBookCtrlEvent;
class wxButton;
class wxToolbook;

enum SettingsPage
{
    SETTINGS_PAGE_GENERAL = 0,
    SETTINGS_PAGE_INTERNET = 1,
    SETTINGS_PAGE_EMAIL = 2,
    SETTINGS_PAGE_MEDIA = 3,
    SETTINGS_PAGE_EXTAPPS = 4,
    SETTINGS_PAGE_MODULES = 5,
    SETTINGS_PAGE_EXPERT = 6,
    SETTINGS_PAGE_DEBUG = 7, // only while the debug log is on; About is last
};

enum
{
    ID_SETTINGS_BOOK = 4000,
    ID_SETTINGS_RESET = 6358,
    ID_SETTINGS_CLOSE_WINDOW = 6360,
};

class settingsFrame : public wxFrame, public ConfigWriter
{
public:
    // The size is raised to what the pages need; -1 leaves the place to the system.
    settingsFrame(MainWindowAccess* owner, int x, int y, int width, int height,
                  const ModulesPageOptions& modules = ModulesPageOptions());
    ~settingsFrame() override;

    // Ignores an index below 0 or not below the page count.
    void SelectPage(int index);
    int GetSelectedPage() const;
    int GetPageCount() const;
    int GetAboutPageIndex() const { return GetPageCount() - 1; }

    // Hiding masks shown passwords; the passwords are read once the E-mail page is first seen.
    bool Show(bool show = true) override;
    bool WriteConfig(wxConfigBase* config) override;

    settingsEmailPanel* GetEmailPage() const { return m_email; }
    wxToolbook* GetBook() const { return m_book; }
    wxButton* GetResetButton() const { return m_reset; }
    wxSize GetFittedSize() const { return m_fitted; }

private:
    void AddPage(wxWindow* page, const char* textKey, int iconId);
    void UpdatePageButtons();
    void RefreshShownPage();
    void FitToContents();
    // size, made no larger than what fits the display with the window manager's frame.
    wxSize LargestOnDisplay(const wxSize& size) const;
    void ReadPasswordsWhenSeen();
    void OnButton(wxCommandEvent& event);
    void OnCloseWindow(wxCloseEvent& event);
    void OnPageChanged(wxBookCtrlEvent& event);

    wxWindow* m_mainPanel = nullptr;
    wxToolbook* m_book = nullptr;
    wxFont m_bookFont;
    MainWindowAccess* m_owner;
    wxWindow* m_general = nullptr;
    settingsBrowserPanel* m_browser = nullptr;
    settingsEmailPanel* m_email = nullptr;
    settingsMediaPanel* m_media = nullptr;
    wxWindow* m_extApps = nullptr;
    settingsModulesPanel* m_modules = nullptr;
    wxWindow* m_expert = nullptr;
    wxWindow* m_about = nullptr;
    settingsDebugPanel* m_debug = nullptr;
    wxButton* m_reset = nullptr;
    wxSize m_fitted;
    std::set<wxWindow*> m_fittedPages;

    wxDECLARE_EVENT_TABLE();
};
