#pragma once
// Runs a mail thread to its end on a record of the caller's, as the screen's foreground runs do,
// and the account of the tests' POP3 server that such a run reads.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/threads.h"
#include "data/mailtables.h"
#include "email/emailthreads.h"

namespace testutil {

// The user of the tests' Dovecot (support/dovecot.h) on loopback, messages spooled into spool.
inline Pop3Snapshot DovecotSnapshot(int port, const wxString& spool)
{
    Pop3Snapshot snapshot;
    snapshot.account.host = "127.0.0.1";
    snapshot.account.user = "bert";
    snapshot.account.password = "secret";
    snapshot.account.port = port;
    snapshot.accountId = EmailAccountId("127.0.0.1", "bert");
    snapshot.spoolDir = spool;
    return snapshot;
}

template <typename Thread>
int RunMailThread(EmailThreadStatus& status, const Pop3Snapshot& snapshot, const wxString& name,
                  int timeoutMs = 60000)
{
    auto* thread = new Thread(&status, wxString(), snapshot);
    EXPECT_TRUE(thread->Start());
    // No window is told of the run, so there are no events to handle meanwhile.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!(status.IsFinal() && !ThreadManager::Get().IsRunning(name)) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(status.IsFinal() && !ThreadManager::Get().IsRunning(name));
    return status.status.load();
}

} // namespace testutil
