#include "platform/process.h"

#include <gio/gio.h>
#include <wx/filename.h>
#include <wx/process.h>
#include <wx/utils.h>

namespace platform {

static LaunchRecorder& Recorder()
{
    static LaunchRecorder recorder;
    return recorder;
}

LaunchRecorder SetLaunchRecorder(LaunchRecorder recorder)
{
    auto old = Recorder();
    Recorder() = std::move(recorder);
    return old;
}

long StartProgram(const std::vector<wxString>& argv, wxProcess* onEnd)
{
    if (argv.empty() || argv[0].empty())
        return 0;
    if (Recorder())
    {
        // A recorded program "ends" at once, so whoever waits for it is told.
        long pid = Recorder()(argv, false);
        if (onEnd && pid > 0)
            onEnd->OnTerminate(static_cast<int>(pid), 0);
        return pid;
    }
    std::vector<const wchar_t*> args;
    for (const wxString& a : argv)
        args.push_back(a.wc_str());
    args.push_back(nullptr);
    return wxExecute(args.data(), wxEXEC_ASYNC, onEnd);
}

bool OpenWithDefaultProgram(const wxString& pathOrUri)
{
    if (pathOrUri.empty())
        return false;
    if (Recorder())
        return Recorder()({pathOrUri}, true) != 0;
    wxString uri = pathOrUri;
    if (wxFileName(pathOrUri).IsAbsolute() || wxFileName::Exists(pathOrUri))
    {
        char* u = g_filename_to_uri(wxFileName(pathOrUri).GetAbsolutePath().fn_str(), nullptr, nullptr);
        if (!u)
            return false;
        uri = wxString::FromUTF8(u);
        g_free(u);
    }
    GError* error = nullptr;
    const bool ok = g_app_info_launch_default_for_uri(uri.utf8_str(), nullptr, &error);
    g_clear_error(&error);
    return ok;
}

bool IsOpenableLink(const wxString& url)
{
    const wxString scheme = url.BeforeFirst(':').Lower();
    if (scheme.length() == url.length())
        return false; // no scheme at all
    // Control characters have no place in an address; the handler would see them verbatim.
    for (wxUniChar c : url)
        if (c < 0x20 || c == 0x7f)
            return false;
    if (scheme == "mailto")
        return url.length() > 7;
    return (scheme == "http" || scheme == "https") && url.Mid(scheme.length()).StartsWith("://") &&
           url.length() > scheme.length() + 3;
}

bool OpenLink(const wxString& url)
{
    if (!IsOpenableLink(url))
        return false;
    if (Recorder())
        return Recorder()({url}, true) != 0;
    GError* error = nullptr;
    const bool ok = g_app_info_launch_default_for_uri(url.utf8_str(), nullptr, &error);
    g_clear_error(&error);
    return ok;
}

} // namespace platform
