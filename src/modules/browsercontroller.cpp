#include "modules/browsercontroller.h"

#include <chrono>
#include <map>
#include <utility>

#include <wx/defs.h>

#include "app/addresses.h"
#include "app/app.h"
#include "app/debuglog.h"
#include "app/notice.h"
#include "app/svmanager.h"
#include "app/texts.h"
#include "data/webtables.h"
#include "ui/mainwindow_access.h"

namespace {

int64_t SteadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

BrowserController::BrowserController(WebEngine& engine, BrowserScreen& screen, MainWindowAccess* owner,
                                     const SVManager& settings, const wxString& caption, Clock clock)
    : m_engine(engine), m_screen(screen), m_owner(owner), m_settings(settings), m_caption(caption),
      m_clock(clock ? std::move(clock) : Clock(SteadyMs))
{
    m_engine.SetListener(this);
}

BrowserController::~BrowserController()
{
    m_engine.SetListener(nullptr);
}

int64_t BrowserController::Now() const
{
    return m_clock();
}

bool BrowserController::Recording() const
{
    return m_settings.GetBool(SETTING_BROWSER_HISTORY_ENABLED);
}

// ---- what the user and other modules ask for ----

void BrowserController::Load(const wxString& url)
{
    // Whatever is asked for now wins over the page loaded ahead, and over its retry.
    m_aheadUrl.clear();
    m_aheadFailed = false;
    // A new load of the address that failed may succeed: its events count again.
    if (url == m_failedUrl)
        m_failedUrl.clear();
    // The box says at once what is loading; the page's own address follows once it shows.
    m_screen.SetAddressText(url);
    m_engine.LoadURL(url);
    m_pageAsked = true;
}

bool BrowserController::OpenTyped(const wxString& text)
{
    const BrowserAddress address = NormalizeAddress(text);
    switch (address.kind)
    {
    case BrowserAddress::WEB:
        Load(address.url);
        m_screen.ApplyZoomButtons();
        return true;
    case BrowserAddress::MAILTO:
        AskForEmail(address.url);
        return true;
    case BrowserAddress::REFUSED:
        DLOG("BrowserPanel: not opened: %s", SchemeAndHost(address.url));
        ShowNotice(TextOf("BROWSER_ADDRESS_REFUSED"), m_caption, wxOK | wxICON_INFORMATION | wxSTAY_ON_TOP,
                   m_screen.GetDialogParent());
        return false;
    case BrowserAddress::EMPTY:
        break;
    }
    return false;
}

bool BrowserController::LoadPage(const wxString& url)
{
    // Addresses may carry tokens: the log gets scheme and host only.
    DLOGF("BrowserPanel::LoadPage '%s'", SchemeAndHost(url));
    const BrowserAddress address = NormalizeAddress(url);
    if (address.kind == BrowserAddress::WEB)
    {
        Load(address.url);
        return true;
    }
    if (address.kind == BrowserAddress::MAILTO)
    {
        AskForEmail(address.url);
        return true;
    }
    return false;
}

bool BrowserController::LoadAhead(const wxString& url)
{
    // A mail address would ask its question while the user is on another screen.
    const BrowserAddress address = NormalizeAddress(url);
    if (m_pageAsked || address.kind != BrowserAddress::WEB)
        return false;
    DLOGF("BrowserPanel::LoadPage '%s' (ahead)", SchemeAndHost(address.url));
    Load(address.url);
    m_aheadUrl = address.url;
    return true;
}

void BrowserController::OnShown()
{
    const wxString ahead = std::exchange(m_aheadUrl, wxString());
    if (!ahead.empty() && std::exchange(m_aheadFailed, false))
        Load(ahead);
}

void BrowserController::Home()
{
    const wxString start = m_settings.GetStringCopy(SETTING_BROWSER_START_PAGE);
    if (!start.empty())
        LoadPage(start);
}

void BrowserController::Back()
{
    if (m_history.CanGoBack())
        Load(m_history.Back());
}

void BrowserController::Forward()
{
    if (m_history.CanGoForward())
        Load(m_history.Forward());
}

void BrowserController::Reload()
{
    // After a failed load the engine would only reload its error page: the address itself is
    // loaded again.
    const wxString failed = m_failedUrl;
    const wxString current = m_engine.GetCurrentURL();
    if (!failed.empty() && (current == failed || current.empty() || current == "about:blank"))
        Load(failed);
    else
    {
        m_failedUrl.clear();
        m_engine.Reload();
    }
    m_screen.ApplyZoomButtons();
}

void BrowserController::Stop()
{
    m_engine.Stop();
    m_screen.ApplyZoomButtons();
}

void BrowserController::ZoomOut()
{
    if (m_zoomIndex <= 0)
        return;
    --m_zoomIndex;
    m_engine.SetZoomFactor(BrowserZoomPercent(m_zoomIndex) / 100.0f);
}

void BrowserController::ZoomIn()
{
    if (m_zoomIndex >= kBrowserZoomCount - 1)
        return;
    ++m_zoomIndex;
    m_engine.SetZoomFactor(BrowserZoomPercent(m_zoomIndex) / 100.0f);
}

void BrowserController::Print()
{
    if (m_owner)
    {
        m_owner->SetKeyboardActive(false);
        m_owner->ShowKeyboard(false);
    }
    m_engine.Print();
}

void BrowserController::OpenPopup(const wxString& url)
{
    if (!url.empty())
        LoadPage(url);
}

void BrowserController::AskForEmail(const wxString& mailto)
{
    std::map<wxString, wxString> parsed;
    ParseMailtoUrl(mailto, parsed);
    // Only receiver, subject and text leave the page; nothing else (no attachment) is taken.
    std::map<wxString, wxString> fields;
    for (const char* key : {"receiver", "subject", "body_text"})
        if (auto it = parsed.find(key); it != parsed.end())
            fields[key] = it->second;
    const wxString receiver = fields.count("receiver") ? fields["receiver"] : wxString();
    const wxString question = wxString::Format(TextOf("EMAIL_OPEN_EMAIL"), receiver);
    if (AskYesNo(question, m_caption, wxSTAY_ON_TOP | gQuestionIcon, m_screen.GetDialogParent()) &&
        m_owner)
        m_owner->ComposeEmailFromMailto(fields);
}

// ---- what the engine reports ----

bool BrowserController::OnNavigating(const wxString& url)
{
    // A click that led here is used up: a window the next page opens by itself is only offered.
    ForgetUserClick();
    if (url.Left(7).Lower() == "mailto:")
    {
        // The question waits until the engine's callback has returned.
        m_screen.Defer([this, url] { AskForEmail(url); });
        return false;
    }
    if (IsLocalOrInlineUrl(url))
    {
        DLOG("BrowserPanel: refused a %s address", SchemeAndHost(url));
        return false;
    }
    if (gAdHosts && gAdHosts->IsAdHost(url))
    {
        DLOG("BrowserPanel: refused ad host %s", SchemeAndHost(url));
        return false;
    }
    if (url == m_failedUrl)
        m_failedUrl.clear();
    return true;
}

void BrowserController::OnNavigated(const wxString& url)
{
    m_visitRecorded.clear();
    m_titleSeen.clear();
}

void BrowserController::OnLoaded(const wxString& url)
{
    if (url == m_failedUrl)
        return;
    m_engine.SetZoomFactor(BrowserZoomPercent(m_zoomIndex) / 100.0f);
    m_screen.StartFocusTimer();
    // The engine reports no title when the page has the same one as the page before (as after
    // a failed load of the address): the visit counts all the same.
    if (m_titleSeen != url)
        OnTitleChanged(url, m_engine.GetCurrentTitle());
}

void BrowserController::OnError(const wxString& url)
{
    m_failedUrl = url;
    if (!m_aheadUrl.empty())
        m_aheadFailed = true;
}

void BrowserController::OnUserClick()
{
    m_lastUserClick = Now();
}

void BrowserController::OnNewWindow(const wxString& url)
{
    const BrowserAddress address = NormalizeAddress(url);
    if (Now() - m_lastUserClick <= kUserClickWindow)
    {
        // One click, one page.
        ForgetUserClick();
        if (address.kind == BrowserAddress::WEB)
            Load(address.url);
        else if (address.kind == BrowserAddress::MAILTO)
            m_screen.Defer([this, url = address.url] { AskForEmail(url); });
        return;
    }
    if (address.kind == BrowserAddress::WEB && address.url.StartsWith("http"))
        m_screen.OfferPopup(address.url);
}

void BrowserController::OnTitleChanged(const wxString& url, const wxString& title)
{
    if (url == m_failedUrl)
        return;
    m_titleSeen = url;
    m_screen.SetAddressText(url);
    m_history.Add(url);
    if (!Recording() || url.length() > kMaxRecordedUrl)
        return;
    if (m_visitRecorded != url)
    {
        TouchVisitedUrl(url);
        m_visitRecorded = url;
    }
    const wxString shortTitle = title.Left(kMaxRecordedTitle);
    const int64_t since = Now() - m_titleWrittenAt;
    if (url == m_titleUrl && since < kTitleWriteInterval)
    {
        m_pendingUrl = url;
        m_pendingTitle = shortTitle;
        if (!m_titlePending)
        {
            m_titlePending = true;
            m_screen.ScheduleTitleWrite(static_cast<int>(kTitleWriteInterval - since));
        }
        return;
    }
    WriteTitle(url, shortTitle);
}

void BrowserController::WriteTitle(const wxString& url, const wxString& title)
{
    if (m_titlePending && m_pendingUrl == url)
        m_titlePending = false;
    UpdateUrlInfo(url, title, nullptr, 0);
    m_titleUrl = url;
    m_titleWrittenAt = Now();
}

void BrowserController::WritePendingTitle()
{
    if (!m_titlePending)
        return;
    m_titlePending = false;
    if (Recording())
        WriteTitle(m_pendingUrl, m_pendingTitle);
}
