#pragma once
// A web page view behind a small interface, so that the rules of the screens that show web
// pages are tested with a fake engine and no view. The real one is wxWebView on WebKitGTK.
#include <memory>

#include <wx/string.h>

#include "platform/webkit.h"

class wxWindow;

// What the engine reports, on the GUI thread.
class WebEngineListener
{
public:
    virtual ~WebEngineListener() = default;
    // The page or one of its frames is about to load url; false refuses it.
    virtual bool OnNavigating(const wxString& url) = 0;
    virtual void OnNavigated(const wxString& url) {}
    virtual void OnLoaded(const wxString& url) = 0;
    // Loading url failed. A load that was stopped or replaced by a newer one reports neither
    // this nor OnLoaded.
    virtual void OnError(const wxString& url) = 0;
    // The page asked for a new window; none is ever opened.
    virtual void OnNewWindow(const wxString& url) = 0;
    // The user clicked into the page (a real click, not one made by a script).
    virtual void OnUserClick() = 0;
    virtual void OnTitleChanged(const wxString& url, const wxString& title) = 0;
};

class WebEngine
{
public:
    virtual ~WebEngine() = default;
    virtual void SetListener(WebEngineListener* listener) = 0;
    virtual void LoadURL(const wxString& url) = 0;
    virtual void Reload() = 0;
    virtual void Stop() = 0;
    virtual wxString GetCurrentURL() const = 0;
    virtual wxString GetCurrentTitle() const = 0;
    virtual void SetZoomFactor(float factor) = 0;
    // Prints the page with the desktop's print dialog.
    virtual void Print() = 0;
    // The view's window; null for an engine without one.
    virtual wxWindow* GetWindow() = 0;
    // The back end's name ("wxWebViewWebKit").
    virtual wxString GetBackendName() const = 0;
    // Makes the view and starts the engine's processes ahead of the first page, where that is
    // done on demand; nothing is loaded.
    virtual void Prepare() {}
};

// A wxWebView on WebKitGTK, named "wxWebView", in a panel of parent that GetWindow returns. The
// view is made when parent is first shown, a page is first loaded or Prepare is called. Script pop-ups reach the
// listener as OnNewWindow instead of being dropped, and real clicks into the page as
// OnUserClick. Null when the system has no web view.
std::unique_ptr<WebEngine> CreateWebViewEngine(wxWindow* parent);
// Whether the system has the web view that CreateWebViewEngine builds on.
bool IsWebViewAvailable();
// The page a view shows when loading uri failed, in the program's own words.
wxString LoadFailurePage(platform::LoadFailure kind, const wxString& uri);
