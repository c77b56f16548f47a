#pragma once
// libcurl, loaded on first use rather than linked: with the libraries it brings (TLS, Kerberos,
// LDAP, SSH...) it cost the program's every start some 15 ms of symbol binding, for transfers
// that begin only after the window is up. Internal to src/platform.
#include <curl/curl.h>

namespace platform::curlapi {

struct Api
{
    CURL* (*easy_init)();
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    CURLcode (*easy_perform)(CURL*);
    void (*easy_cleanup)(CURL*);
    CURLcode (*easy_send)(CURL*, const void*, size_t, size_t*);
    CURLcode (*easy_recv)(CURL*, void*, size_t, size_t*);
    const char* (*easy_strerror)(CURLcode);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
    CURLU* (*url)();
    CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int);
    CURLUcode (*url_get)(const CURLU*, CURLUPart, char**, unsigned int);
    void (*url_cleanup)(CURLU*);
    void (*free)(void*);
};

} // namespace platform::curlapi

namespace platform {

// The library, loaded and globally initialised once, from any thread. Where it cannot be
// loaded, transfers and URL handles cannot be made (null) and every error text says so.
const curlapi::Api& Curl();

} // namespace platform
