// The web view module: wxWebView's WebKit back end and what it does not reach of WebKitGTK.
// The program loads it on first use (see platform/webkit.h); only its table is exported.
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <webkit2/webkit2.h>
#include <wx/webview.h>

#include "platform/webkit/table.h"

namespace platform::webkit_module {
namespace {

bool RunScriptDetached(void* view, const wxString& script)
{
    if (!view || !WEBKIT_IS_WEB_VIEW(view))
        return false;
    webkit_web_view_run_javascript(WEBKIT_WEB_VIEW(view), script.utf8_str(), nullptr, nullptr, nullptr);
    return true;
}

bool RunScriptThen(void* view, const wxString& script, std::function<void(const wxString& result)> done)
{
    if (!view || !WEBKIT_IS_WEB_VIEW(view))
        return false;
    using Done = std::function<void(const wxString&)>;
    webkit_web_view_evaluate_javascript(
        WEBKIT_WEB_VIEW(view), script.utf8_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* object, GAsyncResult* async, gpointer data) {
            std::unique_ptr<Done> callback(static_cast<Done*>(data));
            GError* error = nullptr;
            wxString result;
            if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), async, &error))
            {
                char* text = jsc_value_to_string(value);
                result = wxString::FromUTF8(text ? text : "");
                g_free(text);
                g_object_unref(value);
            }
            if (error)
                g_error_free(error);
            (*callback)(result);
        },
        new Done(std::move(done)));
    return true;
}

bool WatchScriptMessages(void* view, const wxString& name, std::function<void(const wxString& message)> onMessage)
{
    if (!view || !WEBKIT_IS_WEB_VIEW(view))
        return false;
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(WEBKIT_WEB_VIEW(view));
    const std::string handler = name.utf8_string();
    if (!webkit_user_content_manager_register_script_message_handler(content, handler.c_str()))
        return false;
    using OnMessage = std::function<void(const wxString&)>;
    g_signal_connect_data(
        content, ("script-message-received::" + handler).c_str(),
        G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
            JSCValue* value = webkit_javascript_result_get_js_value(result);
            char* text = value ? jsc_value_to_string(value) : nullptr;
            (*static_cast<OnMessage*>(data))(wxString::FromUTF8(text ? text : ""));
            g_free(text);
        }),
        new OnMessage(std::move(onMessage)),
        [](gpointer data, GClosure*) { delete static_cast<OnMessage*>(data); }, GConnectFlags(0));
    return true;
}

bool LockDownWebView(void* view)
{
    if (!view || !WEBKIT_IS_WEB_VIEW(view))
        return false;
    WebKitSettings* s = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
    webkit_settings_set_enable_javascript_markup(s, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(s, FALSE);
    webkit_settings_set_enable_plugins(s, FALSE);
    webkit_settings_set_enable_java(s, FALSE);
    webkit_settings_set_enable_dns_prefetching(s, FALSE);
    webkit_settings_set_enable_html5_local_storage(s, FALSE);
    webkit_settings_set_enable_html5_database(s, FALSE);
    webkit_settings_set_enable_webgl(s, FALSE);
    webkit_settings_set_enable_webaudio(s, FALSE);
    webkit_settings_set_enable_media_stream(s, FALSE);
    webkit_settings_set_media_playback_requires_user_gesture(s, TRUE);
    webkit_settings_set_allow_file_access_from_file_urls(s, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(s, FALSE);
    return true;
}

// What the latest signal of a kind said about a view's address.
struct LastOfView
{
    void* view = nullptr;
    std::string uri;
    bool yes = false;

    bool Says(void* v, const wxString& u) const { return v && view == v && yes && wxString::FromUTF8(uri) == u; }
};
// Whether the latest navigation was a user's click or form submission.
LastOfView gLastNavigation;
// Whether the latest failed load was cancelled.
LastOfView gLastFailure;

// Runs before the signal's handlers (the toolkit's among them), so the record is there when
// the toolkit's navigating event is sent.
gboolean OnDecidePolicy(GSignalInvocationHint*, guint count, const GValue* values, gpointer)
{
    if (count < 3)
        return TRUE;
    auto* view = g_value_get_object(&values[0]);
    auto* decision = static_cast<WebKitPolicyDecision*>(g_value_get_object(&values[1]));
    const int type = g_value_get_enum(&values[2]);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return TRUE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    if (!action)
        return TRUE;
    const WebKitNavigationType kind = webkit_navigation_action_get_navigation_type(action);
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    gLastNavigation.view = view;
    gLastNavigation.uri = uri ? uri : "";
    gLastNavigation.yes = webkit_navigation_action_is_user_gesture(action) &&
                           (kind == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED || kind == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED);
    return TRUE; // stay installed
}

std::map<std::string, SchemeReader>& Readers()
{
    static std::map<std::string, SchemeReader> readers;
    return readers;
}

// The context of the views that show the program's own content: ephemeral, and the only one
// that serves the program's schemes. Views of the default context (web pages) cannot resolve
// them at all, whatever order views are made in.
WebKitWebContext* OwnContentContext()
{
    static WebKitWebContext* context = webkit_web_context_new_ephemeral();
    return context;
}

void FailSchemeRequest(WebKitURISchemeRequest* request)
{
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
}

// A request held until its reader answers. One dropped unanswered (a worker stopped at the
// shut-down, possibly on its own thread) is failed on the GUI thread, so the page never waits.
class PendingSchemeRequest
{
public:
    explicit PendingSchemeRequest(WebKitURISchemeRequest* request)
        : m_request(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)))
    {
    }
    PendingSchemeRequest(const PendingSchemeRequest&) = delete;
    PendingSchemeRequest& operator=(const PendingSchemeRequest&) = delete;
    ~PendingSchemeRequest()
    {
        if (m_request)
            g_main_context_invoke(nullptr, FailAndRelease, m_request);
    }

    void Answer(bool ok, const std::string& bytes, const wxString& mime)
    {
        WebKitURISchemeRequest* request = std::exchange(m_request, nullptr);
        if (!request)
            return;
        if (!ok)
            FailSchemeRequest(request);
        else
        {
            const gsize length = bytes.size();
            GInputStream* stream = g_memory_input_stream_new_from_data(g_memdup2(bytes.data(), length), length, g_free);
            webkit_uri_scheme_request_finish(request, stream, length,
                                             mime.empty() ? nullptr : mime.utf8_str().data());
            g_object_unref(stream);
        }
        g_object_unref(request);
    }

private:
    static gboolean FailAndRelease(gpointer request)
    {
        FailSchemeRequest(static_cast<WebKitURISchemeRequest*>(request));
        g_object_unref(request);
        return G_SOURCE_REMOVE;
    }

    WebKitURISchemeRequest* m_request;
};

void OnSchemeRequest(WebKitURISchemeRequest* request, gpointer)
{
    const gchar* scheme = webkit_uri_scheme_request_get_scheme(request);
    const gchar* uri = webkit_uri_scheme_request_get_uri(request);
    auto it = Readers().find(scheme ? scheme : "");
    WebKitWebView* asking = webkit_uri_scheme_request_get_web_view(request);
    if (it == Readers().end() || !uri || !asking || webkit_web_view_get_context(asking) != OwnContentContext())
    {
        FailSchemeRequest(request);
        return;
    }
    auto pending = std::make_shared<PendingSchemeRequest>(request);
    it->second(wxString::FromUTF8(uri), [pending](bool ok, std::string bytes, const wxString& mime) {
        pending->Answer(ok, bytes, mime);
    });
}

// Hooks every view's signal for the life of the process; hooks run before any handler.
void AddViewSignalHook(const char* signal, GSignalEmissionHook hook)
{
    // The signal exists once the class is made; it is kept for the life of the process.
    g_type_class_ref(WEBKIT_TYPE_WEB_VIEW);
    const guint id = g_signal_lookup(signal, WEBKIT_TYPE_WEB_VIEW);
    if (id)
        g_signal_add_emission_hook(id, 0, hook, nullptr, nullptr);
}

void WatchNavigationGestures()
{
    static bool installed = false;
    if (!std::exchange(installed, true))
        AddViewSignalHook("decide-policy", OnDecidePolicy);
}

bool WasUserNavigation(void* view, const wxString& uri)
{
    return gLastNavigation.Says(view, uri);
}

bool FailureIsOfAReplacedLoad(gpointer view);

// Runs before the toolkit's handler, which reports every failure alike (it does not know
// WebKit's error domain by its current name), so the record is there for its error event.
gboolean OnLoadFailed(GSignalInvocationHint*, guint count, const GValue* values, gpointer)
{
    if (count < 4)
        return TRUE;
    const gchar* uri = g_value_get_string(&values[2]);
    const auto* error = static_cast<const GError*>(g_value_get_boxed(&values[3]));
    gLastFailure.view = g_value_get_object(&values[0]);
    gLastFailure.uri = uri ? uri : "";
    gLastFailure.yes = (error && g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) ||
                       FailureIsOfAReplacedLoad(gLastFailure.view);
    return TRUE; // stay installed
}

void WatchLoadFailures()
{
    static bool installed = false;
    if (!std::exchange(installed, true))
        AddViewSignalHook("load-failed", OnLoadFailed);
}

bool WasLoadCancelled(void* view, const wxString& uri)
{
    return gLastFailure.Says(view, uri);
}

bool RegisterUriScheme(const wxString& scheme, SchemeReader reader)
{
    const std::string name = scheme.utf8_string();
    if (Readers().count(name))
        return false;
    Readers()[name] = std::move(reader);
    webkit_web_context_register_uri_scheme(OwnContentContext(), name.c_str(), OnSchemeRequest, nullptr, nullptr);
    return true;
}

// The toolkit makes its view with webkit_web_view_new(), always in the default context. While
// this is set, the view's construction takes it instead: both are construct-only properties.
WebKitWebContext* gContextOfNextView = nullptr;
GObject* (*gViewConstructor)(GType, guint, GObjectConstructParam*) = nullptr;
// Whether views may composite their pages (the engine's default).
bool gCompositing = true;

GObject* ConstructView(GType type, guint count, GObjectConstructParam* params)
{
    WebKitWebContext* context = std::exchange(gContextOfNextView, nullptr);
    if (!context && gCompositing)
        return gViewConstructor(type, count, params);
    std::vector<GObjectConstructParam> changed(params, params + count);
    GValue contextValue = G_VALUE_INIT, ephemeral = G_VALUE_INIT, settingsValue = G_VALUE_INIT;
    if (context)
    {
        g_value_init(&contextValue, WEBKIT_TYPE_WEB_CONTEXT);
        g_value_set_object(&contextValue, context);
        g_value_init(&ephemeral, G_TYPE_BOOLEAN);
        g_value_set_boolean(&ephemeral, webkit_web_context_is_ephemeral(context));
    }
    // Given at construction: switched on a view already made, its page stopped loading and
    // drawing.
    if (!gCompositing)
    {
        g_value_init(&settingsValue, WEBKIT_TYPE_SETTINGS);
        g_value_take_object(&settingsValue, webkit_settings_new_with_settings("hardware-acceleration-policy",
                                                                              WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER,
                                                                              nullptr));
    }
    bool settingsGiven = false;
    for (GObjectConstructParam& param : changed)
        if (context && !std::strcmp(param.pspec->name, "web-context"))
            param.value = &contextValue;
        else if (context && !std::strcmp(param.pspec->name, "is-ephemeral"))
            param.value = &ephemeral;
        else if (!gCompositing && !std::strcmp(param.pspec->name, "settings"))
        {
            param.value = &settingsValue;
            settingsGiven = true;
        }
    if (!gCompositing && !settingsGiven)
        if (GParamSpec* property = g_object_class_find_property(G_OBJECT_CLASS(g_type_class_peek(type)), "settings"))
            changed.push_back(GObjectConstructParam{property, &settingsValue});
    GObject* made = gViewConstructor(type, static_cast<guint>(changed.size()), changed.data());
    for (GValue* value : {&contextValue, &ephemeral, &settingsValue})
        if (G_IS_VALUE(value))
            g_value_unset(value);
    return made;
}

// What a view shows in place of the engine's own error pages, and whose certificates it takes.
struct FailureWatch
{
    FailurePage page;
    std::string tlsFailedUri; // the address whose certificate was refused just now
    std::string trustedHost;
    GList* trustedCas = nullptr;
    // The page for a failed load was handed to the view and has not finished loading; a load
    // asked for meanwhile waits for it (WebKit dropped such a load and showed that page).
    bool pagePending = false;
    bool pageCommitted = false; // the failed load ends with a "finished" of its own before it
    std::string held;
    // A load was handed to the view and has not started yet. A failure reported meanwhile is
    // of the load it replaces: the engine can report it only after the newer load was asked
    // for, and a page shown for it would drop the newer load.
    bool newerAsked = false;
    ~FailureWatch() { g_list_free_full(trustedCas, g_object_unref); }
};

// The failure page has ended: a load held for it goes ahead, once the signal has returned.
void EndFailurePage(WebKitWebView* web, FailureWatch* w)
{
    w->pageCommitted = false;
    if (!std::exchange(w->pagePending, false) || w->held.empty())
        return;
    w->newerAsked = true;
    struct Held
    {
        WebKitWebView* web;
        std::string uri;
    };
    g_idle_add(
        [](gpointer data) -> gboolean {
            std::unique_ptr<Held> held(static_cast<Held*>(data));
            webkit_web_view_load_uri(held->web, held->uri.c_str());
            g_object_unref(held->web);
            return G_SOURCE_REMOVE;
        },
        new Held{WEBKIT_WEB_VIEW(g_object_ref(web)), std::exchange(w->held, std::string())});
}

FailureWatch* ExistingWatchOf(gpointer view)
{
    return view ? static_cast<FailureWatch*>(g_object_get_data(G_OBJECT(view), "lumora-failure-watch")) : nullptr;
}

bool FailureIsOfAReplacedLoad(gpointer view)
{
    const FailureWatch* w = ExistingWatchOf(view);
    return w && w->newerAsked;
}

FailureWatch* WatchOf(void* view)
{
    static const char* const key = "lumora-failure-watch";
    if (auto* watch = static_cast<FailureWatch*>(g_object_get_data(G_OBJECT(view), key)))
        return watch;
    auto* watch = new FailureWatch;
    g_object_set_data_full(G_OBJECT(view), key, watch, [](gpointer data) { delete static_cast<FailureWatch*>(data); });
    g_signal_connect(view, "load-failed-with-tls-errors",
                     G_CALLBACK(+[](WebKitWebView* web, gchar* uri, GTlsCertificate* certificate,
                                    GTlsCertificateFlags, gpointer data) -> gboolean {
                         auto* w = static_cast<FailureWatch*>(data);
                         GUri* parsed = uri ? g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr) : nullptr;
                         const std::string host = parsed && g_uri_get_host(parsed) ? g_uri_get_host(parsed) : "";
                         const int port = parsed ? g_uri_get_port(parsed) : -1;
                         if (parsed)
                             g_uri_unref(parsed);
                         // A host given with certificates of its own: its certificate must be
                         // signed by one of them for its own name, then the page loads again.
                         if (!host.empty() && host == w->trustedHost && certificate)
                         {
                             GSocketConnectable* identity = g_network_address_new(host.c_str(), port > 0 ? port : 443);
                             bool trusted = false;
                             for (GList* ca = w->trustedCas; ca && !trusted; ca = ca->next)
                                 trusted = g_tls_certificate_verify(certificate, identity,
                                                                    G_TLS_CERTIFICATE(ca->data)) == 0;
                             g_object_unref(identity);
                             if (trusted)
                             {
                                 webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(web),
                                                                                   certificate, host.c_str());
                                 webkit_web_view_load_uri(web, uri);
                                 return TRUE;
                             }
                         }
                         w->tlsFailedUri = uri ? uri : "";
                         return FALSE; // the load fails as any other
                     }),
                     watch);
    g_signal_connect(view, "load-failed",
                     G_CALLBACK(+[](WebKitWebView* web, WebKitLoadEvent, gchar* uri, GError* error,
                                    gpointer data) -> gboolean {
                         auto* w = static_cast<FailureWatch*>(data);
                         const bool certificate = uri && w->tlsFailedUri == uri;
                         w->tlsFailedUri.clear();
                         EndFailurePage(web, w); // the failure page's own load failed
                         // The failure of a load already replaced shows nothing, not even the
                         // engine's own page: either would drop the newer load.
                         if (w->newerAsked)
                             return TRUE;
                         // A stop, a newer load, a download or a veto is no failure to show.
                         if (!w->page || !uri || !error ||
                             g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
                             error->domain == WEBKIT_POLICY_ERROR ||
                             g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD))
                             return FALSE;
                         const wxString page = w->page(certificate ? LoadFailure::Certificate : LoadFailure::Other,
                                                       wxString::FromUTF8(uri));
                         webkit_web_view_load_alternate_html(web, page.utf8_str(), uri, nullptr);
                         w->pagePending = true;
                         w->pageCommitted = false;
                         return TRUE;
                     }),
                     watch);
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* web, WebKitLoadEvent event, gpointer data) {
                         auto* w = static_cast<FailureWatch*>(data);
                         if (event == WEBKIT_LOAD_STARTED)
                             w->newerAsked = false;
                         if (event == WEBKIT_LOAD_COMMITTED && w->pagePending)
                             w->pageCommitted = true;
                         else if (event == WEBKIT_LOAD_FINISHED && w->pageCommitted)
                             EndFailurePage(web, w);
                     }),
                     watch);
    return watch;
}

bool LoadUri(void* view, const wxString& uri)
{
    if (!view || !WEBKIT_IS_WEB_VIEW(view))
        return false;
    FailureWatch* w = ExistingWatchOf(view);
    if (w && w->pagePending)
        w->held = uri.utf8_string();
    else
    {
        if (w)
            w->newerAsked = true;
        webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri.utf8_str());
    }
    return true;
}

bool ShowLoadFailuresAs(void* view, FailurePage page)
{
    if (!view || !WEBKIT_IS_WEB_VIEW(view))
        return false;
    WatchOf(view)->page = std::move(page);
    return true;
}

bool TrustCertificatesForHost(void* view, const wxString& host, const wxString& caFile)
{
    if (!view || !WEBKIT_IS_WEB_VIEW(view))
        return false;
    GList* cas = g_tls_certificate_list_new_from_file(caFile.utf8_str(), nullptr);
    if (!cas)
        return false;
    FailureWatch* watch = WatchOf(view);
    g_list_free_full(watch->trustedCas, g_object_unref);
    watch->trustedCas = cas;
    watch->trustedHost = host.utf8_string();
    return true;
}

// The page's accessible tree lives in the engine's process, which reports the page as showing
// whether or not the view is on the screen; a view on a screen that is not shown would read as
// part of the screen that is. So the view hands the page to a screen reader only while it is
// mapped: its accessible (a socket) keeps the page's address aside meanwhile.
constexpr const char* kPageAside = "lumora-page-aside";

void FollowMapping(GtkWidget* widget)
{
    AtkObject* accessible = gtk_widget_get_accessible(widget);
    if (!accessible || !ATK_IS_SOCKET(accessible))
        return;
    AtkSocket* socket = ATK_SOCKET(accessible);
    if (gtk_widget_get_mapped(widget))
    {
        // A page embedded meanwhile (a new engine process) is the one to keep.
        auto* aside = static_cast<gchar*>(g_object_steal_data(G_OBJECT(accessible), kPageAside));
        if (!socket->embedded_plug_id)
            socket->embedded_plug_id = aside;
        else
            g_free(aside);
    }
    else if (socket->embedded_plug_id)
    {
        g_object_set_data_full(G_OBJECT(accessible), kPageAside, socket->embedded_plug_id, g_free);
        socket->embedded_plug_id = nullptr;
    }
}

void HidePageWhileUnmapped(WebKitWebView* view)
{
    const auto follow = +[](GtkWidget* widget, gpointer) { FollowMapping(widget); };
    g_signal_connect(view, "map", G_CALLBACK(follow), nullptr);
    g_signal_connect(view, "unmap", G_CALLBACK(follow), nullptr);
    // The engine embeds the page when its process starts, before it reports a load, also in a
    // view that was never shown.
    g_signal_connect(view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent, gpointer) { FollowMapping(GTK_WIDGET(v)); }),
                     nullptr);
}

// The constructor is hooked once, for the life of the process.
void HookViewConstruction()
{
    static const bool hooked = [] {
        auto* viewClass = G_OBJECT_CLASS(g_type_class_ref(WEBKIT_TYPE_WEB_VIEW));
        gViewConstructor = viewClass->constructor;
        viewClass->constructor = ConstructView;
        return true;
    }();
    (void)hooked;
}

void AllowCompositing(bool allow)
{
    gCompositing = allow;
}

bool Available()
{
    return wxWebView::IsBackendAvailable(wxWebViewBackendWebKit);
}

wxWebView* Make(wxWindow* parent, const wxString& url, long style, const wxString& name)
{
    WatchLoadFailures();
    if (!gCompositing)
        HookViewConstruction();
    wxWebView* view = wxWebView::New(parent, wxID_ANY, url, wxDefaultPosition, wxDefaultSize, wxWebViewBackendWebKit,
                                     style, name);
    if (view && WEBKIT_IS_WEB_VIEW(view->GetNativeBackend()))
        HidePageWhileUnmapped(WEBKIT_WEB_VIEW(view->GetNativeBackend()));
    return view;
}

wxWebView* MakeOwnContent(wxWindow* parent)
{
    HookViewConstruction();
    gContextOfNextView = OwnContentContext();
    wxWebView* view = Make(parent, wxString(), 0, "wxWebView");
    gContextOfNextView = nullptr;
    if (view && webkit_web_view_get_context(WEBKIT_WEB_VIEW(view->GetNativeBackend())) != OwnContentContext())
    {
        // Never show the program's content in a view that web pages share.
        view->Destroy();
        return nullptr;
    }
    return view;
}

wxWebView* AsWebView(wxObject* object)
{
    return dynamic_cast<wxWebView*>(object);
}

} // namespace
} // namespace platform::webkit_module

extern "C" __attribute__((visibility("default"))) const platform::webkit_module::Table* lumora_webkit_module()
{
    using namespace platform::webkit_module;
    static const Table table = {
        sizeof(Table),
        Available,
        Make,
        MakeOwnContent,
        AsWebView,
        wxEVT_WEBVIEW_NAVIGATING,
        wxEVT_WEBVIEW_NAVIGATED,
        wxEVT_WEBVIEW_LOADED,
        wxEVT_WEBVIEW_ERROR,
        wxEVT_WEBVIEW_NEWWINDOW,
        wxEVT_WEBVIEW_TITLE_CHANGED,
        LockDownWebView,
        WatchScriptMessages,
        RunScriptDetached,
        RunScriptThen,
        WatchNavigationGestures,
        WasUserNavigation,
        RegisterUriScheme,
        WasLoadCancelled,
        ShowLoadFailuresAs,
        TrustCertificatesForHost,
        LoadUri,
        AllowCompositing,
    };
    return &table;
}
