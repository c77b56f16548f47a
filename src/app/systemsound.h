#pragma once
// System sounds by their Windows alias names, played through the desktop's sound theme.
#include <wx/string.h>

// The freedesktop event id that stands for the alias ("MailBeep" is "message-new-email");
// an unknown alias gets the theme's default sound, "bell".
wxString SystemSoundEventId(const wxString& alias);

// Starts the sound and returns at once; true when the sound system accepted it.
bool PlaySystemSound(const wxString& alias);
