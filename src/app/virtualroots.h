#pragma once
// Virtual roots: the file browser shows each media folder under a placeholder such as
// "$$$IMAGEDIR$$$" with a translated label instead of its real path. The start-up registers
// the folders; GUI thread only.
#include <wx/string.h>

extern const char* const kRootDirMarker; // "$$$ROOTDIR$$$", the level above all roots

// Enters or replaces a placeholder's folder (a full path) and label.
void RegisterVirtualRoot(const wxString& placeholder, const wxString& folder, const wxString& label);
// Forgets every root (tests and a fresh start-up).
void ClearVirtualRoots();

wxString ExpandVirtualRoots(const wxString& path);
bool IsVirtualPath(const wxString& path);
bool IsRootDirMarker(const wxString& path);
// True when the path, after expansion and with "." and ".." resolved, lies in a root's folder.
bool IsInVirtualRoot(const wxString& path);
bool IsVirtualRootFolder(const wxString& path);
// The label of the placeholder or folder given; anything else comes back unchanged.
wxString GetVirtualRootLabel(const wxString& text);
// "<label>/<rest>" for a path in a root's folder (the longest matching folder wins).
wxString GetVirtualDisplayPath(const wxString& realPath);
