/*
 * Runs a VNC server program as a child process that calls out to a viewer, and tells from /proc
 * whether that connection stands. Start spawns the child, and the exit callback sets a flag shared
 * with the object; Stop reads this flag to decide whether the pid may still be signalled.
 * IsConnected matches the child's open sockets against the kernel's TCP tables.
 */
#include "platform/vncserver.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "platform/process.h"

namespace platform {

wxString ReverseVncServer::s_program = "x11vnc";

wxString RemoteSupportDisplay()
{
    wxString sessionType;
    // A Wayland session may still set DISPLAY for its X compatibility server, which does not show
    // the whole desktop, so the session type is checked first.
    if (wxGetEnv("XDG_SESSION_TYPE", &sessionType) && sessionType == "wayland")
        return wxString();
    wxString display;
    if (!wxGetEnv("DISPLAY", &display))
        return wxString();
    return display;
}

bool ReverseVncServer::Start(const wxString& display, const wxString& host, int port, int* error)
{
    Stop();
    // Each run gets a flag of its own, so a late callback from an earlier child cannot mark the
    // new one as ended.
    m_ended = std::make_shared<std::atomic<bool>>(false);
    m_port = port;
    const std::vector<wxString> argv = {
        s_program,
        "-display", display,
        // Exits at once when the viewer cannot be reached, and after the helper disconnects.
        "-connect_or_exit", wxString::Format("%s:%d", host, port), "-once",
        // No password is asked of the viewer we called; no port is opened for anyone else.
        "-nopw", "-rfbport", "0", "-localhost",
        "-quiet",
    };
    // The callback holds the shared pointer, not this object, so it may still run after the object
    // is gone.
    auto ended = m_ended;
    m_pid = SpawnProgram(argv, wxString(), [ended](int) { ended->store(true); }, error);
    if (m_pid <= 0)
    {
        m_pid = 0;
        return false;
    }
    return true;
}

bool ReverseVncServer::IsConnected() const
{
    return IsRunning() && HasEstablishedConnection(m_pid, m_port);
}

void ReverseVncServer::Stop()
{
    if (m_pid <= 0)
        return;
    const auto waitEnded = [this](std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!m_ended->load() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return m_ended->load();
    };
    // Until the reaper has seen it end, the pid is still our child's and cannot be reused.
    if (!m_ended->load())
    {
        ::kill(static_cast<pid_t>(m_pid), SIGTERM);
        // SIGTERM gets one second and SIGKILL up to five more, so Stop can block its caller for
        // about six seconds.
        if (!waitEnded(std::chrono::seconds(1)))
        {
            ::kill(static_cast<pid_t>(m_pid), SIGKILL);
            waitEnded(std::chrono::seconds(5));
        }
    }
    m_pid = 0;
}

namespace {

// The socket inodes among the open files of pid.
std::set<std::string> SocketInodes(long pid)
{
    std::set<std::string> inodes;
    const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return inodes;
    while (dirent* e = ::readdir(d))
    {
        char target[256];
        const std::string link = dir + "/" + e->d_name;
        // readlink adds no terminator, so the string is built from n. The entries "." and ".." are
        // not links, give -1 and are skipped.
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0)
            continue;
        const std::string t(target, static_cast<size_t>(n));
        // "socket:[12345]" has 14 characters, so substr(8, 14 - 9) takes the five digits between
        // the brackets.
        if (t.rfind("socket:[", 0) == 0 && t.back() == ']')
            inodes.insert(t.substr(8, t.size() - 9));
    }
    ::closedir(d);
    return inodes;
}

} // namespace

bool HasEstablishedConnection(long pid, int remotePort)
{
    const std::set<std::string> inodes = SocketInodes(pid);
    if (inodes.empty())
        return false;
    // A connection over IPv6 is listed only in tcp6, so both tables are searched.
    for (const char* table : {"tcp", "tcp6"})
    {
        std::ifstream in("/proc/" + std::to_string(pid) + "/net/" + table);
        std::string line;
        std::getline(in, line); // the heading
        while (std::getline(in, line))
        {
            // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode
            std::istringstream fields(line);
            std::string sl, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            if (!(fields >> sl >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
                continue;
            const size_t colon = remote.rfind(':');
            // State 01 is an established connection. The table also lists sockets of other
            // processes, so the inode must be one of this pid's.
            if (state != "01" || colon == std::string::npos || !inodes.count(inode))
                continue;
            // The port is in hexadecimal after the last colon: "0100007F:157C" gives 0x157C =
            // 5500.
            if (std::strtol(remote.c_str() + colon + 1, nullptr, 16) == remotePort)
                return true;
        }
    }
    return false;
}

} // namespace platform
