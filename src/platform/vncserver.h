#pragma once
// The remote-support server: Debian's x11vnc, started from an argument vector so that it
// connects out to the support desk's listening viewer ("reverse" connection) and shows this X
// display. It listens on no port of its own and ends when the helper disconnects. The object
// owns the process and ends it when it goes.
#include <atomic>
#include <memory>

#include <wx/string.h>

namespace platform {

// The X display remote support can show: $DISPLAY, unless the session is a Wayland one (whose
// desktop an X server cannot show). Empty when there is none.
wxString RemoteSupportDisplay();

class ReverseVncServer
{
public:
    ReverseVncServer() = default;
    ~ReverseVncServer() { Stop(); }
    ReverseVncServer(const ReverseVncServer&) = delete;
    ReverseVncServer& operator=(const ReverseVncServer&) = delete;

    // Starts the server on display toward host and port; false when it could not be started
    // (*error gets the system's error number, ENOENT when x11vnc is not installed).
    bool Start(const wxString& display, const wxString& host, int port, int* error = nullptr);
    bool IsRunning() const { return m_pid > 0 && !m_ended->load(); }
    // Whether the server holds an established TCP connection to the port it was sent to.
    bool IsConnected() const;
    // Ends the server (SIGTERM, SIGKILL when it does not go within a second) and waits for it.
    void Stop();
    long GetPid() const { return m_pid; }

    // The program started in place of x11vnc (tests); "x11vnc" by default.
    static wxString s_program;

private:
    long m_pid = 0;
    int m_port = 0;
    std::shared_ptr<std::atomic<bool>> m_ended = std::make_shared<std::atomic<bool>>(false);
};

// Whether process pid has an established TCP connection (IPv4 or IPv6) to remotePort.
bool HasEstablishedConnection(long pid, int remotePort);

} // namespace platform
