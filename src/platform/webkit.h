#pragma once
// What wxWebView does not reach of WebKitGTK: locking a view down for hostile pages, telling a
// user's click from a navigation the page makes by itself, and serving a scheme of our own to
// every view. The view is the native back end of a wxWebView (GetNativeBackend()).
#include <functional>
#include <string>

#include <wx/string.h>

namespace platform {

// Page scripts (elements and attributes), plugins, Java, DNS prefetch, local storage, databases, WebGL, web audio, media capture and automatic media
// playback off; file pages get no access to other files. False when view is no WebKit view.
bool LockDownWebView(void* view);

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

// Serves "<scheme>:..." to every WebKit view of the process from reader, which fills the bytes
// and their MIME type or returns false (the load then fails). The first registration of a
// scheme holds; later ones return false. GUI thread.
using SchemeReader = std::function<bool(const wxString& uri, std::string& bytes, wxString& mimeType)>;
bool RegisterUriScheme(const wxString& scheme, SchemeReader reader);

} // namespace platform
