#pragma once
// What the Internet screen does, without its windows: opening addresses, stepping back and
// forward, zoom, refusing navigations, mailto links, pop-up offers and recording visits. The
// screen (BrowserPanel) gives it a web engine and the few things it needs of the windows.
#include <cstdint>
#include <functional>

#include <wx/string.h>

#include "modules/browserrules.h"
#include "ui/webengine.h"

class MainWindowAccess;
class SVManager;
class wxWindow;

// What the rules need of the screen's windows.
class BrowserScreen
{
public:
    virtual ~BrowserScreen() = default;
    virtual void SetAddressText(const wxString& url) = 0;
    virtual void ApplyZoomButtons() = 0;
    // Focus to the page a moment after it loaded.
    virtual void StartFocusTimer() = 0;
    // Offers a pop-up address on the info bar.
    virtual void OfferPopup(const wxString& url) = 0;
    // Calls WritePendingTitle after ms.
    virtual void ScheduleTitleWrite(int ms) = 0;
    // Runs fn after the current event (questions are never asked inside the engine's callbacks).
    virtual void Defer(std::function<void()> fn) = 0;
    // Parent of the questions the screen asks.
    virtual wxWindow* GetDialogParent() = 0;
};

class BrowserController : public WebEngineListener
{
public:
    using Clock = std::function<int64_t()>; // milliseconds, monotonic

    static constexpr size_t kMaxRecordedUrl = 4096;
    static constexpr size_t kMaxRecordedTitle = 1024;
    static constexpr int kTitleWriteInterval = 1000;
    static constexpr int kUserClickWindow = 1000;

    // settings are read when needed; caption is the questions' caption.
    BrowserController(WebEngine& engine, BrowserScreen& screen, MainWindowAccess* owner, const SVManager& settings,
                      const wxString& caption, Clock clock = Clock());
    ~BrowserController() override;

    // The address box (7003, Enter, a choice from its list): empty and refused texts do nothing,
    // "mailto:" asks for an e-mail. True when something was done.
    bool OpenTyped(const wxString& text);
    // From other modules and the main window; the same rules as typed addresses.
    bool LoadPage(const wxString& url);
    // The start page, loaded while the screen is not shown yet so that its first showing finds
    // it loaded: web addresses only, and only when no page was asked for. Any page asked for
    // later replaces it, and so does its retry.
    bool LoadAhead(const wxString& url);
    // The screen shows: a load ahead that failed (no connection yet at the start) is tried again,
    // unless another page was asked for since.
    void OnShown();
    // A load ahead is still the page of the screen (not shown yet, nothing else asked for).
    bool IsLoadingAhead() const { return !m_aheadUrl.empty(); }
    void Home();
    void Back();
    void Forward();
    void Reload();
    void Stop();
    void ZoomIn();
    void ZoomOut();
    void Print();
    // An offer the user accepted on the info bar.
    void OpenPopup(const wxString& url);

    int GetZoomIndex() const { return m_zoomIndex; }
    // Whether any page was asked for in this run.
    bool HasPage() const { return m_pageAsked; }
    void SetZoomIndex(int index) { m_zoomIndex = index; }
    const BrowserHistory& GetHistory() const { return m_history; }
    const wxString& GetFailedUrl() const { return m_failedUrl; }

    // A title change held back by the once-a-second rule.
    void WritePendingTitle();

    // WebEngineListener
    bool OnNavigating(const wxString& url) override;
    void OnNavigated(const wxString& url) override;
    void OnLoaded(const wxString& url) override;
    void OnError(const wxString& url) override;
    void OnNewWindow(const wxString& url) override;
    void OnUserClick() override;
    void OnTitleChanged(const wxString& url, const wxString& title) override;

private:
    // Loads a web address as the user's or a module's choice.
    void Load(const wxString& url);
    void AskForEmail(const wxString& mailto);
    bool Recording() const;
    void WriteTitle(const wxString& url, const wxString& title);
    int64_t Now() const;

    WebEngine& m_engine;
    BrowserScreen& m_screen;
    MainWindowAccess* m_owner;
    const SVManager& m_settings;
    wxString m_caption;
    Clock m_clock;

    BrowserHistory m_history;
    int m_zoomIndex = kBrowserDefaultZoomIndex;
    wxString m_failedUrl;
    // The address whose visit this load recorded; cleared when a new page loads.
    wxString m_visitRecorded;
    // The address whose title this load reported; a load that reports none is recorded when
    // it has loaded.
    wxString m_titleSeen;
    // The last title written and when, and one held back.
    wxString m_titleUrl;
    int64_t m_titleWrittenAt = 0;
    wxString m_pendingUrl, m_pendingTitle;
    bool m_titlePending = false;
    void ForgetUserClick() { m_lastUserClick = INT64_MIN / 2; }
    bool m_pageAsked = false;
    // The address loaded ahead while nothing else was asked for, and whether that load failed.
    wxString m_aheadUrl;
    bool m_aheadFailed = false;
    int64_t m_lastUserClick = INT64_MIN / 2;
};
