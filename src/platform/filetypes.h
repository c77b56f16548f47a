#pragma once
// File types as the desktop knows them: the icon of a file's content type from the icon
// theme, and the command of the program that opens it.
#include <wx/bitmap.h>
#include <wx/string.h>

namespace platform {

// The icon theme's picture for the content type of fileName (judged by its name), size x size;
// an invalid bitmap when the type has none. GUI thread.
wxBitmap ContentTypeIcon(const wxString& fileName, int size);
// The icon of the installed application whose launcher starts the program at path (or of the
// .desktop launcher at path), size x size; an invalid bitmap when it has none. GUI thread.
wxBitmap ProgramIcon(const wxString& path, int size);
// The desktop's default program command line for the file, with the file name filled in as
// one quoted argument; empty when no program is registered for the type.
wxString DefaultOpenCommand(const wxString& fileName);

// Writes an XDG .desktop launcher for target (written beside and renamed into place).
bool WriteDesktopFile(const wxString& target, const wxString& desktopPath, const wxString& name,
                      const wxString& description);
// One argument quoted for a .desktop Exec line (quoting plus the string escapes).
wxString QuoteExecArgument(const wxString& arg);

} // namespace platform
