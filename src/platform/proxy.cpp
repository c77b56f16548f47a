#include "platform/proxy.h"

#include <gio/gio.h>

namespace platform {

std::string ProxyForUrl(const std::string& url)
{
    GProxyResolver* resolver = g_proxy_resolver_get_default(); // not owned
    if (!resolver)
        return std::string();
    GError* error = nullptr;
    gchar** proxies = g_proxy_resolver_lookup(resolver, url.c_str(), nullptr, &error);
    std::string result;
    if (proxies)
    {
        // The first answer is the one to try; "direct://" means no proxy.
        if (proxies[0] && g_strcmp0(proxies[0], "direct://") != 0)
            result = proxies[0];
        g_strfreev(proxies);
    }
    if (error)
        g_error_free(error);
    return result;
}

void LoadProxyResolver()
{
    g_proxy_resolver_get_default();
}

} // namespace platform
