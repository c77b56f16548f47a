#pragma once
// Asking the window manager to change another program's window, which we can only ask for.

namespace platform {

// Asks the window manager to maximize the window the process pid shows: the first of the
// manager's client windows whose _NET_WM_PID is pid. True once asked; false while the process
// shows no window yet (or there is no X display or no manager that lists its clients).
bool MaximizeWindowOfProcess(long pid);

} // namespace platform
