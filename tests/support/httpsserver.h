#pragma once
// The loopback HTTPS server of the update tests (tests/data/http/https_file_server.py): serves the
// files of a folder of the test's making with a throw-away certificate made at start, which the
// test trusts through its CA file. Started by the test and stopped when the object goes.
#include <memory>
#include <string>

#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/string.h>

#include "support/peerserver.h"
#include "support/testutil.h"

class HttpsFileServer
{
public:
    // tls false: the same server over plain HTTP.
    explicit HttpsFileServer(bool tls = true) : m_tls(tls)
    {
        if (!tls)
        {
            m_script = std::make_unique<LoopbackScript>("http/plain_file_server.py",
                                                        std::vector<std::string>{Root().ToStdString()});
            return;
        }
        const std::string key = std::string(m_dir.File("key.pem").fn_str());
        const std::string cert = CaFile().ToStdString();
        testutil::CommandOutput("openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + key + "' -out '" + cert +
                                "' -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 2>&1");
        m_script = std::make_unique<LoopbackScript>("http/https_file_server.py",
                                                    std::vector<std::string>{Root().ToStdString(), cert, key});
    }
    int Port() const { return m_script->Port(); }
    wxString Url(const wxString& path) const
    {
        return wxString::Format("%s://127.0.0.1:%d%s", m_tls ? "https" : "http", Port(), path);
    }
    wxString Host() const { return wxString::Format("127.0.0.1:%d", Port()); }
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
    // The same with a content type other than application/octet-stream.
    void ServeAs(const wxString& path, const std::string& body, const std::string& contentType) const
    {
        Serve(path, body);
        testutil::WriteFile(Root() + Name(path) + ".type", contentType);
    }
    void Stall(const wxString& path) const { testutil::WriteFile(Root() + Name(path) + ".stall", ""); }
    void Forget(const wxString& path) const
    {
        wxLogNull quiet;
        for (const char* suffix : {"", ".status", ".stall", ".type"})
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

    bool m_tls;
    testutil::TempDir m_dir;
    std::unique_ptr<LoopbackScript> m_script;
};
