#pragma once
// The crash report folder: the backtrace left by the crash handler (or written on request),
// a copy of the debug log and a copy of the ini file without any password. It is only put
// together on this computer and shown to the user; nothing is sent anywhere.
#include <wx/string.h>

// The ini text with the value of every key that names a password, secret or token replaced
// by "***"; every other line as it was.
wxString RedactIniText(const wxString& text);

// Copies the debug log (when there is one) and the redacted ini file into reportDir (created
// 0700). Files that do not exist are left out. False when the folder cannot be made.
bool AssembleCrashReport(const wxString& reportDir, const wxString& debugLogPath, const wxString& iniPath);

// The names of the report's files inside its folder.
extern const char* const kCrashBacktraceName; // "backtrace.txt"
extern const char* const kCrashLogName;       // "debug-log.txt"
extern const char* const kCrashIniName;       // "settings.ini"
// The folder inside the crash report folder that a report made on request goes to.
extern const char* const kRequestedReportFolder; // "requested/"
