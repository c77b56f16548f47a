#pragma once
// HTTP and HTTPS transfers over libcurl, with the limits every transfer of the program keeps:
// only http and https (also on redirects), at most 10 redirects, TLS peers verified, a connect
// timeout and a stall limit, and an abort hook that is asked about once a second even while
// the server sends nothing. libcurl's types stay in the implementation.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// What the program chooses for a transfer; the defaults suit its downloads.
struct TransferOptions
{
    bool followRedirects = true;
    // Only https, also on redirects (for what must not be readable or changeable on the way).
    bool httpsOnly = false;
    // A file of certificates to trust instead of the system's; empty for the system's.
    std::string caFile;
    long connectTimeoutSeconds = 30;
    // A transfer that receives less than one byte per second for this long fails.
    long stallSeconds = 60;
};

struct HttpRequest
{
    std::string url;                // UTF-8
    std::string userAgent;
    // Proxy URI or "host:port"; empty means a direct connection (the *_proxy variables are
    // not consulted: the caller decides).
    std::string proxy;
    TransferOptions options;
    // A POST of this body with this content type when post is set; else a GET.
    bool post = false;
    std::string postBody;
    std::string contentType;
    // Receives each block of the body; false aborts the transfer as failed.
    std::function<bool(const char* data, size_t size)> write;
    // Bytes expected (0 when unknown) and received so far; false aborts the transfer.
    std::function<bool(int64_t total, int64_t received)> progress;
};

struct HttpResult
{
    bool ok = false;      // transfer complete and the final reply was 2xx
    long status = 0;      // the final HTTP status (0 when no reply came)
    std::string error;    // why it failed (English, for the log); empty when ok
};

// Runs the transfer on the calling thread.
HttpResult HttpPerform(const HttpRequest& request);

// Resolves reference against base as a browser would (RFC 3986); empty when either is not a
// usable URL.
std::string ResolveUrl(const std::string& base, const std::string& reference);

} // namespace platform
