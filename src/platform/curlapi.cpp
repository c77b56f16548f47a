#include "platform/curlapi.h"

#include <mutex>

#include "platform/systemlibrary.h"

namespace platform {

namespace {

CURLcode RefuseOption(CURL*, CURLoption, ...)
{
    return CURLE_FAILED_INIT;
}

CURLcode RefuseInfo(CURL*, CURLINFO, ...)
{
    return CURLE_FAILED_INIT;
}

// Stand-ins for a library that cannot be loaded: nothing can be made, so nothing else is called
// with a handle.
curlapi::Api Missing()
{
    curlapi::Api api{};
    api.easy_init = [] () -> CURL* { return nullptr; };
    api.easy_setopt = RefuseOption;
    api.easy_getinfo = RefuseInfo;
    api.easy_perform = [](CURL*) { return CURLE_FAILED_INIT; };
    api.easy_cleanup = [](CURL*) {};
    api.easy_send = [](CURL*, const void*, size_t, size_t*) { return CURLE_FAILED_INIT; };
    api.easy_recv = [](CURL*, void*, size_t, size_t*) { return CURLE_FAILED_INIT; };
    api.easy_strerror = [](CURLcode) { return "libcurl cannot be loaded"; };
    api.slist_append = [](curl_slist*, const char*) -> curl_slist* { return nullptr; };
    api.slist_free_all = [](curl_slist*) {};
    api.url = [] () -> CURLU* { return nullptr; };
    api.url_set = [](CURLU*, CURLUPart, const char*, unsigned int) { return CURLUE_OUT_OF_MEMORY; };
    api.url_get = [](const CURLU*, CURLUPart, char**, unsigned int) { return CURLUE_OUT_OF_MEMORY; };
    api.url_cleanup = [](CURLU*) {};
    api.free = [](void*) {};
    return api;
}

curlapi::Api Load()
{
    // The soname of the libcurl the program was built against, from the system's library path.
    void* library = LoadSystemLibrary("libcurl.so.4");
    if (!library)
        return Missing();
    curlapi::Api api{};
    CURLcode (*globalInit)(long) = nullptr;
    const bool complete =
        FindFunction(library, "curl_global_init", globalInit) &&
        FindFunction(library, "curl_easy_init", api.easy_init) &&
        FindFunction(library, "curl_easy_setopt", api.easy_setopt) &&
        FindFunction(library, "curl_easy_getinfo", api.easy_getinfo) &&
        FindFunction(library, "curl_easy_perform", api.easy_perform) &&
        FindFunction(library, "curl_easy_cleanup", api.easy_cleanup) &&
        FindFunction(library, "curl_easy_send", api.easy_send) &&
        FindFunction(library, "curl_easy_recv", api.easy_recv) &&
        FindFunction(library, "curl_easy_strerror", api.easy_strerror) &&
        FindFunction(library, "curl_slist_append", api.slist_append) &&
        FindFunction(library, "curl_slist_free_all", api.slist_free_all) &&
        FindFunction(library, "curl_url", api.url) &&
        FindFunction(library, "curl_url_set", api.url_set) &&
        FindFunction(library, "curl_url_get", api.url_get) &&
        FindFunction(library, "curl_url_cleanup", api.url_cleanup) &&
        FindFunction(library, "curl_free", api.free);
    // Once, before the first transfer, on whichever thread makes it: this libcurl's global
    // set-up is thread-safe (it reports CURL_VERSION_THREADSAFE), so other threads may run.
    if (!complete || globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        return Missing();
    return api;
}

} // namespace

const curlapi::Api& Curl()
{
    static curlapi::Api api;
    static std::once_flag once;
    std::call_once(once, [] { api = Load(); });
    return api;
}

} // namespace platform
