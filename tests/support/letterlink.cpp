// The program loads its modules from its own folder, which a test's folder is not: tests that
// make the Letter screen link the letter module, and this use keeps the link.
#include "modules/letter/module.h"

[[maybe_unused]] auto* volatile gLinkedLetterModule = &lumora_letter_module;
