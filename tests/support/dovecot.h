#pragma once
// A private Dovecot POP3 server on loopback for the peer tests: one user ("bert", password
// "secret") whose Maildir the test fills and reads, optionally with TLS (STLS on the plain
// port and a pop3s port) under a certificate of a test CA made for the run. Stopped when the
// object goes. As root (as the tests run in CI) Dovecot runs as it is installed, its mail owned
// by its own user; as anyone else (a developer's machine) every part of it runs as that user.
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <wx/dir.h>
#include <wx/filename.h>

#include "support/testca.h"
#include "support/testutil.h"

namespace testutil {

// A port nobody listens on right now.
inline int FreeLoopbackPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = -1;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

inline bool AcceptsConnections(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

class Dovecot
{
public:
    explicit Dovecot(bool tls)
    {
        m_root = std::string(m_dir.Path().utf8_str());
        chmod(m_root.c_str(), 0755);
        m_port = FreeLoopbackPort();
        m_tlsPort = tls ? FreeLoopbackPort() : -1;
        if (tls && !MakeCertificates())
            return;
        std::ofstream(m_root + "passwd") << "bert:{PLAIN}secret\n";
        wxFileName::Mkdir(wxString::FromUTF8(Maildir() + "new"), 0755, wxPATH_MKDIR_FULL);
        wxFileName::Mkdir(wxString::FromUTF8(Maildir() + "cur"), 0755, wxPATH_MKDIR_FULL);
        wxFileName::Mkdir(wxString::FromUTF8(Maildir() + "tmp"), 0755, wxPATH_MKDIR_FULL);
        std::ofstream conf(m_root + "dovecot.conf");
        conf << "protocols = pop3\nlisten = 127.0.0.1\n"
             << "base_dir = " << m_root << "run\nstate_dir = " << m_root << "state\n"
             << "log_path = " << m_root << "dovecot.log\n"
             << "mail_location = maildir:" << m_root << "mail/%u/Maildir\n"
             << "passdb {\n driver = passwd-file\n args = scheme=PLAIN " << m_root << "passwd\n}\n"
             << "auth_verbose = yes\n"
             // A message's UIDL is the name the test delivered it under, so a test can tell
             // whether a stored row holds the message its uid names.
             << "pop3_uidl_format = %f\n"
             // No statistics: on a loaded machine the login process waited for the stats
             // service's handshake past the client's patience.
             << "stats_writer_socket_path =\n";
        // Without root nothing can change user or chroot: all of it runs as the caller.
        const std::string me = m_asRoot ? std::string() : UserName();
        if (m_asRoot)
            conf << "first_valid_uid = 1\ndefault_login_user = dovenull\ndefault_internal_user = dovecot\n"
                 << "userdb {\n driver = static\n args = uid=dovecot gid=dovecot\n}\n";
        else
            conf << "first_valid_uid = " << geteuid() << "\ndefault_login_user = " << me
                 << "\ndefault_internal_user = " << me << "\n"
                 << "userdb {\n driver = static\n args = uid=" << geteuid() << " gid=" << getegid() << "\n}\n"
                 << "service anvil {\n chroot =\n}\n"
                 << "service stats {\n unix_listener stats-writer {\n  group =\n }\n}\n"
                 << "service dict {\n unix_listener dict {\n  group =\n }\n}\n"
                 << "service dict-async {\n unix_listener dict-async {\n  group =\n }\n}\n";
        const std::string loginChroot = m_asRoot ? "" : " chroot =\n";
        if (tls)
            conf << "ssl = required\nssl_cert = <" << m_root << "cert.pem\nssl_key = <" << m_root << "key.pem\n"
                 << "service pop3-login {\n" << loginChroot << " inet_listener pop3 {\n  port = " << m_port
                 << "\n }\n inet_listener pop3s {\n  port = " << m_tlsPort << "\n  ssl = yes\n }\n}\n";
        else
            conf << "ssl = no\nservice pop3-login {\n" << loginChroot << " inet_listener pop3 {\n  port = " << m_port
                 << "\n }\n}\n";
        conf.close();
        Own();
        const std::string start = "/usr/sbin/dovecot -c " + m_root + "dovecot.conf 2>>" + m_root + "start.log";
        if (std::system(start.c_str()) != 0)
            return;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end)
        {
            if (AcceptsConnections(m_port) && (!tls || AcceptsConnections(m_tlsPort)))
            {
                m_running = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~Dovecot()
    {
        const std::string pid = ReadFile(wxString::FromUTF8(m_root + "run/master.pid"));
        if (const int p = std::atoi(pid.c_str()); p > 0)
        {
            kill(p, SIGTERM);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (kill(p, 0) == 0 && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    Dovecot(const Dovecot&) = delete;
    Dovecot& operator=(const Dovecot&) = delete;

    bool Running() const { return m_running; }
    int Port() const { return m_port; }
    int TlsPort() const { return m_tlsPort; }
    std::string CaFile() const { return m_root + "ca.pem"; }
    std::string Log() const { return ReadFile(wxString::FromUTF8(m_root + "dovecot.log")); }
    std::string Maildir() const { return m_root + "mail/bert/Maildir/"; }

    // Delivers a message into the Maildir; many at once are handed to the server by Own after
    // the last (handing over each walks the whole Maildir).
    void Deliver(const std::string& name, const std::string& raw, bool own = true)
    {
        const std::string path = Maildir() + "new/" + name;
        std::ofstream(path, std::ios::binary) << raw;
        if (own)
            Own();
    }
    // As root the mail belongs to Dovecot's user; otherwise it is the caller's already.
    void Own()
    {
        if (m_asRoot)
            std::system(("chown -R dovecot:dovecot " + m_root + "mail").c_str());
    }
    // Stops (SIGSTOP) or resumes (SIGCONT) the processes that serve the sessions: a server that
    // falls silent in the middle of a run. Resume before the object goes.
    void HoldSessions(bool hold) const
    {
        const int master = std::atoi(ReadFile(wxString::FromUTF8(m_root + "run/master.pid")).c_str());
        wxDir proc("/proc");
        wxString name;
        for (bool more = master > 0 && proc.GetFirst(&name, wxEmptyString, wxDIR_DIRS); more; more = proc.GetNext(&name))
        {
            // "pid (comm) state ppid ..."
            const std::string stat = ReadFile("/proc/" + name + "/stat");
            const size_t close = stat.rfind(')');
            if (close == std::string::npos || stat.find("(pop3)") == std::string::npos)
                continue;
            std::istringstream rest(stat.substr(close + 1));
            std::string state;
            int parent = 0;
            if (rest >> state >> parent && parent == master)
                kill(std::atoi(name.utf8_str()), hold ? SIGSTOP : SIGCONT);
        }
    }
    // Messages still in the Maildir (new or seen).
    size_t Count() const
    {
        size_t n = 0;
        for (const char* sub : {"new", "cur"})
        {
            wxArrayString files;
            wxDir::GetAllFiles(wxString::FromUTF8(Maildir() + sub), &files, wxEmptyString, wxDIR_FILES);
            n += files.size();
        }
        return n;
    }

    // Removes the message the server numbers first, as another client would; the name it was
    // delivered under, empty when there is none.
    std::string RemoveFirstMessage()
    {
        // Dovecot's own list: a header line, then "uid [fields] :file name" in uid order.
        std::istringstream list(ReadFile(wxString::FromUTF8(Maildir() + "dovecot-uidlist")));
        std::string line;
        std::getline(list, line);
        while (std::getline(list, line))
        {
            const size_t at = line.find(" :");
            if (at == std::string::npos)
                continue;
            const std::string name = line.substr(at + 2, line.find(':', at + 2) - at - 2);
            for (const char* sub : {"new", "cur"})
            {
                wxArrayString files;
                wxDir::GetAllFiles(wxString::FromUTF8(Maildir() + sub), &files, wxEmptyString, wxDIR_FILES);
                for (const wxString& file : files)
                {
                    const std::string base(wxFileName(file).GetFullName().BeforeFirst(':').utf8_str());
                    if (base == name && wxRemoveFile(file))
                        return name;
                }
            }
        }
        return std::string();
    }

private:
    bool MakeCertificates() { return MakeTestCertificates(m_root); }
    static std::string UserName()
    {
        const passwd* pw = getpwuid(geteuid());
        return pw ? pw->pw_name : std::to_string(geteuid());
    }

    const bool m_asRoot = geteuid() == 0;
    TempDir m_dir;
    std::string m_root;
    int m_port = -1, m_tlsPort = -1;
    bool m_running = false;
};

} // namespace testutil
