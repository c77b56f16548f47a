#pragma once
// What the letter module hands the program: one table, fetched by name. The module and the
// program are built together from this header, so the table's size is the only check needed.
#include <cstddef>

#include "modules/letterscreen.h"

namespace letter_module {

struct Table
{
    std::size_t size;
    // The new screen's window; its face goes into *screen.
    wxWindow* (*makeScreen)(MainWindowAccess* owner, wxWindow* parent, LetterScreen** screen);
};

// The module's file, in the program's folder, and the name of its one entry function.
inline constexpr const char* kFileName = "liblumora_letter.so";
inline constexpr const char* kEntryName = "lumora_letter_module";

} // namespace letter_module

// The entry function, defined by the module; only tests, which link the module, name it.
extern "C" const letter_module::Table* lumora_letter_module();
