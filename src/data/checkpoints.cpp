#include "data/checkpoints.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <wx/thread.h>

#include "app/debuglog.h"
#include "data/db.h"
#include "data/private/statements.h"

// After wxsqlite3.h, whose enums reuse names that sqlite3.h defines as macros.
#include <sqlite3.h>

namespace {

// SQLite's own automatic checkpoint: a passive one after a commit that leaves this many pages.
constexpr int kAutoCheckpointPages = 1000;

// How long a commit at the restart size waits for the copying thread: long enough for the pages
// written since its last pass, short enough that a reader holding on never stalls the run for long.
constexpr auto kRestartWait = std::chrono::seconds(2);
// How often that wait looks whether the run is being stopped.
constexpr auto kStopLook = std::chrono::milliseconds(20);

// The thread that copies the log during a pause, with a connection of its own.
class LogCopier
{
public:
    LogCopier() : m_thread([this] { Run(); }) {}
    ~LogCopier()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_stop = true;
        m_wake.notify_all();
        m_done.notify_all();
        // A copy under way is broken off (what it copied stays good); asked again until it
        // has ended, since each of SQLite's calls forgets an interrupt that came before it.
        while (m_copying)
        {
            if (m_conn)
                sqlite3_interrupt(m_conn);
            m_done.wait_for(lock, std::chrono::milliseconds(5));
        }
        lock.unlock();
        m_thread.join();
    }

    // Asks for a pass that copies what is committed now; waits for it to end when wait, unless
    // giveUp says yes meanwhile.
    void Copy(const char* path, bool wait, const std::function<bool()>& giveUp)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_path.empty() && path)
            m_path = path;
        const uint64_t ticket = ++m_asked;
        m_wake.notify_all();
        if (!wait)
            return;
        const auto deadline = std::chrono::steady_clock::now() + kRestartWait;
        while (m_finished < ticket && !m_stop && std::chrono::steady_clock::now() < deadline && !giveUp())
            m_done.wait_for(lock, kStopLook);
    }

private:
    void Run()
    {
        sqlite3* conn = nullptr;
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;)
        {
            m_wake.wait(lock, [&] { return m_stop || m_asked > m_started; });
            if (m_stop)
                break;
            m_started = m_asked;
            m_copying = true;
            const std::string path = m_path;
            lock.unlock();
            if (!conn && sqlite3_open_v2(path.c_str(), &conn, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
                             SQLITE_OK)
            {
                DLOG("CheckpointPause: cannot open %s", wxString::FromUTF8(path));
                sqlite3_close(conn);
                conn = nullptr;
            }
            lock.lock();
            m_conn = conn; // from now on the end may interrupt it
            const bool stop = m_stop;
            lock.unlock();
            if (conn && !stop)
            {
                // A connection that has read nothing yet does not know of the log.
                sqlite3_exec(conn, "PRAGMA schema_version;", nullptr, nullptr, nullptr);
                sqlite3_wal_checkpoint_v2(conn, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            }
            lock.lock();
            m_copying = false;
            m_finished = m_started;
            m_done.notify_all();
        }
        m_conn = nullptr;
        lock.unlock();
        sqlite3_close(conn);
    }

    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    std::string m_path;
    uint64_t m_asked = 0, m_started = 0, m_finished = 0;
    bool m_stop = false;
    bool m_copying = false;
    sqlite3* m_conn = nullptr; // the copying thread's, while it is open
    std::thread m_thread; // last: starts once the rest is there
};

// Tries to copy and empty the log every little while, on a connection of its own that is
// open only during a try, until it is done or asked to stop.
class LogTidier
{
public:
    explicit LogTidier(std::string path) : m_path(std::move(path)), m_thread([this] { Run(); }) {}
    ~LogTidier()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    bool Finished() const { return m_finished; }
    const std::string& Path() const { return m_path; }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_wake.wait_for(lock, kTidyInterval, [this] { return m_stop; }))
        {
            lock.unlock();
            const bool done = TryOnce();
            lock.lock();
            if (done)
                break;
        }
        m_finished = true;
    }

    bool TryOnce() const
    {
        sqlite3* conn = nullptr;
        bool done = false;
        if (sqlite3_open_v2(m_path.c_str(), &conn, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK)
        {
            // Short: a writer or reader now means another try later, not a wait here.
            sqlite3_busy_timeout(conn, 100);
            // A connection that has read nothing yet does not know of the log.
            sqlite3_exec(conn, "PRAGMA schema_version;", nullptr, nullptr, nullptr);
            int log = -1, copied = -1;
            if (sqlite3_wal_checkpoint_v2(conn, "main", SQLITE_CHECKPOINT_PASSIVE, &log, &copied) == SQLITE_OK &&
                log == copied)
                done = log <= 0 || sqlite3_wal_checkpoint_v2(conn, "main", SQLITE_CHECKPOINT_TRUNCATE, &log,
                                                              &copied) == SQLITE_OK;
        }
        sqlite3_close(conn);
        return done;
    }

    static constexpr auto kTidyInterval = std::chrono::milliseconds(250);
    const std::string m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::atomic<bool> m_finished{false};
    std::thread m_thread; // last: starts once the rest is there
};

std::mutex g_tidyMutex;
std::unique_ptr<LogTidier> g_tidier;

void TidyLogWhenFree(const std::string& path)
{
    std::unique_ptr<LogTidier> ended;
    std::lock_guard<std::mutex> lock(g_tidyMutex);
    if (g_tidier && !g_tidier->Finished() && g_tidier->Path() == path)
        return; // already trying
    ended = std::move(g_tidier);
    g_tidier = std::make_unique<LogTidier>(path);
}

std::mutex g_pauseMutex;
int g_pauses = 0;
std::shared_ptr<LogCopier> g_copier;
// The stop requests of the runs in a pause (guarded by g_pauseMutex).
std::vector<std::pair<const CheckpointPause*, std::function<bool()>>> g_stopRequests;

bool AnyRunStopping()
{
    std::lock_guard<std::mutex> lock(g_pauseMutex);
    for (const auto& [pause, stopping] : g_stopRequests)
        if (stopping())
            return true;
    return false;
}

} // namespace

CheckpointPause::CheckpointPause(std::function<bool()> stopping)
{
    std::lock_guard<std::mutex> lock(g_pauseMutex);
    if (g_pauses++ == 0)
        g_copier = std::make_shared<LogCopier>();
    if (stopping)
        g_stopRequests.emplace_back(this, std::move(stopping));
}

CheckpointPause::~CheckpointPause()
{
    std::shared_ptr<LogCopier> ended;
    {
        std::lock_guard<std::mutex> lock(g_pauseMutex);
        std::erase_if(g_stopRequests, [this](const auto& request) { return request.first == this; });
        if (--g_pauses == 0)
            ended = std::move(g_copier);
    }
    // Joined here unless a commit still holds it: then it goes with that commit's copy.
}

void LogGrew(sqlite3* conn, const char* schema, int pages)
{
    std::shared_ptr<LogCopier> copier;
    {
        std::lock_guard<std::mutex> lock(g_pauseMutex);
        copier = g_copier;
    }
    if (!copier)
    {
        if (pages >= kAutoCheckpointPages)
            sqlite3_wal_checkpoint_v2(conn, schema, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        return;
    }
    // The GUI thread never waits: its commits are small, and the run's next one waits instead.
    if (pages >= kLogCopyPages)
        copier->Copy(sqlite3_db_filename(conn, schema), pages >= kLogRestartPages && !wxThread::IsMain(),
                     AnyRunStopping);
}

bool CheckpointNow(DB& db)
{
    if (!db.IsUsable() || db.IsReadOnly())
        return false;
    // As statements, which read the file first: a connection that has read nothing yet does not
    // know of the log, and SQLite's checkpoint call would find nothing to copy.
    int log = 0, copied = 0;
    const auto checkpoint = [&](const char* sql) {
        DBRows rs = Sql(db).Query(sql);
        if (!rs.IsOk() || !rs.NextRow())
            return false;
        const bool busy = rs.GetInt(0, 1) != 0;
        log = rs.GetInt(1, -1);
        copied = rs.GetInt(2, -1);
        return !busy && copied == log;
    };
    // A passive copy first, which lets the other connections write meanwhile; emptying the log
    // stops writers while it waits for readers, so it comes only once nothing is left to copy.
    // A reader of an older state holds the copy back: tried again a few times while it reads.
    bool done = false;
    for (int attempt = 0; attempt < 20 && !done; ++attempt)
    {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        done = checkpoint("PRAGMA wal_checkpoint(PASSIVE);");
        if (done && log > 0)
            done = checkpoint("PRAGMA wal_checkpoint(TRUNCATE);");
    }
    if (!done)
    {
        DLOG("DB: checkpoint of %s left %d of %d pages; tried again later", db.GetPath(), log - copied, log);
        TidyLogWhenFree(std::string(db.GetPath().utf8_str()));
    }
    return done;
}

void StopLogTidying()
{
    std::unique_ptr<LogTidier> ended;
    {
        std::lock_guard<std::mutex> lock(g_tidyMutex);
        ended = std::move(g_tidier);
    }
    // Joined here, outside the lock.
}
