#pragma once
// What kind of file a path names, so that mail, the media screens and the drive import treat
// files alike; which files are programs that must never run from a mail; and moving files
// into the program's folders without ever replacing one that is there.
#include <wx/arrstr.h>
#include <wx/string.h>

class wxImageList;
class wxWindow;

enum FileKind
{
    FILEKIND_OTHER = 0,
    FILEKIND_FOLDER = 1,
    FILEKIND_PICTURE = 2,
    FILEKIND_VIDEO = 3,
    FILEKIND_AUDIO = 4,
    FILEKIND_TEXT = 5,
    FILEKIND_PDF = 6,
    FILEKIND_PPT = 7,
    FILEKIND_HTML = 8,
    FILEKIND_PROGRAM = 9,
};

// The kind by the file name's extension (any case; a dot in a folder name does not count),
// or FILEKIND_FOLDER for an existing folder. The lists hold lower-case extensions.
FileKind ClassifyFile(const wxString& path, const wxArrayString& pictures, const wxArrayString& videos,
                      const wxArrayString& audio);

// The kind of a file of that name (a name, not a path; never FILEKIND_FOLDER) without looking
// at the disk; the same as ClassifyFile gives for a file.
FileKind ClassifyFileName(const wxString& name, const wxArrayString& pictures, const wxArrayString& videos,
                          const wxArrayString& audio);

// ClassifyFile with the application's extension lists.
FileKind GetFileKind(const wxString& path);
// ClassifyFileName with the application's extension lists.
FileKind GetFileKindOfName(const wxString& name);

// The 16 x 16 icons of common document types from the icon theme, for attachment lists.
// Built on first use (the icon theme takes a while to read); GUI thread.
void BuildFileIconList();
wxImageList* GetFileIconList();
// The icon's index for an extension (any case); -1 when it has none.
int GetFileIconIndex(const wxString& extension);

// True for files that would run code when opened: program extensions, desktop launchers,
// shell scripts, AppImages and files with the execute bit.
bool IsProgramFile(const wxString& path);
// Opens a file from a mail with the desktop's default program, as data. A program file is
// refused with a message and never started; false then, and when nothing opens it.
bool OpenAttachmentFile(const wxString& path, wxWindow* parent = nullptr);

// Move the writer's letters ("*.xml") of source, and the files of source that match pattern
// (not those of subfolders, no hidden ones), into a folder; a name that is taken there gets a
// free one, nothing is replaced. Each returns how many files moved.
int MoveOldLetters(const wxString& source, const wxString& lettersFolder);
int MoveSampleImages(const wxString& pattern, const wxString& source, const wxString& target);

// Whether the file is a letter of the writer (its rich-text XML).
bool IsWriterDocument(const wxString& path);
// name when folder holds nothing of that name, else "stem (2).ext", "stem (3).ext"...
wxString FreeFileName(const wxString& folder, const wxString& name);
// The n-th of those names: name itself for n < 2, else "stem (n).ext".
wxString NumberedFileName(const wxString& name, int n);
// Moves a file into folder under its own name or, when that is taken, a free one; renames,
// or copies and deletes across file systems. The target path, or empty when it failed.
wxString MoveFileNoReplace(const wxString& source, const wxString& folder);
