#pragma once
// The loopback servers of the peer tests: Python scripts in tests/data that print the port they
// listen on as their first line and end when their stdin closes.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <wx/string.h>

// Runs tests/data/<script> with args; stopped when the object goes. A script that ends before
// it has given its port throws std::runtime_error with what it wrote to stderr, which fails
// the case at once (a case waiting on port 0 would only wait out its limit).
class LoopbackScript
{
public:
    explicit LoopbackScript(const std::string& script, const std::vector<std::string>& args = {})
    {
        int in[2], out[2];
        // Close-on-exec: no other child keeps the script's ends open.
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipe for " + script);
        m_errors = tmpfile();
        if (!m_errors)
            throw std::runtime_error("no file for the errors of " + script);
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
            dup2(fileno(m_errors), 2);
            execv("/usr/bin/python3", argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        m_stdin = in[1];
        if (m_pid < 0)
            throw std::runtime_error("could not start " + script);
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(out[0]);
        m_port = std::atoi(line.c_str());
        if (m_port > 0)
            return;
        // Its output ended: it has ended or is ending. Anything else is no port either.
        if (!line.empty())
            kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
        const std::string what = script + " gave no port (" + (line.empty() ? Ending(status) : "'" + line + "'") +
                                 "): " + Errors();
        close(m_stdin);
        fclose(m_errors);
        throw std::runtime_error(what);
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
        // What the script complained about during the case is shown with the case's output.
        if (const std::string errors = Errors(); !errors.empty())
            fprintf(stderr, "%s", errors.c_str());
        fclose(m_errors);
    }
    LoopbackScript(const LoopbackScript&) = delete;
    LoopbackScript& operator=(const LoopbackScript&) = delete;
    int Port() const { return m_port; }

private:
    static std::string Ending(int status)
    {
        if (WIFEXITED(status))
            return "exit status " + std::to_string(WEXITSTATUS(status));
        return "signal " + std::to_string(WTERMSIG(status));
    }
    std::string Errors() const
    {
        std::string text;
        char buffer[4096];
        ssize_t n;
        for (off_t at = 0; (n = pread(fileno(m_errors), buffer, sizeof buffer, at)) > 0; at += n)
            text.append(buffer, static_cast<size_t>(n));
        return text;
    }

    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_port = 0;
    FILE* m_errors = nullptr;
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
