#pragma once
// Event sounds of the desktop (the freedesktop sound theme), played in the background.
#include <wx/string.h>

namespace platform {

class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;
    // Starts the theme's sound for the event id and returns at once; true when it was
    // accepted. Without a sound device this fails quickly and plays nothing.
    virtual bool PlayEvent(const wxString& eventId) = 0;
};

// The player in use: libcanberra unless a test has put its own in place.
SoundPlayer& GetSoundPlayer();
// Replaces the player (null restores libcanberra); the caller keeps ownership.
void SetSoundPlayer(SoundPlayer* player);

} // namespace platform
