#include "support/guiutil.h"

#include <memory>

#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include "support/testutil.h"

namespace testutil {

namespace {

int gBoxesOnScreen = 0;

// Mouse-button releases that reached a widget of this program. The toolkit holds events back
// while a frame of a window is drawn, so a click the X server has already handled may still wait
// in its queue while nothing is reported pending.
unsigned gReleases = 0;

gboolean CountRelease(GSignalInvocationHint*, guint, const GValue*, gpointer)
{
    ++gReleases;
    return TRUE; // stays installed
}

void WatchReleases()
{
    static const gulong hook = g_signal_add_emission_hook(
        g_signal_lookup("button-release-event", GTK_TYPE_WIDGET), 0, CountRelease, nullptr, nullptr);
    (void)hook;
}

// Registered first, so every hook a test registers itself is asked before it.
class UnansweredMessageBoxes : public wxModalDialogHook
{
protected:
    int Enter(wxDialog* dialog) override
    {
        auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
        if (!box || gBoxesOnScreen > 0)
            return wxID_NONE;
        Fail("a message box was shown with nobody to answer it: \"" + box->GetTitle().utf8_string() + ": " +
             box->GetMessage().utf8_string() + "\"");
        const long style = box->GetMessageDialogStyle();
        return (style & wxCANCEL) ? wxID_CANCEL : (style & wxYES_NO) ? wxID_NO : wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

} // namespace

void FailUnansweredMessageBoxes()
{
    static UnansweredMessageBoxes hook;
    hook.Register();
}

MessageBoxesOnScreen::MessageBoxesOnScreen()
{
    ++gBoxesOnScreen;
}

MessageBoxesOnScreen::~MessageBoxesOnScreen()
{
    --gBoxesOnScreen;
}

void Settle()
{
    std::unique_ptr<wxEventLoop> loop;
    std::unique_ptr<wxEventLoopActivator> activate;
    if (!wxEventLoopBase::GetActive())
    {
        loop = std::make_unique<wxEventLoop>();
        activate = std::make_unique<wxEventLoopActivator>(loop.get());
    }
    // A few rounds: handling one event may send requests whose answers are events again.
    for (int round = 0; round < 100; ++round)
    {
        gdk_display_sync(gdk_display_get_default());
        bool any = false;
        while (gtk_events_pending())
        {
            gtk_main_iteration_do(FALSE);
            any = true;
        }
        if (wxTheApp && wxTheApp->HasPendingEvents())
        {
            wxTheApp->ProcessPendingEvents();
            any = true;
        }
        if (!any)
            return;
    }
}

bool WaitUntilShown(wxWindow* window, int timeoutMs)
{
    const bool shown = RunEventsUntil(
        [&] {
            GdkWindow* gdk = window->GetHandle() ? gtk_widget_get_window(window->GetHandle()) : nullptr;
            return window->IsShownOnScreen() && gdk && gdk_window_is_viewable(gdk);
        },
        timeoutMs);
    Settle();
    return shown;
}

bool WaitUntilPlaced(wxWindow* window, int timeoutMs)
{
    const bool placed = RunEventsUntil(
        [&] {
            GtkWidget* widget = window->GetHandle();
            GdkWindow* gdk = widget ? gtk_widget_get_window(widget) : nullptr;
            if (!window->IsShownOnScreen() || !gdk || !gdk_window_is_viewable(gdk))
                return false;
            // Asks the X server where the window is now.
            int x = 0, y = 0;
            gdk_window_get_origin(gdk, &x, &y);
            wxSize size(gdk_window_get_width(gdk), gdk_window_get_height(gdk));
            gpointer owner = nullptr;
            gdk_window_get_user_data(gdk, &owner);
            if (owner != widget)
            {
                // No X window of its own: its place inside the parent's.
                GtkAllocation a;
                gtk_widget_get_allocation(widget, &a);
                x += a.x;
                y += a.y;
                size = wxSize(a.width, a.height);
            }
            // A top-level window's own place and size include the window manager's frame; its
            // X window is the inside of it.
            if (window->IsTopLevel())
                return wxPoint(x, y) == window->ClientToScreen(wxPoint(0, 0)) && size == window->GetClientSize();
            return wxPoint(x, y) == window->GetScreenPosition() && size == window->GetSize();
        },
        timeoutMs);
    Settle();
    return placed;
}

void ClickCentre(wxWindow* window)
{
    // A dialog that the program centres once the manager placed it can move again after it
    // first reached a place: the click waits until the place held for a further round with the
    // X server, the pointer over the window's middle.
    wxUIActionSimulator sim;
    wxPoint target = wxDefaultPosition;
    for (int round = 0; round < 50; ++round)
    {
        if (!WaitUntilPlaced(window))
        {
            ADD_FAILURE() << "the window never reached its place";
            break;
        }
        const wxPoint centre = window->GetScreenRect().GetPosition() + window->GetSize() / 2;
        if (centre == target)
            break;
        target = centre;
        sim.MouseMove(target);
        Settle();
    }
    WatchReleases();
    const unsigned before = gReleases;
    const bool takesClicks = window->IsEnabled();
    sim.MouseClick();
    // Until the click has reached the window (or whatever now holds the pointer), not only the
    // X server. A disabled window gets no events; one that went away at the press gets no
    // release, hence the bound.
    if (takesClicks)
        RunEventsUntil([&] { return gReleases != before; }, 10000);
    Settle();
}

void SendCommand(wxWindow* control, wxEventType type, int value)
{
    ASSERT_NE(control, nullptr);
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    event.SetInt(value);
    control->GetEventHandler()->ProcessEvent(event);
}

void DestroyAndWait(wxWindow* window)
{
    window->Destroy();
    RunEventsUntil([&] { return !wxPendingDelete.Member(window); });
}

} // namespace testutil

// Xlib last: its macros (None, Status, Bool...) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <X11/Xatom.h>
#include <gdk/gdkx.h>
#include <wx/filename.h>

#include "support/xproperty.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <map>
#include <vector>

namespace testutil {

namespace {

Display* XDisplay() { return gdk_x11_display_get_xdisplay(gdk_display_get_default()); }

std::vector<unsigned long> WindowListProperty(Display* d, Window w, const char* name)
{
    return ListProperty(d, w, name, XA_WINDOW);
}

std::vector<unsigned long> CardinalListProperty(Display* d, Window w, const char* name)
{
    return ListProperty(d, w, name, XA_CARDINAL);
}

std::string TitleOf(Display* d, Window w)
{
    std::string title;
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 1024, False,
                           XInternAtom(d, "UTF8_STRING", False), &type, &format, &count, &after, &data) == Success &&
        data)
    {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return title;
}

// A client's place on the screen; false when it is not mapped (iconified or hidden).
bool MappedRect(Display* d, Window w, wxRect& rect)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable)
        return false;
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    rect = wxRect(x, y, a.width, a.height);
    return true;
}

bool FocusInside(Display* d, Window client)
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    for (int depth = 0; focus != 0 && focus != PointerRoot && depth < 64; ++depth)
    {
        if (focus == client)
            return true;
        Window root, parent, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d, focus, &root, &parent, &children, &n))
            return false;
        if (children)
            XFree(children);
        focus = parent;
    }
    return false;
}

} // namespace

unsigned long XidOf(const wxWindow* window)
{
    GtkWidget* widget = window ? window->GetHandle() : nullptr;
    GdkWindow* gdk = widget ? gtk_widget_get_window(widget) : nullptr;
    return gdk ? GDK_WINDOW_XID(gdk) : 0;
}

wxSize ScreenSize()
{
    Display* d = XDisplay();
    return wxSize(DisplayWidth(d, DefaultScreen(d)), DisplayHeight(d, DefaultScreen(d)));
}

// The child of the root that holds the window: the manager's frame around a client.
Window FrameOf(Display* d, Window w)
{
    const Window root = DefaultRootWindow(d);
    for (int depth = 0; w != 0 && depth < 64; ++depth)
    {
        Window r, parent, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d, w, &r, &parent, &children, &n))
            return 0;
        if (children)
            XFree(children);
        if (parent == root)
            return w;
        w = parent;
    }
    return 0;
}

// The mapped clients bottom to top as the X server stacks their frames, which is what the screen
// shows: a manager's own list of the stacking (icewm's) can leave out the layers it keeps.
std::vector<unsigned long> ClientsAsStacked(Display* d, const std::vector<unsigned long>& clients)
{
    Window r, parent, *children = nullptr;
    unsigned n = 0;
    std::vector<unsigned long> order;
    if (!XQueryTree(d, DefaultRootWindow(d), &r, &parent, &children, &n))
        return clients;
    std::map<Window, unsigned> place;
    for (unsigned i = 0; i < n; ++i)
        place[children[i]] = i;
    if (children)
        XFree(children);
    std::vector<std::pair<unsigned, unsigned long>> placed;
    for (size_t i = 0; i < clients.size(); ++i)
    {
        const auto at = place.find(FrameOf(d, clients[i]));
        // A client whose frame is not found (gone meanwhile) counts as the lowest.
        placed.emplace_back(at != place.end() ? at->second : 0, clients[i]);
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& p : placed)
        order.push_back(p.second);
    return order;
}

WindowOnScreen LookAtWindow(unsigned long xid)
{
    WindowOnScreen seen;
    Display* d = XDisplay();
    XSync(d, False);
    gdk_x11_display_error_trap_push(gdk_display_get_default());
    const Window root = DefaultRootWindow(d);
    const std::vector<unsigned long> stack =
        ClientsAsStacked(d, WindowListProperty(d, root, "_NET_CLIENT_LIST_STACKING"));
    const std::vector<unsigned long> active = WindowListProperty(d, root, "_NET_ACTIVE_WINDOW");
    std::vector<wxRect> above;
    std::ostringstream names;
    bool passed = false;
    for (unsigned long client : stack)
    {
        wxRect r;
        if (!MappedRect(d, client, r))
            continue;
        names << "[" << TitleOf(d, client) << " 0x" << std::hex << client << std::dec << " " << r.x << "," << r.y
              << " " << r.width << "x" << r.height << "] ";
        if (client == xid)
        {
            passed = true;
            seen.managed = true;
            seen.rect = r;
            seen.frame = r;
            const std::vector<unsigned long> extents = CardinalListProperty(d, client, "_NET_FRAME_EXTENTS");
            if (extents.size() == 4) // left, right, top, bottom
                seen.frame = wxRect(r.x - static_cast<int>(extents[0]), r.y - static_cast<int>(extents[2]),
                                    r.width + static_cast<int>(extents[0] + extents[1]),
                                    r.height + static_cast<int>(extents[2] + extents[3]));
        }
        else if (passed)
            above.push_back(r);
    }
    seen.stacking = names.str();
    if (seen.managed)
    {
        seen.topmost = above.empty();
        seen.focused = (!active.empty() && active[0] == xid) || FocusInside(d, xid);
        // Count the pixels of the window that lie on the screen and under no client above it.
        const wxRect on = seen.rect.Intersect(wxRect(wxPoint(0, 0), ScreenSize()));
        long visible = 0;
        if (!on.IsEmpty())
        {
            std::vector<unsigned char> covered(static_cast<size_t>(on.width) * on.height, 0);
            for (const wxRect& r : above)
            {
                const wxRect c = r.Intersect(on);
                for (int y = c.y; y < c.y + c.height && !c.IsEmpty(); ++y)
                    std::fill_n(covered.begin() + (y - on.y) * on.width + (c.x - on.x), c.width, 1);
            }
            visible = std::count(covered.begin(), covered.end(), 0);
        }
        const double area = static_cast<double>(seen.rect.width) * seen.rect.height;
        seen.visible = area > 0 ? visible / area : 0;
    }
    gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
    return seen;
}

unsigned long FindClientByTitle(const wxString& title)
{
    Display* d = XDisplay();
    XSync(d, False);
    const std::string wanted = title.utf8_string();
    // A client may go while it is looked at.
    gdk_x11_display_error_trap_push(gdk_display_get_default());
    unsigned long found = 0;
    for (unsigned long client : WindowListProperty(d, DefaultRootWindow(d), "_NET_CLIENT_LIST_STACKING"))
    {
        wxRect r;
        if (TitleOf(d, client) == wanted && MappedRect(d, client, r))
        {
            found = client;
            break;
        }
    }
    XSync(d, False);
    gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
    return found;
}

testing::AssertionResult IsInFront(unsigned long xid, double minVisible, int timeoutMs)
{
    WindowOnScreen seen;
    const auto holds = [&] {
        seen = LookAtWindow(xid);
        return seen.topmost && seen.focused && seen.visible >= minVisible;
    };
    if (xid != 0 && RunEventsUntil(holds, timeoutMs))
        return testing::AssertionSuccess();
    if (xid == 0)
        return testing::AssertionFailure() << "the window has no X window";
    std::ostringstream why;
    why << "window 0x" << std::hex << xid << std::dec << (seen.managed ? "" : " not mapped")
        << (seen.topmost ? "" : " not topmost") << (seen.focused ? "" : " not focused") << ", "
        << static_cast<int>(seen.visible * 100) << "% visible; stacking: " << seen.stacking;
    return testing::AssertionFailure() << why.str();
}

testing::AssertionResult IsInFront(const wxWindow* window, double minVisible, int timeoutMs)
{
    if (window)
        RunEventsUntil([&] { return XidOf(window) != 0; }, timeoutMs);
    return IsInFront(XidOf(window), minVisible, timeoutMs);
}

testing::AssertionResult CoversTheScreen(const wxWindow* window, int timeoutMs)
{
    const wxRect screen(wxPoint(0, 0), ScreenSize());
    WindowOnScreen seen;
    const bool covers = RunEventsUntil(
        [&] {
            seen = LookAtWindow(XidOf(window));
            return seen.rect == screen && seen.topmost && seen.visible >= 1.0;
        },
        timeoutMs);
    if (covers)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the window is at " << seen.rect.x << "," << seen.rect.y << " "
                                       << seen.rect.width << "x" << seen.rect.height
                                       << (seen.topmost ? "" : ", not topmost") << "; stacking: " << seen.stacking;
}

void SaveScreen(const wxString& name)
{
    Settle();
    GdkDisplay* display = gdk_display_get_default();
    Display* d = XDisplay();
    GdkWindow* root = gdk_get_default_root_window();
    const int width = gdk_window_get_width(root), height = gdk_window_get_height(root);
    GdkPixbuf* pixbuf = nullptr;
    char selection[32];
    std::snprintf(selection, sizeof selection, "_NET_WM_CM_S%d", DefaultScreen(d));
    if (XGetSelectionOwner(d, XInternAtom(d, selection, False)) == 0)
        pixbuf = gdk_pixbuf_get_from_window(root, 0, 0, width, height);
    else
    {
        // Under a compositing manager the root keeps old pixels: the screen is put together from
        // the windows' own contents, bottom to top, as the manager composes it.
        pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
        gdk_pixbuf_fill(pixbuf, 0x000000ff);
        gdk_x11_display_error_trap_push(display);
        for (unsigned long client : WindowListProperty(d, DefaultRootWindow(d), "_NET_CLIENT_LIST_STACKING"))
        {
            wxRect r;
            if (!MappedRect(d, client, r))
                continue;
            GdkWindow* window = gdk_x11_window_foreign_new_for_display(display, client);
            GdkPixbuf* part = window ? gdk_pixbuf_get_from_window(window, 0, 0, r.width, r.height) : nullptr;
            const wxRect on = r.Intersect(wxRect(0, 0, width, height));
            // A window with an alpha channel (the on-screen keyboard) is laid over what is under it.
            if (part && !on.IsEmpty() && gdk_pixbuf_get_has_alpha(part))
                gdk_pixbuf_composite(part, pixbuf, on.x, on.y, on.width, on.height, r.x, r.y, 1.0, 1.0,
                                     GDK_INTERP_NEAREST, 255);
            else if (part && !on.IsEmpty())
                gdk_pixbuf_copy_area(part, on.x - r.x, on.y - r.y, on.width, on.height, pixbuf, on.x, on.y);
            if (part)
                g_object_unref(part);
            if (window)
                g_object_unref(window);
        }
        gdk_x11_display_error_trap_pop_ignored(display);
    }
    ASSERT_NE(pixbuf, nullptr);
    const wxString dir = wxString(LUMORA_BINARY_DIR) + "/screenshots";
    wxFileName::Mkdir(dir, 0755, wxPATH_MKDIR_FULL);
    gdk_pixbuf_save(pixbuf, (dir + "/" + name).utf8_str(), "png", nullptr, nullptr);
    g_object_unref(pixbuf);
}

double ShareOfColourOnScreen(const wxRect& area, unsigned char red, unsigned char green, unsigned char blue)
{
    GdkPixbuf* shot =
        gdk_pixbuf_get_from_window(gdk_get_default_root_window(), area.x, area.y, area.width, area.height);
    if (!shot)
        return 0.0;
    const int rowBytes = gdk_pixbuf_get_rowstride(shot), step = gdk_pixbuf_get_n_channels(shot);
    const guchar* pixels = gdk_pixbuf_get_pixels(shot);
    long count = 0;
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
        {
            const guchar* p = pixels + y * rowBytes + x * step;
            count += p[0] == red && p[1] == green && p[2] == blue;
        }
    g_object_unref(shot);
    return static_cast<double>(count) / (area.width * area.height);
}

} // namespace testutil
