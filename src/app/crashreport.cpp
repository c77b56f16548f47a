/*
 * Fills a report folder with the debug log and a masked settings file. The log is copied as it is,
 * while the ini text is read into memory, masked line by line according to the key's name and only
 * then written out.
 */
#include "app/crashreport.h"

#include <string>

#include <wx/filename.h>
#include <wx/tokenzr.h>

#include "app/filesets.h"
#include "platform/files.h"
#include "platform/paths.h"

const char* const kCrashBacktraceName = "backtrace.txt";
const char* const kCrashLogName = "debug-log.txt";
const char* const kCrashIniName = "settings.ini";
const char* const kRequestedReportFolder = "requested/";

namespace {

// A word matches anywhere in the key and in any case, so "ProxyPassword" counts.
bool IsSecretKey(wxString key)
{
    key.MakeLower();
    for (const char* word : {"password", "passwd", "passwort", "secret", "token", "credential"})
        if (key.Contains(word))
            return true;
    return false;
}

} // namespace

wxString RedactIniText(const wxString& text)
{
    wxString out;
    // Empty tokens are kept, so blank lines and a final newline survive the rejoining below.
    wxStringTokenizer lines(text, "\n", wxTOKEN_RET_EMPTY_ALL);
    bool first = true;
    while (lines.HasMoreTokens())
    {
        wxString line = lines.GetNextToken();
        const int eq = line.Find('=');
        // Cut at the first "=": "Token=a=b" becomes "Token=***".
        if (eq != wxNOT_FOUND && IsSecretKey(line.Left(eq)))
            line = line.Left(eq + 1) + "***";
        if (!first)
            out += "\n";
        out += line;
        first = false;
    }
    return out;
}

// reportDir must end in a slash, as file names are appended to it directly.
bool AssembleCrashReport(const wxString& reportDir, const wxString& debugLogPath, const wxString& iniPath)
{
    if (!wxFileName::DirExists(reportDir) && !platform::MakeDirs(reportDir, 0700))
        return false;
    if (!debugLogPath.empty() && wxFileName::FileExists(debugLogPath))
        CopyFileVerified(debugLogPath, reportDir + kCrashLogName);
    std::string ini;
    if (!iniPath.empty() && platform::ReadRegularFile(iniPath, [&](const void* data, size_t n) {
            ini.append(static_cast<const char*>(data), n);
            return true;
        }))
    {
        const wxCharBuffer redacted = RedactIniText(wxString::FromUTF8(ini.data(), ini.size())).utf8_str();
        platform::ReplaceFile(reportDir + kCrashIniName, redacted.data(), redacted.length(), 0600);
    }
    return true;
}
