#pragma once
// The full-screen main window: header, navigation (a side column or a screen of its own),
// one page per visible module, exactly one shown at a time, and the hidden settings window.
#include <map>
#include <vector>

#include <wx/frame.h>
#include <wx/timer.h>

#include "app/configwriter.h"
#include "app/signalbus.h"
#include "shell/navigation.h"
#include "ui/mainwindow_access.h"

class BrowserPanel;
class TastiaPanel;
class bitmapButton;
class bitmapToggleButton;
class calendarPanel;
class contactsPanel;
class emailPanel;
class extAppsPanel;
class gamesPanel;
class headerPanel;
class MediaScreen;
class LetterScreen;
class navigationPanel;
class settingsFrame;
class wxBoxSizer;
class wxConfigBase;
class wxSizer;
struct EditionInfo;

class mainFrame : public wxFrame, public MainWindowAccess, public ConfigWriter, public SignalReceiver
{
public:
    mainFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size);
    ~mainFrame() override;

    // MainWindowAccess
    wxWindow* GetWindow() override { return this; }
    bool ShowTopic(int topic) override;

    void ShowTopic(int topic, bool force);
    void ShowMediaTopic(int mediaTopic, const wxString& folder);
    void CheckCurrentNavButton();

    int GetCurrentTopic() const override { return m_currentTopic; }
    wxWindow* GetCurrentPanel() const { return m_currentPage; }
    bool IsKeyboardVisible() const { return m_keyboardVisible; }
    // The flag alone says nothing where the variant has no keyboard: then it never shows.
    bool IsKeyboardShown() const override;
    TastiaPanel* GetKeyboardPanel() const { return m_keyboard; }
    // Made when first needed: start-up does not wait for it.
    settingsFrame* GetSettingsWindow();
    const std::vector<int>& GetTopics() const { return m_topics; }
    // The page of a topic, made now if the window has not made it yet (pages other than the
    // start page are made once the window is on screen).
    wxWindow* GetPage(int topic);
    // The delayed start-up steps (keyboard, the first mail receive) are behind us.
    bool StartupStepsDone() const { return m_startupTimer == nullptr; }
    headerPanel* GetHeader() const { return m_header; }
    wxPanel* GetMainPanel() const { return m_mainPanel; }

    void SetNewEmailCount(int count) override;
    void ShowKeyboard(bool show) override;
    void SetKeyboardActive(bool active) override;
    void EnlargeKeyboard() override;
    void ShrinkKeyboard() override;
    void SendKeyboardCommand(const wxString& command) override;
    void UpdateHeader() override;
    void UpdateQuitButton() override;
    void UpdateWriterLayout();
    void ComposeEmailFromMailto(const std::map<wxString, wxString>& fields) override;
    bool ComposeEmail(const wxString& receiver, const wxString& attachment) override;
    void OpenInBrowser(const wxString& url) override;
    void ShowSettings(bool show, int page = -1) override;
    // Prints a picture file on one page; the keyboard is hidden first, since it would cover
    // the print dialog. False when the file is no readable picture or nothing was printed.
    bool PrintImage(const wxString& path) override;
    wxString ChooseFileToOpen(const wxString& title, int fileCtrlFlags, const wxString& root,
                              const wxArrayString& extensions, const wxString& startFolder) override;

    bool WriteConfig(wxConfigBase* config) override;
    bool OnSignal(const int& code, int id, const wxString& text) override;

    // Handlers, public so that tests can drive them as the toolkit would.
    void OnCommand(wxCommandEvent& event);
    void OnContextMenu(wxMouseEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnFirstIdle(wxIdleEvent& event);

    // The popup menu of OnContextMenu, built but not shown (tests look at it).
    wxMenu* BuildContextMenu() const;

private:
    // The window's making, step by step: the panel with the header, and the body below it
    // (returned, added last); the navigation's place (a column or a screen of its own); the
    // planned pages' buttons; the launched programs' row; keyboard, settings and quit; the
    // topic shown first; the window's events; the volume and display watches.
    wxBoxSizer* MakePanelAndHeader(const EditionInfo& edition, const MainWindowPlan& plan);
    void PlaceNavigation(bool dedicatedScreen);
    void AddPlannedPages(const MainWindowPlan& plan);
    void AddLaunchedAppRow(bool dedicatedScreen);
    void AddBottomButtons(const MainWindowPlan& plan);
    void ShowFirstTopic(wxConfigBase* config);
    void ConnectEvents();
    void WatchVolumesAndDisplays();
    // Creates the page of a planned topic and keeps it in its member.
    wxWindow* MakePage(int topic);
    // page, or a placeholder with the topic's title where its module could not make it.
    wxWindow* OrPlaceholder(wxWindow* page, int topic);
    // Makes a planned page not made yet, hidden; nothing when it exists or is not planned.
    void MakePendingPage(int topic);
    void MakeRemainingPages();
    void BuildLaunchedAppButtons();
    bitmapButton* MakeNavButton(int id, bool radio);
    // The navigation buttons' font and their height between the minimum and the full height.
    void FitNavButton(bitmapButton* b) const;
    void Quit();
    void OnClose(wxCloseEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMove(wxMoveEvent& event);
    void OnMaximize(wxMaximizeEvent& event);
    void OnActivate(wxActivateEvent& event);
    void RememberNormalGeometry();

    bool m_maximized = false;
    bool m_letterQueried = false; // Quit has asked about the letter; closing does not ask again
    wxRect m_normal; // last geometry in normal state; empty until seen
    int m_currentTopic = NAV_INTERNET;
    std::vector<int> m_topics;

    wxPanel* m_mainPanel = nullptr;
    wxBoxSizer* m_mainSizer = nullptr;
    wxBoxSizer* m_navColumn = nullptr;
    wxBoxSizer* m_contentSizer = nullptr;
    headerPanel* m_header = nullptr;
    navigationPanel* m_navPanel = nullptr;
    BrowserPanel* m_browser = nullptr;
    emailPanel* m_email = nullptr;
    // The Letter and Media screens come from modules loaded on first use: their windows, and
    // the faces the main window calls them through.
    wxWindow* m_writer = nullptr;
    LetterScreen* m_writerScreen = nullptr;
    calendarPanel* m_calendar = nullptr;
    contactsPanel* m_contacts = nullptr;
    wxWindow* m_media = nullptr;
    MediaScreen* m_mediaScreen = nullptr;
    gamesPanel* m_games = nullptr;
    extAppsPanel* m_extApps = nullptr;
    bitmapButton* m_quitButton = nullptr;
    bitmapToggleButton* m_keyboardButton = nullptr;
    TastiaPanel* m_keyboard = nullptr;
    // The desktop's notices of volumes and displays, which stand for the device and setting
    // messages a Windows main window receives.
    int m_volumeWatch = 0;
    int m_displayWatch = 0;
    bitmapButton* m_emailButton = nullptr;
    bool m_keyboardVisible = false;
    wxWindow* m_currentPage = nullptr;
    settingsFrame* m_settings = nullptr;
    bool m_gamesInstalled = false, m_keyboardEdition = false; // for the settings window's pages
    std::vector<int> m_pendingPages; // planned pages not made yet, in plan order
    wxTimer* m_startupTimer = nullptr;
    int m_timerTick = 0;

    // Where the navigation buttons go and how they are made (side column or screen).
    wxSizer* m_moduleRow = nullptr;
    wxSizer* m_furtherRow = nullptr;
    wxSizer* m_bottomRow = nullptr;
    wxWindow* m_buttonParent = nullptr;
    int m_radioGroup = -1;
    int m_buttonHeight = 0, m_buttonMinHeight = 0, m_buttonWidth = 0, m_border = 3, m_bottomProportion = 10;
    std::vector<bitmapButton*> m_launchedButtons;
    wxSizerItem* m_launchedSpacer = nullptr;
};
