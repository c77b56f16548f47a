#pragma once
// Our own crash handler: fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) are caught
// on an alternate stack; the handler leaves a marker file and writes the signal and a
// backtrace, with async-signal-safe calls only, then lets the signal end the process as it
// would have. Nothing is sent anywhere.
#include <wx/string.h>

namespace platform {

// Fixes both paths now (the handler cannot build texts) and installs the handlers. False
// when they could not be installed.
bool InstallCrashHandler(const wxString& markerPath, const wxString& backtracePath);
// Whether the handlers are installed.
bool IsCrashHandlerInstalled();
// Writes headline and the calling thread's backtrace into path (replacing it), outside any
// signal: for a report made on request.
bool WriteBacktraceNow(const wxString& path, const wxString& headline);

} // namespace platform
