#include "media/player/htmlvideo.h"

#include <wx/sizer.h>
#include <wx/uri.h>
#include <wx/webview.h>

#include "app/app.h"
#include "app/debuglog.h"
#include "app/svmanager.h"
#include "media/stationrules.h"
#include "media/player/vlcbackend.h"
#include "platform/webkit.h"
#include "ui/webengine.h"

wxDEFINE_EVENT(EVT_HTML_VIDEO_FULLSCREEN_ENTER, wxCommandEvent);
wxDEFINE_EVENT(EVT_HTML_VIDEO_FULLSCREEN_EXIT, wxCommandEvent);

wxIMPLEMENT_DYNAMIC_CLASS(wxHtmlVideoMediaBackend, wxMediaBackend);

namespace {

wxString gPageBase;

// "scheme://host:port" of an address, lower case; empty when it has no host.
wxString OriginOf(const wxString& address)
{
    const wxURI uri(address);
    if (!uri.HasScheme() || uri.GetServer().empty())
        return wxString();
    wxString origin = uri.GetScheme().Lower() + "://" + uri.GetServer().Lower();
    if (uri.HasPort())
        origin += ":" + uri.GetPort();
    return origin;
}

} // namespace

bool HtmlVideoAvailable()
{
    return wxGetApp().GetBool(SETTING_USE_HTML_TVPLAYER) && platform::HasWebView();
}

void wxHtmlVideoMediaBackend::SetPageBase(const wxString& base)
{
    gPageBase = base;
}

bool wxHtmlVideoMediaBackend::CreateControl(wxControl* ctrl, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                            const wxSize& size, long style, const wxValidator& validator,
                                            const wxString& name)
{
    if (!CreatePlayerControl(ctrl, parent, id, pos, size, style, validator, name))
        return false;
    m_control = ctrl;
    m_view = platform::MakeWebView(ctrl, "about:blank", wxBORDER_NONE);
    if (!m_view)
        return true; // no web view: every command does nothing
    m_view->EnableContextMenu(false);
    platform::ShowLoadFailuresAs(m_view->GetNativeBackend(), LoadFailurePage);
    // The station server's certificates may come from the station lists' own file.
    const wxString caFile = wxGetApp().GetStringCopy(SETTING_STATION_CA_FILE);
    const wxString host = wxURI(gPageBase.empty() ? StationServerBase() : gPageBase).GetServer();
    if (!caFile.empty() && !host.empty() && !platform::TrustCertificatesForHost(m_view->GetNativeBackend(), host, caFile))
        DLOG("wxHtmlVideoMediaBackend: no certificates in %s", caFile);
    // The page's title is its only way back to the program.
    const platform::WebViewEventTypes& events = platform::WebViewEvents();
    m_view->Bind(events.titleChanged, &wxHtmlVideoMediaBackend::OnTitleChanged, this);
    m_view->Bind(events.navigating, &wxHtmlVideoMediaBackend::OnNavigating, this);
    m_view->Bind(events.newWindow, [](wxWebViewEvent& event) { event.Veto(); });
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_view, 1, wxEXPAND);
    ctrl->SetSizer(sizer);
    return true;
}

bool wxHtmlVideoMediaBackend::Load(const wxURI& location)
{
    if (!m_view)
        return false;
    const wxString page = VideoPageAddress(gPageBase.empty() ? StationServerBase() : gPageBase, location.BuildURI());
    m_pageOrigin = OriginOf(page);
    DLOG("wxHtmlVideoMediaBackend::Load: %s", StreamUrlForLog(page));
    m_view->LoadURL(page);
    return true;
}

wxSize wxHtmlVideoMediaBackend::GetVideoSize() const
{
    return m_control ? m_control->GetMinSize() : wxDefaultSize;
}

bool wxHtmlVideoMediaBackend::SetVolume(double volume)
{
    return RunScript(VolumeScript(volume));
}

bool wxHtmlVideoMediaBackend::RunScript(const wxString& script)
{
    // Fire and forget: a page without the function simply does nothing, and no answer comes
    // back to a view that may be gone by then.
    if (m_view)
        platform::RunScriptDetached(m_view->GetNativeBackend(), script);
    return true;
}

void wxHtmlVideoMediaBackend::OnNavigating(wxWebViewEvent& event)
{
    // The page may move within its own server, never elsewhere (nor to local files).
    const wxString url = event.GetURL();
    if (url == "about:blank" || (!m_pageOrigin.empty() && OriginOf(url) == m_pageOrigin))
        return;
    DLOG("wxHtmlVideoMediaBackend: refused %s", StreamUrlForLog(url));
    event.Veto();
}

void wxHtmlVideoMediaBackend::OnTitleChanged(wxWebViewEvent& event)
{
    switch (ClassifyVideoPageTitle(event.GetString()))
    {
    case VideoPageTitle::FullScreenEnter: RaiseEvent(EVT_HTML_VIDEO_FULLSCREEN_ENTER); break;
    case VideoPageTitle::FullScreenExit: RaiseEvent(EVT_HTML_VIDEO_FULLSCREEN_EXIT); break;
    default: break;
    }
}

void wxHtmlVideoMediaBackend::RaiseEvent(wxEventType type)
{
    if (!m_control)
        return;
    // After the web view's own event: the handlers may open or end a modal dialog.
    wxControl* control = m_control;
    control->CallAfter([control, type] {
        wxCommandEvent event(type, control->GetId());
        event.SetEventObject(control);
        control->GetEventHandler()->ProcessEvent(event);
    });
}
