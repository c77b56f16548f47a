#pragma once
// Shared helpers for locations of the virtual file system, path and file-name texts, archives
// and byte search. No state of their own; failures show in the result only.
// Paths use the native separator "/".
#include <cstddef>
#include <cstdint>

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/string.h>

#include "app/picturedecode.h"

// Locations: anything wxFileSystem opens with its registered handlers (files, "memory:",
// dbfs URLs, "archive.zip#zip:member").
bool LocationExists(const wxString& location);
bool ReadLocationData(const wxString& location, wxMemoryBuffer& buffer);
// Appends a stream to its end; false when it stopped on an error and delivered only part.
bool ReadStream(wxInputStream& in, wxMemoryBuffer& buffer);
// UTF-8, or the local 8-bit encoding when the data is not UTF-8; empty when unreadable.
wxString ReadLocationText(const wxString& location);
int64_t GetLocationSize(const wxString& location);
// Silences the framework's log for the calling thread while loading. Decoded by DecodePicture
// (app/picturedecode.h), whose limits and cancellation hold: a picture is refused above
// kMaxImagePixels, and a format that cannot be reduced while decoding above kMaxUnscaledPixels.
bool LoadImageFromLocation(const wxString& location, wxImage& image, wxBitmapType type = wxBITMAP_TYPE_ANY);
// For a picture that will be scaled into a width x height box: a JPEG is decoded at the
// smallest reduced scale that still covers the box (much less work for photos); a PNG above
// kMaxUnscaledPixels is decoded reduced by a whole factor that still covers the box.
bool LoadImageFromLocationForBox(const wxString& location, wxImage& image, int width, int height);
int64_t GetFileSize(const wxString& path);

// Unpacks the top-level files of a zip archive into folder (given with its trailing
// separator). Entries in sub-folders are not unpacked and no folder is made. Entries whose
// names could leave the folder (".." components, absolute names, backslashes) and symbolic
// links are refused. True when the archive lists at least one entry and every top-level file
// was written completely; false for an unreadable or empty archive, a refused entry or a
// failed write.
bool UnzipToFolder(const wxString& zipPath, const wxString& folder);

// Path and name texts.
// The text after the last "." of the last path component; that whole component without ".".
wxString GetFileExtension(const wxString& name);
wxString GetFileNameOfPath(const wxString& path);
wxString GetDirOfPath(const wxString& path);
void EnsureFileExtension(wxString& name, const wxString& extension);
void AppendPathSeparator(wxString& path);
void StripLeadingSeparator(wxString& path);
void StripTrailingSeparator(wxString& path);
// Replaces * ? \ / : " < > | by the replacement.
void ReplaceForbiddenFileNameChars(wxString& text, wxUniChar replacement);
bool EnsureDirExists(const wxString& folder);
bool IsExecutableExtension(const wxString& extension);
bool IsExecutableFile(const wxString& name);

// First occurrence of pattern in buffer, or null.
const void* FindBytes(const void* buffer, size_t length, const void* pattern, size_t patternLength);
