// The e-mail list over generated mailboxes of 100 and 100,000 e-mails (about 5 KB of text and
// HTML each), against the bare SQLite C API on the same file in the same run:
//   open   the inbox: its id query and the first page painted, against one bare statement
//          reading the same ids (goal: at most 1.5 x at 100,000 e-mails); the ids beyond the
//          first page, read after that paint, are timed apart ("rest");
//   page   one page painted at the end of the list, 100,000 against 100 e-mails, when a user's
//          key can first ask for it: the list shown and idle for a reaction time (goal: 1.2 x);
//          and for a key typed ahead, painted straight after the first page (goal: 1.2 x): the
//          toolkit hands a waiting key over before the calls queued by the first paint, which it
//          runs when idle (the small list has no such read: its page then follows its first page
//          straight away, with everything the drawing needs still hot); also printed, without a
//          goal, the page painted at once after the other ids were read (a key that came while
//          they were read);
//   search a rare and a common phrase over the inbox of 100,000 e-mails, against the bare
//          INSTR statement (goal: 1.2 x).
// Medians of several turns taken in alternation; each goal is judged on the median of the turns'
// ratios (the two sides of a turn run one right after the other, so a busy moment slows both
// alike), the ratio of the medians printed beside it.
// Needs a display (the list is a window): xvfb-run -a build/bench/email_list
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>

#include "app/app.h"
#include "data/db.h"
#include "email/emaillist.h"
#include "email/emaillistviews.h"
#include "platform/display.h"
#include "support/emailfixture.h"

// After wxsqlite3.h, whose enums reuse names that sqlite3.h defines as macros.
#include <sqlite3.h>

namespace {

constexpr int kPageRows = 12;
constexpr int kTurns = 21;
// The soonest a user presses a key at a page just shown.
constexpr auto kReaction = std::chrono::milliseconds(100);
constexpr size_t kBodyBytes = 2500; // text and HTML: about 5 KB per e-mail
// When the end's page is asked for.
enum Moment { kAhead, kAtOnce, kAfterReaction };

double Milliseconds(const std::function<void()>& fn)
{
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The list as the Email screen holds it, with a way to paint rows without a screen.
class BenchList : public EmailVListCtrl
{
public:
    explicit BenchList(wxWindow* parent) : EmailVListCtrl(parent, wxID_ANY) {}

    // Paints kPageRows rows from first on, as a paint of the visible page does.
    void PaintPage(size_t first)
    {
        const int width = 600;
        if (!m_page.IsOk())
            m_page.Create(width, m_rowHeight * kPageRows, 24);
        wxMemoryDC dc(m_page);
        const size_t end = std::min(GetItemCount(), first + kPageRows);
        for (size_t n = first; n < end; ++n)
            OnDrawItem(dc, wxRect(0, static_cast<int>(n - first) * m_rowHeight, width, m_rowHeight), n);
    }

private:
    wxBitmap m_page;
};

struct Mailbox
{
    wxString path;
    std::unique_ptr<DB> db;
    sqlite3* raw = nullptr;

    explicit Mailbox(int count)
    {
        path = wxFileName::GetTempDir() + wxString::Format("/lumora-email-bench-%d-%d.db", int(getpid()), count);
        Remove();
        db = std::make_unique<DB>(path);
        testutil::EmailFixtureShape shape;
        shape.count = count;
        shape.bodyBytes = kBodyBytes;
        if (!db->IsUsable() || !testutil::FillEmailFixture(*db, shape))
            std::fprintf(stderr, "email_list: could not fill %s\n", static_cast<const char*>(path.utf8_str()));
        sqlite3_open_v2(path.utf8_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    }
    ~Mailbox()
    {
        sqlite3_close(raw);
        db.reset();
        Remove();
    }
    void Remove()
    {
        for (const char* suffix : {"", "-wal", "-shm", "-clean"})
            wxRemoveFile(path + suffix);
    }

    // The bare statement: the ids, in order, into a vector.
    std::vector<int> RawIds(const char* sql, const char* phrase)
    {
        std::vector<int> ids;
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(raw, sql, -1, &stmt, nullptr);
        if (phrase)
            sqlite3_bind_text(stmt, 1, phrase, -1, SQLITE_STATIC);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            ids.push_back(sqlite3_column_int(stmt, 0));
        sqlite3_finalize(stmt);
        return ids;
    }
};

const char* Verdict(double ratio, double goal)
{
    return ratio <= goal ? "ok" : "OVER";
}

} // namespace

int main(int argc, char** argv)
{
    platform::PrepareToolkit();
    wxApp::SetInstance(new lumoraApp());
    if (!wxEntryStart(argc, argv))
    {
        std::fprintf(stderr, "email_list: needs a display (run it under xvfb-run)\n");
        return 1;
    }
    wxLog::EnableLogging(false);
    {
        std::printf("email_list: generating the mailboxes...\n");
        Mailbox small(100), large(100000);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bench");

        std::vector<double> openOurs, openRaw, restOurs, pageSmall, pageLarge, soonSmall, soonLarge, aheadSmall,
            aheadLarge, openRatios, pageRatios, soonRatios, aheadRatios;
        const char* inboxSql = "SELECT id FROM emails WHERE folder_id=1 AND deleted=0 ORDER BY created DESC";
        size_t rows = 0;
        for (int turn = 0; turn < kTurns; ++turn)
        {
            for (Mailbox* box : {&small, &large})
            {
                gDB = box->db.get();
                const bool isLarge = box == &large;
                // Three lists, opened alike (each new, so that its rows are painted for the first
                // time): the end's page typed ahead, at once after the events that follow the first
                // paint, and after a reaction time.
                for (const int moment : {kAhead, kAtOnce, kAfterReaction})
                {
                    const bool atOnce = moment == kAtOnce;
                    auto* list = new BenchList(frame);
                    const double open = Milliseconds([&] {
                        list->SetView(EMAIL_VIEW_INBOX, true);
                        list->PaintPage(0);
                    });
                    const auto endPage = [&] {
                        return Milliseconds([&] { list->PaintPage(list->GetItemCount() - kPageRows); });
                    };
                    const double ahead = moment == kAhead ? endPage() : 0;
                    // What the paint left for the events after it: the other ids.
                    const double rest = Milliseconds([&] { wxTheApp->ProcessPendingEvents(); });
                    if (moment == kAfterReaction)
                        std::this_thread::sleep_for(kReaction);
                    if (moment == kAhead)
                        (isLarge ? aheadLarge : aheadSmall).push_back(ahead);
                    else
                        (atOnce ? (isLarge ? soonLarge : soonSmall) : (isLarge ? pageLarge : pageSmall))
                            .push_back(endPage());
                    if (isLarge && atOnce)
                    {
                        openOurs.push_back(open);
                        restOurs.push_back(rest);
                        rows = list->GetItemCount();
                        openRaw.push_back(Milliseconds([&] { box->RawIds(inboxSql, nullptr); }));
                        openRatios.push_back(openOurs.back() / openRaw.back());
                    }
                    list->Destroy();
                }
                if (isLarge)
                {
                    pageRatios.push_back(pageLarge.back() / pageSmall.back());
                    soonRatios.push_back(soonLarge.back() / soonSmall.back());
                    aheadRatios.push_back(aheadLarge.back() / aheadSmall.back());
                }
            }
        }
        const double ours = Median(openOurs), raw = Median(openRaw), openRatio = Median(openRatios);
        std::printf("open inbox (%zu rows of 100,000): list %.2f ms, bare SQLite %.2f ms, ratio %.2f (goal 1.5) %s"
                    " (ratio of the medians %.2f)\n",
                    rows, ours, raw, openRatio, Verdict(openRatio, 1.5), ours / raw);
        std::printf("  the other ids, read after the first paint: %.2f ms (open and rest %.2f x the bare statement)\n",
                    Median(restOurs), (ours + Median(restOurs)) / raw);
        const double ps = Median(pageSmall), pl = Median(pageLarge), pageRatio = Median(pageRatios);
        std::printf("page at the end: 100 e-mails %.3f ms, 100,000 e-mails %.3f ms, ratio %.2f (goal 1.2) %s"
                    " (ratio of the medians %.2f)\n",
                    ps, pl, pageRatio, Verdict(pageRatio, 1.2), pl / ps);
        const double as = Median(aheadSmall), al = Median(aheadLarge), aheadRatio = Median(aheadRatios);
        std::printf("  typed ahead, straight after the first page: 100 e-mails %.3f ms, 100,000 e-mails %.3f ms,"
                    " ratio %.2f (goal 1.2) %s (ratio of the medians %.2f)\n",
                    as, al, aheadRatio, Verdict(aheadRatio, 1.2), al / as);
        const double ss = Median(soonSmall), sl = Median(soonLarge);
        std::printf("  painted at once after the other ids: 100 e-mails %.3f ms, 100,000 e-mails %.3f ms, ratio %.2f"
                    " (ratio of the medians %.2f)\n",
                    ss, sl, Median(soonRatios), sl / ss);

        gDB = large.db.get();
        const RowListQuery shape = EmailViewRows(EMAIL_VIEW_SEARCH, 1, "xyz");
        const std::string searchSql((shape.idQuery + " ORDER BY " + shape.orderBy).utf8_str());
        for (const char* phrase : {"Sender 4242 <", "ipsum"})
        {
            std::vector<double> listTimes, rawTimes;
            size_t found = 0;
            for (int turn = 0; turn < kTurns; ++turn)
            {
                auto* list = new BenchList(frame);
                listTimes.push_back(Milliseconds([&] {
                    list->SetSearch(1, phrase, false);
                    list->SetView(EMAIL_VIEW_SEARCH, true);
                }));
                found = list->GetItemCount();
                list->Destroy();
                // The bare statement binds the folder as a literal and the phrase as the only value.
                std::string sql = searchSql;
                sql.replace(sql.find("folder_id=?"), 11, "folder_id=1");
                rawTimes.push_back(Milliseconds([&] { large.RawIds(sql.c_str(), phrase); }));
            }
            const double l = Median(listTimes), r = Median(rawTimes);
            std::printf("search \"%s\" (%zu found): list %.1f ms, bare INSTR %.1f ms, ratio %.2f (goal 1.2) %s\n",
                        phrase, found, l, r, l / r, Verdict(l / r, 1.2));
        }
        gDB = nullptr;
        frame->Destroy();
    }
    wxEntryCleanup();
    return 0;
}
