/*
 * Sends mail through one libcurl handle that is kept between calls, so that later messages can
 * reuse the connection. Open and Send both end in Perform, which sets the options anew, runs the
 * transfer and turns its outcome into a reason word and an error text. While curl runs, the
 * callbacks feed it the message, report progress and note the dialogue in members that Perform has
 * reset; SmtpFailWord then judges by these. A factory behind a mutex can supply another kind of
 * connection.
 */
#include "platform/smtp.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

#include <strings.h>

#include "platform/curlapi.h"
#include "platform/mailcurl.h"

namespace platform {
namespace {

std::mutex gSmtpFactoryMutex;
SmtpFactory gSmtpFactory;

// An address curl may put between angle brackets as it is.
bool PlainAddress(const std::string& address)
{
    // A blank, a line break or an angle bracket inside would end the address or the command early.
    // A bare name@host passes; a display name followed by <name@host> does not.
    return !address.empty() && address.find_first_of("<>\r\n \t\"") == std::string::npos &&
           address.find('@') != std::string::npos;
}

class CurlSmtp : public SmtpConnection
{
public:
    explicit CurlSmtp(const SmtpAccount& account) : m_account(account)
    {
        m_curl = Curl().easy_init();
    }
    // Cleaning up may still run Trace on this object, so it happens in the destructor body, before
    // any member is destroyed.
    ~CurlSmtp() override { Close(); }

    bool Open() override
    {
        // NOOP on a new connection: EHLO, STARTTLS and AUTH come first.
        return Perform("NOOP", nullptr, {}, nullptr);
    }

    bool Send(const std::string& from, const std::vector<std::string>& to, const std::string& message) override
    {
        if (!PlainAddress(from))
            return Fail("FromFailure", "the sender address cannot be used");
        if (to.empty())
            return Fail("NoRecipients", "no receiver");
        for (const std::string& address : to)
            if (!PlainAddress(address))
                return Fail("NoValidRecipients", "a receiver address cannot be used");
        return Perform(nullptr, &from, to, &message);
    }

    bool Close() override
    {
        // Cleaning up the handle sends QUIT on a connection that is still open.
        if (m_curl)
            Curl().easy_cleanup(m_curl);
        // Perform makes a new handle when it finds null, so the object can be used again after
        // Close, and a second Close does nothing.
        m_curl = nullptr;
        return true;
    }

    std::string FailReason() const override { return m_reason; }
    std::string LastError() const override { return m_error; }
    void SetProgress(MailProgress* progress) override { m_progress = progress; }

private:
    bool Fail(const char* reason, const std::string& error)
    {
        m_reason = reason;
        m_error = error;
        return false;
    }

    static size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

    // Hands curl the next piece of the caller's message, which is not copied and must stay
    // unchanged during the transfer. With 100000 bytes and room for 65536, the calls return 65536,
    // then 34464, then 0, which ends the upload.
    static size_t ReadBlock(char* buffer, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<CurlSmtp*>(user);
        const size_t left = self->m_upload->size() - self->m_uploaded;
        const size_t n = std::min(left, size * count);
        std::memcpy(buffer, self->m_upload->data() + self->m_uploaded, n);
        self->m_uploaded += n;
        return n;
    }

    static int Progress(void* user, curl_off_t, curl_off_t, curl_off_t ultotal, curl_off_t ulnow)
    {
        auto* self = static_cast<CurlSmtp*>(user);
        // A transfer without upload, such as NOOP, has a total of 0, which must not become the
        // divisor. At 50 of 200 bytes the report is 50 * 100 / 200 = 25.
        if (self->m_progress && ultotal > 0)
            self->m_progress->PercentDone(static_cast<int>(std::min<curl_off_t>(100, ulnow * 100 / ultotal)));
        // A message is never cut off halfway: the server might have taken it already.
        return 0;
    }

    // Follows the dialogue: which command went out last and what the server answered. The
    // AUTH line carries credentials; only its verb is looked at.
    static int Trace(CURL*, curl_infotype type, char* data, size_t size, void* user)
    {
        auto* self = static_cast<CurlSmtp*>(user);
        if (type == CURLINFO_HEADER_OUT)
        {
            // Continuation lines of AUTH carry credentials: only known verbs are kept. QUIT
            // follows a failure and must not hide the command that failed.
            static const char* const kVerbs[] = {"EHLO", "HELO", "STARTTLS", "AUTH", "MAIL", "RCPT", "DATA", "NOOP"};
            for (const char* verb : kVerbs)
            {
                const size_t n = std::strlen(verb);
                // The data is not null-terminated, so the length is checked before each access. No
                // letter or digit may follow the verb: "AUTH PLAIN" matches AUTH, but "DATABASE"
                // does not match DATA.
                if (size >= n && strncasecmp(data, verb, n) == 0 && (size == n || !std::isalnum(static_cast<unsigned char>(data[n]))))
                {
                    self->m_lastCommand = verb;
                    break;
                }
            }
        }
        else if (type == CURLINFO_HEADER_IN)
        {
            // The last line of a reply has a blank after its code.
            if (size >= 4 && data[3] == ' ' && std::isdigit(static_cast<unsigned char>(data[0])))
            {
                // "550 " gives 5 * 100 + 5 * 10 + 0 = 550, and 550 / 100 = 5 counts as a refusal
                // if RCPT was the last command; 250 gives 2 and counts as accepted. A continuation
                // line such as "250-SIZE" is skipped, so a reply of several lines counts once.
                const int code = (data[0] - '0') * 100 + (data[1] - '0') * 10 + (data[2] - '0');
                self->m_lastReply = code;
                if (self->m_lastCommand == "RCPT")
                    ++(code / 100 == 2 ? self->m_accepted : self->m_refused);
            }
        }
        return 0;
    }

    std::string Url() const { return MailServerUrl("smtp", "smtps", m_account); }

    bool Perform(const char* command, const std::string* from, const std::vector<std::string>& to,
                 const std::string* message)
    {
        if (m_account.host.empty())
            return Fail("NoSmtpHostname", "no SMTP server");
        if (!m_curl)
            m_curl = Curl().easy_init();
        if (!m_curl)
            return Fail("Failed", "cannot create a transfer");
        CURL* h = m_curl;
        char errorText[CURL_ERROR_SIZE] = {0};
        curl_slist* receivers = nullptr;
        for (const std::string& address : to)
            receivers = Curl().slist_append(receivers, address.c_str());
        m_upload = message;
        m_uploaded = 0;
        m_lastCommand.clear();
        m_lastReply = 0;
        m_accepted = m_refused = 0;
        // curl copies string options, so this temporary may go at once. The receiver list is not
        // copied and must live until easy_perform has returned.
        Curl().easy_setopt(h, CURLOPT_URL, Url().c_str());
        Curl().easy_setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
        // Null restores curl's own choice of command, which a message needs after Open has set
        // NOOP.
        Curl().easy_setopt(h, CURLOPT_CUSTOMREQUEST, command);
        Curl().easy_setopt(h, CURLOPT_MAIL_FROM, from ? from->c_str() : nullptr);
        Curl().easy_setopt(h, CURLOPT_MAIL_RCPT, receivers);
        // Receivers the server refuses do not stop the message to the others.
        Curl().easy_setopt(h, CURLOPT_MAIL_RCPT_ALLLOWFAILS, 1L);
        Curl().easy_setopt(h, CURLOPT_UPLOAD, message ? 1L : 0L);
        Curl().easy_setopt(h, CURLOPT_READFUNCTION, &ReadBlock);
        Curl().easy_setopt(h, CURLOPT_READDATA, this);
        Curl().easy_setopt(h, CURLOPT_INFILESIZE_LARGE,
                           static_cast<curl_off_t>(message ? static_cast<long long>(message->size()) : -1));
        Curl().easy_setopt(h, CURLOPT_WRITEFUNCTION, &Discard);
        Curl().easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        Curl().easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Progress);
        Curl().easy_setopt(h, CURLOPT_XFERINFODATA, this);
        // curl calls the debug function only in verbose mode; without it Trace would see nothing
        // and SmtpFailWord could not tell the commands apart.
        Curl().easy_setopt(h, CURLOPT_VERBOSE, 1L);
        Curl().easy_setopt(h, CURLOPT_DEBUGFUNCTION, &Trace);
        Curl().easy_setopt(h, CURLOPT_DEBUGDATA, this);
        Curl().easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
        SetMailSessionOptions(h, m_account, 5L);
        const CURLcode code = Curl().easy_perform(h);
        // The handle outlives this call, but errorText and the receiver list do not. Both options
        // are cleared so that the handle keeps no pointer to memory that is gone.
        Curl().easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
        Curl().easy_setopt(h, CURLOPT_MAIL_RCPT, nullptr);
        Curl().slist_free_all(receivers);
        m_upload = nullptr;
        // Worked out on success too: curl can report CURLE_OK although a receiver was refused, and
        // the call then returns true with SomeBadRecipients.
        m_reason = SmtpFailWord(code, m_lastCommand, m_refused, m_accepted, m_lastReply);
        if (code == CURLE_OK)
        {
            m_error = m_refused > 0 ? "the server refused a receiver" : "";
            return true;
        }
        m_error = std::string(Curl().easy_strerror(code)) + (errorText[0] ? std::string(": ") + errorText : "");
        return false;
    }

    SmtpAccount m_account;
    CURL* m_curl = nullptr;
    MailProgress* m_progress = nullptr;
    std::string m_reason = "Success";
    std::string m_error;
    const std::string* m_upload = nullptr;
    size_t m_uploaded = 0;
    std::string m_lastCommand;
    int m_lastReply = 0;
    int m_accepted = 0, m_refused = 0;
};

} // namespace

std::unique_ptr<SmtpConnection> MakeSmtpConnection(const SmtpAccount& account)
{
    {
        // The factory runs with the mutex held, and std::mutex is not recursive: a factory must
        // not call MakeSmtpConnection or SetSmtpFactory itself.
        std::lock_guard<std::mutex> lock(gSmtpFactoryMutex);
        if (gSmtpFactory)
            return gSmtpFactory(account);
    }
    return std::make_unique<CurlSmtp>(account);
}

void SetSmtpFactory(SmtpFactory factory)
{
    std::lock_guard<std::mutex> lock(gSmtpFactoryMutex);
    gSmtpFactory = std::move(factory);
}

std::string SmtpFailWord(int code, const std::string& lastCommand, int refusedReceivers, int acceptedReceivers,
                         int lastReply)
{
    // A specific curl code decides before the dialogue does. With implicit TLS the handshake comes
    // before any command, so its failure would otherwise fall through to ConnectFailed because
    // lastCommand is empty.
    switch (code)
    {
    case CURLE_OK:
        return refusedReceivers > 0 ? "SomeBadRecipients" : "Success";
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_ENGINE_INITFAILED:
        return "StartTlsFailed";
    case CURLE_LOGIN_DENIED:
    case CURLE_AUTH_ERROR:
        return "AuthFailure";
    default:
        break;
    }
    // Authentication required (RFC 4954) while none was given.
    if (lastReply == 530)
        return "NoCredentials";
    // The check for 530 has to come before these: a server that wants a login may answer MAIL with
    // it, which would otherwise read as FromFailure.
    if (lastCommand == "AUTH")
        return "AuthFailure";
    if (lastCommand == "MAIL")
        return "FromFailure";
    if (lastCommand == "RCPT")
        return acceptedReceivers > 0 ? "SomeBadRecipients" : "NoValidRecipients";
    if (lastCommand == "DATA")
        return "DataFailure";
    if (lastCommand == "STARTTLS")
        return "StartTlsFailed";
    if (lastCommand.empty() || lastCommand == "EHLO" || lastCommand == "HELO")
        return "ConnectFailed";
    return "Failed";
}

} // namespace platform
