#pragma once
// Remote support: a helper at the support desk sees and operates this screen. Debian's x11vnc
// (installed with the program, never downloaded) connects out to the viewer listening at the
// setting "remote_support_address"; a waiting dialog shows until the helper is connected, the
// user aborts or the time runs out. The server runs only while that dialog is open: Abort,
// the time-out and the program's exit end it.
#include <wx/string.h>

// "host::port" (the support desk's form), "host:port" or "host" (port 5500): host name or IPv4
// address and port, or false for anything else (an option, a file name, a list).
bool ParseSupportAddress(const wxString& address, wxString& host, int& port);

// Starts a session and returns when it is over; on the GUI thread.
void StartRemoteSupport();
// Ends a running session's server (the shut-down).
void EndRemoteSupport();
// The running server's process id, 0 when none.
long RemoteSupportServerPid();

// Seconds to wait for the helper (60); tests shorten it.
extern int gRemoteSupportWaitSeconds;
