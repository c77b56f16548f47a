#include "platform/pop3.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/curlapi.h"
#include "platform/mailcurl.h"

namespace platform {
namespace {

std::mutex gFactoryMutex;
Pop3Factory gFactory;

class CurlPop3 : public Pop3Mailbox
{
public:
    explicit CurlPop3(const Pop3Account& account) : m_account(account)
    {
        m_curl = Curl().easy_init();
    }
    ~CurlPop3() override
    {
        if (m_curl)
            Curl().easy_cleanup(m_curl);
    }

    bool ListUids(std::vector<std::string>& uids) override
    {
        uids.clear();
        if (!List())
            return false;
        uids = m_order;
        return true;
    }

    bool Fetch(const std::string& uid, const std::function<bool(const char*, size_t)>& write) override
    {
        long number = 0;
        if (!Resolve(uid, &number))
            return false;
        auto it = m_sizes.find(number);
        if (!Perform(Url(number), nullptr, false, write, it == m_sizes.end() ? 0 : it->second))
            return false;
        // Made anew, the session may number its messages otherwise: what came counts only when
        // the number still stands for this uid.
        return !Reconnected("RETR") || StillNumbered(uid, number);
    }

    bool Delete(const std::string& uid) override
    {
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            long number = 0;
            if (!Resolve(uid, &number) || !Perform(Url(number), "DELE", true, nullptr, 0))
                return false;
            if (!Reconnected("DELE"))
                return true;
            // The mark went to a session made anew, by a number that session may give another
            // message (and its listing leaves marked messages out): undo it, as that session has
            // no other mark, then list and mark again.
            Perform(BaseUrl(), "RSET", true, nullptr, 0);
            Reconnected("RSET");
        }
        m_error = "DELE: the connection keeps being made anew";
        return false;
    }

    bool Quit() override
    {
        if (!m_session)
            return true;
        m_session = false;
        const bool ok = Perform(BaseUrl(), "QUIT", true, nullptr, 0) && !Reconnected("QUIT");
        // The server has closed the connection; curl must not reuse it.
        Curl().easy_cleanup(m_curl);
        m_curl = Curl().easy_init();
        return ok;
    }

    std::string LastError() const override { return m_error; }
    void SetProgress(MailProgress* progress) override { m_progress = progress; }

private:
    // curl hands a POP3 body over line by line; the sink gets it in large blocks.
    static size_t WriteBlock(char* data, size_t size, size_t count, void* user)
    {
        auto* self = static_cast<CurlPop3*>(user);
        const size_t bytes = size * count;
        self->m_received += static_cast<long long>(bytes);
        if (!self->m_sink)
            return bytes;
        self->m_block.append(data, bytes);
        if (self->m_block.size() >= kBlockSize && !self->FlushBlock())
            return 0;
        return bytes;
    }

    bool FlushBlock()
    {
        const bool ok = m_block.empty() || m_sink(m_block.data(), m_block.size());
        m_block.clear();
        return ok;
    }

    static int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto* self = static_cast<CurlPop3*>(user);
        if (!self->m_progress)
            return 0;
        int percent = 0;
        if (self->m_expected > 0)
            percent = static_cast<int>(std::min<long long>(100, self->m_received * 100 / self->m_expected));
        return self->m_progress->PercentDone(percent) ? 1 : 0;
    }

    std::string BaseUrl() const { return MailServerUrl("pop3", "pop3s", m_account) + "/"; }
    std::string Url(long number) const { return BaseUrl() + std::to_string(number); }

    // Runs one command; a non-empty sink gets the reply's body.
    bool Perform(const std::string& url, const char* command, bool noBody,
                 const std::function<bool(const char*, size_t)>& sink, long long expected)
    {
        if (!m_curl)
        {
            m_error = "cannot create a transfer";
            return false;
        }
        CURL* h = m_curl;
        char errorText[CURL_ERROR_SIZE] = {0};
        m_sink = sink;
        m_received = 0;
        m_expected = expected;
        Curl().easy_setopt(h, CURLOPT_URL, url.c_str());
        Curl().easy_setopt(h, CURLOPT_PROTOCOLS_STR, "pop3,pop3s");
        Curl().easy_setopt(h, CURLOPT_CUSTOMREQUEST, command);
        Curl().easy_setopt(h, CURLOPT_NOBODY, noBody ? 1L : 0L);
        Curl().easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBlock);
        Curl().easy_setopt(h, CURLOPT_WRITEDATA, this);
        Curl().easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        Curl().easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Progress);
        Curl().easy_setopt(h, CURLOPT_XFERINFODATA, this);
        Curl().easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
        SetMailSessionOptions(h, m_account, 30L);
        m_block.clear();
        CURLcode code = Curl().easy_perform(h);
        Curl().easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
        if (code == CURLE_OK && m_sink && !FlushBlock())
            code = CURLE_WRITE_ERROR;
        m_sink = nullptr;
        m_block.clear();
        if (code == CURLE_OK)
        {
            m_error.clear();
            return true;
        }
        m_error = std::string(Curl().easy_strerror(code)) + (errorText[0] ? std::string(": ") + errorText : "");
        return false;
    }

    // Whether the last command had to connect anew. Such a session has lost the marks and
    // perhaps the numbering, so both are dropped and the mailbox is listed again.
    bool Reconnected(const char* what)
    {
        long connects = 0;
        Curl().easy_getinfo(m_curl, CURLINFO_NUM_CONNECTS, &connects);
        if (connects <= 0)
            return false;
        m_error = std::string(what) + ": the connection was made anew";
        m_listed = false;
        m_map.clear();
        return true;
    }

    // The message number of uid in the current session. No command checks the connection
    // first: a command that had to connect anew is found afterwards (Reconnected).
    bool Resolve(const std::string& uid, long* number)
    {
        if (!m_listed && !List())
            return false;
        auto it = m_map.find(uid);
        if (it == m_map.end())
        {
            m_error = "the server does not list this message";
            return false;
        }
        *number = it->second;
        return true;
    }

    // After a RETR ran in a session made anew (which has no marks yet): lists that session and
    // tells whether number still stands for uid there.
    bool StillNumbered(const std::string& uid, long number)
    {
        m_session = true;
        bool renewedAgain = false;
        if (!List(&renewedAgain))
            return false;
        auto it = m_map.find(uid);
        if (!renewedAgain && it != m_map.end() && it->second == number)
            return true;
        m_error = "RETR: the connection was made anew and the message has another number";
        return false;
    }

    // renewed, when given, tells whether the listing had to connect anew itself.
    bool List(bool* renewed = nullptr)
    {
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            std::string uidl, sizes;
            auto into = [](std::string& out) {
                return [&out](const char* data, size_t size) {
                    out.append(data, size);
                    return true;
                };
            };
            if (!Perform(BaseUrl(), "UIDL", false, into(uidl), 0))
                return false;
            long connects = 0;
            Curl().easy_getinfo(m_curl, CURLINFO_NUM_CONNECTS, &connects);
            if (renewed && connects > 0)
                *renewed = true;
            m_session = true;
            if (!Perform(BaseUrl(), nullptr, false, into(sizes), 0))
                return false;
            Curl().easy_getinfo(m_curl, CURLINFO_NUM_CONNECTS, &connects);
            if (connects > 0)
            {
                // LIST ran in another session: list both again.
                if (renewed)
                    *renewed = true;
                continue;
            }
            m_map.clear();
            m_order.clear();
            m_sizes.clear();
            for (const auto& [number, uid] : ParseUidlListing(uidl))
                if (m_map.emplace(uid, number).second)
                    m_order.push_back(uid);
            for (const auto& [number, size] : ParseUidlListing(sizes))
                m_sizes[number] = std::atoll(size.c_str());
            m_listed = true;
            return true;
        }
        m_error = "the connection keeps being made anew";
        return false;
    }

    Pop3Account m_account;
    CURL* m_curl = nullptr;
    MailProgress* m_progress = nullptr;
    std::string m_error;
    bool m_listed = false;
    bool m_session = false;
    std::map<std::string, long> m_map;
    std::vector<std::string> m_order;
    std::map<long, long long> m_sizes;
    static constexpr size_t kBlockSize = 256 * 1024;
    std::function<bool(const char*, size_t)> m_sink;
    std::string m_block;
    long long m_received = 0;
    long long m_expected = 0;
};

} // namespace

std::unique_ptr<Pop3Mailbox> OpenPop3Mailbox(const Pop3Account& account)
{
    {
        std::lock_guard<std::mutex> lock(gFactoryMutex);
        if (gFactory)
            return gFactory(account);
    }
    return std::make_unique<CurlPop3>(account);
}

void SetPop3Factory(Pop3Factory factory)
{
    std::lock_guard<std::mutex> lock(gFactoryMutex);
    gFactory = std::move(factory);
}

std::vector<std::pair<long, std::string>> ParseUidlListing(const std::string& listing)
{
    std::vector<std::pair<long, std::string>> out;
    std::istringstream in(listing);
    std::string line;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream fields(line);
        long number = 0;
        std::string uid, rest;
        if (!(fields >> number >> uid) || number <= 0 || (fields >> rest))
            continue;
        out.emplace_back(number, uid);
    }
    return out;
}

} // namespace platform
