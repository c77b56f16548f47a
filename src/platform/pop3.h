#pragma once
// A POP3 mailbox session (RFC 1939 with UIDL, STLS of RFC 2595) over one connection that
// libcurl makes and logs in (TLS, certificate checks, proxy), after which the commands are our
// own: curl's POP3 runs one command per transfer and cannot keep several RETRs in flight.
// Messages are addressed by their UIDL; the session keeps the map from UIDL to message number
// that RETR and DELE need. Credentials go only into curl's user and password options, never
// into a URL, and no protocol trace is ever written. Tests put a fake in place of the real
// client.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct Pop3Account
{
    std::string host;       // UTF-8
    std::string user;
    std::string password;
    int port = 110;
    bool implicitTls = false; // pop3s
    bool startTls = false;    // STLS required: the login never goes out in clear
    // "host:port" of an HTTP proxy to tunnel through; empty for a direct connection.
    std::string proxy;
    // Certificates to trust instead of the system's; empty for the system's.
    std::string caFile;
};

// Told how far the running server call has come; true asks to abort it.
class MailProgress
{
public:
    virtual ~MailProgress() = default;
    virtual bool PercentDone(int percent) = 0;
};

// A request for the pipelined calls of Pop3Mailbox.
struct Pop3Request
{
    enum Kind
    {
        Retr,
        Dele
    };
    Kind kind = Retr;
    std::string uid;
    // RETR: each block of the message (false aborts it as failed); rewind drops what was written
    // when the message must come again from its start, in a session made anew (false: it fails).
    std::function<bool(const char*, size_t)> write;
    std::function<bool()> rewind;
};

struct Pop3Reply
{
    Pop3Request::Kind kind = Pop3Request::Retr;
    std::string uid;
    bool ok = false;
};

class Pop3Mailbox
{
public:
    virtual ~Pop3Mailbox() = default;

    // Lists the UIDLs, opening the session when none is open. An empty mailbox is success.
    virtual bool ListUids(std::vector<std::string>& uids) = 0;
    // RETR of the message listed under uid; each block goes to write (false aborts as failed).
    virtual bool Fetch(const std::string& uid, const std::function<bool(const char*, size_t)>& write) = 0;
    // Marks the message listed under uid for deletion (DELE); the server removes it at QUIT.
    virtual bool Delete(const std::string& uid) = 0;
    // Ends the session; true when the server confirmed, so marked messages are gone.
    virtual bool Quit() = 0;
    // Why the last call failed (English, for the debug log; never holds a credential).
    virtual std::string LastError() const = 0;
    // The progress object for the following calls; null detaches it.
    virtual void SetProgress(MailProgress* progress) = 0;

    // Pipelined use: Post queues a request, and Next sends what is queued (all of it at once
    // where the server offers PIPELINING) and hands back the reply to the oldest request; false
    // when none is waiting. This default runs them one by one through Fetch and Delete.
    virtual void Post(Pop3Request request) { m_posted.push_back(std::move(request)); }
    virtual bool Next(Pop3Reply& reply);
    virtual size_t Pending() const { return m_posted.size(); }

private:
    std::deque<Pop3Request> m_posted;
};

// A new session object for the account (no connection is made yet).
std::unique_ptr<Pop3Mailbox> OpenPop3Mailbox(const Pop3Account& account);

// Replaces the real client (an empty function restores it).
using Pop3Factory = std::function<std::unique_ptr<Pop3Mailbox>(const Pop3Account&)>;
void SetPop3Factory(Pop3Factory factory);

// Splits a UIDL listing ("1 abc\r\n2 def\r\n") into number and uid pairs; malformed lines are
// skipped.
std::vector<std::pair<long, std::string>> ParseUidlListing(const std::string& listing);

} // namespace platform
