/*
 * Plain Xlib calls that read window properties and post requests to the window manager; property
 * values are fetched afresh on each call, and a failed read gives an empty list or 0.
 */
#include "platform/x11windows.h"

#include <X11/Xatom.h>

namespace platform {

std::vector<Window> RootWindowList(Display* d, const char* property)
{
    std::vector<Window> windows;
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // True means look up only: a name no client has interned yields None, and the list stays
    // empty.
    const Atom atom = XInternAtom(d, property, True);
    if (atom != None &&
        XGetWindowProperty(d, DefaultRootWindow(d), atom, 0, 4096, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) == Success &&
        data)
    {
        const auto* list = reinterpret_cast<Window*>(data);
        windows.assign(list, list + count);
        XFree(data);
    }
    return windows;
}

long WindowPid(Display* d, Window w, Atom pidAtom)
{
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (pidAtom != None &&
        XGetWindowProperty(d, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data)
    {
        // Xlib delivers format 32 items as C longs, 8 bytes each on 64-bit Linux, so they are read
        // through unsigned long.
        if (count == 1 && format == 32)
            pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
        XFree(data);
    }
    return pid;
}

void AskWindowManager(Display* d, Window w, const char* type, long l0, long l1, long l2, long l3)
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, type, False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    // The event goes to the root window while w travels inside it; it may wait in Xlib's buffer
    // until a flush.
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

} // namespace platform
