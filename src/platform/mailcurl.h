#pragma once
// What the POP3 and SMTP clients set on every curl transfer alike: the account's credentials
// (only in curl's options), TLS (STARTTLS required when ticked, peers always verified), the
// proxy tunnel and the time limits. Internal to src/platform.
#include <string>

#include "platform/curlapi.h"

namespace platform {

// "scheme://host:port" of the account, an IPv6 address in brackets.
template <typename Account>
std::string MailServerUrl(const char* plain, const char* tls, const Account& account)
{
    std::string host = account.host;
    if (host.find(':') != std::string::npos && host.front() != '[')
        host = "[" + host + "]";
    return std::string(account.implicitTls ? tls : plain) + "://" + host + ":" + std::to_string(account.port);
}

template <typename Account>
void SetMailSessionOptions(CURL* h, const Account& account, long connectTimeoutSeconds)
{
    Curl().easy_setopt(h, CURLOPT_USERNAME, account.user.c_str());
    Curl().easy_setopt(h, CURLOPT_PASSWORD, account.password.c_str());
    if (!account.implicitTls && account.startTls)
        Curl().easy_setopt(h, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    if (!account.caFile.empty())
        Curl().easy_setopt(h, CURLOPT_CAINFO, account.caFile.c_str());
    Curl().easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    Curl().easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!account.proxy.empty())
    {
        Curl().easy_setopt(h, CURLOPT_PROXY, account.proxy.c_str());
        Curl().easy_setopt(h, CURLOPT_HTTPPROXYTUNNEL, 1L);
    }
    else
    {
        Curl().easy_setopt(h, CURLOPT_PROXY, "");
    }
    Curl().easy_setopt(h, CURLOPT_CONNECTTIMEOUT, connectTimeoutSeconds);
    Curl().easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    Curl().easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 60L);
    Curl().easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
}

} // namespace platform
