/*
 * Replaces the POP3 mailbox factory for as long as the object lives. Each mailbox then created is
 * a Box, a session of its own working on the shared messages. Deletion marks stay in the Box until
 * its QUIT succeeds, so a session dropped earlier removes nothing. The test and the worker thread
 * share the lists under the mutex, while down and onCall are read without it and so must be set
 * before the run.
 */
#pragma once
// A POP3 maildrop in memory in place of the real client, recording every call in order
// ("UIDL", "RETR uid", "DELE uid", "QUIT"). Marked messages leave the maildrop at a QUIT that
// succeeds, as on a real server.
#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/pop3.h"

namespace testutil {

class FakePop3
{
public:
    struct Message
    {
        std::string uid, raw;
    };

    FakePop3()
    {
        // The factory and the boxes it makes refer back to this object, so it must outlive them
        // all.
        platform::SetPop3Factory(
            [this](const platform::Pop3Account& account) { return std::make_unique<Box>(*this, account); });
    }
    ~FakePop3() { platform::SetPop3Factory(nullptr); }

    void Add(const std::string& uid, const std::string& raw)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Uids are not checked for duplicates: Fetch would return the first match, while a QUIT
        // removes all that bear a marked uid.
        messages.push_back({uid, raw});
    }
    std::vector<std::string> Calls() const
    {
        // Returns a copy, so the caller can go through it unlocked while the worker goes on
        // recording.
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    std::vector<std::string> Uids() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<std::string> out;
        for (const Message& m : messages)
            out.push_back(m.uid);
        return out;
    }
    void ClearCalls()
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.clear();
    }

    // Set before a run; read by the worker thread.
    bool down = false;                    // every call fails
    // An entry is used up by the RETR it fails: with "u1" in the set the first fetch of u1 fails
    // and the second goes through.
    std::set<std::string> failFetchOnce;  // these RETRs fail once
    // Runs on the worker thread at each call, before its result.
    std::function<void(const std::string& call)> onCall;
    platform::Pop3Account lastAccount;

    mutable std::mutex mutex;
    std::vector<Message> messages;
    std::vector<std::string> calls;

private:
    class Box : public platform::Pop3Mailbox
    {
    public:
        Box(FakePop3& server, const platform::Pop3Account& account) : m_server(server)
        {
            std::lock_guard<std::mutex> lock(server.mutex);
            server.lastAccount = account;
        }

        bool ListUids(std::vector<std::string>& uids) override
        {
            Call("UIDL");
            // The list is filled even when the server is down, so the result alone tells of
            // failure. Messages marked in this session are still listed.
            uids = m_server.Uids();
            m_open = !m_server.down;
            return m_open;
        }
        bool Fetch(const std::string& uid, const std::function<bool(const char*, size_t)>& write) override
        {
            Call("RETR " + uid);
            // Comes before the checks, so a fetch that fails has reported progress too.
            if (m_progress)
                m_progress->PercentDone(50);
            std::string raw;
            {
                std::lock_guard<std::mutex> lock(m_server.mutex);
                // While the server is down the erase is not reached, and the single failure stays
                // in store for a later fetch.
                if (m_server.down || m_server.failFetchOnce.erase(uid))
                    return false;
                auto it = std::find_if(m_server.messages.begin(), m_server.messages.end(),
                                       [&](const Message& m) { return m.uid == uid; });
                if (it == m_server.messages.end())
                    return false;
                // Copied so that write can run without the lock; the callback may then use the
                // server's locking methods, and changes to messages cannot invalidate the data.
                raw = it->raw;
            }
            // The message arrives in one piece, and a false from write makes the fetch fail.
            return write(raw.data(), raw.size());
        }
        bool Delete(const std::string& uid) override
        {
            Call("DELE " + uid);
            if (m_server.down)
                return false;
            // An unknown uid is accepted as well, and marking one twice has no further effect.
            m_marks.insert(uid);
            return true;
        }
        bool Quit() override
        {
            Call("QUIT");
            // A kit that reports during QUIT: only an attached progress object is told.
            if (m_progress)
            {
                Call("PROGRESS DURING QUIT");
                m_progress->PercentDone(100);
            }
            if (m_server.down)
                return false;
            // Locked only now because Call takes the same mutex, which is not recursive.
            std::lock_guard<std::mutex> lock(m_server.mutex);
            auto& all = m_server.messages;
            // With u1, u2 and u3 in the maildrop and u2 marked, u1 and u3 remain in their order.
            all.erase(std::remove_if(all.begin(), all.end(), [&](const Message& m) { return m_marks.count(m.uid) > 0; }),
                      all.end());
            return true;
        }
        std::string LastError() const override { return m_server.down ? "connection refused" : ""; }
        void SetProgress(platform::MailProgress* progress) override { m_progress = progress; }

    private:
        void Call(const std::string& call)
        {
            {
                std::lock_guard<std::mutex> lock(m_server.mutex);
                m_server.calls.push_back(call);
            }
            // Called after the lock is released, so the hook may use Add or Calls without a
            // deadlock. It runs ahead of the call's effect: a message added during "UIDL" is
            // already in that list.
            if (m_server.onCall)
                m_server.onCall(call);
        }

        FakePop3& m_server;
        platform::MailProgress* m_progress = nullptr;
        std::set<std::string> m_marks;
        bool m_open = false;
    };
};

} // namespace testutil
