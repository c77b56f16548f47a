// Start-up time to the main window's first paint (and to its map): the built program against an empty database, one of
// 100,000 e-mails, one of about 1 GB and one of about 1 GB whose attachments still wait for
// their checksums (as an earlier version left them: each start of that case finds them all
// missing, since the window closes before they are filled, which is checked after every
// round), and a minimal full-screen wxWidgets frame as the floor,
// all in one run, taking turns. Prints the medians of the times and of the page faults until the
// window mapped, and the ratios of the times to the first paint: the median of each round's ratio, judged against
// the goal (the starts of one round run side by side, so a busy moment of the machine slows both
// sides of a ratio alike), and the ratio of the medians beside it.
// Goals: empty database at most 1.5 x the minimal frame; the large databases within 1.1 x of
// the empty one, also the one with pending checksums.
// Run by hand, on a display and a session bus of its own:
//   xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- build/bench/startup [--empty] [rounds]
// --empty starts only the empty database and the minimal frame (no large databases are made).
// The databases are made once in build/bench/startup-data/ and kept for later runs. Each
// program's ini says the privacy question was answered and the splash is off;
// STARTUP_BENCH_INI adds lines (for example "topic_id=6310\n" to start on another screen).
// STARTUP_BENCH_OTHER names another build's program (a copy of its bin/ folder, modules and all)
// to start in the same rounds, against an empty database of its own: a change is judged against
// the build before it on the same machine at the same moment.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <wx/filename.h>
#include <wx/init.h>
#include <wx/log.h>

#include "app/checksum.h"
#include "data/db.h"
#include "data/private/statements.h"

// After wxsqlite3.h, whose enums reuse names that sqlite3.h defines as macros.
#include <sqlite3.h>

// Last: Xlib's macros (Bool, None, Status...) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Case
{
    std::string name;
    std::string program;
    std::string home; // the sandboxed home: its own ini, database and single-instance lock
    bool pendingCrcs = false; // every start finds the attachments' checksums missing
};

std::string DataDir(const std::string& home)
{
    return home + "/.local/share/lumora";
}

void MakeDirs(const std::string& path)
{
    wxFileName::Mkdir(wxString::FromUTF8(path), 0700, wxPATH_MKDIR_FULL);
}

long long FileSize(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

struct Mailbox
{
    int mails = 100000;
    int attachmentEvery = 1;    // every n-th mail has an attachment
    int attachmentBytes = 0;    // 0: none
    bool crcInRow = true;       // as stored now; false: as earlier versions left them
};

// E-mails with a plain body, some with an attachment.
bool MakeDatabase(const std::string& path, const Mailbox& m, long long wantBytes)
{
    if (FileSize(path) >= wantBytes && wxFileName::FileExists(DB::CleanCloseMarkPath(wxString::FromUTF8(path))))
        return true;
    for (const char* suffix : {"", "-wal", "-shm", "-clean"})
        ::unlink((path + suffix).c_str());
    std::printf("making %s ...\n", path.c_str());
    std::fflush(stdout);
    DB db(wxString::FromUTF8(path), SchemaDefaults());
    if (!db.IsUsable())
        return false;
    std::string body;
    while (body.size() < 1200)
        body += "Dear friend, this is a line of an ordinary e-mail body that goes on a little. ";
    std::string attachment(static_cast<size_t>(m.attachmentBytes), '\0');
    unsigned state = 12345;
    for (char& c : attachment) // not compressible, like a photo
        c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
    const wxString crc =
        m.crcInRow ? wxString::Format("%08x", static_cast<unsigned>(UpdateCrc32(attachment.data(), attachment.size(), 0)))
                   : wxString();
    bool ok = Sql(db).Run("BEGIN;");
    for (int i = 0; i < m.mails && ok; ++i)
    {
        const std::string uid = "uid" + std::to_string(i), subject = "Subject of mail " + std::to_string(i);
        ok = Sql(db).Run("INSERT INTO emails (folder_id, uid, sender, receiver, subject, content_text, created, received) "
                         "VALUES(1, ?, 'a@example.org', 'b@example.org', ?, ?, '2024-01-01 10:00.00', '2024-01-01 10:00.01');",
                         DBValue(uid.c_str()), DBValue(subject.c_str()), DBValue(body.c_str()));
        if (ok && m.attachmentBytes > 0 && i % m.attachmentEvery == 0)
            ok = Sql(db).Run("INSERT INTO attachments (email_id, filename, data, crc, created) VALUES(?, 'photo.jpg', ?, ?, "
                             "'2024-01-01 10:00.01');",
                             DBValue(static_cast<int>(db.GetLastRowId())), DBValue(attachment.data(), m.attachmentBytes),
                             DBValue(crc));
        if (ok && i % 5000 == 4999)
            ok = Sql(db).Run("COMMIT;") && Sql(db).Run("BEGIN;");
    }
    return ok && Sql(db).Run("COMMIT;"); // closed cleanly when db goes, as the program leaves it
}

// Forgets the checksums filled in beside the rows, through the program's own database layer so
// that the file's clean-close mark stays valid. Done once before the first start: it writes and
// syncs the file, which no other case has just before its start.
bool MakeCrcsPending(const std::string& path)
{
    DB db(wxString::FromUTF8(path), SchemaDefaults());
    return db.IsUsable() && Sql(db).Run("DELETE FROM attachment_crcs;") &&
           Sql(db).QueryInt("SELECT count(*) FROM attachments WHERE crc=''", 0) > 0;
}

// Whether no checksum has been filled in since MakeCrcsPending. Read as an unchanging file (no
// lock, no -wal or -shm made, nothing written), between starts, when no program has it open.
bool CrcsStillPending(const std::string& path)
{
    const std::string uri = "file:" + path + "?immutable=1";
    sqlite3* db = nullptr;
    bool pending = false;
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT (SELECT count(*) FROM attachment_crcs)=0 AND "
                               "(SELECT count(*) FROM attachments WHERE crc='')>0;",
                               -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            pending = sqlite3_column_int(st, 0) == 1;
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return pending;
}

std::vector<std::string> Environment(const std::string& home)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
    {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        if (key == "HOME" || key.rfind("XDG_", 0) == 0 || key == "NO_AT_BRIDGE" || key == "GSETTINGS_BACKEND")
            continue;
        env.push_back(entry);
    }
    env.push_back("HOME=" + home);
    env.push_back("XDG_DATA_HOME=" + home + "/.local/share");
    env.push_back("XDG_CONFIG_HOME=" + home + "/.config");
    env.push_back("XDG_CACHE_HOME=" + home + "/.cache");
    env.push_back("XDG_STATE_HOME=" + home + "/.local/state");
    env.push_back("NO_AT_BRIDGE=1");
    env.push_back("GSETTINGS_BACKEND=memory");
    return env;
}

// A window gone before its damage record was made is no fault of the start.
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

struct Start
{
    double mapped = -1;  // seconds from the spawn until the main window was mapped
    double painted = -1; // ... until the first drawing into it (or into a window inside it)
    long faults = -1;    // the process's page faults until it was mapped
};

class Starter
{
public:
    explicit Starter(Display* display) : m_display(display)
    {
        XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
        m_protocols = XInternAtom(m_display, "WM_PROTOCOLS", False);
        m_delete = XInternAtom(m_display, "WM_DELETE_WINDOW", False);
        int error = 0;
        m_hasDamage = XDamageQueryExtension(m_display, &m_damageEvent, &error);
        XSetErrorHandler(IgnoreXError);
    }

    bool CanSeePaint() const { return m_hasDamage; }

    // The times of one start until its main window was mapped and first painted; the window is
    // then closed and the process must end cleanly, else both times are < 0.
    Start StartAndClose(const Case& c)
    {
        Start result;
        XSync(m_display, False);
        while (XPending(m_display))
        {
            XEvent drop;
            XNextEvent(m_display, &drop);
        }
        std::vector<std::string> env = Environment(c.home);
        std::vector<char*> envp;
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = c.program;
        char* argv[] = {program.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

        const Clock::time_point start = Clock::now();
        pid_t pid = 0;
        const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data()) == 0;
        posix_spawn_file_actions_destroy(&actions);
        if (!spawned)
            return result;
        Window window = 0;
        const double mapped = WaitForMainWindow(start, &window);
        double painted = -1;
        if (window)
        {
            result.faults = PageFaults(pid);
            painted = WaitForPaint(start, window);
            Close(window);
        }
        ForgetDamage();
        if (!WaitForExit(pid, window ? 60 : 0) || !window || painted < 0)
            return result;
        result.mapped = mapped;
        result.painted = painted;
        return result;
    }

private:
    // Minor and major page faults of all the process's threads so far: on a virtual machine a
    // first touch of a page can cost more than the instructions around it, and the count, unlike
    // the time, does not move with the machine's load.
    static long PageFaults(pid_t pid)
    {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
        FILE* f = std::fopen(path, "r");
        if (!f)
            return -1;
        char line[4096];
        const size_t n = std::fread(line, 1, sizeof line - 1, f);
        std::fclose(f);
        line[n] = '\0';
        // After the command's closing parenthesis: state, ppid, pgrp, session, tty, tpgid,
        // flags, minflt, cminflt, majflt.
        const char* p = std::strrchr(line, ')');
        long minflt = 0, cminflt = 0, majflt = 0;
        if (!p || std::sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %ld %ld %ld", &minflt, &cminflt, &majflt) != 3)
            return -1;
        return minflt + majflt;
    }

    double WaitForMainWindow(Clock::time_point start, Window* window)
    {
        const Clock::time_point deadline = start + std::chrono::seconds(60);
        XEvent e;
        while (NextEvent(deadline, e))
        {
            // Watched from its creation: the first drawing may come before this client has
            // read the map notice.
            if (e.type == CreateNotify && m_hasDamage)
                m_damage[e.xcreatewindow.window] = XDamageCreate(m_display, e.xcreatewindow.window,
                                                                 XDamageReportNonEmpty);
            if (e.type == XDamageNotify + m_damageEvent)
                m_damaged[reinterpret_cast<XDamageNotifyEvent&>(e).drawable] = Clock::now();
            if (e.type != MapNotify)
                continue;
            const Clock::time_point mapped = Clock::now();
            XWindowAttributes attrs{};
            // Tooltips and other small windows are not the main window.
            if (XGetWindowAttributes(m_display, e.xmap.window, &attrs) && attrs.width >= 640 && attrs.height >= 480)
            {
                *window = e.xmap.window;
                return std::chrono::duration<double>(mapped - start).count();
            }
        }
        return -1;
    }

    // Seconds from the spawn until the first drawing into the mapped main window: what the user
    // first sees of it. Drawing into a window inside it counts, as the server reports it on the
    // window itself.
    double WaitForPaint(Clock::time_point start, Window window)
    {
        if (!m_hasDamage)
            return 0;
        const Clock::time_point deadline = start + std::chrono::seconds(60);
        XEvent e;
        while (true)
        {
            if (auto found = m_damaged.find(window); found != m_damaged.end())
                return std::chrono::duration<double>(found->second - start).count();
            if (!NextEvent(deadline, e))
                break;
            if (e.type == XDamageNotify + m_damageEvent)
            {
                const auto& damage = reinterpret_cast<XDamageNotifyEvent&>(e);
                m_damaged.emplace(damage.drawable, Clock::now());
            }
        }
        return -1;
    }

    // The next event from the server, waiting for it until the deadline; false once that passed.
    bool NextEvent(Clock::time_point deadline, XEvent& e)
    {
        while (!XPending(m_display))
        {
            if (Clock::now() >= deadline)
                return false;
            pollfd pfd{ConnectionNumber(m_display), POLLIN, 0};
            poll(&pfd, 1, 100);
        }
        XNextEvent(m_display, &e);
        return true;
    }

    void ForgetDamage()
    {
        for (const auto& [window, damage] : m_damage)
            XDamageDestroy(m_display, damage);
        m_damage.clear();
        m_damaged.clear();
        XSync(m_display, False);
    }

    // As a window manager's close button does: the program ends the way a user ends it.
    void Close(Window window)
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = m_protocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(m_delete);
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, window, False, NoEventMask, &e);
        XFlush(m_display);
    }

    bool WaitForExit(pid_t pid, int seconds)
    {
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0)
        {
            if (Clock::now() >= deadline)
            {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return false;
            }
            usleep(2000);
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    Display* m_display;
    Atom m_protocols, m_delete;
    bool m_hasDamage = false;
    int m_damageEvent = 0;
    std::map<Window, Damage> m_damage;
    std::map<Window, Clock::time_point> m_damaged; // the first drawing into each window
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The median of the rounds' ratios a[i] / b[i].
double MedianRatio(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        ratios.push_back(a[i] / b[i]);
    return Median(ratios);
}

} // namespace

int main(int argc, char** argv)
{
    wxInitializer init;
    wxLog::EnableLogging(false);
    const bool emptyOnly = argc > 1 && std::strcmp(argv[1], "--empty") == 0;
    if (emptyOnly)
    {
        --argc;
        ++argv;
    }
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
    {
        std::fprintf(stderr, "startup: no display; run it under xvfb-run (see the top of bench/startup.cpp)\n");
        return 2;
    }

    const std::string work = LUMORA_BINARY_DIR "/bench/startup-data";
    std::vector<Case> cases = {
        {"minimal frame", MINIMAL_FRAME_PROGRAM, work + "/minimal"},
        {"empty database", LUMORA_PROGRAM, work + "/empty"},
        {"100,000 e-mails", LUMORA_PROGRAM, work + "/mails"},
        {"1 GB database", LUMORA_PROGRAM, work + "/large"},
        {"1 GB, CRCs pending", LUMORA_PROGRAM, work + "/pending", true},
    };
    if (emptyOnly)
        cases.resize(2);
    const char* other = std::getenv("STARTUP_BENCH_OTHER");
    if (other && *other)
        cases.push_back({"other build", other, work + "/other"});
    for (const Case& c : cases)
    {
        MakeDirs(DataDir(c.home));
        // An ordinary start, not the first one: the privacy question would hold the window. The
        // splash is off: its pause of some seconds is on purpose, not start-up work.
        if (c.program != std::string(MINIMAL_FRAME_PROGRAM))
            if (FILE* ini = std::fopen((DataDir(c.home) + "/lumora.ini").c_str(), "w"))
            {
                std::fputs("privacy_policy_confirmed=1\nshowsplash=0\n", ini);
                if (const char* extra = std::getenv("STARTUP_BENCH_INI"))
                    std::fputs(extra, ini);
                std::fclose(ini);
            }
    }
    for (const char* empty : {"/empty", "/other"}) // the first run makes it anew
        ::unlink((DataDir(work + empty) + "/lumora.db").c_str());
    // The pending one is the mailbox of a large receive: 10,000 e-mails, 1,000 of them with a
    // 1 MiB attachment.
    if (!emptyOnly && (!MakeDatabase(DataDir(work + "/mails") + "/lumora.db", Mailbox{}, 100LL << 20) ||
        !MakeDatabase(DataDir(work + "/large") + "/lumora.db", Mailbox{100000, 1, 10000, true}, 1000LL << 20) ||
        !MakeDatabase(DataDir(work + "/pending") + "/lumora.db", Mailbox{10000, 10, 1 << 20, false}, 1000LL << 20)))
    {
        std::fprintf(stderr, "startup: cannot make the test databases in %s\n", work.c_str());
        return 1;
    }

    for (const Case& c : cases)
        if (c.pendingCrcs && !MakeCrcsPending(DataDir(c.home) + "/lumora.db"))
        {
            std::fprintf(stderr, "startup: cannot make the checksums of %s pending\n", c.name.c_str());
            return 1;
        }
    // A start that filled checksums would leave the later starts of the case measuring another thing.
    auto stillPending = [&cases] {
        for (const Case& c : cases)
            if (c.pendingCrcs && !CrcsStillPending(DataDir(c.home) + "/lumora.db"))
            {
                std::fprintf(stderr, "startup: a start of %s filled in checksums\n", c.name.c_str());
                return false;
            }
        return true;
    };

    Starter starter(display);
    if (!starter.CanSeePaint())
    {
        std::fprintf(stderr, "startup: the display has no DAMAGE extension to see the first paint\n");
        return 2;
    }
    // One start each first: the first start writes its files, and everything gets into the
    // page cache as it would on a machine in use.
    for (const Case& c : cases)
        if (starter.StartAndClose(c).painted < 0)
        {
            std::fprintf(stderr, "startup: %s did not map and paint its main window and end cleanly\n",
                         c.name.c_str());
            return 1;
        }
    if (!stillPending())
        return 1;

    std::map<std::string, std::vector<double>> times, mapTimes, faults;
    for (int r = 0; r < rounds; ++r)
    {
        for (size_t i = 0; i < cases.size(); ++i)
        {
            const Case& c = cases[(i + r) % cases.size()]; // a different order each round
            const Start s = starter.StartAndClose(c);
            if (s.painted < 0)
            {
                std::fprintf(stderr, "startup: %s failed\n", c.name.c_str());
                return 1;
            }
            times[c.name].push_back(s.painted);
            mapTimes[c.name].push_back(s.mapped);
            faults[c.name].push_back(static_cast<double>(s.faults));
        }
        if (!stillPending())
            return 1;
    }

    std::printf("median of %d interleaved starts, to the main window's first paint (to its map, and the page "
                "faults until then):\n",
                rounds);
    for (const Case& c : cases)
        std::printf("  %-18s %7.1f ms (%5.1f ms) %7.0f page faults\n", c.name.c_str(), Median(times[c.name]) * 1e3,
                    Median(mapTimes[c.name]) * 1e3, Median(faults[c.name]));
    std::printf("ratios to the first paint, the median of the rounds' ratios (the ratio of the medians in "
                "brackets):\n");
    struct Goal
    {
        const char* ours;
        const char* floor;
        double most;
    };
    for (const Goal& g : {Goal{"empty database", "minimal frame", 1.5}, Goal{"other build", "minimal frame", 1.5},
                          Goal{"empty database", "other build", 0}, Goal{"100,000 e-mails", "empty database", 1.1},
                          Goal{"1 GB database", "empty database", 1.1},
                          Goal{"1 GB, CRCs pending", "empty database", 1.1}})
    {
        if (times[g.ours].empty() || times[g.floor].empty())
            continue;
        const double paired = MedianRatio(times[g.ours], times[g.floor]);
        if (g.most == 0) // a comparison, no goal
        {
            std::printf("  %s / %s: %.2f (%.2f)\n", g.ours, g.floor, paired, Median(times[g.ours]) / Median(times[g.floor]));
            continue;
        }
        std::printf("  %s / %s: %.2f (%.2f) (goal: at most %.2f) %s\n", g.ours, g.floor, paired,
                    Median(times[g.ours]) / Median(times[g.floor]), g.most, paired <= g.most ? "ok" : "OVER");
    }
    XCloseDisplay(display);
    return 0;
}
