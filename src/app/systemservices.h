#pragma once
// Pure helpers of the application object's splash, autostart and proxy services.
#include <wx/string.h>

// A proxy as the system gives it: "host:port", "scheme://[user@]host:port/", or a list per
// protocol ("http=a:1;https=b:2", the entry for wantedScheme counts; none: no proxy). The port
// is -1 when there is none or it is not a number that fits; scheme is empty for "host:port".
struct ProxyAddress
{
    wxString scheme;
    wxString host;
    int port = -1;
};
ProxyAddress ParseProxyServer(const wxString& text, const wxString& wantedScheme);
