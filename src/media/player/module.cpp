/*
 * Gives the host program a table of two functions, one making the media screen and one running the
 * player dialog for a local file, behind a single exported C function.
 */
#include "media/player/module.h"

#include "media/player/mediapanel.h"
#include "media/player/playerdialog.h"

namespace {

wxWindow* MakeScreen(MainWindowAccess* owner, wxWindow* parent, MediaScreen** screen)
{
    // One object goes out twice: returned as the window, and through *screen as its MediaScreen
    // side, whose pointer value may differ.
    auto* panel = new mediaPanel(owner, parent);
    *screen = panel;
    return panel;
}

void Play(wxWindow* parent, const wxString& path)
{
    MediaPlayerDialog player(parent, path, false, 0, MPD_CONTROLS);
    player.ShowModal();
}

} // namespace

extern "C" __attribute__((visibility("default"))) const media_player_module::Table* lumora_player_module()
{
    // Built on the first call and static, so the returned pointer stays valid after the function
    // returns.
    static const media_player_module::Table table = {sizeof(media_player_module::Table), MakeScreen, Play};
    return &table;
}
