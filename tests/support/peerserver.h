#pragma once
// The loopback HTTP server of the peer tests (tests/data/http/peer_server.py).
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
    PeerServer()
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
            const std::string script = std::string(LUMORA_TEST_DATA_DIR) + "/http/peer_server.py";
            execl("/usr/bin/python3", "python3", script.c_str(), static_cast<char*>(nullptr));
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
    wxString Url(const wxString& path) const { return wxString::Format("http://127.0.0.1:%d%s", m_port, path); }

private:
    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_port = 0;
};

