// The address box over 100,000 visited addresses: URLCompleter::Start and GetNext for 20
// typed prefixes plus the drop-down fill (the 200 newest), against the same queries on the raw
// SQLite C API over the same file, and prints the ratio of the medians. Goal: within 1.5 times.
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

#include "app/svmanager.h"
#include "data/db.h"
#include "data/webtables.h"
#include "modules/browserpanel.h"

// After wxsqlite3.h, whose enums reuse names that sqlite3.h defines as macros.
#include <sqlite3.h>

namespace {

constexpr int kRows = 100000;
// A typed text may match anywhere in an address, so "page/9" hits the path. "s" and "e" occur in
// every generated address, while "zz" occurs in none and measures a search that finds nothing.
const char* const kPrefixes[] = {"si",      "site1",  "site42", "exa",   "example7", "news",  "page/9",
                                 "https://s", "org/p", "q=77",   "shop",  "mail",     "site99", "example12.org",
                                 "video",   "blog",   "s",      "e",     "zz",       "site500."};

wxString g_path;
// Owns the database; gDB only borrows the pointer, so the two are set and cleared together.
std::unique_ptr<DB> g_db;
// Filled in main: the table is another file's global, made before main but not before ours.
std::vector<SettingEntry> g_rows;
SVManager g_settings;
// A second connection to the same file, used to fill the table and to run the raw queries.
sqlite3* g_raw = nullptr;

void Fill()
{
    g_path = wxFileName::GetTempDir() + wxString::Format("/lumora-bench-urls-%d.db", int(getpid()));
    for (const char* suffix : {"", "-wal", "-shm"})
        wxRemoveFile(g_path + suffix);
    // Must come before the raw connection is used: the INSERT below needs visited_urls, and
    // nothing in this function creates it directly.
    g_db = std::make_unique<DB>(g_path, SchemaDefaults());
    gDB = g_db.get();
    sqlite3_open(g_path.utf8_str(), &g_raw);
    // One transaction for all rows; otherwise each INSERT would commit on its own, which is far
    // slower.
    sqlite3_exec(g_raw, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(g_raw, "INSERT INTO visited_urls (url, lastused) VALUES (?, ?)", -1, &insert, nullptr);
    const char* kinds[] = {"site", "example", "news", "shop", "mail", "video", "blog"};
    for (int i = 0; i < kRows; ++i)
    {
        char url[160], when[32];
        std::snprintf(url, sizeof url, "https://%s%d.example%d.org/page/%d?q=%d", kinds[i % 7], i % 1000, i % 37, i,
                      i % 101);
        // Zero-padded fields of fixed width make text order equal time order, and days stop at 28
        // to suit every month. Row 1000 gets "2024-05-21 16:40.16". The stamps repeat after 25,200
        // rows, so up to four rows tie.
        std::snprintf(when, sizeof when, "2024-%02d-%02d %02d:%02d.%02d", 1 + i % 12, 1 + i % 28, i % 24, i % 60,
                      (i / 60) % 60);
        sqlite3_bind_text(insert, 1, url, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, when, -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(g_raw, "COMMIT", nullptr, nullptr, nullptr);
    g_rows.assign(gSettingsTable, gSettingsTable + gSettingsTableSize);
    g_settings.Init(g_rows.data(), "/", false);
    g_settings.SetBool(SETTING_BROWSER_HISTORY_ENABLED, true, false);
}

// Finalized statements let the raw connection close. gDB is cleared before its object dies, and
// the files go only after both connections.
void Clean()
{
    sqlite3_close(g_raw);
    gDB = nullptr;
    g_db.reset();
    g_settings.Init(nullptr, "/", false);
    for (const char* suffix : {"", "-wal", "-shm"})
        wxRemoveFile(g_path + suffix);
}

void ThroughScreen(benchmark::State& state)
{
    size_t got = 0;
    for (auto _ : state)
    {
        // Built anew in each pass but shared by all prefixes, so its construction is part of the
        // measured time.
        URLCompleter completer(g_settings);
        for (const char* prefix : kPrefixes)
            if (completer.Start(prefix))
                while (!completer.GetNext().empty())
                    ++got;
        wxArrayString list;
        ListVisitedUrls(list, wxString(), BrowserPanel::kDropDownCount);
        got += list.size();
    }
    benchmark::DoNotOptimize(got);
}

void ThroughRawApi(benchmark::State& state)
{
    size_t got = 0;
    for (auto _ : state)
    {
        sqlite3_stmt* find = nullptr;
        // Prepared inside the timed loop, once per pass, then reset and bound again for each
        // prefix.
        sqlite3_prepare_v2(g_raw,
                           "SELECT url FROM visited_urls WHERE url LIKE ? ESCAPE '\\' ORDER BY lastused DESC LIMIT ?",
                           -1, &find, nullptr);
        std::vector<std::string> urls;
        for (const char* prefix : kPrefixes)
        {
            // No prefix contains %, _ or a backslash, so none needs escaping here.
            const std::string pattern = std::string("%") + prefix + "%";
            sqlite3_bind_text(find, 1, pattern.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(find, 2, URLCompleter::kMaxCandidates);
            urls.clear();
            while (sqlite3_step(find) == SQLITE_ROW)
                urls.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(find, 0)));
            // Copying into strings is part of the raw cost too: SQLite's text pointer is valid
            // only until the next step or reset.
            got += urls.size();
            sqlite3_reset(find);
        }
        sqlite3_finalize(find);
        sqlite3_stmt* newest = nullptr;
        sqlite3_prepare_v2(g_raw, "SELECT url FROM visited_urls ORDER BY lastused DESC LIMIT ?", -1, &newest,
                           nullptr);
        sqlite3_bind_int(newest, 1, BrowserPanel::kDropDownCount);
        urls.clear();
        while (sqlite3_step(newest) == SQLITE_ROW)
            urls.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(newest, 0)));
        got += urls.size();
        sqlite3_finalize(newest);
    }
    benchmark::DoNotOptimize(got);
}

// One pass per repetition yields 15 samples for the median. main passes both function names as
// strings, so a rename must be made there too.
BENCHMARK(ThroughScreen)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15);
BENCHMARK(ThroughRawApi)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(15);

} // namespace

int main(int argc, char** argv)
{
    wxInitializer init;
    wxLog::EnableLogging(false);
    Fill();
    bench::RunAndPrintRatio(argc, argv, "url_completion", "ThroughScreen", "screen", "ThroughRawApi", "raw SQLite", 1.5);
    // Called explicitly while init is still alive; left to the destructors of the globals, the
    // database would close after wxWidgets had shut down.
    Clean();
    return 0;
}
