/*
 * Reaches the player module through a table of functions that is looked up on first use and kept
 * for the rest of the run.
 */
#include "media/mediascreen.h"

#include "app/debuglog.h"
#include "media/player/module.h"
#include "platform/programmodule.h"

namespace {

const media_player_module::Table* Module()
{
    // A static initializer runs once, so a null from a failed load is kept too: it is logged once
    // and not tried again.
    static const media_player_module::Table* table = [] {
        wxString error;
        const auto* loaded = platform::LoadModuleTable<media_player_module::Table>(
            media_player_module::kFileName, media_player_module::kEntryName, error);
        if (!loaded)
            DLOG("The player module cannot be loaded: %s", error);
        return loaded;
    }();
    return table;
}

} // namespace

wxWindow* MakeMediaScreen(MainWindowAccess* owner, wxWindow* parent, MediaScreen*& screen)
{
    const media_player_module::Table* module = Module();
    return module ? module->makeScreen(owner, parent, &screen) : nullptr;
}

bool PlayInPlayerWindow(wxWindow* parent, const wxString& path)
{
    const media_player_module::Table* module = Module();
    if (!module)
        return false;
    module->play(parent, path);
    return true;
}
