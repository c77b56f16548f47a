#include "ui/webengine.h"

#include <memory>
#include <random>
#include <utility>

#include <wx/app.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>
#include <wx/webview.h>

#include "app/debuglog.h"
#include "app/textconv.h"
#include "app/texts.h"
#include "platform/webkit.h"

namespace {

const char* const kClickHandler = "lumoraClick";

// A secret of this view, so that a page cannot pass its own messages off as real clicks.
wxString MakeToken()
{
    std::random_device random;
    wxString token;
    for (int i = 0; i < 4; ++i)
        token += wxString::Format("%08x", static_cast<unsigned>(random()));
    return token;
}

// Runs before any script of the page. Reports real (trusted) clicks with the
// view's secret, so that the page cannot replace the handler or pass its own messages off as
// clicks. window.open is answered here: the address goes to the program as a new-window request
// and no window is made (the engine itself ends the program when a script opens a window and
// the program declines it).
wxString PageScript(const wxString& token)
{
    return wxString::Format(
        "(function(){var m=window.webkit&&window.webkit.messageHandlers;var h=m&&m.%s;if(!h)return;"
        "var post=h.postMessage.bind(h);var t='%s';"
        "var f=function(e){if(e.isTrusted)post(t);};"
        "window.addEventListener('click',f,true);window.addEventListener('auxclick',f,true);"
        "window.open=function(u){try{if(u!==undefined&&u!==null&&String(u)!=='')"
        "post('open '+new URL(String(u),document.baseURI).href);}catch(x){}return null;};})();",
        kClickHandler, token);
}

class WebViewEngine : public WebEngine, public wxEvtHandler
{
public:
    explicit WebViewEngine(wxWebView* view) : m_view(view), m_token(MakeToken())
    {
        m_view->EnableHistory(true);
        if (m_view->CanSetZoomType(wxWEBVIEW_ZOOM_TYPE_LAYOUT))
            m_view->SetZoomType(wxWEBVIEW_ZOOM_TYPE_LAYOUT);
        m_view->EnableContextMenu(false);
        const bool watched = platform::WatchScriptMessages(
            m_view->GetNativeBackend(), kClickHandler, [this, alive = m_alive](const wxString& message) {
                if (*alive)
                    OnScriptMessage(message);
            });
        if (!watched || !m_view->AddUserScript(PageScript(m_token), wxWEBVIEW_INJECT_AT_DOCUMENT_START))
            DLOG("WebViewEngine: %s", "clicks and pop-ups of pages cannot be watched");
        platform::ShowLoadFailuresAs(m_view->GetNativeBackend(), LoadFailurePage);
        const platform::WebViewEventTypes& events = platform::WebViewEvents();
        for (const wxEventTypeTag<wxWebViewEvent>& type : {events.navigating, events.navigated, events.loaded,
                                                           events.error, events.newWindow, events.titleChanged})
            m_view->Bind(type, &WebViewEngine::OnEvent, this);
    }
    ~WebViewEngine() override { *m_alive = false; }

    void SetListener(WebEngineListener* listener) override { m_listener = listener; }
    void LoadURL(const wxString& url) override
    {
        m_loadAsked = true;
        m_blankAsked = m_blankAsked || url == "about:blank";
        if (!platform::LoadUri(m_view->GetNativeBackend(), url))
            m_view->LoadURL(url);
    }
    void Reload() override { m_view->Reload(); }
    void Stop() override { m_view->Stop(); }
    wxString GetCurrentURL() const override { return m_view->GetCurrentURL(); }
    wxString GetCurrentTitle() const override { return m_view->GetCurrentTitle(); }
    void SetZoomFactor(float factor) override { m_view->SetZoomFactor(factor); }
    void Print() override { m_view->Print(); }
    wxWindow* GetWindow() override { return m_view; }
    wxString GetBackendName() const override { return platform::kWebViewBackendName; }

private:
    void OnEvent(wxWebViewEvent& event)
    {
        const platform::WebViewEventTypes& events = platform::WebViewEvents();
        const wxEventType type = event.GetEventType();
        const wxString url = event.GetURL();
        // A load cut short by Stop or by a newer load is no failure of its address, and the
        // engine ends it with a "loaded" that belongs to no page. Both may come after the
        // newer load has begun, so they are kept from the listener.
        if (type == events.error && platform::WasLoadCancelled(m_view->GetNativeBackend(), url))
        {
            m_cancelledLoadEnding = true;
            return;
        }
        if (type == events.navigated)
            m_cancelledLoadEnding = false;
        else if (type == events.loaded && std::exchange(m_cancelledLoadEnding, false))
            return;
        // The view starts on a blank page of its own: no page the program asked for, and its
        // address must not stand in the address box while the first page loads. A view made
        // while hidden loads it only once shown, after the first page was asked for.
        if (!m_listener || !m_loadAsked || (url == "about:blank" && !m_blankAsked))
            return;
        if (type == events.navigating)
        {
            if (!m_listener->OnNavigating(url))
                event.Veto();
        }
        else if (type == events.navigated)
            m_listener->OnNavigated(url);
        else if (type == events.loaded)
            m_listener->OnLoaded(url);
        else if (type == events.error)
            m_listener->OnError(url);
        else if (type == events.newWindow)
            m_listener->OnNewWindow(url);
        else if (type == events.titleChanged)
            m_listener->OnTitleChanged(url, event.GetString());
    }

    void OnScriptMessage(wxString message)
    {
        if (!m_listener)
            return;
        if (message == m_token)
            m_listener->OnUserClick();
        else if (message.StartsWith("open ", &message))
            m_listener->OnNewWindow(message);
    }

    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    wxWebView* m_view;
    WebEngineListener* m_listener = nullptr;
    const wxString m_token;
    // A cancelled load was reported; its closing "loaded" is still to come.
    bool m_cancelledLoadEnding = false;
    bool m_loadAsked = false;
    bool m_blankAsked = false;
};

// Stands in a plain panel until the view is first needed (the panel is shown or a page is
// loaded) or prepared ahead of that: a view starts the engine's processes and its script
// runtime, which the desktop should not pay for before its window shows. While
// its window is not on screen yet (the program starting on the Internet screen), the view
// is made once the window has shown itself, and a page asked for meanwhile loads then.
class DeferredWebEngine : public WebEngine
{
public:
    explicit DeferredWebEngine(wxWindow* parent) : m_parent(parent)
    {
        m_slot = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNO_BORDER, "webViewSlot");
        m_slot->SetBackgroundColour(*wxWHITE);
        m_slot->SetSizer(new wxBoxSizer(wxVERTICAL));
        m_parent->Bind(wxEVT_SHOW, &DeferredWebEngine::OnParentShow, this);
    }
    ~DeferredWebEngine() override
    {
        *m_alive = false;
        m_parent->Unbind(wxEVT_SHOW, &DeferredWebEngine::OnParentShow, this);
    }

    void SetListener(WebEngineListener* listener) override
    {
        m_listener = listener;
        if (m_real)
            m_real->SetListener(listener);
    }
    void LoadURL(const wxString& url) override
    {
        if (WebEngine* real = Real())
            real->LoadURL(url);
        else if (m_scheduled)
            m_pendingUrl = url;
    }
    void Reload() override
    {
        if (m_real)
            m_real->Reload();
    }
    void Stop() override
    {
        if (m_real)
            m_real->Stop();
    }
    wxString GetCurrentURL() const override { return m_real ? m_real->GetCurrentURL() : wxString(); }
    wxString GetCurrentTitle() const override { return m_real ? m_real->GetCurrentTitle() : wxString(); }
    void SetZoomFactor(float factor) override
    {
        m_zoom = factor;
        if (m_real)
            m_real->SetZoomFactor(factor);
    }
    void Print() override
    {
        if (m_real)
            m_real->Print();
    }
    wxWindow* GetWindow() override { return m_slot; }
    wxString GetBackendName() const override { return platform::kWebViewBackendName; }
    void Prepare() override { Real(); }

private:
    void OnParentShow(wxShowEvent& event)
    {
        event.Skip();
        if (event.IsShown())
            Real();
    }

    // mayWait: a window not shown yet gets its view after it has shown itself.
    WebEngine* Real(bool mayWait = true)
    {
        if (m_real || m_failed)
            return m_real.get();
        const wxWindow* top = wxGetTopLevelParent(m_slot);
        if (mayWait && (m_scheduled || (top && !top->IsShown())))
        {
            MakeOnceShown();
            return nullptr;
        }
        wxWebView* view = platform::MakeWebView(m_slot);
        if (!view)
        {
            m_failed = true;
            DLOG("DeferredWebEngine: no web view could be made: %s", platform::WebViewUnavailableReason());
            return nullptr;
        }
        m_slot->GetSizer()->Add(view, 1, wxEXPAND);
        m_slot->Layout();
        m_real = std::make_unique<WebViewEngine>(view);
        m_real->SetListener(m_listener);
        if (m_zoom > 0)
            m_real->SetZoomFactor(m_zoom);
        return m_real.get();
    }

    // Making the view takes long: it is made on the next pass of the event loop, after the
    // window has been shown and painted (the toolkit paints before it runs queued calls).
    void MakeOnceShown()
    {
        if (m_scheduled)
            return;
        m_scheduled = true;
        m_slot->CallAfter([this, alive = m_alive] {
            if (!*alive)
                return;
            m_scheduled = false;
            const wxString url = std::exchange(m_pendingUrl, wxString());
            // A window closed before its first pass of the event loop gets no view.
            wxWindow* top = wxGetTopLevelParent(m_slot);
            if (top && (top->IsBeingDeleted() || wxTheApp->IsScheduledForDestruction(top)))
                return;
            WebEngine* real = Real(false);
            if (real && !url.empty())
                real->LoadURL(url);
        });
    }

    wxWindow* m_parent;
    wxPanel* m_slot;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    wxString m_pendingUrl;
    bool m_scheduled = false;
    std::unique_ptr<WebViewEngine> m_real;
    WebEngineListener* m_listener = nullptr;
    float m_zoom = 0;
    bool m_failed = false;
};

} // namespace

bool IsWebViewAvailable()
{
    return platform::HasWebView();
}

std::unique_ptr<WebEngine> CreateWebViewEngine(wxWindow* parent)
{
    if (!IsWebViewAvailable())
        return nullptr;
    return std::make_unique<DeferredWebEngine>(parent);
}

wxString LoadFailurePage(platform::LoadFailure kind, const wxString& uri)
{
    const wxString text = wxString::Format(
        TextOf(kind == platform::LoadFailure::Certificate ? "WEB_PAGE_CERTIFICATE_REFUSED" : "WEB_PAGE_NOT_LOADED"),
        uri);
    return "<html><head><meta charset=\"utf-8\"></head><body style=\"font-family:sans-serif;margin:2em\"><p>" +
           EscapeHtmlText(text) + "</p></body></html>";
}
