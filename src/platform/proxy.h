#pragma once
// The system proxy as the desktop sets it up: GIO's proxy resolver follows the desktop's proxy
// settings (with their bypass list) and, outside such a desktop, the *_proxy variables.
#include <string>

namespace platform {

// The proxy for a transfer to url: "scheme://host:port" (the scheme being the proxy's own
// protocol, e.g. http or socks5), or empty for a direct connection (no proxy, or the address
// is on the bypass list).
std::string ProxyForUrl(const std::string& url);

// Loads the resolver's modules on the calling thread. A look-up on another thread must not load
// them: it would hold GLib's module lock while waiting for the loader's, which a thread loading
// a library (whose set-up opens a module) holds while waiting for GLib's.
void LoadProxyResolver();

} // namespace platform
