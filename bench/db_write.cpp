// Inserts and reads 100,000 e-mails, each with one small attachment, through DB and through the
// raw SQLite C API (statements prepared once, one transaction), and prints the ratio of the two.
// Goal: our layer costs at most 1.3 times the raw API.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>

#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>

#include "data/db.h"

// After wxsqlite3.h, whose enums reuse names that sqlite3.h defines as macros.
#include <sqlite3.h>

namespace {

constexpr int kRows = 100000;
const std::string kBlob(256, '\x5a');

wxString FreshPath()
{
    static int n = 0;
    wxString path = wxFileName::GetTempDir() + wxString::Format("/lumora-bench-%d-%d.db", int(getpid()), n++);
    for (const char* suffix : {"", "-wal", "-shm"})
        wxRemoveFile(path + suffix);
    return path;
}

void RemoveDb(const wxString& path)
{
    for (const char* suffix : {"", "-wal", "-shm"})
        wxRemoveFile(path + suffix);
}

void ThroughDB(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        const wxString path = FreshPath();
        auto db = std::make_unique<DB>(path);
        state.ResumeTiming();

        db->Update("BEGIN;");
        for (int i = 0; i < kRows; ++i)
        {
            db->Update("INSERT INTO emails (folder_id, uid, sender, receiver, subject, content_text, created, received) "
                       "VALUES(1, ?, ?, ?, ?, ?, '2024-01-01 10:00.00', '2024-01-01 10:00.01');",
                       DBValue(wxString::Format("uid%d", i)), DBValue("a@example.org"), DBValue("b@example.org"),
                       DBValue(wxString::Format("subject %d", i)), DBValue("Hello, this is the body."));
            const int id = static_cast<int>(db->GetLastRowId());
            db->Update("INSERT INTO attachments (email_id, filename, data, created) VALUES(?, ?, ?, "
                       "'2024-01-01 10:00.01');",
                       DBValue(id), DBValue("file.bin"), DBValue(kBlob.data(), int(kBlob.size())));
        }
        db->Update("COMMIT;");

        long long sum = 0;
        wxSQLite3ResultSet rs = db->Query("SELECT id, subject, content_text FROM emails;");
        while (rs.IsOk() && rs.NextRow())
            sum += rs.GetInt(0) + rs.GetAsString(1).length() + rs.GetAsString(2).length();
        rs.Finalize();
        wxSQLite3ResultSet ra = db->Query("SELECT email_id, filename, data FROM attachments;");
        while (ra.IsOk() && ra.NextRow())
        {
            int len = 0;
            ra.GetBlob(2, len);
            sum += ra.GetInt(0) + ra.GetAsString(1).length() + len;
        }
        ra.Finalize();
        benchmark::DoNotOptimize(sum);

        state.PauseTiming();
        db.reset();
        RemoveDb(path);
        state.ResumeTiming();
    }
}

void ThroughRawApi(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        const wxString path = FreshPath();
        {
            DB schema(path); // same file format and pragmas
        }
        sqlite3* db = nullptr;
        sqlite3_open(path.utf8_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
        state.ResumeTiming();

        sqlite3_stmt* email = nullptr;
        sqlite3_stmt* attachment = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO emails (folder_id, uid, sender, receiver, subject, content_text, created, "
                           "received) VALUES(1, ?, ?, ?, ?, ?, '2024-01-01 10:00.00', '2024-01-01 10:00.01');",
                           -1, &email, nullptr);
        sqlite3_prepare_v2(db,
                           "INSERT INTO attachments (email_id, filename, data, created) VALUES(?, ?, ?, "
                           "'2024-01-01 10:00.01');",
                           -1, &attachment, nullptr);
        sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
        char uid[32], subject[32];
        for (int i = 0; i < kRows; ++i)
        {
            snprintf(uid, sizeof uid, "uid%d", i);
            snprintf(subject, sizeof subject, "subject %d", i);
            sqlite3_bind_text(email, 1, uid, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(email, 2, "a@example.org", -1, SQLITE_STATIC);
            sqlite3_bind_text(email, 3, "b@example.org", -1, SQLITE_STATIC);
            sqlite3_bind_text(email, 4, subject, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(email, 5, "Hello, this is the body.", -1, SQLITE_STATIC);
            sqlite3_step(email);
            sqlite3_reset(email);
            sqlite3_bind_int64(attachment, 1, sqlite3_last_insert_rowid(db));
            sqlite3_bind_text(attachment, 2, "file.bin", -1, SQLITE_STATIC);
            sqlite3_bind_blob(attachment, 3, kBlob.data(), int(kBlob.size()), SQLITE_TRANSIENT);
            sqlite3_step(attachment);
            sqlite3_reset(attachment);
        }
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_finalize(email);
        sqlite3_finalize(attachment);

        long long sum = 0;
        sqlite3_stmt* read = nullptr;
        sqlite3_prepare_v2(db, "SELECT id, subject, content_text FROM emails;", -1, &read, nullptr);
        while (sqlite3_step(read) == SQLITE_ROW)
            sum += sqlite3_column_int(read, 0) + sqlite3_column_bytes(read, 1) + sqlite3_column_bytes(read, 2) +
                   (sqlite3_column_text(read, 1) != nullptr) + (sqlite3_column_text(read, 2) != nullptr);
        sqlite3_finalize(read);
        sqlite3_prepare_v2(db, "SELECT email_id, filename, data FROM attachments;", -1, &read, nullptr);
        while (sqlite3_step(read) == SQLITE_ROW)
            sum += sqlite3_column_int(read, 0) + (sqlite3_column_text(read, 1) != nullptr) +
                   sqlite3_column_bytes(read, 1) + (sqlite3_column_blob(read, 2) != nullptr) +
                   sqlite3_column_bytes(read, 2);
        sqlite3_finalize(read);
        benchmark::DoNotOptimize(sum);

        state.PauseTiming();
        sqlite3_close(db);
        RemoveDb(path);
        state.ResumeTiming();
    }
}

BENCHMARK(ThroughDB)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(false);
BENCHMARK(ThroughRawApi)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(false);

// Keeps the best time of each benchmark for the ratio.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
        {
            if (r.run_type != Run::RT_Iteration)
                continue;
            const std::string name = r.run_name.function_name;
            const double t = r.GetAdjustedRealTime();
            if (!best.count(name) || t < best[name])
                best[name] = t;
        }
    }
    std::map<std::string, double> best;
};

} // namespace

int main(int argc, char** argv)
{
    wxInitializer init;
    wxLog::EnableLogging(false);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.best.count("ThroughDB") && reporter.best.count("ThroughRawApi"))
    {
        const double ratio = reporter.best["ThroughDB"] / reporter.best["ThroughRawApi"];
        std::printf("db_write: DB %.1f ms, raw SQLite %.1f ms, ratio %.2f (goal: at most 1.30) %s\n",
                    reporter.best["ThroughDB"], reporter.best["ThroughRawApi"], ratio, ratio <= 1.3 ? "ok" : "OVER");
    }
    benchmark::Shutdown();
    return 0;
}
