#pragma once
// File types as the desktop knows them: the icon of a file's content type from the icon
// theme, and the command of the program that opens it.
#include <vector>

#include <wx/bitmap.h>
#include <wx/string.h>

namespace platform {

// The icon theme's picture for the content type of fileName (judged by its name), size x size;
// an invalid bitmap when the type has none. GUI thread.
wxBitmap ContentTypeIcon(const wxString& fileName, int size);
// The icon of the installed application whose launcher starts the program at path (or of the
// .desktop launcher at path), size x size; an invalid bitmap when it has none. GUI thread.
wxBitmap ProgramIcon(const wxString& path, int size);
// One argument of a desktop entry's Exec line with its field codes expanded: the first %f,
// %F, %u or %U (while filled is false) becomes file, which sets filled; "%%" is "%"; other
// codes go. False when nothing but codes was left (the argument then goes).
bool ExpandExecFieldCodes(const wxString& arg, const wxString& file, bool& filled, wxString& out);
// The desktop's default program for the file as an argument vector, with the file name as it
// is in its own argument (never quoted); empty when no program is registered for the type.
std::vector<wxString> DefaultOpenArguments(const wxString& fileName);
// The same as one line, each argument quoted for a shell: for the log and for tests of whether
// a program is registered, never to be split and run.
wxString DefaultOpenCommand(const wxString& fileName);

// Writes an XDG .desktop launcher for target (written beside and renamed into place).
bool WriteDesktopFile(const wxString& target, const wxString& desktopPath, const wxString& name,
                      const wxString& description);
// One argument quoted for a .desktop Exec line (quoting plus the string escapes).
wxString QuoteExecArgument(const wxString& arg);

} // namespace platform
