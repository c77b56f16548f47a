#include "app/desktopentry.h"

#include <wx/filename.h>
#include <wx/textfile.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

#include "platform/files.h"
#include "platform/filetypes.h"
#include "platform/paths.h"

namespace {

// The key-file escapes of a string value.
wxString Unescape(const wxString& value)
{
    wxString out;
    for (size_t i = 0; i < value.length(); ++i)
    {
        if (value[i] != '\\' || i + 1 >= value.length())
        {
            out += value[i];
            continue;
        }
        const wxUniChar c = value[++i];
        if (c == 's')
            out += ' ';
        else if (c == 'n')
            out += '\n';
        else if (c == 't')
            out += '\t';
        else if (c == 'r')
            out += '\r';
        else if (c == '\\')
            out += '\\';
        else
        {
            out += '\\';
            out += c;
        }
    }
    return out;
}

// Field codes removed from one argument; false when the argument was only a field code.
bool StripFieldCodes(const wxString& arg, bool quoted, wxString& out)
{
    bool filled = false;
    return platform::ExpandExecFieldCodes(arg, wxString(), filled, out) || quoted;
}

} // namespace

std::vector<wxString> DesktopExecArgv(const wxString& execValue)
{
    const wxString exec = Unescape(execValue);
    std::vector<wxString> argv;
    wxString current;
    bool inQuotes = false, quoted = false, started = false;
    auto finish = [&] {
        if (!started)
            return;
        wxString arg;
        if (StripFieldCodes(current, quoted, arg))
            argv.push_back(arg);
        current.clear();
        started = quoted = false;
    };
    for (size_t i = 0; i < exec.length(); ++i)
    {
        const wxUniChar c = exec[i];
        if (inQuotes)
        {
            if (c == '"')
                inQuotes = false;
            else if (c == '\\' && i + 1 < exec.length() && wxString("\"`$\\").Find(exec[i + 1]) != wxNOT_FOUND)
                current += exec[++i];
            else
                current += c;
        }
        else if (c == '"')
        {
            inQuotes = quoted = started = true;
        }
        else if (c == ' ' || c == '\t')
            finish();
        else
        {
            current += c;
            started = true;
        }
    }
    if (inQuotes)
        return {};
    finish();
    return argv;
}

bool ReadDesktopEntry(const wxString& path, const wxString& language, DesktopEntry& entry)
{
    wxTextFile file;
    if (!wxFileName::FileExists(path) || !file.Open(path, wxConvUTF8))
        return false;
    const wxString region = language.BeforeFirst('.').BeforeFirst('@');
    const wxString lang = region.BeforeFirst('_');
    wxString name, nameLang, nameRegion, exec;
    bool inGroup = false, found = false;
    for (size_t n = 0; n < file.GetLineCount(); ++n)
    {
        wxString line = file[n];
        line.Trim(false).Trim(true);
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[')
        {
            inGroup = line == "[Desktop Entry]";
            found = found || inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        const wxString key = line.BeforeFirst('=').Trim(true);
        const wxString value = line.AfterFirst('=').Trim(false);
        if (key == "Name")
            name = Unescape(value);
        else if (!region.empty() && key == "Name[" + region + "]")
            nameRegion = Unescape(value);
        else if (!lang.empty() && key == "Name[" + lang + "]")
            nameLang = Unescape(value);
        else if (key == "Exec")
            exec = value;
        else if (key == "Icon")
            entry.icon = Unescape(value);
        else if (key == "TryExec")
            entry.tryExec = Unescape(value);
        else if (key == "Path")
            entry.folder = Unescape(value);
        else if (key == "Hidden")
            entry.hidden = value == "true";
    }
    if (!found)
        return false;
    entry.name = !nameRegion.empty() ? nameRegion : !nameLang.empty() ? nameLang : name;
    entry.argv = DesktopExecArgv(exec);
    return true;
}

std::vector<wxString> ApplicationFolders()
{
    std::vector<wxString> folders{platform::UserDataHome() + "/applications"};
    wxString dirs;
    if (!wxGetEnv("XDG_DATA_DIRS", &dirs) || dirs.empty())
        dirs = "/usr/local/share:/usr/share";
    for (const wxString& dir : wxSplit(dirs, ':', '\0'))
        if (!dir.empty())
            folders.push_back(dir + "/applications");
    return folders;
}

wxString FindDesktopEntry(const wxString& fileName)
{
    if (fileName.empty() || fileName.Find('/') != wxNOT_FOUND)
        return wxString();
    for (const wxString& folder : ApplicationFolders())
    {
        const wxString path = folder + "/" + fileName;
        if (wxFileName::FileExists(path))
            return path;
    }
    return wxString();
}

wxString FindInstalledProgram(const wxString& program)
{
    auto runnable = [](const wxString& path) {
        return wxFileName::FileExists(path) && platform::HasAccess(path, platform::ACCESS_EXECUTE);
    };
    if (program.empty())
        return wxString();
    if (program.Find('/') != wxNOT_FOUND)
        return runnable(program) ? program : wxString();
    wxString searchPath;
    wxGetEnv("PATH", &searchPath);
    for (const wxString& dir : wxSplit(searchPath, ':', '\0'))
        if (!dir.empty() && runnable(dir + "/" + program))
            return dir + "/" + program;
    return wxString();
}

bool IsDesktopEntryRunnable(const DesktopEntry& entry)
{
    if (entry.hidden || entry.argv.empty() || FindInstalledProgram(entry.argv[0]).empty())
        return false;
    return entry.tryExec.empty() || !FindInstalledProgram(entry.tryExec).empty();
}
