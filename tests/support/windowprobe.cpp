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

namespace {

std::vector<long> Property(Display* d, Window w, const char* name, Atom type)
{
    std::vector<long> values;
    Atom actual;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 64, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        data)
    {
        const auto* list = reinterpret_cast<long*>(data);
        values.assign(list, list + count);
        XFree(data);
    }
    return values;
}

bool Maximized(Display* d, Window w)
{
    const long vert = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    const long horz = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    bool v = false, h = false;
    for (long a : Property(d, w, "_NET_WM_STATE", XA_ATOM))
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
    std::vector<long> frame = Property(d, w, "_NET_FRAME_EXTENTS", XA_CARDINAL); // left, right, top, bottom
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
