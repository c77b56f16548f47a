#pragma once
// The loopback servers of the peer tests: Python scripts in tests/data that print the port they
// listen on as their first line and end when their stdin closes.
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <wx/string.h>

// Runs tests/data/<script> with args; stopped when the object goes.
class LoopbackScript
{
public:
    explicit LoopbackScript(const std::string& script, const std::vector<std::string>& args = {})
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        std::string path = LUMORA_TEST_DATA_DIR;
        path.append("/").append(script);
        std::vector<char*> argv{const_cast<char*>("python3"), const_cast<char*>(path.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        m_pid = fork();
        if (m_pid == 0)
        {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[1]);
            close(out[0]);
            execv("/usr/bin/python3", argv.data());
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
    ~LoopbackScript()
    {
        if (m_stdin >= 0)
            close(m_stdin);
        if (m_pid > 0)
        {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    LoopbackScript(const LoopbackScript&) = delete;
    LoopbackScript& operator=(const LoopbackScript&) = delete;
    int Port() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_port = 0;
};

// The HTTP server of the download tests (tests/data/http/peer_server.py).
class PeerServer
{
public:
    int Port() const { return m_script.Port(); }
    wxString Url(const wxString& path) const { return wxString::Format("http://127.0.0.1:%d%s", Port(), path); }

private:
    LoopbackScript m_script{"http/peer_server.py"};
};
