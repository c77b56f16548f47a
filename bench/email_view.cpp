// Moving through the e-mail list onto a mail with five attachments of 20 MiB each (a picture,
// a text, an HTML page, a PDF and a film) against the same mail without them, in the same run
// on a temporary database. A move is the view's SetEmailId and everything the toolkit and the
// web view do on the GUI thread in the 300 ms after it; only the time the GUI thread was busy
// counts, so a picture the hidden HTML page fetches from the database counts too. The view
// has shown an HTML mail before, so its web view exists, as it does after reading one.
// Medians of 15 moves each, taken in turns; goal: at most 2 x the mail without attachments.
// Run under a display:
//   xvfb-run -a -s "-screen 0 1280x800x24" build/bench/email_view
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>
#include <unistd.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/webview.h>

#include "app/app.h"
#include "app/svmanager.h"
#include "data/db.h"
#include "data/private/statements.h"
#include "email/emaileditview.h"
#include "platform/display.h"
#include "shell/lifecycle.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kTurns = 15;
constexpr size_t kAttachmentBytes = 20u << 20;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Milliseconds the GUI thread spent in fn and in the events that follow within window.
template <typename Fn> double BusyMs(wxEventLoopBase& loop, Fn fn, std::chrono::milliseconds window)
{
    const auto start = Clock::now();
    fn();
    Clock::duration busy = Clock::now() - start;
    while (Clock::now() - start < window)
    {
        const auto t0 = Clock::now();
        bool worked = false;
        while (loop.Pending())
        {
            loop.Dispatch();
            worked = true;
        }
        worked = wxTheApp->HasPendingEvents() || worked;
        wxTheApp->ProcessPendingEvents();
        if (worked)
            busy += Clock::now() - t0;
        else
            wxMicroSleep(200);
    }
    return Ms(busy);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int AddMail(DB& db, const wxString& subject, const wxString& text, const wxString& html)
{
    Sql(db).Run("INSERT INTO emails (folder_id, sender, receiver, subject, content_text, content_html, read, created) "
                "VALUES (1, 'Anna <anna@example.org>', 'Bert <bert@example.org>', ?, ?, ?, 0, '2024-01-01 10:00.00')",
                subject, text, html);
    return static_cast<int>(db.GetLastRowId());
}

} // namespace

int main(int argc, char** argv)
{
    platform::PrepareToolkit();
    wxApp::SetInstance(new lumoraApp());
    if (!wxEntryStart(argc, argv))
    {
        std::fprintf(stderr, "email_view: needs a display (run it under xvfb-run)\n");
        return 1;
    }
    wxLog::EnableLogging(false);
    wxInitAllImageHandlers();
    wxGetApp().Init(gSettingsTable, "/", false);
    wxGetApp().SetBool(SETTING_EMAIL_DISPLAYHTMLONLY, false, false);
    // The file kinds and icons as the program has them at start-up.
    startup::FillExtensionLists(wxGetApp());
    startup::CreateIconsAndThumbnails(wxGetApp());
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    const wxString path = wxFileName::GetTempDir() + wxString::Format("/lumora-email-view-%d.db", int(getpid()));
    {
        DB db(path, SchemaDefaults());
        if (!db.IsUsable())
        {
            std::fprintf(stderr, "email_view: cannot create %s\n", static_cast<const char*>(path.utf8_str()));
            return 1;
        }
        gDB = &db;
        std::printf("email_view: writing 5 x 20 MiB of attachments...\n");
        wxString text;
        for (int i = 0; i < 40; ++i)
            text += "A line of an ordinary letter, with a link to www.example.org now and then.\n";
        const int with = AddMail(db, "With attachments", text, "");
        const int without = AddMail(db, "Without attachments", text, "");
        const int neutral = AddMail(db, "Between", "A short mail.", "");
        const int html = AddMail(db, "Html", "", "<html><body><p>Rich words</p></body></html>");
        std::string bytes(kAttachmentBytes, '\0');
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
        for (const char* name : {"photo.jpg", "notes.txt", "page.html", "report.pdf", "film.mp4"})
            Sql(db).Run("INSERT INTO attachments (email_id, filename, data) VALUES (?, ?, ?)", with, name,
                        DBValue(bytes.data(), static_cast<int>(bytes.size())));

        auto* frame = new wxFrame(nullptr, wxID_ANY, "email view", wxPoint(0, 0), wxSize(1000, 760));
        auto* view = new EmailEditViewPanel(frame, 0, 12);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        // Read an HTML mail first, so the content view exists and holds a page.
        view->SetEmailId(html);
        bool loaded = false;
        if (wxWebView* web = view->GetWebView())
            web->Bind(wxEVT_WEBVIEW_LOADED, [&](wxWebViewEvent& e) {
                loaded = true;
                e.Skip();
            });
        for (const auto start = Clock::now(); !loaded && Clock::now() - start < std::chrono::seconds(60);)
            BusyMs(loop, [] {}, std::chrono::milliseconds(20));
        if (!loaded)
        {
            // Without the web view the screen's own path is not measured: no ratio.
            std::fprintf(stderr, "email_view: the HTML mail did not load (%s)\n",
                         view->GetWebView() ? "the web view loaded nothing" : "no web view was made");
            return 1;
        }

        std::vector<double> withTimes, withoutTimes;
        const auto window = std::chrono::milliseconds(300);
        for (int turn = 0; turn < kTurns; ++turn)
            for (int mail : {with, without})
            {
                BusyMs(loop, [&] { view->SetEmailId(neutral); }, window);
                const double ms = BusyMs(loop, [&] { view->SetEmailId(mail); }, window);
                (mail == with ? withTimes : withoutTimes).push_back(ms);
            }
        const double a = Median(withTimes), b = Median(withoutTimes);
        std::printf("show mail with 5 x 20 MiB attachments: %.2f ms (median of %d)\n"
                    "show the same mail without them:       %.2f ms (median of %d)\n"
                    "ratio: %.2f (goal: at most 2) %s\n",
                    a, kTurns, b, kTurns, a / b, a / b <= 2 ? "ok" : "OVER");
        frame->Destroy();
        BusyMs(loop, [] {}, std::chrono::milliseconds(200));
        gDB = nullptr;
    }
    for (const char* suffix : {"", "-wal", "-shm", "-journal", "-clean"})
        wxRemoveFile(path + suffix);
    wxEntryCleanup();
    return 0;
}
