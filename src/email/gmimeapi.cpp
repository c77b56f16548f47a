/*
 * Fills the table of GMime pointers by symbol name. The define keeps the header's redirecting
 * macros out, which would garble the member names used here.
 */
#define LUMORA_GMIME_LOADER
#include "email/gmimeapi.h"

#include "platform/systemlibrary.h"

const GMimeFunctions* LoadGMime()
{
    const auto find = [](void* library, GMimeFunctions& functions) {
        bool complete = true;
// The lookup stands before "&& complete", so it still runs for the names after a miss.
#define LUMORA_GMIME_FIND(f) complete = platform::FindFunction(library, #f, functions.f) && complete;
        LUMORA_GMIME_FUNCTIONS(LUMORA_GMIME_FIND)
#undef LUMORA_GMIME_FIND
        return complete;
    };
    return platform::LoadFunctionTable<GMimeFunctions>("libgmime-3.0.so.0", find);
}
