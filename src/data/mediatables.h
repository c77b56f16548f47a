#pragma once
// Small tables of the media screens: resolved TV stream addresses, picture orientations and
// the files already imported from drives. (Stored thumbnails are DB::PutThumbnail and
// DB::GetThumbnail.) Every operation works on the calling thread's connection.
#include <wx/string.h>

// The resolved stream address of a TV station; empty when there is none.
wxString GetTvStreamRealUrl(int stationId);

// The stored quarter turns (0 to 3, clockwise) of a picture, else defaultValue.
int GetImageOrientation(const wxString& path, int defaultValue);
// Stores them (one row per path); false for an empty path or a failed statement.
bool SetImageOrientation(const wxString& path, int orientation);

// A file is known by its size (the low 32 bits), its name without folder and its
// modification time.
void AddKnownFile(const wxString& path);
bool IsKnownFile(const wxString& path);
// Forgets every known file of that name and size, whatever its time; only for an existing file.
void DeleteKnownFile(const wxString& path);
