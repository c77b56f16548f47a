#pragma once
// Starting other programs: always from an argument vector, never through a shell.
#include <functional>
#include <vector>
#include <wx/string.h>

class wxProcess;

namespace platform {

// Starts argv[0] with the other arguments and returns at once; the child's pid, or 0.
// onEnd, when given, is told when the program ends (and is deleted by then if it wishes).
long StartProgram(const std::vector<wxString>& argv, wxProcess* onEnd = nullptr);
// Starts argv[0] (looked up in PATH when it holds no "/") with the other arguments in folder
// (empty: the current one), without a shell and without our open files. Returns the pid, or
// -1 when it could not start (the system's error number in *error). onEnd, when given, gets
// the exit code on a worker thread when the program ends (128 + the signal's number when a
// signal ended it).
long SpawnProgram(const std::vector<wxString>& argv, const wxString& folder,
                  std::function<void(int exitCode)> onEnd, int* error = nullptr);
// Ends every thread that waits for a program SpawnProgram started and returns once they have
// ended: an onEnd under way is finished, none is called afterwards, and the programs run on
// unwatched. For the application object's end, whose pending calls onEnd may queue. Programs
// started later are watched again.
void StopWatchingPrograms();
// Threads now waiting for a program's end (tests).
int WatchedProgramCount();
// Opens a file or address with the desktop's default program (GIO). True when started.
bool OpenWithDefaultProgram(const wxString& pathOrUri);
// Links from pages: only http, https and mailto addresses are opened (by the desktop's handler,
// the address as one argument, no shell); any other target is refused. True when started.
bool IsOpenableLink(const wxString& url);
bool OpenLink(const wxString& url);

// Tests record launches instead of starting anything; an empty function restores the real ones.
using LaunchRecorder = std::function<long(const std::vector<wxString>& argv, bool viaDefaultProgram)>;
LaunchRecorder SetLaunchRecorder(LaunchRecorder recorder);

} // namespace platform
