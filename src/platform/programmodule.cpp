#include "platform/programmodule.h"

#include <dlfcn.h>

#include <wx/module.h>

#include "platform/paths.h"

namespace platform {

namespace {

// The toolkit's list of running modules, reachable only from a module class.
class ToolkitModules : public wxModule
{
public:
    static wxModuleList& Running() { return ms_modules; }
};

// The toolkit starts the modules (wxModule) of its libraries once, at its own start, so a library
// that comes into the process later with a program module would miss what its modules set up
// (the rich-text library's XML loader finds no paragraph without them). The classes registered
// since `oldFirst` are those the load brought; their modules are started here and join the list
// the toolkit cleans up at its end, after the ones that were there.
bool StartLoadedToolkitModules(const wxClassInfo* oldFirst, wxString& error)
{
    if (!wxModule::AreInitialized())
        return true; // the toolkit's own start, still to come, finds them
    wxModuleList& running = ToolkitModules::Running();
    const wxModuleList before = running;
    running.clear();
    for (const wxClassInfo* info = wxClassInfo::GetFirst(); info && info != oldFirst; info = info->GetNext())
        if (info != wxCLASSINFO(wxModule) && info->IsKindOf(wxCLASSINFO(wxModule)))
            if (auto* module = wxDynamicCast(info->CreateObject(), wxModule))
                wxModule::RegisterModule(module);
    // Starts those registered now; after a failure none of them runs.
    const bool started = wxModule::InitializeModules();
    const wxModuleList loaded = started ? running : wxModuleList();
    running = before;
    for (wxModule* module : loaded)
        running.push_back(module);
    if (!started)
        error = "the toolkit's modules of its libraries could not be started";
    return started;
}

} // namespace

void* LoadProgramModule(const char* fileName, const char* entryName, wxString& error)
{
    if (void* linked = dlsym(RTLD_DEFAULT, entryName))
        return linked;
    // Only from the program's own folder: never a file a search path or the working folder
    // could put in its place. RTLD_NOW: a symbol the program lacks fails here, not mid-use.
    const wxString path = ProgramDir() + fileName;
    const wxClassInfo* classesBefore = wxClassInfo::GetFirst();
    void* handle = dlopen(path.utf8_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
    {
        const char* reason = dlerror();
        error = reason ? wxString::FromUTF8(reason) : path;
        return nullptr;
    }
    if (!StartLoadedToolkitModules(classesBefore, error))
        return nullptr;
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
