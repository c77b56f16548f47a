// The application object's services towards the desktop: the splash picture, starting with
// the session (an XDG autostart entry) and the system proxy.
#include "app/systemservices.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <wx/dcmemory.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/textfile.h>

#include "app/app.h"
#include "app/desktopentry.h"
#include "app/resources.h"
#include "app/sysutils.h"
#include "platform/filetypes.h"
#include "platform/paths.h"

namespace {

// Decimal conversion as strtol does it (blanks and a sign first, stops at the first other
// character); -1 without a digit or when the value does not fit.
int ParsePort(const wxString& text)
{
    const std::string s(text.utf8_str());
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(s.c_str(), &end, 10);
    if (end == s.c_str() || errno == ERANGE || value > INT_MAX || value < INT_MIN)
        return -1;
    return static_cast<int>(value);
}

} // namespace

ProxyAddress ParseProxyServer(const wxString& text, const wxString& wantedScheme)
{
    ProxyAddress result;
    wxString value = wxString(text).Trim().Trim(false);
    if (value.Contains("="))
    {
        // One entry per protocol; a scheme prefix ("http://") has no "=" before its "://".
        const wxString prefix = value.BeforeFirst('=');
        if (!prefix.Contains("://"))
        {
            wxString chosen;
            for (wxString entry : wxSplit(value, ';', 0))
            {
                entry.Trim().Trim(false);
                if (entry.BeforeFirst('=').Trim().Lower() == wantedScheme.Lower())
                {
                    chosen = entry.AfterFirst('=').Trim().Trim(false);
                    break;
                }
            }
            value = chosen;
        }
    }
    if (value.empty())
        return result;
    if (value.Contains("://"))
    {
        result.scheme = value.BeforeFirst(':').Lower();
        value = value.AfterFirst(':').Mid(2);
    }
    value = value.BeforeFirst('/');
    if (value.Contains("@"))
        value = value.AfterLast('@'); // the proxy's login is not part of its address
    if (value.StartsWith("["))
    {
        // An IPv6 address keeps its brackets, so that "host:port" stays readable.
        const int close = value.Find(']');
        if (close == wxNOT_FOUND)
            return result;
        result.host = value.Left(close + 1);
        const wxString rest = value.Mid(close + 1);
        if (rest.StartsWith(":"))
            result.port = ParsePort(rest.Mid(1));
        return result;
    }
    result.host = value.BeforeFirst(':');
    if (value.Contains(":"))
        result.port = ParsePort(value.AfterFirst(':'));
    return result;
}

std::unique_ptr<wxBitmap> lumoraApp::CreateSplashBitmap(const ImageScaler& scale) const
{
    std::unique_ptr<wxBitmap> bitmap = NewResourceBitmap("splash");
    if (!bitmap || !bitmap->IsOk())
        return bitmap;
    if (m_screenDPI >= 97)
    {
        wxImage image = bitmap->ConvertToImage();
        scale(image, ScaleLength(image.GetWidth()), ScaleLength(image.GetHeight()));
        *bitmap = wxBitmap(image);
    }
    wxMemoryDC dc(*bitmap);
    DrawBitmapAligned(dc, GetEditionLogo(), 0, ScaleLength(10), kAlignCenterH);
    const wxFont font(10, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, wxString());
    DrawTextAligned(dc, wxString::FromUTF8("© ") + GetVendorName(), font, ScaleLength(10), ScaleLength(7),
                    kAlignBottom, false, 0);
    DrawTextAligned(dc, "2.2.6.1", font, ScaleLength(10), ScaleLength(7), kAlignRight | kAlignBottom, false, 0);
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

wxString lumoraApp::GetAutostartLinkPath() const
{
    return platform::UserConfigHome() + "/autostart/" + GetExeName() + ".desktop";
}

namespace {

wxString gStartedProgramPath;

} // namespace

wxString StartedProgramPath(const wxString& programPath)
{
    if (programPath.empty())
        return wxString();
    wxString path = programPath.Find('/') == wxNOT_FOUND ? FindInstalledProgram(programPath) : programPath;
    if (path.empty())
        return wxString();
    if (!path.StartsWith("/"))
    {
        if (path.StartsWith("./"))
            path.Remove(0, 2);
        path = wxGetCwd() + "/" + path;
    }
    return path;
}

const wxString& StartedProgramPathOfThisRun()
{
    return gStartedProgramPath;
}

void SetStartedProgramPath(const wxString& programPath)
{
    gStartedProgramPath = StartedProgramPath(programPath);
}

wxString lumoraApp::GetAutostartProgramPath() const
{
    // What the user started, by the path they started it by: "celtrix-reha" or a "marindo"
    // in a folder of its own, each a link to "lumora", is another product, so the link itself
    // is started, not the file it points to.
    const wxString& started = StartedProgramPathOfThisRun();
    if (!started.empty() && wxFileName::FileExists(started))
        return started;
    // Gone since (a renamed link): the same name beside the program, else the program itself.
    if (!m_startedName.empty() && !m_programDir.empty())
    {
        const wxString beside = wxFileName(m_programDir, m_startedName).GetFullPath();
        if (wxFileName::FileExists(beside))
            return beside;
    }
    return platform::ProgramPath();
}

bool lumoraApp::IsAutostartEnabled() const
{
    return wxFileName::Exists(GetAutostartLinkPath());
}

bool lumoraApp::SetAutostart(bool enable)
{
    const wxString link = GetAutostartLinkPath();
    wxLogNull quiet;
    if (!enable)
        return !wxFileName::Exists(link) || wxRemoveFile(link);
    const wxString target = GetAutostartProgramPath();
    if (target.empty())
        return false;
    if (wxFileName::FileExists(link))
    {
        wxTextFile file(link);
        if (file.Open(wxConvUTF8))
        {
            const wxString exec = "Exec=" + platform::QuoteExecArgument(target);
            for (size_t i = 0; i < file.GetLineCount(); ++i)
                if (file[i] == exec)
                    return true;
        }
    }
    platform::MakeDirs(wxFileName(link).GetPath(), 0700);
    return CreateShortcut(target, link, GetDisplayName());
}

std::string lumoraApp::ProxyProbeUrl() const
{
    // The proxy the system gives for the web; the downloads ask again per address, so that
    // the bypass list and per-protocol proxies are honoured.
    const wxString host = GetVendorHost().empty() ? wxString("www.example.com") : GetVendorHost();
    return std::string(("http://" + host + "/").utf8_str());
}

void lumoraApp::ReadSystemProxy(const std::string& proxy)
{
    const ProxyAddress address = ParseProxyServer(wxString::FromUTF8(proxy.c_str()), "http");
    // A proxy of another kind (SOCKS) keeps its scheme in front, so that "host:port" still
    // tells the transfer what it is.
    m_proxyHost = address.scheme.empty() || address.scheme == "http" || address.host.empty()
                      ? address.host
                      : address.scheme + "://" + address.host;
    m_proxyPort = address.port;
    m_proxyEnabled = !proxy.empty();
}

wxString lumoraApp::GetProxyString() const
{
    return wxString::Format("%s:%d", m_proxyHost, m_proxyPort);
}

bool lumoraApp::UseProxy() const
{
    return !m_proxyHost.empty() && m_proxyPort > 0 && m_proxyEnabled && GetBool(SETTING_USE_PROXY);
}

bool lumoraApp::UseProxyForEmail() const
{
    return UseProxy() && GetBool(SETTING_USE_PROXY_EMAIL);
}
