#pragma once
// Starting other programs and waiting for them without freezing the window. Programs start
// from an argument vector, never through a shell.
#include <vector>

#include <wx/string.h>

class wxProcess;

constexpr int kShowMaximized = 3;

// Starts argv in folder (empty: the current one). flags: wxEXEC_SYNC waits for the end; the
// program's windows are disabled meanwhile while the event loop keeps running (they paint,
// timers and pending calls run), and the program's exit code is returned, or -1 when it could
// not start. Without wxEXEC_SYNC: the pid, or 0 when it could not start; handler, when given,
// gets OnTerminate on the GUI thread when the program ends. A failed start is logged
// ("Execution of command '...' failed"). An empty argv returns 0. showCommand
// kShowMaximized, with wxEXEC_SYNC, has the window manager maximize the program's first window
// while we wait; any other show state is the program's own choice.
long wxExecute2(const std::vector<wxString>& argv, const wxString& folder, int flags, wxProcess* handler = nullptr,
                int showCommand = 0);

// The same for a command line, split into arguments as a Unix shell quotes them but never run
// by one. "WX_DDE#<document>#<server>#<topic>#<command>" opens the document with the desktop's
// default program (there is no DDE here): synchronous 0, asynchronous -1 when it opened; -1
// and 0 when it did not.
long wxExecute2(const wxString& command, const wxString& folder, int flags, wxProcess* handler = nullptr,
                int showCommand = 0);
