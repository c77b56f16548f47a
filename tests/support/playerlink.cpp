// The program loads its modules from its own folder, which a test's folder is not: tests that
// make the Media screen link the player module, and this use keeps the link.
#include "media/player/module.h"

[[maybe_unused]] auto* volatile gLinkedPlayerModule = &lumora_player_module;
