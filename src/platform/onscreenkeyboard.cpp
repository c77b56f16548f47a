#include "platform/onscreenkeyboard.h"
#include "platform/x11windows.h"

#include <csignal>
#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <wx/process.h>
#include <wx/tokenzr.h>

#include "platform/process.h"
#include "platform/windowfront.h"

namespace platform {

namespace {

const char* const kBusName = "org.onboard.Onboard";
const char* const kObjectPath = "/org/onboard/Onboard/Keyboard";
const char* const kInterface = "org.onboard.Onboard.Keyboard";
const int kCallTimeoutMs = 500;

// Tells its owner when the child ends, so that a dead keyboard is never taken for a live one.
class EndWatch : public wxProcess
{
public:
    explicit EndWatch(std::shared_ptr<bool> ended) : m_ended(std::move(ended)) {}
    void OnTerminate(int, int) override
    {
        *m_ended = true;
        delete this;
    }

private:
    std::shared_ptr<bool> m_ended;
};

// The keyboard the user sees: the largest mapped top-level window of the process. A process has
// more than one (the toolkit's unmapped leader window comes first); with a window manager the
// top-level windows are its clients, without one the root's children.
Window FindVisibleWindowOfPid(Display* d, long pid)
{
    std::vector<Window> windows = RootWindowList(d, "_NET_CLIENT_LIST");
    if (windows.empty())
    {
        Window root, parent, *children = nullptr;
        unsigned n = 0;
        if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n) && children)
        {
            windows.assign(children, children + n);
            XFree(children);
        }
    }
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", True);
    Window best = None;
    long bestArea = 0;
    for (Window w : windows)
    {
        XWindowAttributes a;
        if (WindowPid(d, w, pidAtom) != pid || !XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable)
            continue;
        const long area = static_cast<long>(a.width) * a.height;
        if (area > bestArea)
        {
            best = w;
            bestArea = area;
        }
    }
    return best;
}

// A manager that keeps the windows of its normal layers inside its work area (icewm keeps them
// off its taskbar, 22 px and more above the strip kept for the keyboard at the screen's foot)
// leaves those of its dock layer where they are put: the keyboard, a panel of the desktop of its
// own, is asked into that layer. Only a manager that gives the window a layer is asked.
void IntoDockLayer(Display* d, Window w)
{
    const long kDockLayer = 8;
    const Atom layer = XInternAtom(d, "_WIN_LAYER", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, layer, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) != Success)
        return;
    const bool below = data && format == 32 && count == 1 && *reinterpret_cast<long*>(data) < kDockLayer;
    if (data)
        XFree(data);
    if (!below)
        return;
    AskWindowManager(d, w, "_WIN_LAYER", kDockLayer, CurrentTime);
}

class Onboard : public KeyboardProgram
{
public:
    bool Launch(const wxRect& placement) override
    {
        gchar* program = g_find_program_in_path("onboard");
        if (!program)
            return false;
        // Ours even where the session already runs an onboard (the desktop's own, or one on another
        // display of the same bus): a second one would otherwise hand over to it and end.
        std::vector<wxString> argv{wxString::FromUTF8(program), "--allow-multiple-instances"};
        g_free(program);
        // It ends with us however we end (a signal while a dialog runs, a lost display, a crash),
        // never left standing over the desktop: the kernel ends it once we are gone.
        if (gchar* keeper = g_find_program_in_path("setpriv"))
        {
            argv.insert(argv.begin(), {wxString::FromUTF8(keeper), "--pdeathsig", "TERM", "--"});
            g_free(keeper);
        }
        if (!placement.IsEmpty())
        {
            argv.insert(argv.end(), {"-x", wxString::Format("%d", placement.x), "-y",
                                     wxString::Format("%d", placement.y), "-s",
                                     wxString::Format("%dx%d", placement.width, placement.height)});
        }
        auto ended = std::make_shared<bool>(false);
        auto* watch = new EndWatch(ended);
        const long pid = StartProgram(argv, watch);
        if (pid <= 0)
        {
            // wxExecute keeps no watch for a program it could not start.
            delete watch;
            return false;
        }
        m_pid = pid;
        m_ended = ended;
        m_connection.clear();
        m_home = placement;
        m_seenShown = false;
        m_restarted = false;
        // Its window stands over ours while it shows, whatever window it makes; and where we
        // asked, also when it shows again at a place of its own.
        KeepAboveOurWindows([this]() -> unsigned long { return KeepPlaced(); });
        return true;
    }

    bool IsRunning() override { return m_pid > 0 && m_ended && !*m_ended; }

    // A keyboard started again in place of ours takes commands at once: they wait for it.
    bool IsReady() override { return IsRunning() && (m_restarted || !OwnConnection().empty()); }

    bool Deliver(const wxString& command) override
    {
        if (command == "show")
        {
            // onboard goes back to the place it was started at whenever it shows again; moved
            // elsewhere afterwards, it kept its keys drawn for that place (narrower than its
            // window) or was left there. A hidden keyboard that belongs elsewhere now is started
            // there again.
            if (m_seenShown && !m_wanted.IsEmpty() && m_wanted != m_home && !ShowsItsWindow())
                return Restart();
            return Call("Show");
        }
        if (command == "hide")
            return Call("Hide");
        if (command == "quit")
        {
            // onboard has no quit method: the program we started is asked to end.
            if (IsRunning())
                kill(static_cast<pid_t>(m_pid), SIGTERM);
            return true;
        }
        if (command == "showsettings")
            return StartProgram({"onboard-settings"}) > 0;
        if (command == "ignorehide")
            return true; // onboard keeps its own settings window up anyway: nothing to tell it
        wxRect placement;
        if (ParsePlacementCommand(command, placement))
            return Place(placement);
        return false;
    }

private:
    static GDBusConnection* Bus()
    {
        static GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        return bus;
    }

    static GVariant* AskTheBus(const char* method, GVariant* arguments, const char* answer)
    {
        return g_dbus_connection_call_sync(Bus(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                           "org.freedesktop.DBus", method, arguments, G_VARIANT_TYPE(answer),
                                           G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, nullptr);
    }

    // The bus connection of the keyboard we started, once it asked for the keyboard's name: the
    // name's owner may be another onboard (ours then waits in its queue), which must never get
    // our commands. Empty until then.
    const std::string& OwnConnection()
    {
        if (!m_connection.empty() || !Bus())
            return m_connection;
        GVariant* owners = AskTheBus("ListQueuedOwners", g_variant_new("(s)", kBusName), "(as)");
        if (!owners)
            return m_connection; // nobody asked for the name yet
        GVariantIter* names = nullptr;
        g_variant_get(owners, "(as)", &names);
        const gchar* name = nullptr;
        while (m_connection.empty() && g_variant_iter_next(names, "&s", &name))
        {
            GVariant* pid = AskTheBus("GetConnectionUnixProcessID", g_variant_new("(s)", name), "(u)");
            if (!pid)
                continue;
            guint32 owner = 0;
            g_variant_get(pid, "(u)", &owner);
            g_variant_unref(pid);
            if (static_cast<long>(owner) == m_pid)
                m_connection = name;
        }
        g_variant_iter_free(names);
        g_variant_unref(owners);
        return m_connection;
    }

    // Sent without waiting for the answer, so that a busy keyboard never holds up the window;
    // it counts as delivered once the keyboard is on the bus to take it, or, started again, once
    // it shows its window (it takes commands from then on): the last one waits until then.
    bool Call(const char* method)
    {
        GDBusConnection* bus = Bus();
        if (!bus || !IsReady())
            return false;
        if (m_restarted && (OwnConnection().empty() || !ShowsItsWindow()))
        {
            m_pending = method;
            if (m_pendingCheck == 0)
                m_pendingCheck = g_timeout_add(100, &Onboard::SendPending, this);
            return true;
        }
        m_pending.clear();
        // To our keyboard's own connection; no auto-start: a call must never bring up another keyboard.
        g_dbus_connection_call(bus, m_connection.c_str(), kObjectPath, kInterface, method, nullptr, nullptr,
                               G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, &Onboard::Answered, nullptr);
        return true;
    }
    static gboolean SendPending(gpointer self)
    {
        auto* keyboard = static_cast<Onboard*>(self);
        if (keyboard->IsRunning() && (keyboard->OwnConnection().empty() || !keyboard->ShowsItsWindow()) &&
            ++keyboard->m_pendingChecks < kPendingChecks)
            return G_SOURCE_CONTINUE;
        keyboard->m_pendingCheck = 0;
        keyboard->m_pendingChecks = 0;
        keyboard->m_restarted = false;
        const std::string method = std::move(keyboard->m_pending);
        keyboard->m_pending.clear();
        if (!method.empty() && keyboard->IsReady())
            keyboard->Call(method.c_str());
        return G_SOURCE_REMOVE;
    }

    // Ends the keyboard and starts it again at the place wanted now.
    bool Restart()
    {
        if (IsRunning())
            kill(static_cast<pid_t>(m_pid), SIGTERM);
        const wxRect place = m_wanted;
        if (!Launch(place))
            return false;
        m_wanted = place;
        m_restarted = true;
        return true;
    }

    // Whether the keyboard's window is mapped.
    bool ShowsItsWindow()
    {
        GdkDisplay* gdisplay = gdk_display_get_default();
        if (!IsRunning() || !gdisplay || !GDK_IS_X11_DISPLAY(gdisplay))
            return false;
        gdk_x11_display_error_trap_push(gdisplay);
        const bool shows = FindVisibleWindowOfPid(GDK_DISPLAY_XDISPLAY(gdisplay), m_pid) != None;
        gdk_x11_display_error_trap_pop_ignored(gdisplay);
        return shows;
    }

    static void Answered(GObject* bus, GAsyncResult* result, gpointer)
    {
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr);
        if (reply)
            g_variant_unref(reply);
    }

    // onboard takes its place only on its command line (which a window manager may overrule);
    // later moves go to its window, once it is mapped: until then the place is tried again from
    // the main loop.
    bool Place(const wxRect& r)
    {
        GdkDisplay* gdisplay = gdk_display_get_default();
        if (!gdisplay || !GDK_IS_X11_DISPLAY(gdisplay) || !IsRunning())
            return false;
        m_wanted = r;
        if (!TryPlace() && m_retry == 0)
            m_retry = g_timeout_add(100, &Onboard::RetryPlace, this);
        return true;
    }
    static gboolean RetryPlace(gpointer self)
    {
        auto* keyboard = static_cast<Onboard*>(self);
        if (keyboard->IsRunning() && !keyboard->TryPlace() && ++keyboard->m_retries < kPlaceRetries)
            return G_SOURCE_CONTINUE;
        keyboard->m_retry = 0;
        keyboard->m_retries = 0;
        return G_SOURCE_REMOVE;
    }
    bool TryPlace()
    {
        GdkDisplay* gdisplay = gdk_display_get_default();
        Display* d = GDK_DISPLAY_XDISPLAY(gdisplay);
        gdk_x11_display_error_trap_push(gdisplay);
        const Window w = FindVisibleWindowOfPid(d, m_pid);
        if (w != None)
        {
            IntoDockLayer(d, w);
            const wxRect& r = m_wanted;
            XMoveResizeWindow(d, w, r.x, r.y, static_cast<unsigned>(r.width), static_cast<unsigned>(r.height));
        }
        XSync(d, False);
        const bool failed = gdk_x11_display_error_trap_pop(gdisplay) != 0;
        return w != None && !failed;
    }

    // The keyboard's visible window, moved back where it was asked to be when it is elsewhere.
    Window KeepPlaced()
    {
        GdkDisplay* gdisplay = gdk_display_get_default();
        if (!IsRunning() || !gdisplay || !GDK_IS_X11_DISPLAY(gdisplay))
            return None;
        Display* d = GDK_DISPLAY_XDISPLAY(gdisplay);
        gdk_x11_display_error_trap_push(gdisplay);
        const Window w = FindVisibleWindowOfPid(d, m_pid);
        m_seenShown = m_seenShown || w != None;
        // onboard asks to be kept above whenever it shows, which takes it out of the dock layer.
        if (w != None && !m_wanted.IsEmpty())
            IntoDockLayer(d, w);
        XWindowAttributes a;
        Window child;
        int x = 0, y = 0;
        if (w != None && !m_wanted.IsEmpty() && XGetWindowAttributes(d, w, &a) &&
            XTranslateCoordinates(d, w, a.root, 0, 0, &x, &y, &child) &&
            wxRect(x, y, a.width, a.height) != m_wanted)
            XMoveResizeWindow(d, w, m_wanted.x, m_wanted.y, static_cast<unsigned>(m_wanted.width),
                              static_cast<unsigned>(m_wanted.height));
        XSync(d, False);
        gdk_x11_display_error_trap_pop_ignored(gdisplay);
        return w;
    }

    static constexpr int kPlaceRetries = 50; // five seconds for the window to map
    static constexpr int kPendingChecks = 100; // ten seconds for a keyboard started again to show
    wxRect m_wanted;
    wxRect m_home; // where it was started: where it goes whenever it shows again
    bool m_seenShown = false;
    bool m_restarted = false;
    std::string m_pending;
    guint m_pendingCheck = 0;
    int m_pendingChecks = 0;
    guint m_retry = 0;
    int m_retries = 0;
    long m_pid = 0;
    std::string m_connection;
    std::shared_ptr<bool> m_ended;
};

std::shared_ptr<KeyboardProgram> gInstalled;

} // namespace

std::shared_ptr<KeyboardProgram> GetKeyboardProgram()
{
    if (gInstalled)
        return gInstalled;
    static std::shared_ptr<KeyboardProgram> onboard = std::make_shared<Onboard>();
    return onboard;
}

std::shared_ptr<KeyboardProgram> SetKeyboardProgram(std::shared_ptr<KeyboardProgram> program)
{
    std::shared_ptr<KeyboardProgram> old = std::move(gInstalled);
    gInstalled = std::move(program);
    return old;
}

bool ParsePlacementCommand(const wxString& command, wxRect& placement)
{
    if (!command.StartsWith("r="))
        return false;
    const wxArrayString parts = wxStringTokenize(command.Mid(2), " ", wxTOKEN_STRTOK);
    long v[4];
    if (parts.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i)
        if (!parts[i].ToLong(&v[i]))
            return false;
    placement = wxRect(v[0], v[1], v[2], v[3]);
    return true;
}

} // namespace platform
