#pragma once
// A loopback HTTP server of the tests: tests/data/http/peer_server.py, or another script there
// that prints its port on its first line, with one argument (the address to listen on).
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/string.h>

// Started by the test program and stopped when the object goes.
class PeerServer
{
public:
    explicit PeerServer(const char* script = "peer_server.py", const char* host = "127.0.0.1") : m_host(host)
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0)
        {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            const std::string path = std::string(LUMORA_TEST_DATA_DIR) + "/http/" + script;
            execl("/usr/bin/python3", "python3", path.c_str(), host, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        m_stdin = in[1];
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(out[0]);
        m_port = std::atoi(line.c_str());
    }
    ~PeerServer()
    {
        if (m_stdin >= 0)
            close(m_stdin);
        if (m_pid > 0)
        {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    int Port() const { return m_port; }
    wxString Url(const wxString& path) const { return wxString::Format("http://%s:%d%s", m_host, m_port, path); }

private:
    wxString m_host;
    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_port = 0;
};

