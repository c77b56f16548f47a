#include "platform/windowfront.h"
#include "platform/x11windows.h"

#include <algorithm>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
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
const char* const kFitKey = "lumora-fit";
const char* const kFitSizeKey = "lumora-fit-size";
const char* const kPlaceKey = "lumora-place";
const char* const kFollowKey = "lumora-follow";
const char* const kFollowingKey = "lumora-following";
const char* const kCentreAreaKey = "lumora-centre-area";
const char* const kBaseKey = "lumora-base";
guint gRecentre = 0;
guint gRefocus = 0;
// Finds the other program's window kept above ours (0 while there is none).
std::function<unsigned long()> gKeptAbove;
guint gKeepAboveCheck = 0;
// The kept window whose moves we are told of (an X window id).
unsigned long gWatchedKept = 0;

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
    int x = area.x + (area.width - frame.width) / 2, y = area.y + (area.height - frame.height) / 2;
    // A window larger than the area is kept on the screen, its top-left corner first.
    if (GdkScreen* screen = gdk_screen_get_default())
    {
        x = std::max(0, std::min(x, gdk_screen_get_width(screen) - frame.width));
        y = std::max(0, std::min(y, gdk_screen_get_height(screen) - frame.height));
    }
    if (x != frame.x || y != frame.y)
        gtk_window_move(GTK_WINDOW(w), x, y);
}

// Centres the frame of w on area, or in the room beside the on-screen keyboard while it shows.
void CentreOrFit(GtkWidget* w, GdkWindow* gdk, const wxRect& area);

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
            CentreOrFit(w, gdk, area);
        else if (g_object_get_data(G_OBJECT(w), kCentreKey))
        {
            GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(w));
            GdkWindow* parentGdk = parent ? gtk_widget_get_window(GTK_WIDGET(parent)) : nullptr;
            if (parentGdk)
            {
                GdkRectangle frame;
                gdk_window_get_frame_extents(parentGdk, &frame);
                CentreOrFit(w, gdk, wxRect(frame.x, frame.y, frame.width, frame.height));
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

Display* XDisplayOfDefault()
{
    GdkDisplay* display = gdk_display_get_default();
    return display && GDK_IS_X11_DISPLAY(display) ? GDK_DISPLAY_XDISPLAY(display) : nullptr;
}

// The window kept above ours and where it is on the screen, while it shows; None otherwise.
Window KeptAboveWindow(wxRect* where = nullptr)
{
    Display* d = XDisplayOfDefault();
    const Window w = d && gKeptAbove ? gKeptAbove() : None;
    if (w == None)
        return None;
    GdkDisplay* display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(display);
    XWindowAttributes a;
    Window child;
    int x = 0, y = 0;
    const bool shows = XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable &&
                       XTranslateCoordinates(d, w, a.root, 0, 0, &x, &y, &child);
    gdk_x11_display_error_trap_pop_ignored(display);
    if (!shows)
        return None;
    if (w != gWatchedKept)
    {
        // Its moves come to us too, so that dialogs make room where it ends up.
        gWatchedKept = w;
        gdk_x11_display_error_trap_push(display);
        XSelectInput(d, w, StructureNotifyMask);
        gdk_x11_display_error_trap_pop_ignored(display);
    }
    if (where)
        *where = wxRect(x, y, a.width, a.height);
    return w;
}

// Dialogs other than full-screen ones, and windows centred on the rule's area (the settings
// window), make room for the window kept above ours; covers and balloons keep their place.
bool FitsBesideKeptAbove(GtkWidget* w)
{
    if (IsNotice(w) || !(GTK_IS_DIALOG(w) || gtk_window_get_type_hint(GTK_WINDOW(w)) == GDK_WINDOW_TYPE_HINT_DIALOG ||
                         g_object_get_data(G_OBJECT(w), kCentreAreaKey)))
        return false;
    auto* wrapper = dynamic_cast<wxTopLevelWindow*>(WrapperOf(w));
    return !(wrapper && wrapper->IsFullScreen());
}

// The larger part of area (the screen when empty) beside the window kept above ours, above or
// below it; empty while none shows.
wxRect RoomBesideKept(wxRect area)
{
    wxRect kept;
    if (KeptAboveWindow(&kept) == None)
        return wxRect();
    if (area.IsEmpty())
        if (GdkScreen* screen = gdk_screen_get_default())
            area = wxRect(0, 0, gdk_screen_get_width(screen), gdk_screen_get_height(screen));
    if (!area.Intersects(kept))
        return area;
    const int above = kept.y - area.y, below = area.y + area.height - (kept.y + kept.height);
    if (above >= below)
        return wxRect(area.x, area.y, area.width, std::max(above, 0));
    return wxRect(area.x, kept.y + kept.height, area.width, below);
}

// The window's frame as the user sees it: the manager's _NET_FRAME_EXTENTS around the window
// where it tells them (a manager's frame window may hold invisible borders besides).
wxRect VisibleFrame(GdkWindow* gdk)
{
    int x = 0, y = 0;
    gdk_window_get_origin(gdk, &x, &y);
    wxRect frame(x, y, gdk_window_get_width(gdk), gdk_window_get_height(gdk));
    Display* d = XDisplayOfDefault();
    if (!d || !GDK_IS_X11_WINDOW(gdk))
        return frame;
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    GdkDisplay* display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(display);
    if (XGetWindowProperty(d, GDK_WINDOW_XID(gdk), XInternAtom(d, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data)
    {
        if (count == 4) // left, right, top, bottom
        {
            const auto* e = reinterpret_cast<const long*>(data);
            frame = wxRect(frame.x - e[0], frame.y - e[2], frame.width + e[0] + e[1], frame.height + e[2] + e[3]);
        }
        XFree(data);
    }
    gdk_x11_display_error_trap_pop_ignored(display);
    return frame;
}

// Puts the frame of w inside room, centred there or moved only as far as it must, and made
// smaller where it is larger than the room.
void PlaceFrameIn(GtkWidget* w, GdkWindow* gdk, const wxRect& room, bool centre)
{
    const wxRect frame = VisibleFrame(gdk);
    const int borderWidth = frame.width - gdk_window_get_width(gdk);
    const int borderHeight = frame.height - gdk_window_get_height(gdk);
    const int width = std::min(frame.width, room.width), height = std::min(frame.height, room.height);
    if (width != frame.width || height != frame.height)
    {
        // A smallest size larger than the room would keep the window at it, partly under the
        // kept window or off the screen: the room wins.
        if (auto* wrapper = dynamic_cast<wxTopLevelWindow*>(WrapperOf(w)))
        {
            const wxSize least = wrapper->GetMinSize();
            if (least.x > width || least.y > height)
                wrapper->SetMinSize(wxSize(least.x > width ? width : least.x, least.y > height ? height : least.y));
        }
        gtk_window_resize(GTK_WINDOW(w), std::max(1, width - borderWidth), std::max(1, height - borderHeight));
    }
    int x = room.x + (room.width - width) / 2, y = room.y + (room.height - height) / 2;
    if (!centre)
    {
        x = std::clamp(frame.x, room.x, room.x + room.width - width);
        y = std::clamp(frame.y, room.y, room.y + room.height - height);
    }
    if (x != frame.x || y != frame.y)
        gtk_window_move(GTK_WINDOW(w), x, y);
}

void CentreOrFit(GtkWidget* w, GdkWindow* gdk, const wxRect& area)
{
    if (const wxRect room = FitsBesideKeptAbove(w) ? RoomBesideKept(area) : wxRect(); !room.IsEmpty())
        PlaceFrameIn(w, gdk, room, true);
    else
        CentreFrameOn(w, gdk, area);
}

// A dialog the manager moved or framed over the keyboard after it mapped (its frame's size comes
// late with some managers) goes back into the room beside it; a manager that insists wins after
// a few rounds.
gboolean OnConfigured(GtkWidget* w, GdkEvent*, gpointer)
{
    GdkWindow* gdk = gtk_widget_get_window(w);
    wxRect kept;
    if (!gdk || !gtk_widget_get_mapped(w) || !FitsBesideKeptAbove(w) || KeptAboveWindow(&kept) == None)
        return FALSE;
    const wxRect room = RoomBesideKept(wxRect());
    // A window that grew for what it shows (the settings window for a larger page) has new
    // rounds: only a manager that moves it back again and again is given up on.
    const guint size = (static_cast<guint>(gdk_window_get_height(gdk)) << 16) |
                       (static_cast<guint>(gdk_window_get_width(gdk)) & 0xffff);
    const guint lastSize = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(w), kFitSizeKey));
    if (size != lastSize)
    {
        if (lastSize != 0 && ((size >> 16) > (lastSize >> 16) || (size & 0xffff) > (lastSize & 0xffff)))
            g_object_set_data(G_OBJECT(w), kFitKey, nullptr);
        g_object_set_data(G_OBJECT(w), kFitSizeKey, GUINT_TO_POINTER(size));
    }
    const int rounds = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(w), kFitKey));
    if (room.IsEmpty() || !VisibleFrame(gdk).Intersects(kept) || rounds >= 8)
        return FALSE;
    g_object_set_data(G_OBJECT(w), kFitKey, GINT_TO_POINTER(rounds + 1));
    PlaceFrameIn(w, gdk, room, false);
    return FALSE;
}

// A manager that stacks its windows in layers (icewm) lifts a full-screen window over its taskbar
// only while that window itself has the focus: once a dialog of ours took it, the taskbar stood
// over the foot of the main window. While a window of ours over the base has the focus, the base
// is asked into the layer above the taskbar (its transients, our dialogs, follow it there); once
// the focus is the base's own, it goes back to the normal layer (the manager's full-screen layer
// holds it then), and once another program's window has it, ours go under that window too.
constexpr long kNormalLayer = 4, kAboveDockLayer = 10;
guint gLayerCheck = 0;
const char* const kLiftedKey = "lumora-lifted";

bool IsLifted(GtkWidget* base) { return g_object_get_data(G_OBJECT(base), kLiftedKey) != nullptr; }

// The layer the manager gives the window; -1 where it gives none.
long WindowLayer(Display* d, Window w)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long layer = -1;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_WIN_LAYER", False), 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data && format == 32 && count == 1)
        layer = *reinterpret_cast<long*>(data);
    if (data)
        XFree(data);
    return layer;
}

void AskForLayer(Display* d, Window w, long layer)
{
    AskWindowManager(d, w, "_WIN_LAYER", layer, CurrentTime);
}

// The window the manager names as having the focus; None while it names none.
Window ActiveWindow(Display* d)
{
    const std::vector<Window> active = RootWindowList(d, "_NET_ACTIVE_WINDOW");
    return active.empty() ? None : active.front();
}

// Our top-level window whose X window is x; null for another program's.
GtkWidget* OurWindowOf(Window x)
{
    GtkWidget* found = nullptr;
    GList* all = gtk_window_list_toplevels();
    for (GList* i = all; i && !found; i = i->next)
    {
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(i->data));
        if (gdk && GDK_IS_X11_WINDOW(gdk) && GDK_WINDOW_XID(gdk) == x)
            found = GTK_WIDGET(i->data);
    }
    g_list_free(all);
    return found;
}

bool IsFullScreen(GtkWidget* w)
{
    auto* wrapper = dynamic_cast<wxTopLevelWindow*>(WrapperOf(w));
    return wrapper && wrapper->IsFullScreen();
}

void LiftBase(bool lift)
{
    GtkWidget* base = gInstalled ? BaseWidget() : nullptr;
    GdkWindow* gdk = base && gtk_widget_get_mapped(base) ? gtk_widget_get_window(base) : nullptr;
    Display* d = XDisplayOfDefault();
    if (!gdk || !d || !GDK_IS_X11_WINDOW(gdk) || lift == IsLifted(base))
        return;
    // The window kept above ours (the keyboard on its strip at the foot) stands in the dock layer
    // over the base; the base lifted over that layer would hide it.
    if (lift && KeptAboveWindow() != None)
        return;
    GdkDisplay* display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(display);
    const Window x = GDK_WINDOW_XID(gdk);
    if (WindowLayer(d, x) >= 0)
    {
        g_object_set_data(G_OBJECT(base), kLiftedKey, lift ? GINT_TO_POINTER(1) : nullptr);
        AskForLayer(d, x, lift ? kAboveDockLayer : kNormalLayer);
    }
    XFlush(d);
    gdk_x11_display_error_trap_pop_ignored(display);
}

// The other program's window that has the focus over ours again: back in the normal layer, the
// base and its windows were put on top of it. Asked as a pager asks, which managers grant.
void RaiseOtherWindow(Display* d, Window other)
{
    GdkDisplay* display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(display);
    AskWindowManager(d, other, "_NET_RESTACK_WINDOW", 2, None, Above);
    XFlush(d);
    gdk_x11_display_error_trap_pop_ignored(display);
}

std::vector<Window> StackingOrder(Display* d)
{
    return RootWindowList(d, "_NET_CLIENT_LIST_STACKING");
}

// The window kept above ours stands over our topmost window: transient for it (managers stack
// a window over the one it is transient for, also over a full-screen one) and raised over every
// window of ours. A manager may drop that when another window maps or goes, and the keyboard's
// program may make its window anew: so this runs whenever the stacking changes.
void KeepKeptAboveOnTop()
{
    Display* d = XDisplayOfDefault();
    GtkWidget* base = gInstalled ? BaseWidget() : nullptr;
    const Window kept = base ? KeptAboveWindow() : None;
    if (kept == None)
        return;
    LiftBase(false);
    GtkWidget* top = Topmost(base, nullptr);
    GdkWindow* topGdk = top ? gtk_widget_get_window(top) : nullptr;
    if (!topGdk || !GDK_IS_X11_WINDOW(topGdk) || !gtk_widget_get_mapped(top))
        return;
    const Window topXid = GDK_WINDOW_XID(topGdk);
    GdkDisplay* display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(display);
    Window parent = None;
    if (!XGetTransientForHint(d, kept, &parent) || parent != topXid)
        XSetTransientForHint(d, kept, topXid);
    // Over every mapped window of ours in the manager's stacking.
    std::vector<Window> ours;
    GList* all = gtk_window_list_toplevels();
    for (GList* i = all; i; i = i->next)
        if (GdkWindow* g = gtk_widget_get_mapped(GTK_WIDGET(i->data)) ? gtk_widget_get_window(GTK_WIDGET(i->data))
                                                                      : nullptr;
            g && GDK_IS_X11_WINDOW(g))
            ours.push_back(GDK_WINDOW_XID(g));
    g_list_free(all);
    const std::vector<Window> order = StackingOrder(d);
    const auto at = std::find(order.begin(), order.end(), kept);
    const bool below = at == order.end() || std::any_of(at, order.end(), [&](Window w) {
                           return std::find(ours.begin(), ours.end(), w) != ours.end();
                       });
    if (below)
    {
        // As a pager asks it, which managers grant to a window that has not the focus.
        AskWindowManager(d, kept, "_NET_RESTACK_WINDOW", 2, None, Above);
        XRaiseWindow(d, kept);
    }
    XFlush(d);
    gdk_x11_display_error_trap_pop_ignored(display);
}

// Our mapped dialogs that the window kept above ours covers now (it showed or moved after they
// mapped) go into the room beside it.
void FitDialogsBesideKeptAbove()
{
    wxRect kept;
    if (KeptAboveWindow(&kept) == None)
        return;
    GList* all = gtk_window_list_toplevels();
    for (GList* i = all; i; i = i->next)
    {
        GtkWidget* w = GTK_WIDGET(i->data);
        GdkWindow* gdk = gtk_widget_get_mapped(w) ? gtk_widget_get_window(w) : nullptr;
        if (gdk && FitsBesideKeptAbove(w) && VisibleFrame(gdk).Intersects(kept))
            if (const wxRect room = RoomBesideKept(wxRect()); !room.IsEmpty())
                PlaceFrameIn(w, gdk, room, false);
    }
    g_list_free(all);
}

gboolean CheckKeptAbove(gpointer)
{
    gKeepAboveCheck = 0;
    KeepKeptAboveOnTop();
    FitDialogsBesideKeptAbove();
    return G_SOURCE_REMOVE;
}

gboolean CheckBaseLayer(gpointer)
{
    gLayerCheck = 0;
    GtkWidget* base = gInstalled ? BaseWidget() : nullptr;
    Display* d = XDisplayOfDefault();
    if (!base || !d)
        return G_SOURCE_REMOVE;
    const Window active = ActiveWindow(d);
    if (active == None)
        return G_SOURCE_REMOVE; // between two windows
    GtkWidget* ours = OurWindowOf(active);
    if (ours && ours != base)
    {
        if (StandsOver(ours, base) && IsFullScreen(base))
            LiftBase(true);
        return G_SOURCE_REMOVE;
    }
    const bool wasLifted = IsLifted(base);
    LiftBase(false);
    if (!ours && wasLifted)
        RaiseOtherWindow(d, active);
    return G_SOURCE_REMOVE;
}

void CheckBaseLayerSoon()
{
    if (!gLayerCheck)
        gLayerCheck = g_idle_add(&CheckBaseLayer, nullptr);
}

// The focus moved: the base's layer follows, looked at from the main loop.
GdkFilterReturn OnActiveChanged(GdkXEvent* xevent, GdkEvent*, gpointer)
{
    const XEvent* e = static_cast<const XEvent*>(xevent);
    if (e->type == PropertyNotify && e->xproperty.window == DefaultRootWindow(e->xproperty.display) &&
        e->xproperty.atom == XInternAtom(e->xproperty.display, "_NET_ACTIVE_WINDOW", False))
        CheckBaseLayerSoon();
    return GDK_FILTER_CONTINUE;
}

// Once the manager changed its stacking or the focus: looked at from the main loop, not inside
// the event's handling.
GdkFilterReturn OnRootEvent(GdkXEvent* xevent, GdkEvent*, gpointer)
{
    const XEvent* e = static_cast<const XEvent*>(xevent);
    if (!gKeptAbove || gKeepAboveCheck != 0)
        return GDK_FILTER_CONTINUE;
    bool check = false;
    if (e->type == PropertyNotify)
    {
        Display* d = e->xproperty.display;
        check = e->xproperty.window == DefaultRootWindow(d) &&
                (e->xproperty.atom == XInternAtom(d, "_NET_CLIENT_LIST_STACKING", False) ||
                 e->xproperty.atom == XInternAtom(d, "_NET_ACTIVE_WINDOW", False));
    }
    else if (e->type == ConfigureNotify || e->type == MapNotify)
        check = gWatchedKept != None && e->xany.window == gWatchedKept;
    if (check)
        gKeepAboveCheck = g_idle_add(&CheckKeptAbove, nullptr);
    return GDK_FILTER_CONTINUE;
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
    // Each showing gets its rounds against a manager that moves it over the kept window.
    g_object_set_data(G_OBJECT(w), kFitKey, nullptr);
    wxRect area; // where it is centred; empty: it keeps its place
    if (CentredOnArea(w))
        area = CentreArea();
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
            area = wxRect(frame.x, frame.y, frame.width, frame.height);
        }
    }
    // While the on-screen keyboard shows, a dialog opens whole in the room beside it.
    if (!area.IsEmpty())
        CentreOrFit(w, gdk, area);
    else if (const wxRect room = FitsBesideKeptAbove(w) ? RoomBesideKept(wxRect()) : wxRect(); !room.IsEmpty())
        PlaceFrameIn(w, gdk, room, false);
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
    if (gKeptAbove && gKeepAboveCheck == 0)
        gKeepAboveCheck = g_idle_add(&CheckKeptAbove, nullptr);
    return FALSE;
}

// Where a window placed by the program belongs, and how often it is put back there: a manager that
// insists on its own place is not fought for ever. The count starts again once the window stood
// at its place, since a later move (a pager's, the user's) is a new one: a manager may spend the
// first count at the show already (under xfwm4 a balloon maps smaller by a decorated window's
// frame and takes a dozen configure events to get its size). The total bounds a manager that lets
// it stand and moves it again each time.
struct Place
{
    static constexpr int kPutBacks = 8;
    int x = 0, y = 0, width = 0, height = 0;
    int putBacks = kPutBacks;
    int total = 8 * kPutBacks;
};

gboolean PutBack(GtkWidget* w, GdkEvent*, gpointer)
{
    auto* place = static_cast<Place*>(g_object_get_data(G_OBJECT(w), kPlaceKey));
    GdkWindow* gdk = gtk_widget_get_window(w);
    if (!place || !gdk || !gtk_widget_get_mapped(w))
        return FALSE;
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk, &frame);
    const bool moved = frame.x != place->x || frame.y != place->y;
    const bool cut = gdk_window_get_width(gdk) != place->width || gdk_window_get_height(gdk) != place->height;
    if (!moved && !cut)
    {
        place->putBacks = Place::kPutBacks;
        return FALSE;
    }
    if (place->putBacks <= 0 || place->total <= 0)
        return FALSE;
    --place->putBacks;
    --place->total;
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

gboolean OnFocused(GtkWidget*, GdkEvent*, gpointer);

void Watch(GtkWidget* w)
{
    if (g_object_get_data(G_OBJECT(w), kWatchedKey))
        return;
    g_object_set_data(G_OBJECT(w), kWatchedKey, GINT_TO_POINTER(1));
    g_signal_connect(w, "map-event", G_CALLBACK(OnMapped), nullptr);
    g_signal_connect(w, "configure-event", G_CALLBACK(OnConfigured), nullptr);
    g_signal_connect_after(w, "focus-in-event", G_CALLBACK(OnFocused), nullptr);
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

// A modal window of ours stands over the main window or over a cover: the focus belongs to the
// topmost of them. A manager may hand it to the window under the dialog when the user clicks
// beside the dialog (icewm and xfwm4 give it to the cover), and the dialog, drawn inactive, takes no key.
gboolean FocusModalAgain(gpointer)
{
    gRefocus = 0;
    GtkWidget* base = BaseWidget();
    if (!base)
        return G_SOURCE_REMOVE;
    GtkWidget* focused = nullptr;
    for (GtkWidget* w : gShown)
        if (gtk_widget_get_mapped(w) && gtk_window_is_active(GTK_WINDOW(w)))
            focused = w;
    if (!focused || !StandsOver(focused, base))
        return G_SOURCE_REMOVE;
    for (auto it = gShown.rbegin(); it != gShown.rend(); ++it)
    {
        GtkWidget* w = *it;
        if (w != focused && !IsNotice(w) && gtk_widget_get_mapped(w) && gtk_window_get_modal(GTK_WINDOW(w)) &&
            StandsOver(w, focused))
        {
            RaiseAndFocus(w);
            break;
        }
    }
    return G_SOURCE_REMOVE;
}

// A manager may give the main window the focus as it maps it after a modal question that
// showed first (xfwm4 at a second start in the same session), or give it to a window under a
// modal dialog that the user clicked.
gboolean OnFocused(GtkWidget*, GdkEvent*, gpointer)
{
    if (!gRefocus)
        gRefocus = g_idle_add(&FocusModalAgain, nullptr);
    return FALSE;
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
    // Lifted before the window takes the focus from the base, so that the taskbar never shows
    // over it in between; only while the focus is ours, or another program's window would lie
    // under ours.
    if (!IsNotice(w) && IsFullScreen(base))
        if (Display* d = XDisplayOfDefault())
            if (GtkWidget* active = OurWindowOf(ActiveWindow(d)); active && StandsOver(active, base))
                LiftBase(true);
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

// A window hidden and shown again before the manager had let it go: X sends the map to the
// manager as a request for the window it still holds, and the manager, letting go of it next,
// drops the request (icewm), so the window stays unmapped while the toolkit counts it shown. Once
// the manager has put it back on the root, the map is asked for again.
GdkFilterReturn OnLetGo(GdkXEvent* xevent, GdkEvent*, gpointer)
{
    const XEvent* e = static_cast<const XEvent*>(xevent);
    if (e->type != ReparentNotify || e->xreparent.parent != DefaultRootWindow(e->xreparent.display))
        return GDK_FILTER_CONTINUE;
    Display* d = e->xreparent.display;
    const Window x = e->xreparent.window;
    GList* all = gtk_window_list_toplevels();
    for (GList* i = all; i; i = i->next)
    {
        GtkWidget* w = GTK_WIDGET(i->data);
        GdkWindow* gdk = gtk_widget_get_window(w);
        if (!gdk || !GDK_IS_X11_WINDOW(gdk) || GDK_WINDOW_XID(gdk) != x || !gtk_widget_get_mapped(w))
            continue;
        GdkDisplay* display = gdk_display_get_default();
        gdk_x11_display_error_trap_push(display);
        XWindowAttributes a;
        if (XGetWindowAttributes(d, x, &a) && a.map_state == IsUnmapped)
            XMapWindow(d, x);
        gdk_x11_display_error_trap_pop_ignored(display);
    }
    g_list_free(all);
    return GDK_FILTER_CONTINUE;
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
    gdk_window_add_filter(nullptr, &OnLetGo, nullptr);
    if (GdkWindow* root = gdk_get_default_root_window(); root && GDK_IS_X11_WINDOW(root))
    {
        gdk_window_set_events(root,
                              static_cast<GdkEventMask>(gdk_window_get_events(root) | GDK_PROPERTY_CHANGE_MASK));
        gdk_window_add_filter(root, &OnActiveChanged, nullptr);
    }
}

void KeepAboveOurWindows(std::function<unsigned long()> find)
{
    gKeptAbove = std::move(find);
    static bool watching = false;
    GdkWindow* root = gdk_get_default_root_window();
    if (watching || !gKeptAbove || !root || !GDK_IS_X11_WINDOW(root))
        return;
    watching = true;
    gdk_window_set_events(root, static_cast<GdkEventMask>(gdk_window_get_events(root) | GDK_PROPERTY_CHANGE_MASK));
    gdk_window_add_filter(nullptr, &OnRootEvent, nullptr); // the keyboard's own events too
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

wxSize FrameExtents(wxTopLevelWindow* window)
{
    GtkWidget* w = window ? window->GetHandle() : nullptr;
    GdkWindow* gdk = w ? gtk_widget_get_window(w) : nullptr;
    if (!gdk)
        return wxSize();
    const wxRect frame = VisibleFrame(gdk);
    return wxSize(frame.width - gdk_window_get_width(gdk), frame.height - gdk_window_get_height(gdk));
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
