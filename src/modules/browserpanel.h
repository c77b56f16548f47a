#pragma once
// The Internet module screen: a tool bar with the address box, the pop-up info bar and the
// web view. Its rules live in BrowserController; this is the windows around them.
#include <memory>

#include <wx/panel.h>
#include <wx/textcompleter.h>
#include <wx/timer.h>

#include "app/configwriter.h"
#include "app/signalbus.h"
#include "modules/browsercontroller.h"

class BookmarkPanel;
class MainWindowAccess;
class Toolbar;
class wxBoxSizer;
class wxComboBox;
class wxStaticText;

enum BrowserCommand
{
    BROWSER_HOME = 7000,
    BROWSER_BACK = 7001,
    BROWSER_FORWARD = 7002,
    BROWSER_GO = 7003,
    BROWSER_RELOAD = 7004,
    BROWSER_STOP = 7005, // no button; reached by its id
    BROWSER_ZOOM_OUT = 7006,
    BROWSER_ZOOM_IN = 7007,
    BROWSER_ADD_BOOKMARK = 7008,
    BROWSER_TOGGLE_BOOKMARKS = 7009,
    BROWSER_PRINT = 7010,
    BROWSER_ADDRESS = 7011,
    BROWSERINFOBAR_YES = 7649,
    BROWSERINFOBAR_NO = 7650,
};

// Completes the address box from the visited addresses (at most 50 that contain the text).
class URLCompleter : public wxTextCompleter
{
public:
    static constexpr int kMaxCandidates = 50;
    explicit URLCompleter(const SVManager& settings) : m_settings(settings) {}
    bool Start(const wxString& prefix) override;
    wxString GetNext() override;

private:
    const SVManager& m_settings;
    size_t m_position = 0;
    wxArrayString m_candidates;
};

// The strip under the tool bar that offers a page's pop-up: "Open this page?" with the
// address, Yes (7649) and No (7650), whose clicks go on to the screen. Each offer not answered
// goes after 5 s; the label and the timer always follow the first offer. Its contents are made
// with the first offer: most starts never show it, and its icon is the first look-up in the
// desktop's icon theme, which would hold up the window.
class BrowserInfobar : public wxPanel
{
public:
    static constexpr int kOfferMs = 5000;

    explicit BrowserInfobar(wxWindow* parent);
    void AddUrl(const wxString& url);
    // Takes the first offer out; empty when there is none.
    wxString PopUrl();
    void OnTimer(wxTimerEvent& event);
    wxString GetLabelText() const;
    size_t GetCount() const { return m_queue.Count(); }

private:
    void UpdateBar();
    void MakeContents();

    wxWindow* m_owner;
    wxStaticText* m_label = nullptr;
    PopupQueue m_queue;
    wxString m_shown; // the offer the label and timer are for
    wxTimer m_timer;
};

class BrowserPanel : public wxPanel, public ConfigWriter, public SignalReceiver, private BrowserScreen
{
public:
    static constexpr int kDropDownCount = 200;

    BrowserPanel(MainWindowAccess* owner, wxWindow* parent);
    ~BrowserPanel() override;

    // Shows url (a link from an e-mail, the start page...); false when nothing was loaded.
    bool LoadPage(const wxString& url);
    // Whether the screen was asked for a page in this run; the page it shows then stays.
    bool HasPage() const;
    // Makes the web view and starts the engine ahead of the first visit; a start page given
    // begins loading in it while the screen is hidden (BrowserController::LoadAhead).
    void PrepareWebView(const wxString& startPage = wxString());
    bool WriteConfig(wxConfigBase* config) override;
    bool OnSignal(const int& code, int id, const wxString& text) override;
    void ApplyZoomButtons() override;

    // For tests and the bookmark column.
    BrowserController* GetController() { return m_controller.get(); }
    WebEngine* GetEngine() { return m_engine.get(); }
    wxComboBox* GetAddressBox() { return m_address; }
    BrowserInfobar* GetInfobar() { return m_infobar; }
    Toolbar* GetToolbar() { return m_toolbar; }
    const wxString& GetBackend() const { return m_backend; }
    bool IsBookmarkColumnShown() const { return m_showBookmarks; }
    // Made when the column is first shown or asked for: most starts never show it.
    BookmarkPanel* GetBookmarkPanel();

private:
    void OnCommand(wxCommandEvent& event);
    void OnUrlKeyDown(wxKeyEvent& event);
    void OnUrlDropDown(wxCommandEvent& event);
    void OnFocusTimer(wxTimerEvent& event);
    void OnShow(wxShowEvent& event);
    void FillAddressList();
    // Asks for the address and label of the page shown and adds it to the column.
    void AddBookmark();
    void ShowBookmarkColumn(bool show);

    // BrowserScreen
    void SetAddressText(const wxString& url) override;
    void StartFocusTimer() override;
    void OfferPopup(const wxString& url) override;
    void ScheduleTitleWrite(int ms) override;
    void Defer(std::function<void()> fn) override;
    wxWindow* GetDialogParent() override;

    MainWindowAccess* m_owner;
    Toolbar* m_toolbar = nullptr;
    wxComboBox* m_address = nullptr;
    BrowserInfobar* m_infobar = nullptr;
    BookmarkPanel* m_bookmarks = nullptr;
    wxBoxSizer* m_bookmarkRow = nullptr; // the web view's row, which the column ends
    std::unique_ptr<WebEngine> m_engine;
    std::unique_ptr<BrowserController> m_controller;
    bool m_showBookmarks = false;
    wxString m_backend;
    wxTimer m_focusTimer;
    // A page loaded while the screen was hidden gets the focus once it shows.
    bool m_focusWhenShown = false;
    wxTimer m_titleTimer;
};
