#pragma once
// The loopback HTTPS server of the update tests (tests/data/https/file_server.py): serves the
// files of a folder of the test's making with a throw-away certificate made at start, which the
// test trusts through its CA file. Started by the test and stopped when the object goes.
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/string.h>

#include "support/testutil.h"

class HttpsFileServer
{
public:
    HttpsFileServer()
    {
        const std::string key = std::string(m_dir.File("key.pem").fn_str());
        const std::string cert = CaFile().ToStdString();
        const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + key + "' -out '" + cert +
                                 "' -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 2>&1";
        testutil::CommandOutput(make);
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
            const std::string script = std::string(LUMORA_TEST_DATA_DIR) + "/https/file_server.py";
            const std::string root = Root().ToStdString();
            execl("/usr/bin/python3", "python3", script.c_str(), root.c_str(), cert.c_str(), key.c_str(),
                  static_cast<char*>(nullptr));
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
    ~HttpsFileServer()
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
    wxString Host() const { return wxString::Format("127.0.0.1:%d", m_port); }
    wxString CaFile() const { return m_dir.File("cert.pem"); }
    // The folder served: the file "a_b" answers "/a/b".
    wxString Root() const { return m_dir.Path(); }
    // Puts a file to serve at path ("/files/v2/x"), with its reply code when not 200.
    void Serve(const wxString& path, const std::string& body, int status = 200) const
    {
        const wxString name = Name(path);
        testutil::WriteFile(Root() + name, body);
        wxLogNull quiet;
        wxRemoveFile(Root() + name + ".status");
        if (status != 200)
            testutil::WriteFile(Root() + name + ".status", std::to_string(status));
    }
    void Stall(const wxString& path) const { testutil::WriteFile(Root() + Name(path) + ".stall", ""); }
    void Forget(const wxString& path) const
    {
        wxLogNull quiet;
        for (const char* suffix : {"", ".status", ".stall"})
            wxRemoveFile(Root() + Name(path) + suffix);
    }
    std::string Requests() const { return testutil::ReadFile(Root() + "requests.log"); }

private:
    static wxString Name(const wxString& path)
    {
        wxString name = path.AfterFirst('/');
        name.Replace("/", "_");
        return name;
    }

    testutil::TempDir m_dir;
    pid_t m_pid = -1;
    int m_stdin = -1;
    int m_port = 0;
};
