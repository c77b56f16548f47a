#include "platform/windowfront.h"

#include <algorithm>
#include <vector>

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/toplevel.h>

namespace platform {

namespace {

FrontWindowRule gRule;
bool gInstalled = false;
// The program's top-level windows in the order they were shown.
std::vector<GtkWidget*> gShown;
const char* const kNoticeKey = "lumora-notice";
const char* const kWatchedKey = "lumora-front";
const char* const kPendingKey = "lumora-pending";
const char* const kCentreKey = "lumora-centre";
const char* const kPlaceKey = "lumora-place";
const char* const kFollowKey = "lumora-follow";
const char* const kFollowingKey = "lumora-following";
const char* const kCentreAreaKey = "lumora-centre-area";
const char* const kBaseKey = "lumora-base";
guint gRecentre = 0;

bool IsNotice(GtkWidget* w) { return g_object_get_data(G_OBJECT(w), kNoticeKey) != nullptr; }

wxWindow* WrapperOf(GtkWidget* w)
{
    for (wxWindow* tlw : wxTopLevelWindows)
        if (tlw->GetHandle() == w)
            return tlw;
    return nullptr;
}

// Shown as far as the program goes. The toolkit shows a decorated window only once the window
// manager told it the frame's size, so a window can be shown for the program some time before it
// is mapped.
bool IsShown(GtkWidget* w)
{
    if (gtk_widget_get_mapped(w))
        return true;
    wxWindow* wrapper = WrapperOf(w);
    return wrapper && wrapper->IsShown();
}

GtkWidget* BaseWidget()
{
    wxWindow* base = gRule.base ? gRule.base() : nullptr;
    GtkWidget* w = base && base->IsShown() ? base->GetHandle() : nullptr;
    return w && GTK_IS_WINDOW(w) ? w : nullptr;
}

// Whether w is ancestor or a window transient for it, directly or not.
bool StandsOver(GtkWidget* w, GtkWidget* ancestor)
{
    for (int depth = 0; w && depth < 32; ++depth)
    {
        if (w == ancestor)
            return true;
        GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(w));
        w = parent ? GTK_WIDGET(parent) : nullptr;
    }
    return false;
}

void Forget(gpointer, GObject* gone)
{
    gShown.erase(std::remove(gShown.begin(), gShown.end(), reinterpret_cast<GtkWidget*>(gone)), gShown.end());
}

// Puts w last in the order; the list forgets a window when it goes.
void PutLast(GtkWidget* w)
{
    const auto at = std::find(gShown.begin(), gShown.end(), w);
    if (at == gShown.end())
        g_object_weak_ref(G_OBJECT(w), &Forget, nullptr);
    else
        gShown.erase(at);
    gShown.push_back(w);
}

// Windows the program shows but the toolkit has not mapped yet (waiting for their frame) were
// shown before the one showing now: they take their place in the order first.
void AdoptPendingWindows(GtkWidget* showing)
{
    GList* all = gtk_window_list_toplevels();
    for (GList* i = all; i; i = i->next)
    {
        GtkWidget* w = GTK_WIDGET(i->data);
        if (w == showing || gtk_window_get_window_type(GTK_WINDOW(w)) != GTK_WINDOW_TOPLEVEL ||
            std::find(gShown.begin(), gShown.end(), w) != gShown.end() || gtk_widget_get_mapped(w))
            continue;
        if (wxWindow* wrapper = WrapperOf(w); wrapper && wrapper->IsShown())
        {
            PutLast(w);
            g_object_set_data(G_OBJECT(w), kPendingKey, GINT_TO_POINTER(1));
        }
    }
    g_list_free(all);
}

// The topmost window of ours over the base, leaving out the window about to show and its own.
GtkWidget* Topmost(GtkWidget* base, GtkWidget* showing)
{
    AdoptPendingWindows(showing);
    for (auto it = gShown.rbegin(); it != gShown.rend(); ++it)
    {
        GtkWidget* w = *it;
        if (w == showing || IsNotice(w) || !IsShown(w) || !StandsOver(w, base))
            continue;
        if (showing && StandsOver(w, showing))
            continue;
        return w;
    }
    return base;
}

bool HasNoPlaceOfItsOwn(GtkWidget* w) { return GTK_IS_MESSAGE_DIALOG(w) || GTK_IS_FILE_CHOOSER_DIALOG(w); }

// Centred on the rule's area: windows without a place of their own and those the program centres there.
bool CentredOnArea(GtkWidget* w) { return HasNoPlaceOfItsOwn(w) || g_object_get_data(G_OBJECT(w), kCentreAreaKey); }

wxRect CentreArea()
{
    return gRule.centreArea ? gRule.centreArea() : wxRect();
}

// Before it maps, from the size the window asks for; the window manager's frame is added to it.
void CentreOn(GtkWidget* w, const wxRect& area)
{
    GtkRequisition natural{};
    gtk_widget_get_preferred_size(w, nullptr, &natural);
    int width = 0, height = 0;
    gtk_window_get_default_size(GTK_WINDOW(w), &width, &height);
    width = std::max(width, natural.width);
    height = std::max(height, natural.height);
    gtk_window_set_position(GTK_WINDOW(w), GTK_WIN_POS_NONE);
    gtk_window_move(GTK_WINDOW(w), area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
}

// Once mapped, with the frame the manager added: centred exactly.
void CentreFrameOn(GtkWidget* w, GdkWindow* gdk, const wxRect& area)
{
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    const int x = area.x + (area.width - frame.width) / 2, y = area.y + (area.height - frame.height) / 2;
    if (x != frame.x || y != frame.y)
        gtk_window_move(GTK_WINDOW(w), x, y);
}

// Centres the shown windows without a place of their own again, by their frames, and those centred
// on their parents.
gboolean CentreAgain(gpointer)
{
    gRecentre = 0;
    const wxRect area = CentreArea();
    for (GtkWidget* w : std::vector<GtkWidget*>(gShown))
    {
        GdkWindow* gdk = gtk_widget_get_window(w);
        if (!gdk || !gtk_widget_get_mapped(w))
            continue;
        if (CentredOnArea(w) && !area.IsEmpty())
            CentreFrameOn(w, gdk, area);
        else if (g_object_get_data(G_OBJECT(w), kCentreKey))
        {
            GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(w));
            GdkWindow* parentGdk = parent ? gtk_widget_get_window(GTK_WIDGET(parent)) : nullptr;
            if (parentGdk)
            {
                GdkRectangle frame;
                gdk_window_get_frame_extents(parentGdk, &frame);
                CentreFrameOn(w, gdk, wxRect(frame.x, frame.y, frame.width, frame.height));
            }
        }
    }
    return G_SOURCE_REMOVE;
}

// The base window moved or changed its size (at the start, as the manager makes it full screen),
// or a centred window got its frame late: once the toolkit has laid the windows out at their new
// sizes (an idle call comes after the layout), the centred windows are centred again.
void CentreAgainSoon()
{
    if (!gRecentre)
        gRecentre = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, &CentreAgain, nullptr, nullptr);
}

gboolean OnBaseChanged(GtkWidget*, GdkEvent*, gpointer)
{
    CentreAgainSoon();
    return FALSE;
}

void OnBaseAllocated(GtkWidget*, GdkRectangle*, gpointer) { CentreAgainSoon(); }

// A centred window's own frame may come after it maps; a few of its first changes are followed.
gboolean OnCentredChanged(GtkWidget* w, GdkEvent*, gpointer)
{
    const int left = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), kFollowKey));
    if (left > 0)
    {
        g_object_set_data(G_OBJECT(w), kFollowKey, GINT_TO_POINTER(left - 1));
        CentreAgainSoon();
    }
    return FALSE;
}

void RaiseAndFocus(GtkWidget* w)
{
    GdkWindow* gdk = gtk_widget_get_window(w);
    if (!gdk)
        return;
    gdk_window_raise(gdk);
    if (IsNotice(w))
        return;
    // The server's time now: a request with an older time (or none) is refused by managers that
    // guard against focus stealing while no key or click has come yet.
    gdk_window_focus(gdk, GDK_IS_X11_WINDOW(gdk) ? gdk_x11_get_server_time(gdk) : GDK_CURRENT_TIME);
}

// Once a window maps, it is raised and focused, unless windows of ours already stand over it: a
// window made transient for one the manager did not manage yet is stacked as if it had no parent,
// and the parent, mapped later, covers it. Those take their relation again, and the topmost of
// them is raised and focused instead.
gboolean OnMapped(GtkWidget* w, GdkEvent*, gpointer)
{
    GdkWindow* gdk = gtk_widget_get_window(w);
    if (!gdk)
        return FALSE;
    if (CentredOnArea(w))
    {
        if (const wxRect area = CentreArea(); !area.IsEmpty())
            CentreFrameOn(w, gdk, area);
    }
    if (g_object_get_data(G_OBJECT(w), kFollowingKey))
        g_object_set_data(G_OBJECT(w), kFollowKey, GINT_TO_POINTER(4));
    else if (g_object_get_data(G_OBJECT(w), kCentreKey))
    {
        GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(w));
        GdkWindow* parentGdk = parent ? gtk_widget_get_window(GTK_WIDGET(parent)) : nullptr;
        if (parentGdk)
        {
            GdkRectangle frame;
            gdk_window_get_frame_extents(parentGdk, &frame);
            CentreFrameOn(w, gdk, wxRect(frame.x, frame.y, frame.width, frame.height));
        }
    }
    GtkWidget* top = nullptr;
    for (GtkWidget* over : std::vector<GtkWidget*>(gShown))
    {
        if (over == w || !gtk_widget_get_mapped(over) || !StandsOver(over, w))
            continue;
        GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(over));
        gtk_window_set_transient_for(GTK_WINDOW(over), nullptr);
        gtk_window_set_transient_for(GTK_WINDOW(over), parent);
        if (!IsNotice(over))
            top = over;
    }
    if (top)
        RaiseAndFocus(top);
    else if (w != BaseWidget())
        RaiseAndFocus(w);
    return FALSE;
}

// Where a window placed by the program belongs, and how often it is put back there: a manager that
// insists on its own place is not fought for ever.
struct Place
{
    int x = 0, y = 0, width = 0, height = 0;
    int putBacks = 8;
};

gboolean PutBack(GtkWidget* w, GdkEvent*, gpointer)
{
    auto* place = static_cast<Place*>(g_object_get_data(G_OBJECT(w), kPlaceKey));
    GdkWindow* gdk = gtk_widget_get_window(w);
    if (!place || !gdk || !gtk_widget_get_mapped(w) || place->putBacks <= 0)
        return FALSE;
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    const bool moved = frame.x != place->x || frame.y != place->y;
    const bool cut = gdk_window_get_width(gdk) != place->width || gdk_window_get_height(gdk) != place->height;
    if (!moved && !cut)
        return FALSE;
    --place->putBacks;
    if (cut)
    {
        // The size it asks for as the manager's limits too, so that it cannot be cut again.
        GdkGeometry hints{};
        hints.min_width = hints.max_width = place->width;
        hints.min_height = hints.max_height = place->height;
        gtk_window_set_geometry_hints(GTK_WINDOW(w), nullptr, &hints,
                                      static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
        gdk_window_resize(gdk, place->width, place->height);
    }
    if (moved)
        gtk_window_move(GTK_WINDOW(w), place->x, place->y);
    return FALSE;
}

void Watch(GtkWidget* w)
{
    if (g_object_get_data(G_OBJECT(w), kWatchedKey))
        return;
    g_object_set_data(G_OBJECT(w), kWatchedKey, GINT_TO_POINTER(1));
    g_signal_connect(w, "map-event", G_CALLBACK(OnMapped), nullptr);
}

// Dialogs (message boxes and file dialogs among them) and windows owned by another window of
// ours; a frame of its own (the main window, the splash) stands by itself.
bool BelongsOverBase(GtkWidget* w)
{
    if (GTK_IS_DIALOG(w) || gtk_window_get_type_hint(GTK_WINDOW(w)) == GDK_WINDOW_TYPE_HINT_DIALOG)
        return true;
    wxWindow* wrapper = WrapperOf(w);
    return wrapper && wrapper->GetParent();
}

void WatchBase(GtkWidget* base)
{
    Watch(base);
    if (g_object_get_data(G_OBJECT(base), kBaseKey))
        return;
    g_object_set_data(G_OBJECT(base), kBaseKey, GINT_TO_POINTER(1));
    g_signal_connect(base, "configure-event", G_CALLBACK(OnBaseChanged), nullptr);
    g_signal_connect_after(base, "size-allocate", G_CALLBACK(OnBaseAllocated), nullptr);
}

// The first changes after each map are followed (the frame the manager adds may come late); later
// ones are the user's and stay.
void FollowCentred(GtkWidget* w)
{
    if (g_object_get_data(G_OBJECT(w), kFollowingKey))
        return;
    g_object_set_data(G_OBJECT(w), kFollowingKey, GINT_TO_POINTER(1));
    g_object_set_data(G_OBJECT(w), kFollowKey, GINT_TO_POINTER(4));
    g_signal_connect(w, "configure-event", G_CALLBACK(OnCentredChanged), nullptr);
}

void Apply(GtkWidget* w)
{
    GtkWidget* base = BaseWidget();
    if (!base)
        return;
    WatchBase(base);
    if (w == base || !BelongsOverBase(w))
        return;
    gtk_window_set_transient_for(GTK_WINDOW(w), GTK_WINDOW(Topmost(base, w)));
    // The relation stacks it over its parent; a stay-on-top state would also lift it over the
    // dialogs that later stand on it.
    gtk_window_set_keep_above(GTK_WINDOW(w), FALSE);
    // A fresh user time lets the window manager give the new window the focus as it maps it:
    // managers that guard against focus stealing otherwise only mark it as wanting attention.
    GdkWindow* gdk = gtk_widget_get_window(w);
    if (gdk && GDK_IS_X11_WINDOW(gdk) && !IsNotice(w))
        gdk_x11_window_set_user_time(gdk, gdk_x11_get_server_time(gdk));
    if (HasNoPlaceOfItsOwn(w) && !gtk_widget_get_mapped(w))
        if (const wxRect area = CentreArea(); !area.IsEmpty())
            CentreOn(w, area);
    if (CentredOnArea(w) || g_object_get_data(G_OBJECT(w), kCentreKey))
        FollowCentred(w);
    Watch(w);
}

// Before a window's first show the toolkit's wrapper realizes it at a placeholder size of 2 x 1
// pixels, to learn the window manager's frame first. The window was then mapped at that size, laid
// out at it until the manager answered, and now and then kept it (a cover of 2 x 1 pixels): its X
// window gets the size the window asks for at once.
void GiveRealSize(GtkWidget* w)
{
    GdkWindow* gdk = gtk_widget_get_window(w);
    if (!gdk || gtk_widget_get_visible(w))
        return;
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(w), &width, &height);
    if (width > 0 && height > 0 && (gdk_window_get_width(gdk) != width || gdk_window_get_height(gdk) != height))
        gdk_window_resize(gdk, width, height);
}

// Hooks run after the signal's own handler, and "show" has mapped the window by then: the rule is
// applied as the window is realized too, before its first map.
gboolean OnShowOrRealize(GSignalInvocationHint* hint, guint count, const GValue* values, gpointer)
{
    if (count < 1)
        return TRUE;
    GObject* object = static_cast<GObject*>(g_value_get_object(&values[0]));
    if (!GTK_IS_WINDOW(object) || GTK_IS_OFFSCREEN_WINDOW(object))
        return TRUE;
    GtkWidget* w = GTK_WIDGET(object);
    if (gtk_window_get_window_type(GTK_WINDOW(w)) != GTK_WINDOW_TOPLEVEL)
        return TRUE; // menus, drop-downs and tooltips are the toolkit's own
    const bool showing = hint->signal_id == g_signal_lookup("show", GTK_TYPE_WIDGET);
    if (!showing)
        GiveRealSize(w);
    if (gInstalled)
        Apply(w);
    if (!showing)
        return TRUE;
    // A window adopted while it waited for its frame keeps the place it took then.
    if (g_object_get_data(G_OBJECT(w), kPendingKey))
        g_object_set_data(G_OBJECT(w), kPendingKey, nullptr);
    else
        PutLast(w);
    return TRUE; // stay installed
}

} // namespace

void KeepWindowsInFront(FrontWindowRule rule)
{
    gRule = std::move(rule);
    if (gInstalled)
        return;
    gInstalled = true;
    g_signal_add_emission_hook(g_signal_lookup("realize", GTK_TYPE_WIDGET), 0, OnShowOrRealize, nullptr, nullptr);
    g_signal_add_emission_hook(g_signal_lookup("show", GTK_TYPE_WIDGET), 0, OnShowOrRealize, nullptr, nullptr);
}

void MarkAsNotice(wxTopLevelWindow* window)
{
    GtkWidget* w = window ? window->GetHandle() : nullptr;
    if (!w || !GTK_IS_WINDOW(w))
        return;
    g_object_set_data(G_OBJECT(w), kNoticeKey, GINT_TO_POINTER(1));
    gtk_window_set_accept_focus(GTK_WINDOW(w), FALSE);
    gtk_window_set_focus_on_map(GTK_WINDOW(w), FALSE);
    gtk_window_set_type_hint(GTK_WINDOW(w), GDK_WINDOW_TYPE_HINT_NOTIFICATION);
}

void CentreOnParentWhenMapped(wxTopLevelWindow* window)
{
    GtkWidget* w = window ? window->GetHandle() : nullptr;
    if (w && GTK_IS_WINDOW(w))
        g_object_set_data(G_OBJECT(w), kCentreKey, GINT_TO_POINTER(1));
}

void KeepPlaced(wxTopLevelWindow* window, const wxPoint& topLeft)
{
    GtkWidget* w = window ? window->GetHandle() : nullptr;
    if (!w || !GTK_IS_WINDOW(w))
        return;
    auto* place = static_cast<Place*>(g_object_get_data(G_OBJECT(w), kPlaceKey));
    if (!place)
    {
        place = new Place;
        g_object_set_data_full(G_OBJECT(w), kPlaceKey, place, [](gpointer p) { delete static_cast<Place*>(p); });
        g_signal_connect(w, "map-event", G_CALLBACK(PutBack), nullptr);
        g_signal_connect(w, "configure-event", G_CALLBACK(PutBack), nullptr);
    }
    const wxSize size = window->GetSize();
    *place = Place{topLeft.x, topLeft.y, size.x, size.y};
}

void CentreOnAreaWhenMapped(wxTopLevelWindow* window)
{
    GtkWidget* w = window ? window->GetHandle() : nullptr;
    if (!w || !GTK_IS_WINDOW(w))
        return;
    g_object_set_data(G_OBJECT(w), kCentreAreaKey, GINT_TO_POINTER(1));
    FollowCentred(w);
    if (gtk_widget_get_mapped(w))
        CentreAgainSoon();
}

wxWindow* GetTopmostWindow()
{
    GtkWidget* base = gInstalled ? BaseWidget() : nullptr;
    if (!base)
        return nullptr;
    // Only windows the toolkit's wrapper knows can be handed out; message boxes are not among them.
    wxWindow* top = WrapperOf(Topmost(base, nullptr));
    return top ? top : gRule.base();
}

} // namespace platform
