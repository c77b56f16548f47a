#pragma once
// An SMTP server in memory in place of the real client, recording every call in order
// ("OPEN", "SEND from to1,to2", "CLOSE") and keeping each accepted message. A receiver that
// begins with "bad@" is refused, as is an open while the server is down.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/smtp.h"

namespace testutil {

class FakeSmtp
{
public:
    FakeSmtp()
    {
        platform::SetSmtpFactory(
            [this](const platform::SmtpAccount& account) { return std::make_unique<Connection>(*this, account); });
    }
    ~FakeSmtp() { platform::SetSmtpFactory(nullptr); }

    std::vector<std::string> Calls() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    std::vector<std::string> Accepted() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return accepted;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.clear();
        accepted.clear();
    }

    // Set before a run; read by the worker thread.
    std::string openFails;   // the reason Open fails with; empty: it succeeds
    std::string closeFails;  // the same for Close
    // Runs on the worker thread after each call has been recorded and answered.
    std::function<void(const std::string& call)> onCall;
    platform::SmtpAccount lastAccount;

    mutable std::mutex mutex;
    std::vector<std::string> calls;
    std::vector<std::string> accepted;

private:
    class Connection : public platform::SmtpConnection
    {
    public:
        Connection(FakeSmtp& server, const platform::SmtpAccount& account) : m_server(server)
        {
            std::lock_guard<std::mutex> lock(server.mutex);
            server.lastAccount = account;
        }
        bool Open() override
        {
            m_reason = m_server.openFails.empty() ? "Success" : m_server.openFails;
            Call("OPEN");
            return m_server.openFails.empty();
        }
        bool Send(const std::string& from, const std::vector<std::string>& to, const std::string& message) override
        {
            std::string list;
            size_t refused = 0;
            for (const std::string& address : to)
            {
                list += (list.empty() ? "" : ",") + address;
                refused += address.rfind("bad@", 0) == 0;
            }
            if (m_progress)
                m_progress->PercentDone(50);
            const bool sent = !to.empty() && refused < to.size();
            m_reason = refused == 0 ? "Success" : sent ? "SomeBadRecipients" : "NoValidRecipients";
            if (sent)
            {
                std::lock_guard<std::mutex> lock(m_server.mutex);
                m_server.accepted.push_back(message);
            }
            Call("SEND " + from + " " + list);
            return sent;
        }
        bool Close() override
        {
            const bool ok = m_server.closeFails.empty();
            m_reason = ok ? "Success" : m_server.closeFails;
            Call("CLOSE");
            return ok;
        }
        std::string FailReason() const override { return m_reason; }
        std::string LastError() const override { return m_reason == "Success" ? "" : m_reason; }
        void SetProgress(platform::MailProgress* progress) override { m_progress = progress; }

    private:
        void Call(const std::string& call)
        {
            {
                std::lock_guard<std::mutex> lock(m_server.mutex);
                m_server.calls.push_back(call);
            }
            if (m_server.onCall)
                m_server.onCall(call);
        }

        FakeSmtp& m_server;
        platform::MailProgress* m_progress = nullptr;
        std::string m_reason = "Success";
    };
};

} // namespace testutil
