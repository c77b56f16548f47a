#pragma once
// A window list the window manager keeps on the root window (_NET_CLIENT_LIST,
// _NET_CLIENT_LIST_STACKING), and the process a window belongs to. Internal to src/platform, for files that use Xlib already.
#include <vector>

#include <X11/Xlib.h>

namespace platform {

// The windows the property lists, in its order; empty without a window manager that keeps it.
std::vector<Window> RootWindowList(Display* d, const char* property);

// The process id a window gives in _NET_WM_PID (pidAtom, interned by the caller once for a
// search), 0 where it gives none.
long WindowPid(Display* d, Window w, Atom pidAtom);

} // namespace platform
