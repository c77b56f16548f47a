/*
 * Loads the letter module's function table on first use and has its factory build the screen, so
 * callers hold only a window and a LetterScreen pointer.
 */
#include "modules/letterscreen.h"

#include "app/debuglog.h"
#include "modules/letter/module.h"
#include "platform/programmodule.h"

wxWindow* MakeLetterScreen(MainWindowAccess* owner, wxWindow* parent, LetterScreen*& screen)
{
    // The static initialiser runs once, so a failed load is kept as null too and later calls
    // neither retry nor log again.
    static const letter_module::Table* module = [] {
        wxString error;
        const auto* loaded = platform::LoadModuleTable<letter_module::Table>(letter_module::kFileName,
                                                                             letter_module::kEntryName, error);
        if (!loaded)
            DLOG("The letter module cannot be loaded: %s", error);
        return loaded;
    }();
    return module ? module->makeScreen(owner, parent, &screen) : nullptr;
}
