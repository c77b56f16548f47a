/*
 * Forwards the program's web view calls to a module loaded on demand, through the table of
 * function pointers it hands out. Module() is the gate to that table: the first caller that needs
 * the engine loads it there, and when that fails callers get false, null or wxEVT_NULL instead of
 * a crash. HasWebView and AsWebView look at ModuleInProcess first, so that asking them does not
 * load the engine. The load flag and error text are set during that one load and describe it from
 * then on.
 */
#include "platform/webkit.h"

#include <dirent.h>
#include <unistd.h>

#include <cstring>
#include <memory>

#include <wx/filename.h>

#include "platform/paths.h"
#include "platform/programmodule.h"
#include "platform/webkit/table.h"

namespace platform {

namespace {

wxString gLoadError;
bool gLoaded = false;

// The module's table, loaded on the first call; null when it cannot be loaded. A process that
// links the module itself (a test) has the table already.
const webkit_module::Table* Module()
{
    // The initializer runs once, whether or not it succeeds: a null table is kept too, and no
    // later call tries again.
    static const webkit_module::Table* table = [] {
        const auto* loaded = LoadModuleTable<webkit_module::Table>(webkit_module::kFileName,
                                                                   webkit_module::kEntryName, gLoadError);
        gLoaded = loaded != nullptr;
        // Views take the compositing choice while they are constructed, so it must reach the
        // module before the table is given to a caller that could make one.
        if (loaded)
            loaded->allowCompositing(HasGpuRenderNode());
        return loaded;
    }();
    return table;
}

// Whether the module is in the process already (loaded, or linked by a test); asks nothing
// that would load it.
bool ModuleInProcess()
{
    // A linked module leaves gLoaded false until Module() has run, hence the second test.
    return gLoaded || ProgramModuleLinked(webkit_module::kEntryName);
}

} // namespace

bool HasWebView()
{
    // A readable file counts even if loading it would fail; CanMakeWebView settles that.
    return ModuleInProcess() || wxFileName::IsFileReadable(ProgramDir() + webkit_module::kFileName);
}

// With read and write access, renderD128 gives true; card0 fails the seven-character comparison,
// and a node without access is passed over while the search goes on.
bool HasGpuRenderNode(const std::string& devFolder)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(devFolder.c_str()), closedir);
    if (!folder)
        return false;
    // card* nodes alone are display outputs (a plain frame buffer has one too), not a GPU to draw with.
    while (const dirent* entry = readdir(folder.get()))
        if (std::strncmp(entry->d_name, "renderD", 7) == 0 &&
            access((devFolder + "/" + entry->d_name).c_str(), R_OK | W_OK) == 0)
            return true;
    return false;
}

bool CanMakeWebView()
{
    const webkit_module::Table* module = Module();
    return module && module->available();
}

wxString WebViewUnavailableReason()
{
    // Module() has to run before gLoadError is read, as the load fills it.
    if (!Module())
        return gLoadError;
    return CanMakeWebView() ? wxString() : wxString("WebKit has no web view here");
}

wxWebView* MakeWebView(wxWindow* parent, const wxString& url, long style, const wxString& name)
{
    // A true CanMakeWebView implies a table, so Module() is not checked for null again.
    return CanMakeWebView() ? Module()->make(parent, url, style, name) : nullptr;
}

wxWebView* MakeOwnContentWebView(wxWindow* parent)
{
    return CanMakeWebView() ? Module()->makeOwnContent(parent) : nullptr;
}

wxWebView* AsWebView(wxObject* object)
{
    // Before the module is loaded no view exists, and asking must not load it.
    if (!object || !ModuleInProcess())
        return nullptr;
    const webkit_module::Table* module = Module();
    return module ? module->asWebView(object) : nullptr;
}

const WebViewEventTypes& WebViewEvents()
{
    static const WebViewEventTypes none = {wxEVT_NULL, wxEVT_NULL, wxEVT_NULL,
                                           wxEVT_NULL, wxEVT_NULL, wxEVT_NULL};
    // Asking for the events loads the module, so the wxEVT_NULL set is returned only when loading
    // failed.
    const webkit_module::Table* module = Module();
    if (!module)
        return none;
    static const WebViewEventTypes types = {module->navigating, module->navigated, module->loaded,
                                            module->error,      module->newWindow, module->titleChanged};
    return types;
}

bool LockDownWebView(void* view)
{
    const webkit_module::Table* module = Module();
    return module && module->lockDown(view);
}

bool WatchScriptMessages(void* view, const wxString& name, std::function<void(const wxString& message)> onMessage)
{
    const webkit_module::Table* module = Module();
    return module && module->watchScriptMessages(view, name, std::move(onMessage));
}

bool RunScriptDetached(void* view, const wxString& script)
{
    const webkit_module::Table* module = Module();
    return module && module->runScriptDetached(view, script);
}

bool RunScriptThen(void* view, const wxString& script, std::function<void(const wxString& result)> done)
{
    const webkit_module::Table* module = Module();
    return module && module->runScriptThen(view, script, std::move(done));
}

void WatchNavigationGestures()
{
    if (const webkit_module::Table* module = Module())
        module->watchNavigationGestures();
}

// False until WatchNavigationGestures has run, since nothing is recorded before; only the latest
// navigation of all views is kept.
bool WasUserNavigation(void* view, const wxString& uri)
{
    const webkit_module::Table* module = Module();
    return module && module->wasUserNavigation(view, uri);
}

bool WasLoadCancelled(void* view, const wxString& uri)
{
    const webkit_module::Table* module = Module();
    return module && module->wasLoadCancelled(view, uri);
}

bool RegisterUriScheme(const wxString& scheme, SchemeReader reader)
{
    const webkit_module::Table* module = Module();
    return module && module->registerUriScheme(scheme, std::move(reader));
}

bool ShowLoadFailuresAs(void* view, FailurePage page)
{
    const webkit_module::Table* module = Module();
    return module && module->showLoadFailuresAs(view, std::move(page));
}

// True means the request was taken, not that the page loaded; a second address given while a
// failure page is pending replaces the held one.
bool LoadUri(void* view, const wxString& uri)
{
    const webkit_module::Table* module = Module();
    return module && module->loadUri(view, uri);
}

// A view keeps one host: a later successful call replaces both host and certificates.
bool TrustCertificatesForHost(void* view, const wxString& host, const wxString& caFile)
{
    const webkit_module::Table* module = Module();
    return module && module->trustCertificatesForHost(view, host, caFile);
}

} // namespace platform
