#pragma once
// A window list the window manager keeps on the root window (_NET_CLIENT_LIST,
// _NET_CLIENT_LIST_STACKING), the process a window belongs to, and requests to the manager. For files of src/platform and tests that use Xlib already.
#include <vector>

#include <X11/Xlib.h>

namespace platform {

// The windows the property lists, in its order; empty without a window manager that keeps it.
std::vector<Window> RootWindowList(Display* d, const char* property);

// The process id a window gives in _NET_WM_PID (pidAtom, interned by the caller once for a
// search), 0 where it gives none.
long WindowPid(Display* d, Window w, Atom pidAtom);

// Asks the window manager for a change to a window (a state, a layer, a place in the stacking):
// a client message of the given type about w, sent to the root window as managers expect it.
void AskWindowManager(Display* d, Window w, const char* type, long l0, long l1 = 0, long l2 = 0, long l3 = 0);

} // namespace platform
