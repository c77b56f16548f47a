#pragma once
// A TCP relay on loopback in front of a server, as a line that drops: the test says which
// connection is cut when the client sends a given command for the nth time (the command does
// not reach the server), or once the server has sent so many bytes on it. It keeps what clients sent, so a test can count their commands.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/loopback.h"

namespace testutil {

class CuttingProxy
{
public:
    explicit CuttingProxy(int targetPort) : m_target(targetPort)
    {
        m_listen = ListenOnLoopback(m_port, 8);
        if (m_listen < 0)
            return;
        m_acceptor = std::thread([this] { Accept(); });
    }
    ~CuttingProxy()
    {
        m_stop = true;
        if (m_acceptor.joinable())
            m_acceptor.join();
        for (std::thread& t : m_relays)
            t.join();
        close(m_listen);
    }
    CuttingProxy(const CuttingProxy&) = delete;
    CuttingProxy& operator=(const CuttingProxy&) = delete;

    int Port() const { return m_port; }

    // Connection `connection` (0 for the first) is cut when its client sends the line starting
    // with `command` for the `nth` time (1 for the first); `before` runs just before the cut.
    void CutAt(int connection, const std::string& command, int nth, std::function<void()> before = nullptr)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cutConnection = connection;
        m_cutCommand = command;
        m_cutNth = nth;
        m_beforeCut = std::move(before);
    }
    // Connection `connection` is cut once `bytes` of the server's answers have passed it.
    void CutAtServerBytes(int connection, size_t bytes)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cutConnection = connection;
        m_cutServerBytes = bytes;
    }
    int Connections() const { return m_connections.load(); }
    bool Cut() const { return m_cut.load(); }
    // How many lines clients sent that start with command, over all connections.
    int Sent(const std::string& command) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int n = 0;
        for (const std::string& line : m_lines)
            n += line.rfind(command, 0) == 0;
        return n;
    }

private:
    static sockaddr_in Loopback(int port)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(port));
        return a;
    }

    void Accept()
    {
        while (!m_stop)
        {
            pollfd p{m_listen, POLLIN, 0};
            if (poll(&p, 1, 50) != 1)
                continue;
            const int client = accept(m_listen, nullptr, nullptr);
            if (client < 0)
                continue;
            const int server = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a = Loopback(m_target);
            if (connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            {
                close(client);
                close(server);
                continue;
            }
            const int index = m_connections++;
            m_relays.emplace_back([this, client, server, index] { Relay(client, server, index); });
        }
    }

    // Forwards both ways until either side closes, or the cut comes.
    void Relay(int client, int server, int index)
    {
        std::string pending; // the client's line not yet complete
        int seen = 0;
        size_t fromServer = 0;
        char buffer[65536];
        bool open = true;
        while (open && !m_stop)
        {
            pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (poll(p, 2, 50) <= 0)
                continue;
            if (p[1].revents & (POLLIN | POLLHUP | POLLERR))
            {
                ssize_t n = read(server, buffer, sizeof buffer);
                size_t limit = 0;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    if (index == m_cutConnection)
                        limit = m_cutServerBytes;
                }
                const bool cut = limit > 0 && n > 0 && fromServer + static_cast<size_t>(n) >= limit;
                if (cut)
                    n = static_cast<ssize_t>(limit - fromServer);
                fromServer += n > 0 ? static_cast<size_t>(n) : 0;
                open = n > 0 && send(client, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) == n;
                if (cut)
                {
                    m_cut = true;
                    shutdown(client, SHUT_RDWR);
                    shutdown(server, SHUT_RDWR);
                    break;
                }
            }
            if (open && (p[0].revents & (POLLIN | POLLHUP | POLLERR)))
            {
                const ssize_t n = read(client, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                pending.append(buffer, static_cast<size_t>(n));
                std::function<void()> before;
                bool cut = false;
                for (size_t end; (end = pending.find("\r\n")) != std::string::npos; pending.erase(0, end + 2))
                {
                    const std::string line = pending.substr(0, end);
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_lines.push_back(line);
                    if (index == m_cutConnection && line.rfind(m_cutCommand, 0) == 0 && ++seen == m_cutNth)
                    {
                        cut = true;
                        before = m_beforeCut;
                        break;
                    }
                }
                if (cut)
                {
                    if (before)
                        before();
                    m_cut = true;
                    shutdown(client, SHUT_RDWR);
                    shutdown(server, SHUT_RDWR);
                    break;
                }
                // Whole lines and the start of the next go on as they came.
                open = send(server, buffer, static_cast<size_t>(n), MSG_NOSIGNAL) == n;
            }
        }
        close(client);
        close(server);
    }

    int m_target;
    int m_listen = -1;
    int m_port = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_cut{false};
    std::atomic<int> m_connections{0};
    std::thread m_acceptor;
    std::vector<std::thread> m_relays; // only the acceptor adds, and only before the join
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
    int m_cutConnection = -1;
    std::string m_cutCommand;
    int m_cutNth = 0;
    size_t m_cutServerBytes = 0;
    std::function<void()> m_beforeCut;
};

} // namespace testutil
