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

// The path the program was started by, as the user named it (a link stays a link: a variant
// is a link named for it, maybe in a folder of its own), made absolute against the folder it
// was started in, or found along PATH for a bare name; empty when it cannot be told.
wxString StartedProgramPath(const wxString& programPath);
// What lumoraApp::SelectVariant was given last, as StartedProgramPath made it.
const wxString& StartedProgramPathOfThisRun();
void SetStartedProgramPath(const wxString& programPath);
