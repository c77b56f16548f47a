#pragma once
// Where things live on this system: the program's own folder, the XDG folders for data and
// media, and a private temporary folder.
#include <wx/string.h>

namespace platform {

// Folder of the running executable (/proc/self/exe), with a trailing separator.
wxString ProgramDir();
// The running executable's real path (/proc/self/exe); empty when it cannot be read.
wxString ProgramPath();
// $XDG_DATA_HOME (or ~/.local/share), $XDG_STATE_HOME and $XDG_CACHE_HOME, no trailing separator.
wxString UserDataHome();
wxString UserStateHome();
wxString UserCacheHome();
wxString UserConfigHome(); // $XDG_CONFIG_HOME or ~/.config

enum class UserFolder { Pictures, Music, Videos, Documents };
// The XDG user folder, falling back to ~/<English name> when none is configured.
wxString UserFolderPath(UserFolder which);

// Creates the folder and its parents; the last component gets the given mode.
bool MakeDirs(const wxString& path, int mode = 0755);

// A folder only this user can enter (0700, owned by us), created when missing; with a
// trailing separator. Empty when it cannot be made safe.
wxString PrivateDir(const wxString& path);

} // namespace platform
