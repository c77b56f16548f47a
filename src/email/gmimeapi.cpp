#define LUMORA_GMIME_LOADER
#include "email/gmimeapi.h"

#include "platform/systemlibrary.h"

const GMimeFunctions* LoadGMime()
{
    static const GMimeFunctions* loaded = [] () -> const GMimeFunctions* {
        static GMimeFunctions functions;
        void* library = platform::LoadSystemLibrary("libgmime-3.0.so.0");
        bool complete = library != nullptr;
#define LUMORA_GMIME_FIND(f) complete = platform::FindFunction(library, #f, functions.f) && complete;
        LUMORA_GMIME_FUNCTIONS(LUMORA_GMIME_FIND)
#undef LUMORA_GMIME_FIND
        return complete ? &functions : nullptr;
    }();
    return loaded;
}
