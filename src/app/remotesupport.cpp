/*
 * Runs one remote-support session at a time, from the address setting to the closing notice.
 * StartRemoteSupport checks the display and the address, starts the server and then polls it from
 * a progress view until the server stops, the user aborts or the wait runs out. The server sits in
 * one static pointer shared with EndRemoteSupport and RemoteSupportServerPid, so the session can
 * be ended from outside the loop.
 */
#include "app/remotesupport.h"

#include <cerrno>
#include <chrono>
#include <memory>

#include <wx/progdlg.h>
#include <wx/utils.h>

#include "app/app.h"
#include "app/debuglog.h"
#include "app/notice.h"
#include "app/progressview.h"
#include "app/texts.h"
#include "platform/vncserver.h"

int gRemoteSupportWaitSeconds = 60;

namespace {

constexpr int kDefaultViewerPort = 5500;

// Hands out the owning pointer itself, so a reset by one function is seen at once by the others.
std::unique_ptr<platform::ReverseVncServer>& Server()
{
    static std::unique_ptr<platform::ReverseVncServer> server;
    return server;
}

bool IsHostName(const wxString& host)
{
    if (host.empty() || host.length() > 253 || host[0] == '-' || host[0] == '.')
        return false;
    for (wxUniChar c : host)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'))
            return false;
    return true;
}

void Tell(const wxString& key)
{
    ShowNotice(TextOf(key), wxGetApp().GetDisplayName(), wxOK | wxICON_INFORMATION | wxSTAY_ON_TOP);
}

} // namespace

bool ParseSupportAddress(const wxString& address, wxString& host, int& port)
{
    const wxString text = address.Strip(wxString::both);
    wxString name = text, portText;
    if (text.Contains("::"))
    {
        // For "desk::5901" the first AfterFirst leaves ":5901" and the second "5901"; the name is
        // "desk".
        name = text.BeforeFirst(':');
        portText = text.AfterFirst(':').AfterFirst(':');
    }
    else if (text.Contains(":"))
    {
        name = text.BeforeFirst(':');
        portText = text.AfterFirst(':');
    }
    long value = kDefaultViewerPort;
    // An empty port, as in "desk" or "desk:", keeps 5500. host and port are written only after all
    // checks pass, so a false result leaves them untouched.
    if (!portText.empty() && (!portText.IsNumber() || !portText.ToLong(&value) || portText[0] == '-'))
        return false;
    if (value < 1 || value > 65535 || !IsHostName(name))
        return false;
    host = name;
    port = static_cast<int>(value);
    return true;
}

void StartRemoteSupport()
{
    std::unique_ptr<platform::ReverseVncServer>& server = Server();
    if (server && server->IsRunning())
        return; // a session is already open (its dialog is on the screen)
    lumoraApp& app = wxGetApp();
    const wxString display = platform::RemoteSupportDisplay();
    if (display.empty())
    {
        Tell("REMOTE_SUPPORT_NO_DISPLAY");
        return;
    }
    wxString host;
    int port = 0;
    if (!ParseSupportAddress(app.GetString(SETTING_REMOTE_SUPPORT_ADDRESS), host, port))
    {
        Tell("REMOTE_SUPPORT_BAD_ADDRESS");
        return;
    }
    server = std::make_unique<platform::ReverseVncServer>();
    int error = 0;
    if (!server->Start(display, host, port, &error))
    {
        DLOG("StartRemoteSupport: x11vnc could not be started (error %d)", error);
        server.reset();
        Tell(error == ENOENT ? "REMOTE_SUPPORT_NOT_INSTALLED" : "REMOTE_SUPPORT_FAILED");
        return;
    }

    // A steady clock, so that setting the system time neither shortens nor stretches the wait.
    const auto start = std::chrono::steady_clock::now();
    bool connected = false, aborted = false;
    {
        std::unique_ptr<ProgressView> view =
            CreateProgressView(app.GetDisplayName(), TextOf("REMOTE_SUPPORT_WAITING"), gRemoteSupportWaitSeconds,
                               app.GetMainWindow(), wxPD_APP_MODAL | wxPD_CAN_ABORT);
        // Ends when the server does: it could not reach the viewer, or the helper has left.
        // (The shut-down may end the session from inside the dialog's event handling.)
        while (server && server->IsRunning())
        {
            if (!connected && server->IsConnected())
            {
                connected = true;
                DLOG("StartRemoteSupport: the helper is connected");
            }
            if (connected)
                aborted = !view->Pulse(TextOf("REMOTE_SUPPORT_CONNECTED"));
            else
            {
                const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(
                                         std::chrono::steady_clock::now() - start).count();
                // Leaves before Update gets the maximum, at which a wxProgressDialog without
                // auto-hide waits for the user to close it. With 60 seconds the last value shown
                // is 59. Once connected there is no time limit.
                if (elapsed >= gRemoteSupportWaitSeconds)
                    break;
                aborted = !view->Update(static_cast<int>(elapsed), wxString());
            }
            if (aborted)
                break;
            wxMilliSleep(100);
        }
    }
    // EndRemoteSupport emptied the pointer during the dialog's events: the session is over, and no
    // notice is due.
    if (!server)
        return;
    server.reset(); // ends the server
    // Reached without connection or abort when the time ran out or the server stopped by itself;
    // only then is failure reported.
    if (!connected && !aborted)
        Tell("REMOTE_SUPPORT_FAILED");
}

void EndRemoteSupport()
{
    Server().reset();
}

long RemoteSupportServerPid()
{
    const auto& server = Server();
    return server && server->IsRunning() ? server->GetPid() : 0;
}
