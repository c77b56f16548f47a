#include "platform/systemlibrary.h"

#include <dlfcn.h>

namespace platform {

void* LoadSystemLibrary(const char* soname)
{
    // dlopen counts its own references and is thread-safe; a library stays for good.
    return dlopen(soname, RTLD_NOW | RTLD_LOCAL);
}

void* FindSystemFunction(void* library, const char* name)
{
    return library ? dlsym(library, name) : nullptr;
}

} // namespace platform
