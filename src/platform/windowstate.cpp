#include "platform/windowstate.h"

#include <X11/Xlib.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include "platform/x11windows.h"

namespace platform {

bool MaximizeWindowOfProcess(long pid)
{
    GdkDisplay* gdisplay = gdk_display_get_default();
    if (pid <= 0 || !gdisplay || !GDK_IS_X11_DISPLAY(gdisplay))
        return false;
    Display* d = GDK_DISPLAY_XDISPLAY(gdisplay);
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", True);
    if (pidAtom == None)
        return false;
    // The program's windows may go while we look: their errors are not ours.
    gdk_x11_display_error_trap_push(gdisplay);
    Window found = None;
    for (Window w : RootWindowList(d, "_NET_CLIENT_LIST"))
        if (WindowPid(d, w, pidAtom) == pid)
        {
            found = w;
            break;
        }
    if (found != None)
    {
        // The manager does it on a client message to the root window; setting the property
        // ourselves would be ignored on a window already mapped.
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = found;
        e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = 1; // add
        e.xclient.data.l[1] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False));
        e.xclient.data.l[2] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
        e.xclient.data.l[3] = 1; // from a normal application
        XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XFlush(d);
    }
    gdk_x11_display_error_trap_pop_ignored(gdisplay);
    return found != None;
}

} // namespace platform
