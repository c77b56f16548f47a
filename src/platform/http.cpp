/*
 * Runs one HTTP request to its end on the calling thread through libcurl and reports how it went;
 * a helper resolves relative URLs. HttpPerform sets up a handle from the request, then libcurl
 * calls WriteBlock with body data and Progress with byte counts while easy_perform runs. Both
 * callbacks reach the caller's functions through a Transfer on the stack and note there when one
 * of them said no, which later picks the error text.
 */
#include "platform/http.h"

#include <memory>

#include "platform/curlapi.h"

namespace platform {

namespace {

struct Transfer
{
    const HttpRequest* request;
    bool writeRefused = false;
    bool aborted = false;
};

size_t WriteBlock(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // Without a write function the body is thrown away. The body of an error status arrives here
    // as well, since the status is looked at only after the transfer.
    if (t->request->write && !t->request->write(data, bytes))
    {
        t->writeRefused = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return bytes;
}

int Progress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(user);
    if (t->request->progress && !t->request->progress(total, now))
    {
        t->aborted = true;
        return 1;
    }
    return 0;
}

} // namespace

HttpResult HttpPerform(const HttpRequest& request)
{
    HttpResult result;
    std::unique_ptr<CURL, void (*)(CURL*)> curl(Curl().easy_init(), Curl().easy_cleanup);
    if (!curl)
    {
        result.error = "cannot create a transfer";
        return result;
    }
    Transfer transfer{&request};
    char errorText[CURL_ERROR_SIZE] = {0};
    CURL* h = curl.get();
    Curl().easy_setopt(h, CURLOPT_URL, request.url.c_str());
    if (!request.userAgent.empty())
        Curl().easy_setopt(h, CURLOPT_USERAGENT, request.userAgent.c_str());
    Curl().easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBlock);
    Curl().easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    // Progress reporting is off by default; without this line Progress would not run and could not
    // stop a transfer.
    Curl().easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    Curl().easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Progress);
    Curl().easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    Curl().easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    // An empty proxy also keeps libcurl from taking one from the environment on its own.
    Curl().easy_setopt(h, CURLOPT_PROXY, request.proxy.c_str());
    Curl().easy_setopt(h, CURLOPT_FOLLOWLOCATION, request.options.followRedirects ? 1L : 0L);
    Curl().easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    // Redirects get the same list, so an https-only request cannot be led to plain http.
    const char* protocols = request.options.httpsOnly ? "https" : "http,https";
    Curl().easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols);
    Curl().easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    if (!request.options.caFile.empty())
        Curl().easy_setopt(h, CURLOPT_CAINFO, request.options.caFile.c_str());
    Curl().easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    Curl().easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    Curl().easy_setopt(h, CURLOPT_CONNECTTIMEOUT, request.options.connectTimeoutSeconds);
    // No limit covers the whole transfer: a long one may go on while at least 1 byte a second
    // moves, and is dropped after stallSeconds below that.
    Curl().easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    Curl().easy_setopt(h, CURLOPT_LOW_SPEED_TIME, request.options.stallSeconds);
    // Worker threads: no signals for timeouts.
    Curl().easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // Declared outside the block because libcurl keeps just the pointer: the list must live until
    // the transfer is over.
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(nullptr, Curl().slist_free_all);
    if (request.post)
    {
        Curl().easy_setopt(h, CURLOPT_POST, 1L);
        Curl().easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.postBody.size()));
        // libcurl does not copy the body, which stays with request; the explicit size lets it hold
        // zero bytes.
        Curl().easy_setopt(h, CURLOPT_POSTFIELDS, request.postBody.data());
        // One content type only; no "Expect: 100-continue" round trip.
        curl_slist* list = Curl().slist_append(nullptr, ("Content-Type: " + request.contentType).c_str());
        list = Curl().slist_append(list, "Expect:");
        headers.reset(list);
        Curl().easy_setopt(h, CURLOPT_HTTPHEADER, list);
    }

    const CURLcode rc = Curl().easy_perform(h);
    Curl().easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.status);
    if (rc != CURLE_OK)
    {
        // The flags come first, as libcurl's own text would tell of a failed callback but not of
        // the reason.
        if (transfer.aborted)
            result.error = "stopped";
        else if (transfer.writeRefused)
            result.error = "the data could not be stored";
        else
            result.error = errorText[0] ? errorText : Curl().easy_strerror(rc);
        return result;
    }
    // A redirect that was not followed ends here too, with a status such as 302.
    if (result.status < 200 || result.status > 299)
    {
        result.error = "HTTP status " + std::to_string(result.status);
        return result;
    }
    result.ok = true;
    return result;
}

std::string ResolveUrl(const std::string& base, const std::string& reference)
{
    std::unique_ptr<CURLU, void (*)(CURLU*)> url(Curl().url(), Curl().url_cleanup);
    if (!url || Curl().url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK)
        return std::string();
    // The handle already holds the base, so a second URL is resolved against it: /a/b.xml and
    // c.bin give /a/c.bin, while a full URL replaces the base.
    if (Curl().url_set(url.get(), CURLUPART_URL, reference.c_str(), 0) != CURLUE_OK)
        return std::string();
    char* text = nullptr;
    if (Curl().url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK || !text)
        return std::string();
    std::string resolved(text);
    Curl().free(text);
    return resolved;
}

} // namespace platform
