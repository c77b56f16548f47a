#pragma once
// The priority of the calling thread. On Linux a thread's nice value is its own: the toolkit's
// lowest thread priority leaves a normal thread at the process's, so it competes with the GUI.

namespace platform {

// Makes the calling thread yield to the others of the program (the GUI thread first) by raising
// its nice value by kBackgroundNice, and names it (at most 15 characters) for the system's tools.
// False when the priority could not be changed.
bool MakeThisThreadBackground(const char* name);

// The cores this process may run on (its affinity mask, which taskset and cgroups narrow), less
// the one the GUI thread needs; at least 1.
int CoresToSpare();

// The nice value a background thread gets above the process's.
constexpr int kBackgroundNice = 5;

} // namespace platform
