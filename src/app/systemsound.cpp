/*
 * Turns a Windows sound alias into a theme event id and hands that id to the platform's player.
 */
#include "app/systemsound.h"

#include "platform/sound.h"

wxString SystemSoundEventId(const wxString& alias)
{
    if (alias.CmpNoCase("MailBeep") == 0) // Windows alias names ignore case
        return "message-new-email";
    return "bell";
}

bool PlaySystemSound(const wxString& alias)
{
    return platform::GetSoundPlayer().PlayEvent(SystemSoundEventId(alias));
}
