#pragma once
// Sending over SMTP (RFC 5321, AUTH, STARTTLS of RFC 3207) with libcurl. One connection object
// sends several messages: opening it connects and logs in, each message reuses the connection
// (curl connects and logs in again should the server have dropped it), closing sends QUIT.
// Credentials go only into curl's user and password options, and no protocol trace is ever
// written. Tests put a fake in place of the real client.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/pop3.h"

namespace platform {

struct SmtpAccount
{
    std::string host; // UTF-8
    std::string user;
    std::string password;
    int port = 25;
    bool implicitTls = false; // smtps
    bool startTls = false;    // STARTTLS required: the login never goes out in clear
    // "host:port" of an HTTP proxy to tunnel through; empty for a direct connection.
    std::string proxy;
    // Certificates to trust instead of the system's; empty for the system's.
    std::string caFile;
};

// Why the last call failed, as one word: "Success", "NoSmtpHostname", "ConnectFailed",
// "StartTlsFailed", "AuthFailure", "FromFailure", "NoRecipients", "NoValidRecipients",
// "SomeBadRecipients", "DataFailure", or another word for anything else.
class SmtpConnection
{
public:
    virtual ~SmtpConnection() = default;

    // Connects and logs in.
    virtual bool Open() = 0;
    // Sends one whole message (CRLF lines) from the envelope sender to the receivers. True when
    // the server took it for at least one receiver; a receiver it refused still gives the
    // reason "SomeBadRecipients".
    virtual bool Send(const std::string& from, const std::vector<std::string>& to, const std::string& message) = 0;
    // Ends the session (QUIT).
    virtual bool Close() = 0;
    virtual std::string FailReason() const = 0;
    // The failure in English, for the debug log (never holds a credential).
    virtual std::string LastError() const = 0;
    // Told how far a message has gone out; its abort answer is not taken in the middle of a
    // message (a run stops between messages).
    virtual void SetProgress(MailProgress* progress) = 0;
};

std::unique_ptr<SmtpConnection> MakeSmtpConnection(const SmtpAccount& account);

// Replaces the real client (an empty function restores it).
using SmtpFactory = std::function<std::unique_ptr<SmtpConnection>(const SmtpAccount&)>;
void SetSmtpFactory(SmtpFactory factory);

// The failure word for a curl result: code is the CURLcode, lastCommand the verb of the last
// command sent ("EHLO", "STARTTLS", "AUTH", "MAIL", "RCPT", "DATA", "NOOP", "QUIT" or empty
// before the first), refusedReceivers and acceptedReceivers the RCPT replies so far, lastReply
// the code of the server's last reply (0 for none).
std::string SmtpFailWord(int code, const std::string& lastCommand, int refusedReceivers, int acceptedReceivers,
                         int lastReply);

} // namespace platform
