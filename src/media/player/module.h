#pragma once
// What the player module hands the program: one table, fetched by name. The module and the
// program are built together from this header, so the table's size is the only check needed.
#include <cstddef>

#include "media/mediascreen.h"

namespace media_player_module {

struct Table
{
    std::size_t size;
    // The new screen's window; its face goes into *screen.
    wxWindow* (*makeScreen)(MainWindowAccess* owner, wxWindow* parent, MediaScreen** screen);
    void (*play)(wxWindow* parent, const wxString& path);
};

// The module's file, in the program's folder, and the name of its one entry function.
inline constexpr const char* kFileName = "liblumora_player.so";
inline constexpr const char* kEntryName = "lumora_player_module";

} // namespace media_player_module

// The entry function, defined by the module; only tests, which link the module, name it.
extern "C" const media_player_module::Table* lumora_player_module();
