#include "platform/programmodule.h"

#include <dlfcn.h>

#include "platform/paths.h"

namespace platform {

void* LoadProgramModule(const char* fileName, const char* entryName, wxString& error)
{
    if (void* linked = dlsym(RTLD_DEFAULT, entryName))
        return linked;
    // Only from the program's own folder: never a file a search path or the working folder
    // could put in its place. RTLD_NOW: a symbol the program lacks fails here, not mid-use.
    const wxString path = ProgramDir() + fileName;
    void* handle = dlopen(path.utf8_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
    {
        const char* reason = dlerror();
        error = reason ? wxString::FromUTF8(reason) : path;
        return nullptr;
    }
    void* entry = dlsym(handle, entryName);
    if (!entry)
        error = path + ": no " + entryName;
    return entry;
}

bool ProgramModuleLinked(const char* entryName)
{
    return dlsym(RTLD_DEFAULT, entryName) != nullptr;
}

} // namespace platform
