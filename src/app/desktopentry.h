#pragma once
// Desktop entries (the XDG ".desktop" launchers that installed applications bring): where
// they are, what they are called and the argument vector that starts their program. Read
// here, without the desktop's launcher, so a started program can be waited for.
#include <vector>

#include <wx/string.h>

struct DesktopEntry
{
    wxString name;              // in the wanted language when the entry has it
    wxString icon;              // the Icon key as written (a theme name or a path)
    std::vector<wxString> argv; // from Exec, without field codes
    wxString tryExec;
    wxString folder;            // the Path key
    bool hidden = false;        // Hidden=true: the entry counts as deleted
};

// The [Desktop Entry] group of the file; false when it cannot be read or has no such group.
// language: "de_DE" looks for Name[de_DE], then Name[de], then Name.
bool ReadDesktopEntry(const wxString& path, const wxString& language, DesktopEntry& entry);
// An Exec value split into arguments by the desktop-entry quoting rules; arguments that are
// only a field code ("%U") are dropped, field codes inside others removed, "%%" is "%".
// Empty when the quoting is broken.
std::vector<wxString> DesktopExecArgv(const wxString& exec);
// The folders that hold applications' entries, most important first: $XDG_DATA_HOME
// (~/.local/share) and then each of $XDG_DATA_DIRS (/usr/local/share:/usr/share), each with
// "/applications".
std::vector<wxString> ApplicationFolders();
// The first entry of that file name in ApplicationFolders(); empty when none has it.
wxString FindDesktopEntry(const wxString& fileName);
// The executable a program name stands for: a path with "/" as it is, else the first match
// along $PATH; empty when it is not an executable file.
wxString FindInstalledProgram(const wxString& program);
// The entry is shown and its program installed (TryExec too, when given).
bool IsDesktopEntryRunnable(const DesktopEntry& entry);
