#pragma once
// The program's own modules: parts built as shared libraries in the program's folder and loaded
// when first needed, so that the libraries only they use (the web engine, the toolkit's media
// and rich-text libraries with GStreamer and XML under them) are not loaded at every start.
// Each module hands the program one table of functions, fetched by its entry function's name.
#include <cstddef>

#include <wx/string.h>

namespace platform {

// The module's entry function: the process's own where it links the module (a test), else the
// one of fileName in the program's folder, loaded for good. Null, with the reason in error, when
// it cannot be loaded. GUI thread.
void* LoadProgramModule(const char* fileName, const char* entryName, wxString& error);

// Whether the process has the module's entry function (linked, or loaded global), asking
// nothing that would load it.
bool ProgramModuleLinked(const char* entryName);

// The table the module's entry function returns, checked to be of this build (its first member
// is its size); null with the reason in error otherwise.
template <typename Table>
const Table* LoadModuleTable(const char* fileName, const char* entryName, wxString& error)
{
    using Entry = const Table* (*)();
    auto entry = reinterpret_cast<Entry>(LoadProgramModule(fileName, entryName, error));
    if (!entry)
        return nullptr;
    const Table* table = entry();
    if (!table || table->size != sizeof(Table))
    {
        error = wxString(fileName) + " is of another build";
        return nullptr;
    }
    return table;
}

} // namespace platform
