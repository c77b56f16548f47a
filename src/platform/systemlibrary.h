#pragma once
// System libraries loaded on first use rather than linked: each linked library cost every start
// its loading and symbol binding, for facilities used later or not at all (transfers, sounds,
// the player, update signatures). A layer that uses one includes the library's header for its
// types only (cmake/LumoraLibrary.cmake links no such library) and looks its functions up here.
namespace platform {

// The library by its soname from the system's library path, loaded once for the life of the
// process (RTLD_LOCAL); null when it cannot be loaded. Any thread.
void* LoadSystemLibrary(const char* soname);

void* FindSystemFunction(void* library, const char* name);

// Sets function to library's name; false (function null) when library is null or lacks it.
template <typename F>
bool FindFunction(void* library, const char* name, F& function)
{
    function = reinterpret_cast<F>(FindSystemFunction(library, name));
    return function != nullptr;
}

// The library's functions in a Table, loaded once for the life of the process: the library by its
// soname, then find(library, table), which fills the table and says whether everything was
// found. Null when the library cannot be loaded or find says no. Any thread; the first call loads.
template <typename Table, typename Find>
const Table* LoadFunctionTable(const char* soname, Find find)
{
    static const Table* const loaded = [soname, &find]() -> const Table* {
        static Table table;
        void* library = LoadSystemLibrary(soname);
        return library && find(library, table) ? &table : nullptr;
    }();
    return loaded;
}

} // namespace platform
