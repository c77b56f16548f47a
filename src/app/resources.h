#pragma once
// The program's own resources (texts, pages, pictures), embedded at build time and found by
// name without regard to case, and the memory files that HTML pages and the text tables use.
#include <cstddef>
#include <memory>
#include <vector>
#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/string.h>

#include "embedded_resources.h"

// The resource of that name; null when there is none or it is empty.
const EmbeddedResource* FindEmbeddedResource(const wxString& name);

// Registers wxWidgets' memory file system once, so "memory:" locations can be opened.
void EnsureMemoryFileSystem();

// Puts a copy of the bytes into the memory file system, replacing a file of that name.
bool AddBytesToMemoryFS(const wxString& memoryName, const void* data, size_t size);
// A copy of the resource as memory file memoryName (the resource name when empty);
// false when the resource is missing.
bool AddResourceToMemoryFS(const wxString& resourceName, const wxString& memoryName);

// The decoded picture; a transparent 16 x 16 bitmap when it is missing or undecodable.
wxBitmap LoadResourceBitmap(const wxString& name);
// The bytes as UTF-8 text; empty when the resource is missing.
wxString LoadResourceText(const wxString& name);
// Null when the resource is missing or cannot be decoded.
std::unique_ptr<wxBitmap> NewResourceBitmap(const wxString& name);
// Null only when the resource is missing; undecodable data gives an image that is not valid.
std::unique_ptr<wxImage> NewResourceImage(const wxString& name);
// The decoded picture; an image that is not valid when it is missing or undecodable.
wxImage LoadResourceImage(const wxString& name);
// Starts decoding these pictures on a thread of their own, one after another; the next
// NewResourceImage of each name (and the functions built on it) takes the decoded picture
// instead of decoding it again, waiting for it if need be. Missing names are left out.
void PrefetchResourceImages(const std::vector<wxString>& names);
// Waits until the decoding thread has no picture left to decode.
void WaitForPrefetchedImages();

// A 1 x 1 GIF whose only colour is transparent: a spacer for HTML pages ("memory:null.gif").
extern const unsigned char kNullGif[43];

// The memory files of the start-up: the edition logo as "app_logo.png", the text tables,
// the privacy pages, the portrait placeholders and "null.gif".
void PutBuiltInMemoryFiles(const wxString& logoResource);
