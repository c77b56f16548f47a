#include "platform/pop3.h"

#include <poll.h>
#include <strings.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/curlapi.h"
#include "platform/mailcurl.h"

namespace platform {

bool Pop3Mailbox::Next(Pop3Reply& reply)
{
    if (m_posted.empty())
        return false;
    Pop3Request request = std::move(m_posted.front());
    m_posted.pop_front();
    reply.kind = request.kind;
    reply.uid = request.uid;
    reply.ok = request.kind == Pop3Request::Retr ? Fetch(request.uid, request.write) : Delete(request.uid);
    return true;
}

namespace {

std::mutex gPop3FactoryMutex;
Pop3Factory gPop3Factory;

using Clock = std::chrono::steady_clock;

// How long the server may stay silent while we wait on it, as for every other transfer.
constexpr auto kStall = std::chrono::seconds(60);
// Sessions in one run: the first and those made anew after the connection dropped.
constexpr int kSessions = 4;
// A line this long (the mail standard allows 998 characters) is handed on before its end.
constexpr size_t kLongLine = 64 * 1024;
constexpr size_t kReadSize = 256 * 1024;

class CurlPop3 : public Pop3Mailbox
{
public:
    explicit CurlPop3(const Pop3Account& account) : m_account(account) {}
    ~CurlPop3() override { Close(); }

    bool ListUids(std::vector<std::string>& uids) override
    {
        uids.clear();
        if (!m_connected && !Connect())
            return false;
        uids = m_order;
        return true;
    }

    bool Fetch(const std::string& uid, const std::function<bool(const char*, size_t)>& write) override
    {
        Pop3Request request;
        request.uid = uid;
        request.write = write;
        return RunOne(std::move(request));
    }

    bool Delete(const std::string& uid) override
    {
        Pop3Request request;
        request.kind = Pop3Request::Dele;
        request.uid = uid;
        return RunOne(std::move(request));
    }

    bool Quit() override
    {
        if (m_sessions == 0)
            return true;
        // A session that dropped, or is given up with answers unread, ends without QUIT: the
        // server removes nothing.
        if (!m_queue.empty())
            m_error = "QUIT: requests are unanswered";
        std::string line;
        bool ok = m_queue.empty() && m_connected && SendAll("QUIT\r\n") && ReadLine(line);
        if (ok && !IsOk(line))
        {
            m_error = "QUIT: " + line;
            ok = false;
        }
        Close();
        return ok;
    }

    std::string LastError() const override { return m_error; }
    void SetProgress(MailProgress* progress) override { m_progress = progress; }

    void Post(Pop3Request request) override
    {
        Entry entry;
        entry.request = std::move(request);
        m_queue.push_back(std::move(entry));
    }

    size_t Pending() const override
    {
        return static_cast<size_t>(
            std::count_if(m_queue.begin(), m_queue.end(), [](const Entry& e) { return !e.internal; }));
    }

    bool Next(Pop3Reply& reply) override
    {
        while (!m_queue.empty())
        {
            Outcome outcome = Outcome::Dropped;
            if ((m_connected || Renew()) && SendQueued())
                outcome = Answer(m_queue.front());
            Entry& front = m_queue.front();
            if (outcome == Outcome::Dropped)
            {
                Drop();
                // Asked again in a session made anew, unless no new one can be had or what came
                // of the message cannot be taken back.
                const bool again = m_sessions < kSessions && !m_aborted &&
                                   (!front.started || (front.request.rewind && front.request.rewind()));
                front.started = false;
                if (again)
                    continue;
            }
            Entry done = std::move(front);
            m_queue.pop_front();
            if (done.internal)
                continue;
            reply.kind = done.request.kind;
            reply.uid = done.request.uid;
            reply.ok = outcome == Outcome::Ok;
            return true;
        }
        return false;
    }

private:
    enum class Outcome
    {
        Ok,
        Refused, // the server said no, or the receiver of the message did; the session goes on
        Dropped  // the connection is gone or out of step
    };

    struct Entry
    {
        Pop3Request request;
        bool sent = false;
        bool unlisted = false; // not listed in this session: answered without the server
        bool started = false;  // part of the message went to its receiver
        bool internal = false; // a mark made again in a session made anew
        long long expected = 0;
    };

    bool RunOne(Pop3Request request)
    {
        Post(std::move(request));
        Pop3Reply reply;
        return Next(reply) && reply.ok;
    }

    static bool IsOk(const std::string& line) { return line.rfind("+OK", 0) == 0; }

    std::string BaseUrl() const { return MailServerUrl("pop3", "pop3s", m_account) + "/"; }

    static int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<CurlPop3*>(user)->Aborted() ? 1 : 0;
    }

    // Tells the progress object how far the message being read has come.
    bool Aborted()
    {
        if (!m_aborted && m_progress && m_progress->PercentDone(m_percent))
        {
            m_aborted = true;
            m_error = "aborted";
        }
        return m_aborted;
    }

    // curl connects, upgrades to TLS and logs in; the listing is ours.
    bool Connect()
    {
        Close();
        ++m_sessions;
        m_curl = Curl().easy_init();
        if (!m_curl)
        {
            m_error = "cannot create a transfer";
            return false;
        }
        CURL* h = m_curl;
        char errorText[CURL_ERROR_SIZE] = {0};
        const std::string url = BaseUrl();
        Curl().easy_setopt(h, CURLOPT_URL, url.c_str());
        Curl().easy_setopt(h, CURLOPT_PROTOCOLS_STR, "pop3,pop3s");
        Curl().easy_setopt(h, CURLOPT_CONNECT_ONLY, 1L);
        Curl().easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        Curl().easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Progress);
        Curl().easy_setopt(h, CURLOPT_XFERINFODATA, this);
        Curl().easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
        SetMailSessionOptions(h, m_account, 30L);
        const CURLcode code = Curl().easy_perform(h);
        Curl().easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
        curl_socket_t socket = CURL_SOCKET_BAD;
        if (code == CURLE_OK)
            Curl().easy_getinfo(h, CURLINFO_ACTIVESOCKET, &socket);
        if (code != CURLE_OK || socket == CURL_SOCKET_BAD)
        {
            m_error = std::string(Curl().easy_strerror(code)) + (errorText[0] ? std::string(": ") + errorText : "");
            Close();
            return false;
        }
        m_socket = socket;
        m_connected = true;
        m_in.clear();
        m_pos = 0;
        m_midLine = false;
        std::string capa, uidl, sizes;
        // A server without CAPA gets one command at a time.
        if (!Command("CAPA", &capa))
            capa.clear();
        if (!m_connected || !Command("UIDL", &uidl) || !Command("LIST", &sizes))
        {
            Close();
            return false;
        }
        m_pipelining = false;
        std::istringstream lines(capa);
        for (std::string line; std::getline(lines, line);)
            m_pipelining = m_pipelining || strncasecmp(line.c_str(), "PIPELINING", 10) == 0;
        m_map.clear();
        m_order.clear();
        m_sizes.clear();
        for (const auto& [number, uid] : ParseUidlListing(uidl))
            if (m_map.emplace(uid, number).second)
                m_order.push_back(uid);
        for (const auto& [number, size] : ParseUidlListing(sizes))
            m_sizes[number] = std::atoll(size.c_str());
        return true;
    }

    // A new session after a dropped one: the marks the old one took with it are made again.
    bool Renew()
    {
        if (m_sessions >= kSessions || m_aborted || !Connect())
            return false;
        for (const std::string& uid : m_lostMarks)
        {
            if (!m_map.count(uid))
                continue;
            Entry entry;
            entry.request.kind = Pop3Request::Dele;
            entry.request.uid = uid;
            entry.internal = true;
            m_queue.push_front(std::move(entry));
        }
        m_lostMarks.clear();
        return true;
    }

    // The connection is given up; whatever it had in flight is asked again.
    void Drop()
    {
        Close();
        m_lostMarks.insert(m_marks.begin(), m_marks.end());
        m_marks.clear();
        for (Entry& entry : m_queue)
            entry.sent = entry.unlisted = false;
    }

    void Close()
    {
        // Cut first: curl would otherwise end a session we give up with a QUIT of its own,
        // which makes the server remove what that session marked (or wait on a silent one).
        if (m_socket != CURL_SOCKET_BAD)
            shutdown(m_socket, SHUT_RDWR);
        if (m_curl)
            Curl().easy_cleanup(m_curl);
        m_curl = nullptr;
        m_socket = CURL_SOCKET_BAD;
        m_connected = false;
    }

    // A command of the session's set-up, and its multi-line answer into body.
    bool Command(const char* command, std::string* body)
    {
        std::string line;
        if (!SendAll(std::string(command) + "\r\n") || !ReadLine(line))
            return false;
        if (!IsOk(line))
        {
            m_error = std::string(command) + ": " + line;
            return false;
        }
        long long received = 0;
        return ReadBody([body](const char* data, size_t size) {
                   body->append(data, size);
                   return true;
               },
                        received, 0) == Outcome::Ok;
    }

    // Sends what waits: everything where the server takes pipelined commands, else the oldest
    // once nothing else is in flight.
    bool SendQueued()
    {
        std::string out;
        for (Entry& entry : m_queue)
        {
            if (entry.sent || entry.unlisted)
                continue;
            if (!m_pipelining && (&entry != &m_queue.front()))
                break;
            auto it = m_map.find(entry.request.uid);
            if (it == m_map.end())
            {
                entry.unlisted = true;
                continue;
            }
            const bool retr = entry.request.kind == Pop3Request::Retr;
            out += (retr ? "RETR " : "DELE ") + std::to_string(it->second) + "\r\n";
            auto size = m_sizes.find(it->second);
            entry.expected = size == m_sizes.end() ? 0 : size->second;
            entry.sent = true;
        }
        return out.empty() || SendAll(out);
    }

    Outcome Answer(Entry& entry)
    {
        if (entry.unlisted)
        {
            m_error = "the server does not list this message";
            return Outcome::Refused;
        }
        const bool retr = entry.request.kind == Pop3Request::Retr;
        std::string line;
        if (!ReadLine(line))
            return Outcome::Dropped;
        if (!IsOk(line))
        {
            m_error = (retr ? "RETR: " : "DELE: ") + line;
            return line.rfind("-ERR", 0) == 0 ? Outcome::Refused : Outcome::Dropped;
        }
        if (!retr)
        {
            m_marks.insert(entry.request.uid);
            return Outcome::Ok;
        }
        long long received = 0;
        entry.started = false;
        m_percent = 0;
        const Outcome outcome = ReadBody(
            [&entry](const char* data, size_t size) {
                entry.started = true;
                return !entry.request.write || entry.request.write(data, size);
            },
            received, entry.expected);
        if (outcome == Outcome::Refused)
            m_error = "RETR: the message could not be kept";
        return outcome;
    }

    // A multi-line answer up to its "." line, dot-stuffing undone; a receiver that refuses is
    // told nothing more, but the answer is read to its end to keep the session in step.
    Outcome ReadBody(const std::function<bool(const char*, size_t)>& write, long long& received, long long expected)
    {
        bool refused = false;
        auto hand = [&](size_t from, size_t to) {
            if (to <= from)
                return;
            received += static_cast<long long>(to - from);
            refused = refused || !write(m_in.data() + from, to - from);
        };
        for (;;)
        {
            const char* data = m_in.data();
            const size_t end = m_in.size();
            size_t start = m_pos, pos = m_pos;
            bool done = false;
            while (pos < end)
            {
                const void* found = std::memchr(data + pos, '\n', end - pos);
                if (!found)
                {
                    // A part of a very long line goes on now; its rest is no line start.
                    if (end - pos > kLongLine)
                    {
                        m_midLine = true;
                        pos = end;
                    }
                    break;
                }
                const size_t newline = static_cast<size_t>(static_cast<const char*>(found) - data);
                if (!m_midLine && data[pos] == '.')
                {
                    hand(start, pos);
                    start = pos + 1;
                    if (newline - pos == 1 || (newline - pos == 2 && data[pos + 1] == '\r'))
                    {
                        start = pos = newline + 1;
                        done = true;
                        break;
                    }
                }
                m_midLine = false;
                pos = newline + 1;
            }
            hand(start, pos);
            m_pos = pos;
            if (done)
                return refused ? Outcome::Refused : Outcome::Ok;
            if (expected > 0)
                m_percent = static_cast<int>(std::min<long long>(100, received * 100 / expected));
            if (Aborted())
                return Outcome::Dropped;
            if (!Fill())
                return Outcome::Dropped;
        }
    }

    bool ReadLine(std::string& line)
    {
        for (;;)
        {
            const size_t newline = m_in.find('\n', m_pos);
            if (newline != std::string::npos)
            {
                line.assign(m_in, m_pos, newline - m_pos);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                m_pos = newline + 1;
                return true;
            }
            if (m_in.size() - m_pos > kLongLine)
            {
                m_error = "the server's answer is no POP3";
                return false;
            }
            if (!Fill())
                return false;
        }
    }

    // Reads what the server sent next (waiting for it); false when the connection is gone.
    bool Fill()
    {
        if (!m_connected)
            return false;
        m_in.erase(0, m_pos);
        m_pos = 0;
        m_buffer.resize(kReadSize);
        const auto deadline = Clock::now() + kStall;
        for (;;)
        {
            size_t got = 0;
            const CURLcode code = Curl().easy_recv(m_curl, m_buffer.data(), m_buffer.size(), &got);
            if (code == CURLE_OK && got > 0)
            {
                m_in.append(m_buffer.data(), got);
                return true;
            }
            if (code == CURLE_OK)
                m_error = "the server closed the connection";
            else if (code != CURLE_AGAIN)
                m_error = Curl().easy_strerror(code);
            else if (Aborted() || !Wait(POLLIN, deadline))
                return false;
            else
                continue;
            m_connected = false;
            return false;
        }
    }

    bool SendAll(const std::string& out)
    {
        const auto deadline = Clock::now() + kStall;
        for (size_t sent = 0; m_connected && sent < out.size();)
        {
            size_t n = 0;
            const CURLcode code = Curl().easy_send(m_curl, out.data() + sent, out.size() - sent, &n);
            if (code == CURLE_OK)
                sent += n;
            else if (code != CURLE_AGAIN)
            {
                m_error = Curl().easy_strerror(code);
                m_connected = false;
            }
            else if (Aborted() || !Wait(POLLOUT, deadline))
                return false;
        }
        return m_connected;
    }

    // Waits a while for the socket; false once the server has been silent too long.
    bool Wait(short events, Clock::time_point deadline)
    {
        if (Clock::now() >= deadline)
        {
            m_error = "the server stopped answering";
            m_connected = false;
            return false;
        }
        pollfd p{m_socket, events, 0};
        poll(&p, 1, 1000);
        return true;
    }

    Pop3Account m_account;
    CURL* m_curl = nullptr;
    curl_socket_t m_socket = CURL_SOCKET_BAD;
    MailProgress* m_progress = nullptr;
    std::string m_error;
    int m_sessions = 0;
    bool m_connected = false;
    bool m_pipelining = false;
    bool m_aborted = false;
    int m_percent = 0;
    std::vector<char> m_buffer;
    std::string m_in; // read and not yet taken from m_pos on
    size_t m_pos = 0;
    bool m_midLine = false;
    std::deque<Entry> m_queue;
    std::set<std::string> m_marks;     // marked in this session
    std::set<std::string> m_lostMarks; // marked in a session that dropped
    std::map<std::string, long> m_map;
    std::vector<std::string> m_order;
    std::map<long, long long> m_sizes;
};

} // namespace

std::unique_ptr<Pop3Mailbox> OpenPop3Mailbox(const Pop3Account& account)
{
    {
        std::lock_guard<std::mutex> lock(gPop3FactoryMutex);
        if (gPop3Factory)
            return gPop3Factory(account);
    }
    return std::make_unique<CurlPop3>(account);
}

void SetPop3Factory(Pop3Factory factory)
{
    std::lock_guard<std::mutex> lock(gPop3FactoryMutex);
    gPop3Factory = std::move(factory);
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
