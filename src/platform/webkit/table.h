#pragma once
// What the separately loaded web view module hands the program: one table, fetched by name.
// The module and the program are built together from this header, so the table's size is
// the only check needed.
#include <cstddef>
#include <functional>

#include <wx/event.h>
#include <wx/string.h>

#include "platform/webkit.h"

class wxObject;
class wxWebView;
class wxWindow;

namespace platform::webkit_module {

struct Table
{
    std::size_t size;
    bool (*available)();
    wxWebView* (*make)(wxWindow* parent, const wxString& url, long style, const wxString& name);
    wxWebView* (*makeOwnContent)(wxWindow* parent);
    wxWebView* (*asWebView)(wxObject* object);
    wxEventType navigating, navigated, loaded, error, newWindow, titleChanged;
    bool (*lockDown)(void* view);
    bool (*watchScriptMessages)(void* view, const wxString& name, std::function<void(const wxString& message)> onMessage);
    bool (*runScriptDetached)(void* view, const wxString& script);
    bool (*runScriptThen)(void* view, const wxString& script, std::function<void(const wxString& result)> done);
    void (*watchNavigationGestures)();
    bool (*wasUserNavigation)(void* view, const wxString& uri);
    bool (*registerUriScheme)(const wxString& scheme, SchemeReader reader);
    bool (*wasLoadCancelled)(void* view, const wxString& uri);
    bool (*showLoadFailuresAs)(void* view, FailurePage page);
    bool (*trustCertificatesForHost)(void* view, const wxString& host, const wxString& caFile);
    bool (*loadUri)(void* view, const wxString& uri);
    // Whether the views made from now on may composite their pages (the engine's default).
    void (*allowCompositing)(bool allow);
};

// The module's file, in the program's folder, and the name of its one exported function.
inline constexpr const char* kFileName = "liblumora_webkit.so";
inline constexpr const char* kEntryName = "lumora_webkit_module";

} // namespace platform::webkit_module
