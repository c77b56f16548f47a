/*
 * Makes the writer screen and hands the program a static table holding the maker function, so the
 * returned pointer stays valid after the call returns.
 */
#include "modules/letter/module.h"

#include "modules/letter/writerpanel.h"

namespace {

wxWindow* MakeScreen(MainWindowAccess* owner, wxWindow* parent, LetterScreen** screen)
{
    auto* panel = new writerPanel(owner, parent);
    *screen = panel;
    return panel;
}

} // namespace

extern "C" __attribute__((visibility("default"))) const letter_module::Table* lumora_letter_module()
{
    static const letter_module::Table table = {sizeof(letter_module::Table), MakeScreen};
    return &table;
}
