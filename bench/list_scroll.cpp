// A database-backed list over 100,000 e-mail rows in a 1280 x 800 window: the time from
// asking for the list to its first paint, and of paging through it (a hundred pages each at
// the top, the middle and the end), with the slowest page. In the same run, the floors: a plain
// list drawing the same texts from memory (what the toolkit's painting costs) and the raw
// SQLite API reading the same ids and visible rows (what the database costs).
// Goal: no visible pause: the first paint and every page well under 100 ms.
// Run by hand, on a display:
//   xvfb-run -a -s "-screen 0 1280x800x24" build/bench/list_scroll [rounds]
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dc.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/vlbox.h>

#include "data/db.h"
#include "data/private/statements.h"
#include "ui/dbvlist.h"

// After wxsqlite3.h, whose enums reuse names that sqlite3.h defines as macros.
#include <sqlite3.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRows = 100000;

double Ms(Clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Draws what an e-mail list shows: sender, subject and date.
class MailRows : public DBVlist
{
public:
    explicit MailRows(wxWindow* parent) : DBVlist(parent, wxID_ANY, false)
    {
        // The Email screen's inbox: its id query and its order.
        SetRows({.idQuery = "SELECT id FROM emails WHERE folder_id=? AND deleted=0",
                 .params = {DBValue(1)},
                 .orderBy = "created DESC",
                 .rowQuery = "SELECT sender, subject, created FROM emails"});
    }
    mutable int drawn = 0;

protected:
    void DrawRow(wxDC& dc, const wxRect& rect, size_t, const ListedRow& listed) const override
    {
        DBRows& row = ColumnsOf(listed);
        ++drawn;
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.DrawText(row.GetAsString(0), rect.x + 8, rect.y + 4);
        dc.DrawText(row.GetAsString(1), rect.x + 300, rect.y + 4);
        dc.DrawText(row.GetAsString(2), rect.x + 900, rect.y + 4);
    }
};

// The toolkit's own cost: a plain list drawing the same texts from memory.
class PlainRows : public wxVListBox
{
public:
    PlainRows(wxWindow* parent, const std::vector<std::array<wxString, 3>>& rows)
        : wxVListBox(parent, wxID_ANY), m_rows(rows)
    {
        SetBackgroundColour(*wxWHITE);
    }
    mutable int drawn = 0;

protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t n) const override
    {
        ++drawn;
        const auto& row = m_rows[n];
        dc.DrawText(row[0], rect.x + 8, rect.y + 4);
        dc.DrawText(row[1], rect.x + 300, rect.y + 4);
        dc.DrawText(row[2], rect.x + 900, rect.y + 4);
    }
    wxCoord OnMeasureItem(size_t) const override { return 48; }

private:
    const std::vector<std::array<wxString, 3>>& m_rows;
};

struct Paging
{
    double open = 0, rest = 0, all = 0, worst = 0;
    int pages = 0, rowsPerPage = 0;
};

// Opens the list (reload runs inside open) and pages through it: a hundred pages each from the
// top, the middle and up to the end, where far rows must cost the same as near ones.
template <class List, class Open>
Paging PageThrough(List* list, Open open)
{
    Paging p;
    Clock::time_point t = Clock::now();
    open();
    list->Update(); // paints now
    p.open = Ms(t);
    // The events after the first paint (the list reads the rest of its ids there), before the
    // user can reach the scroll bar.
    t = Clock::now();
    wxTheApp->ProcessPendingEvents();
    p.rest = Ms(t);
    p.rowsPerPage = static_cast<int>(list->GetVisibleRowsEnd() - list->GetVisibleRowsBegin());
    t = Clock::now();
    const size_t count = list->GetItemCount();
    for (size_t start : {size_t(0), count / 2, count - 101 * p.rowsPerPage})
    {
        for (int i = 0; i < 101 && list->GetVisibleRowsEnd() < count; ++i)
        {
            const Clock::time_point page = Clock::now();
            if (i == 0 && start)
                list->ScrollToRow(start);
            else if (i > 0)
                list->ScrollPages(1);
            else
                continue;
            list->Update();
            p.worst = std::max(p.worst, Ms(page));
            ++p.pages;
        }
    }
    p.all = Ms(t);
    return p;
}

// A window that is not yet on the screen paints nothing: waits until the list has painted
// (its first, empty paint) and the server has answered everything. False when it never did.
template <class List>
bool ShowAndWait(wxFrame* frame, List* list)
{
    frame->Show();
    auto painted = std::make_shared<bool>(false);
    list->Bind(wxEVT_PAINT, [painted](wxPaintEvent& e) {
        *painted = true;
        e.Skip();
    });
    const Clock::time_point t = Clock::now();
    do
    {
        wxTheApp->Yield(true);
        if (!*painted)
            wxMilliSleep(1);
    } while ((!*painted || !list->IsShownOnScreen() || list->GetClientSize().y < 100) && Ms(t) < 10000);
    wxTheApp->Yield(true);
    return *painted;
}

void MakeDatabase(const wxString& path)
{
    DB db(path, SchemaDefaults());
    Sql(db).Update("BEGIN;");
    for (int i = 0; i < kRows; ++i)
        Sql(db).Update("INSERT INTO emails (folder_id, uid, sender, receiver, subject, content_text, created, received) "
                       "VALUES(1, ?, ?, 'me@example.org', ?, 'Body', ?, ?);",
                       DBValue(wxString::Format("uid%d", i)), DBValue(wxString::Format("Sender %d <s%d@example.org>", i % 97, i)),
                       DBValue(wxString::Format("Subject of mail number %d", i)),
                       DBValue(wxString::Format("2024-%02d-%02d 10:%02d.00", 1 + i % 12, 1 + i % 28, i % 60)),
                       DBValue(wxString::Format("2024-%02d-%02d 10:%02d.00", 1 + i % 12, 1 + i % 28, i % 60)));
    Sql(db).Update("COMMIT;");
}

// The database's own cost of the same work: all ids in order, then the visible rows of each page.
struct Floor
{
    double ids = 0, all = 0;
};

Floor RawFloor(const wxString& path, int rowsPerPage, int pages)
{
    Floor f;
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.utf8_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const Clock::time_point t = Clock::now();
    std::vector<int> ids;
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT id FROM emails WHERE folder_id=1 AND deleted=0 ORDER BY created DESC", -1, &s, nullptr);
    while (sqlite3_step(s) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int(s, 0));
    sqlite3_finalize(s);
    f.ids = Ms(t);
    sqlite3_prepare_v2(db, "SELECT sender, subject, created FROM emails WHERE id=?", -1, &s, nullptr);
    size_t bytes = 0;
    for (int p = 0; p < pages; ++p)
        for (int r = 0; r < rowsPerPage && p * rowsPerPage + r < static_cast<int>(ids.size()); ++r)
        {
            sqlite3_bind_int(s, 1, ids[p * rowsPerPage + r]);
            if (sqlite3_step(s) == SQLITE_ROW)
                for (int c = 0; c < 3; ++c)
                    bytes += sqlite3_column_bytes(s, c) + (sqlite3_column_text(s, c) != nullptr);
            sqlite3_reset(s);
        }
    sqlite3_finalize(s);
    f.all = Ms(t);
    sqlite3_close(db);
    return bytes ? f : Floor();
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    wxApp::SetInstance(new wxApp);
    int wxArgc = 1;
    if (!wxEntryStart(wxArgc, argv) || !wxTheApp->CallOnInit())
    {
        std::fprintf(stderr, "list_scroll: no display\n");
        return 2;
    }
    wxLog::EnableLogging(false);
    const wxString path = wxFileName::GetTempDir() + wxString::Format("/lumora-listbench-%d.db", int(getpid()));
    MakeDatabase(path);
    auto db = std::make_unique<DB>(path, SchemaDefaults());
    gDB = db.get();

    // The texts the plain list draws, read once, in the list's order.
    std::vector<std::array<wxString, 3>> texts;
    {
        DBRows rs =
            Sql(gDB)->Query("SELECT sender, subject, created FROM emails WHERE folder_id=1 AND deleted=0 ORDER BY created DESC");
        while (rs.NextRow())
            texts.push_back({rs.GetAsString(0), rs.GetAsString(1), rs.GetAsString(2)});
    }

    std::vector<double> opens, rests, pagings, slowest, floors, idFloors, plainOpens, plainPagings;
    int pages = 0, rowsPerPage = 0;
    for (int r = 0; r < rounds; ++r)
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "list", wxPoint(0, 0), wxSize(1280, 800));
        auto* list = new MailRows(frame);
        if (!ShowAndWait(frame, list))
        {
            std::fprintf(stderr, "list_scroll: the e-mail list was never painted\n");
            return 2;
        }
        const Paging ours = PageThrough(list, [list] { list->Reload(); });
        if (list->drawn == 0 || list->GetItemCount() != kRows)
        {
            std::fprintf(stderr, "list_scroll: the list did not paint its rows (%d drawn, %d rows)\n", list->drawn, int(list->GetItemCount()));
            return 2;
        }
        frame->Destroy();

        frame = new wxFrame(nullptr, wxID_ANY, "plain", wxPoint(0, 0), wxSize(1280, 800));
        auto* plain = new PlainRows(frame, texts);
        if (!ShowAndWait(frame, plain))
        {
            std::fprintf(stderr, "list_scroll: the plain list was never painted\n");
            return 2;
        }
        const Paging base = PageThrough(plain, [plain, &texts] { plain->SetItemCount(texts.size()); });
        frame->Destroy();
        wxTheApp->Yield(true);

        pages = ours.pages;
        rowsPerPage = ours.rowsPerPage;
        opens.push_back(ours.open);
        rests.push_back(ours.rest);
        pagings.push_back(ours.all);
        slowest.push_back(ours.worst);
        plainOpens.push_back(base.open);
        plainPagings.push_back(base.all);
        const Floor floor = RawFloor(path, rowsPerPage, pages + 1);
        floors.push_back(floor.all);
        idFloors.push_back(floor.ids);
        std::printf("round %d: first paint %.1f ms, %d pages in %.0f ms (slowest %.1f ms); plain list %.1f ms, %.0f ms; "
                    "raw SQLite %.0f ms\n",
                    r + 1, ours.open, pages, ours.all, ours.worst, base.open, base.all, floors.back());
        std::fflush(stdout);
    }
    gDB = nullptr;
    db.reset();
    for (const char* suffix : {"", "-wal", "-shm"})
        wxRemoveFile(path + suffix);

    const double open = Median(opens), paging = Median(pagings), worst = Median(slowest), floor = Median(floors);
    const double plainOpen = Median(plainOpens), plainPaging = Median(plainPagings);
    std::printf("list of %d e-mails, %d rows a page, %d pages, medians of %d rounds:\n", kRows, rowsPerPage, pages,
                rounds);
    std::printf("  first paint %.1f ms, slowest page %.1f ms (goal: both under 100 ms) %s\n", open, worst,
                open < 100 && worst < 100 ? "MET" : "OVER");
    std::printf("  the other ids, read after the first paint: %.1f ms\n", Median(rests));
    std::printf("  paging %.2f ms a page; a plain list drawing the same texts from memory %.2f ms (ratio %.2f); "
                "the raw SQLite reads alone %.2f ms\n",
                paging / std::max(1, pages), plainPaging / std::max(1, pages), paging / plainPaging,
                floor / std::max(1, pages));
    std::printf("  first paint %.1f ms against reading the 100,000 ids in order on the raw API %.1f ms (ratio %.2f); "
                "the plain list's first paint %.1f ms\n",
                open, Median(idFloors), open / Median(idFloors), plainOpen);
    wxEntryCleanup();
    return 0;
}
