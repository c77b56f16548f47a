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
        AskWindowManager(d, found, "_NET_WM_STATE", 1 /* add */,
                         static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False)),
                         static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False)),
                         1 /* from a normal application */);
        XFlush(d);
    }
    gdk_x11_display_error_trap_pop_ignored(gdisplay);
    return found != None;
}

} // namespace platform
