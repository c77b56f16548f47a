// A small X program for the tests: shows one plain window (with _NET_WM_PID, as toolkits set
// it) and, once the window manager has maximized it and its size held for a moment, or after
// the given seconds (20) without that, writes where its frame lies and ends:
//   windowprobe <file> [seconds]  ->  "<maximized 0|1> <x> <y> <width> <height>" (frame, root coordinates)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "support/xproperty.h"

namespace {

using testutil::ListProperty;

bool Maximized(Display* d, Window w)
{
    const Atom vert = XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    const Atom horz = XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    bool v = false, h = false;
    for (unsigned long a : ListProperty(d, w, "_NET_WM_STATE", XA_ATOM))
    {
        v = v || a == vert;
        h = h || a == horz;
    }
    return v && h;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3)
        return 2;
    const int seconds = argc == 3 ? std::atoi(argv[2]) : 20;
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 3;
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, 300, 200, 0, 0, WhitePixel(d, 0));
    const long pid = getpid();
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XStoreName(d, w, "window probe");
    XSelectInput(d, w, StructureNotifyMask | PropertyChangeMask);
    XMapWindow(d, w);
    XFlush(d);

    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    auto lastChange = Clock::now();
    bool maximized = false;
    while (Clock::now() < end)
    {
        while (XPending(d))
        {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == ConfigureNotify || e.type == PropertyNotify)
                lastChange = Clock::now();
        }
        maximized = Maximized(d, w);
        if (maximized && Clock::now() - lastChange > std::chrono::milliseconds(500))
            break;
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, 50);
    }

    XWindowAttributes a;
    XGetWindowAttributes(d, w, &a);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    const std::vector<unsigned long> extents = ListProperty(d, w, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    std::vector<long> frame(extents.begin(), extents.end()); // left, right, top, bottom
    frame.resize(4, 0);
    FILE* out = std::fopen(argv[1], "w");
    if (!out)
        return 4;
    std::fprintf(out, "%d %ld %ld %ld %ld\n", maximized ? 1 : 0, x - frame[0], y - frame[2], a.width + frame[0] + frame[1],
                 a.height + frame[2] + frame[3]);
    std::fclose(out);
    XCloseDisplay(d);
    return 0;
}
