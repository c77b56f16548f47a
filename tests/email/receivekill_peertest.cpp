// A receive of 1,000 mails from Dovecot, deleting on the server, killed with SIGKILL at 20
// random moments and run again until one run ends: every message is then in the database
// exactly once, under its own uid, and the Maildir is empty. Each run is a child process of
// its own.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "data/db.h"
#include "app/threads.h"
#include "data/mailtables.h"
#include "data/private/statements.h"
#include "email/emailreceive.h"
#include "support/dbcheck.h"
#include "support/dovecot.h"
#include "support/mailrun.h"

namespace {

constexpr int kMails = 1000;
constexpr int kKills = 20;

// The child: one whole receive run into the database file; exit code 0 when it ended with 2.
[[noreturn]] void ReceiveInChild(const wxString& dbPath, int port, const wxString& spool)
{
    int code = 4;
    {
        DB db(dbPath, SchemaDefaults());
        gDB = &db;
        Pop3Snapshot snapshot = testutil::DovecotSnapshot(port, spool);
        snapshot.deleteOnServer = true;
        EmailThreadStatus status;
        auto* thread = new EmailReceiveThread(&status, wxString(), snapshot);
        if (db.IsUsable() && thread->Start())
        {
            while (!status.IsFinal() || ThreadManager::Get().IsRunning("EmailReceiveThread"))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            code = status.status.load() == 2 ? 0 : 3;
        }
        gDB = nullptr;
    }
    _exit(code);
}

} // namespace

TEST(ReceiveKilled, EveryMessageEndsUpStoredExactlyOnceAndDeletedOnTheServer)
{
    testutil::TempDir dir;
    testutil::Dovecot server(false);
    ASSERT_TRUE(server.Running()) << server.Log();
    for (int i = 0; i < kMails; ++i)
        server.Deliver("m" + std::to_string(i),
                       "From: a@example.org\r\nTo: bert@example.org\r\nSubject: Message " + std::to_string(i) +
                           "\r\n\r\n" + std::string(static_cast<size_t>(200 + i % 7 * 1000), 'x') + "\r\n",
                       false);
    server.Own();
    const wxString dbPath = dir.File("mail.db");
    {
        DB db(dbPath, SchemaDefaults());
        ASSERT_TRUE(db.IsUsable());
    }
    const unsigned seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> moment(20, 2500);

    int kills = 0, runs = 0;
    bool ended = false;
    while (!ended && runs < kKills + 20)
    {
        ++runs;
        fflush(nullptr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
            ReceiveInChild(dbPath, server.Port(), dir.File("spool"));
        int status = 0;
        pid_t reaped = 0;
        if (kills < kKills)
        {
            // The kill comes at a random moment of the run, unless the run ends first.
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(moment(random));
            while (std::chrono::steady_clock::now() < end && (reaped = waitpid(pid, &status, WNOHANG)) == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (reaped == 0)
            {
                kill(pid, SIGKILL);
                ++kills;
            }
        }
        if (reaped == 0)
            waitpid(pid, &status, 0);
        ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    ASSERT_TRUE(ended) << "no run ended after " << runs << " runs";
    int rows = -1, distinct = -1, misplaced = -1;
    EXPECT_EQ(testutil::IntegrityOf(dbPath, "SELECT COUNT(*) FROM emails", &rows), "ok");
    testutil::IntegrityOf(dbPath, "SELECT COUNT(DISTINCT subject) FROM emails", &distinct);
    // The uid is the name the message was delivered under: a row of message i is "mi".
    testutil::IntegrityOf(dbPath, "SELECT COUNT(*) FROM emails WHERE subject <> 'Message ' || substr(uid, 2)",
                          &misplaced);
    EXPECT_EQ(rows, kMails);
    EXPECT_EQ(distinct, kMails);
    EXPECT_EQ(misplaced, 0);
    EXPECT_EQ(server.Count(), 0u);
    if (rows != kMails || distinct != kMails || misplaced != 0)
    {
        DB db(dbPath, SchemaDefaults());
        ADD_FAILURE() << "rows of a message stored twice or under another uid: "
                      << Sql(db).QueryString("SELECT group_concat(id || ' ' || uid || ' ' || subject || ' ' || received, '; ') "
                                             "FROM emails WHERE subject <> 'Message ' || substr(uid, 2) OR subject IN "
                                             "(SELECT subject FROM emails GROUP BY subject HAVING COUNT(*) > 1)",
                                             "")
                      << "\n" << server.Log();
    }
}
