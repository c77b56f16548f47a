#pragma once
// The web view: wxWebView on WebKitGTK, and what wxWebView does not reach of WebKitGTK: locking
// a view down for hostile pages, telling a user's click from a navigation the page makes by
// itself, and serving a scheme of our own to the views that show the program's own content.
// Both live in a module of their own that is loaded on first use: linked into the program, the
// engine's libraries took a third of its start-up. So the program never names wxWebView's
// functions, event types or type (the build has no link to them); it calls the view's virtual
// functions and comes here for the rest. Where the module cannot be loaded there is no view.
#include <functional>
#include <string>

#include <wx/event.h>
#include <wx/string.h>

class wxObject;
class wxWebView;
class wxWebViewEvent;
class wxWindow;

namespace platform {

// The back end's name, as wxWebView's WebKit back end calls itself.
inline constexpr const char* kWebViewBackendName = "wxWebViewWebKit";

// Whether the program has its web view module (linked, or in its folder), without loading it.
bool HasWebView();
// Whether devFolder holds a GPU render node this process may open. Without one the engine
// composites pages through a software GL, and a view's first picture on the screen took about a
// second, against a few hundredths drawn without compositing: views are then made without it.
bool HasGpuRenderNode(const std::string& devFolder = "/dev/dri");
// Whether a web view can be made; the first call loads the module (GUI thread).
bool CanMakeWebView();
// Why no web view can be made (the module's load error); empty when one can.
wxString WebViewUnavailableReason();
// A new web view in parent, or null when there is none.
wxWebView* MakeWebView(wxWindow* parent, const wxString& url = wxString(), long style = 0,
                       const wxString& name = "wxWebView");
// A new view for the program's own content (mail): in a WebKit context of its own, which keeps
// nothing on disk and alone serves the schemes of RegisterUriScheme. Null when there is none.
wxWebView* MakeOwnContentWebView(wxWindow* parent);
// object if it is a web view, else null.
wxWebView* AsWebView(wxObject* object);

// The web view's events. Before the module is loaded (no view made yet) they are wxEVT_NULL.
struct WebViewEventTypes
{
    wxEventTypeTag<wxWebViewEvent> navigating, navigated, loaded, error, newWindow, titleChanged;
};
const WebViewEventTypes& WebViewEvents();

// The functions below take a view's native back end (wxWebView::GetNativeBackend()).

// Page scripts (elements and attributes), plugins, Java, DNS prefetch, local storage, databases, WebGL, web audio, media capture and automatic media
// playback off; file pages get no access to other files. False when view is no WebKit view.
bool LockDownWebView(void* view);

// Hands what a page posts to window.webkit.messageHandlers.<name> to onMessage, as text, on the
// GUI thread. Unlike wxWebView's own handler it runs no script and no event loop on the way, so a
// window closed meanwhile cannot pull the view away under its maker. False when view is no WebKit
// view or the name is taken.
bool WatchScriptMessages(void* view, const wxString& name, std::function<void(const wxString& message)> onMessage);

// Runs a script in the view's page without waiting for or receiving its result, so the view may
// go at any time (wxWebView's asynchronous call reports back to the view, even a destroyed one).
// False when view is no WebKit view.
bool RunScriptDetached(void* view, const wxString& script);

// Runs a script in the view's page, then done on the GUI thread with its result as text once
// the page has run it (empty when it failed). The view stays alive until then; done must check
// whatever else it touches. False, without calling done, when view is no WebKit view.
bool RunScriptThen(void* view, const wxString& script, std::function<void(const wxString& result)> done);

// Starts watching navigation decisions of every WebKit view (once per process). While the
// toolkit's navigating or new-window event for uri runs, WasUserNavigation tells whether
// WebKit reported it as a link click or form submission by a user's gesture.
void WatchNavigationGestures();
bool WasUserNavigation(void* view, const wxString& uri);

// While the toolkit's error event for uri runs, whether WebKit reported the load as cancelled
// (stopped, or replaced by a newer load) rather than failed. Views made by MakeWebView only.
bool WasLoadCancelled(void* view, const wxString& uri);

// Why a page could not be loaded, as far as the program tells it apart.
enum class LoadFailure
{
    Certificate, // the server's certificate was refused
    Other,       // no answer, an unknown host, a broken transfer...
};
// The page (HTML) shown for a failed load of uri.
using FailurePage = std::function<wxString(LoadFailure kind, const wxString& uri)>;
// A failed load of the view's page shows the page of page in place of the engine's own error
// page with its raw words; a stopped or replaced load shows nothing. False when view is no
// WebKit view.
bool ShowLoadFailuresAs(void* view, FailurePage page);
// Loads uri in the view; while the page for a failed load (ShowLoadFailuresAs) is still on its
// way, once it has come: WebKit drops a load asked for in that moment. False when view is no
// WebKit view.
bool LoadUri(void* view, const wxString& uri);
// A certificate of host that one of the certificates in caFile signs for that name is taken
// (for the view's context) although the system's authorities do not know it. False when view
// is no WebKit view or caFile holds no certificate.
bool TrustCertificatesForHost(void* view, const wxString& host, const wxString& caFile);

// Serves "<scheme>:..." to the views made by MakeOwnContentWebView from reader, which answers
// with the bytes and their MIME type, or with ok false (the load then fails), at once or later
// from the GUI thread; an answer dropped unanswered fails the load. Other views (web pages)
// cannot resolve the scheme. The first registration of a scheme holds; later ones return
// false. GUI thread.
using SchemeAnswer = std::function<void(bool ok, std::string bytes, const wxString& mimeType)>;
using SchemeReader = std::function<void(const wxString& uri, SchemeAnswer answer)>;
bool RegisterUriScheme(const wxString& scheme, SchemeReader reader);

} // namespace platform
