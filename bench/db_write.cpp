// Inserts and reads 100,000 e-mails, each with one small attachment, through DB and through the
// raw SQLite C API (statements prepared once, one transaction), and prints the ratio of the
// medians. Goal: our layer costs at most 1.15 times the raw API.
#include "ratio.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>
#include <unistd.h>

#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>

#include "data/db.h"
#include "data/private/statements.h"

// After wxsqlite3.h, whose enums reuse names that sqlite3.h defines as macros.
#include <sqlite3.h>

namespace {

constexpr int kRows = 100000;
// Bound with its size on both sides, so an attachment stores 256 bytes and the 100,000 of them
// hold 25.6 MB.
const std::string kBlob(256, '\x5a');

// The per-row texts are made before timing on both sides: the callers' own formatting is not
// the layer's cost.
struct RowTexts
{
    // Index i is the same row in all four vectors: wxString for the DB side, std::string for the
    // raw side, so neither side converts its input while timed.
    std::vector<wxString> uids, subjects;
    std::vector<std::string> rawUids, rawSubjects;
    RowTexts()
    {
        for (int i = 0; i < kRows; ++i)
        {
            rawUids.push_back("uid" + std::to_string(i));
            rawSubjects.push_back("subject " + std::to_string(i));
            uids.push_back(wxString::FromUTF8(rawUids.back()));
            subjects.push_back(wxString::FromUTF8(rawSubjects.back()));
        }
    }
};

// Built on the first call and then shared by both benchmarks. That call has to come while timing
// is paused, or the side that runs first would pay for 400,000 strings.
const RowTexts& Texts()
{
    static const RowTexts texts;
    return texts;
}

// The process id and a counter make each call's path new: the first ends in -0.db, the next in
// -1.db. Files left under the same name by an earlier process are removed first, so the inserts
// start from an empty database.
wxString FreshPath()
{
    static int n = 0;
    wxString path = wxFileName::GetTempDir() + wxString::Format("/lumora-bench-%d-%d.db", int(getpid()), n++);
    for (const char* suffix : {"", "-wal", "-shm"})
        wxRemoveFile(path + suffix);
    return path;
}

// Call it once the connection is closed: the -wal and -shm files belong to an open database in WAL
// mode.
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
        const RowTexts& texts = Texts();
        const wxString from = "a@example.org", to = "b@example.org", body = "Hello, this is the body.",
                       file = "file.bin";
        state.ResumeTiming();

        // Without the explicit transaction each of the 200,000 inserts would commit on its own,
        // and commits would swamp the cost of the layer.
        Sql(db)->Update("BEGIN;");
        for (int i = 0; i < kRows; ++i)
        {
            // The SQL text goes through the layer again for each row, so whatever it spends on
            // finding or making the statement is measured.
            Sql(db)->Update("INSERT INTO emails (folder_id, uid, sender, receiver, subject, content_text, created, received) "
                            "VALUES(1, ?, ?, ?, ?, ?, '2024-01-01 10:00.00', '2024-01-01 10:00.01');",
                            DBValue(texts.uids[i]), DBValue(from), DBValue(to), DBValue(texts.subjects[i]), DBValue(body));
            // Taken before the attachment is inserted, since that insert changes the connection's
            // last row id.
            const int id = static_cast<int>(db->GetLastRowId());
            Sql(db)->Update("INSERT INTO attachments (email_id, filename, data, created) VALUES(?, ?, ?, "
                            "'2024-01-01 10:00.01');",
                            DBValue(id), DBValue(file), DBValue(kBlob.data(), int(kBlob.size())));
        }
        Sql(db)->Update("COMMIT;");

        long long sum = 0;
        DBRows rs = Sql(db)->Query("SELECT id, subject, content_text FROM emails;");
        while (rs.IsOk() && rs.NextRow())
            sum += rs.GetInt(0) + TextUtf8(rs, 1).size() + TextUtf8(rs, 2).size();
        rs.Finalize();
        DBRows ra = Sql(db)->Query("SELECT email_id, filename, data FROM attachments;");
        while (ra.IsOk() && ra.NextRow())
        {
            // Only the length set by GetBlob enters the sum; the returned pointer is not used.
            int len = 0;
            ra.GetBlob(2, len);
            sum += ra.GetInt(0) + TextUtf8(ra, 1).size() + len;
        }
        ra.Finalize();
        // Makes the sum count as used, so the compiler can't drop the work that produces it.
        benchmark::DoNotOptimize(sum);

        state.PauseTiming();
        db.reset();
        RemoveDb(path);
        // The timer has to be running again when the loop ends or starts its next pass, which
        // pauses it.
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
            // The block closes this connection before the raw one opens the file.
            DB schema(path); // same file format and pragmas
        }
        sqlite3* db = nullptr;
        sqlite3_open(path.utf8_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
        const RowTexts& texts = Texts();
        state.ResumeTiming();

        // Preparing is inside the timed part, so the raw side pays for it too, but once for all
        // rows.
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
        for (int i = 0; i < kRows; ++i)
        {
            // SQLITE_TRANSIENT has SQLite copy the text during the bind; the literals below
            // outlive the statement and go in as SQLITE_STATIC, without a copy.
            sqlite3_bind_text(email, 1, texts.rawUids[i].c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(email, 2, "a@example.org", -1, SQLITE_STATIC);
            sqlite3_bind_text(email, 3, "b@example.org", -1, SQLITE_STATIC);
            sqlite3_bind_text(email, 4, texts.rawSubjects[i].c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(email, 5, "Hello, this is the body.", -1, SQLITE_STATIC);
            sqlite3_step(email);
            // Binding to a statement that was stepped but not reset fails with SQLITE_MISUSE, so
            // the reset must precede the next row's binds.
            sqlite3_reset(email);
            // Has to be bound before the attachment is stepped: until then the last row id is
            // still the e-mail's.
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
        // The null checks make SQLite hand out the text itself as well as its length. They add 1
        // each, so the two sides' sums differ: for id 1 with "subject 0" it is 1 + 9 + 24 + 2 = 36
        // here and 34 through DB. The sums only keep the reads alive and are not compared.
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
        // sqlite3_close refuses with SQLITE_BUSY while a statement is open, so all three are
        // finalized before this.
        sqlite3_close(db);
        RemoveDb(path);
        state.ResumeTiming();
    }
}

// One iteration is a full pass over the rows on a new database; nine repetitions give nine times
// per side, and the median is the fifth smallest.
BENCHMARK(ThroughDB)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9);
BENCHMARK(ThroughRawApi)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9);

} // namespace

int main(int argc, char** argv)
{
    // Lives until main returns, so wxWidgets stays initialised for the whole run.
    wxInitializer init;
    // FreshPath mostly removes files that don't exist, and wxRemoveFile would log those failures
    // among the results.
    wxLog::EnableLogging(false);
    // The strings repeat the names of the functions registered above; rename them together.
    bench::RunAndPrintRatio(argc, argv, "db_write", "ThroughDB", "DB", "ThroughRawApi", "raw SQLite", 1.15);
    return 0;
}
