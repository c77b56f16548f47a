// Receiving from Dovecot on loopback: 10,000 generated mails, 10% of them with an attachment of
// 100 KB to 2 MB. Our receive into a new database against mpop fetching the same maildrop
// into a Maildir (--keep=on), in the same run, taking turns over several rounds (each side
// first in every other round); the medians and the median of the rounds' ratios are printed.
// Goal: ours at least mpop's (ratio at most 1.0). A side that cannot do its work ends the run
// with an error instead of a ratio. Needs root (Dovecot) and mpop; optional arguments set the
// number of mails and of rounds, and --cpus pins the run (ours, Dovecot and mpop alike, as
// taskset would) to the listed cores, so that both sides get the same cores on a busy machine;
// --busy N keeps N spinning processes on them while both sides run.
// The load average is printed with every round: a figure means little without it.
// Ours is timed to its final status, what the user waits for; the checkpoint of the write-ahead
// log that follows on the receive's thread is printed beside it.
// With --program ours is the shipped program instead: started in a home of its own with the
// account in its ini file and a receive at start, timed from its connection to the server until
// it is idle again: every mail stored (read from the database file) and its log emptied. It
// needs a display and an unlocked password store on the session bus, as the GUI tests get them.
//   build/bench/receive [mails] [rounds] [--cpus 0,1,...] [--busy N] [--program]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <wx/base64.h>
#include <wx/init.h>

#include "busycores.h"

#include "app/passwords.h"
#include "app/threads.h"
#include "app/variants.h"
#include "data/db.h"
#include "data/mailtables.h"
#include "data/private/statements.h"
#include "email/emailreceive.h"
#include "support/dovecot.h"
#include "support/mailrun.h"
#include "support/storedmails.h"

// After wxsqlite3.h, whose enums reuse names that sqlite3.h defines as macros.
#include <sqlite3.h>

namespace {

using Clock = std::chrono::steady_clock;

std::string Generate(int i, std::mt19937& random, size_t* bytes)
{
    std::string m = "From: Sender <sender@example.org>\r\nTo: bert@example.org\r\nSubject: Message " +
                    std::to_string(i) + "\r\nDate: Tue, 03 Mar 2026 10:20:30 +0000\r\nMIME-Version: 1.0\r\n";
    const std::string text = "Text of message " + std::to_string(i) + "\r\n" + std::string(1500, 't') + "\r\n";
    if (i % 10 != 0)
        m += "Content-Type: text/plain\r\n\r\n" + text;
    else
    {
        std::string data(100 * 1024 + random() % (1948 * 1024), '\0');
        for (char& c : data)
            c = static_cast<char>(random());
        const std::string encoded(wxBase64Encode(data.data(), data.size()).utf8_str());
        m += "Content-Type: multipart/mixed; boundary=\"xx\"\r\n\r\n--xx\r\nContent-Type: text/plain\r\n\r\n" + text +
             "--xx\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"a" +
             std::to_string(i) + ".bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
        for (size_t p = 0; p < encoded.size(); p += 76)
            m += encoded.substr(p, 76) + "\r\n";
        m += "--xx--\r\n";
    }
    *bytes += m.size();
    return m;
}

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Pins this process and everything it starts to the listed cores ("0,1,4"); false on a bad list.
bool PinTo(const std::string& list)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    size_t at = 0;
    while (at < list.size())
    {
        const size_t comma = list.find(',', at);
        const int cpu = std::atoi(list.substr(at, comma - at).c_str());
        if (cpu < 0 || cpu >= CPU_SETSIZE)
            return false;
        CPU_SET(cpu, &set);
        at = comma == std::string::npos ? list.size() : comma + 1;
    }
    return CPU_COUNT(&set) > 0 && sched_setaffinity(0, sizeof set, &set) == 0;
}

std::string PinnedCores()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return "?";
    std::string cores;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &set))
            cores += (cores.empty() ? "" : ",") + std::to_string(c);
    return cores;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// mpop into a new Maildir, keeping the mail on the server; seconds, < 0 on failure.
double RunMpop(const testutil::TempDir& dir, int round, int port)
{
    const std::string base = std::string(dir.File("mpop" + std::to_string(round)).utf8_str());
    const std::string maildir = base + "/maildir";
    for (const char* sub : {"/new", "/cur", "/tmp"})
        wxFileName::Mkdir(wxString::FromUTF8(maildir + sub), 0700, wxPATH_MKDIR_FULL);
    const std::string conf = base + "/mpoprc";
    std::ofstream(conf) << "account default\nhost 127.0.0.1\nport " << port
                        << "\nuser bert\npassword secret\nauth user\ntls off\nkeep on\ndelivery maildir " << maildir
                        << "\nuidls_file " << base << "/uidls\n";
    chmod(conf.c_str(), 0600);
    const auto start = Clock::now();
    const int rc = std::system(("mpop -q -C " + conf + " >/dev/null 2>&1").c_str());
    const double seconds = Seconds(start);
    std::system(("rm -rf " + base).c_str()); // a path of our own making, no user input
    if (rc != 0)
    {
        std::fprintf(stderr, "receive: mpop failed (%d); is it installed?\n", rc);
        return -1;
    }
    return seconds;
}

// Ours into a new database; seconds to the final status, < 0 when not every mail was stored;
// *ended gets the seconds until the thread ended, its checkpoint included.
double RunOurs(const testutil::TempDir& dir, int round, int port, int mails, double* ended)
{
    const wxString path = dir.File(wxString::Format("mail%d.db", round));
    double seconds = -1;
    int stored = -1, final = -1;
    {
        DB db(path, SchemaDefaults());
        gDB = &db;
        const Pop3Snapshot snapshot = testutil::DovecotSnapshot(port, dir.File("spool"));
        EmailThreadStatus status;
        const auto start = Clock::now();
        auto* thread = new EmailReceiveThread(&status, wxString(), snapshot);
        if (thread->Start())
        {
            while (!status.IsFinal())
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            seconds = Seconds(start);
            final = status.status.load();
            while (ThreadManager::Get().IsRunning("EmailReceiveThread"))
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            *ended = Seconds(start);
        }
        stored = Sql(db).QueryInt("SELECT COUNT(*) FROM emails", -1);
        gDB = nullptr;
    }
    for (const char* suffix : {"", "-wal", "-shm", "-clean"})
        if (wxFileExists(path + suffix))
            wxRemoveFile(path + suffix);
    if (final != EMAIL_THREAD_DONE || stored != mails)
    {
        std::fprintf(stderr, "receive: our receive stored %d of %d mails (status %d)\n", stored, mails, final);
        return -1;
    }
    return seconds;
}

// Whether a connection to the port on loopback is being made or open (the client's side).
bool ConnectedTo(int port)
{
    std::ifstream in("/proc/net/tcp");
    std::string line;
    char remote[16];
    std::snprintf(remote, sizeof remote, ":%04X", port);
    while (std::getline(in, line))
    {
        std::istringstream fields(line);
        std::string slot, local, rem, state;
        fields >> slot >> local >> rem >> state;
        if (rem.size() > 5 && rem.compare(rem.size() - 5, 5, remote) == 0 && (state == "01" || state == "02"))
            return true;
    }
    return false;
}

long long FileBytes(const std::string& path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// The shipped program in a new home, receiving at start; seconds from its connection to the
// server until it is idle again, < 0 when it did not store every mail or keep its log empty;
// *fromStart gets the seconds from its start.
double RunProgram(int port, int mails, double* fromStart)
{
    testutil::HomeScope home; // the program started below inherits it
    testutil::WriteFile(home.Ini(), "autoupdate=0\nquitask=0\nshowsplash=0\nemail_address=bert@example.org\n"
                                    "email_pop3_login=bert\nemail_pop3server=127.0.0.1\nemail_pop3port=" +
                                        std::to_string(port) +
                                        "\nemail_smtp_login=bert\nemail_smtpserver=127.0.0.1\n"
                                        "email_deletemail=0\nemail_autoreceive=1\n");
    const std::string db = std::string(home.Path("data/lumora/lumora.db").utf8_str());
    const auto start = Clock::now();
    const pid_t pid = testutil::SpawnProgram(testutil::LumoraBinary(), {}, home.Path("stderr.txt"));
    bool ended = false;
    auto alive = [&] { return !(ended = ended || waitpid(pid, nullptr, WNOHANG) != 0); };
    // The program receives at start once its window is up and its other screens are made.
    auto deadline = start + std::chrono::minutes(2);
    while (!ConnectedTo(port) && alive() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    deadline = Clock::now() + std::chrono::minutes(10);
    const auto connected = Clock::now();
    // The count is read seldom: a reader holds back the checkpoint while it reads.
    int stored = -1;
    while ((stored = testutil::StoredMails(db)) != mails && alive() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    while (FileBytes(db + "-wal") > 0 && alive() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const double seconds = Seconds(connected);
    *fromStart = Seconds(start);
    const long long log = FileBytes(db + "-wal");
    const bool ran = alive();
    if (ran)
    {
        kill(pid, SIGTERM);
        if (testutil::WaitExit(pid, 60000) == -1)
        {
            kill(-pid, SIGKILL);
            testutil::WaitExit(pid, 10000);
        }
    }
    if (!ran || stored != mails || log > 0)
    {
        std::fprintf(stderr, "receive: the program stored %d of %d mails, its log holds %lld bytes%s\n%s", stored,
                     mails, log, ran ? "" : ", it ended by itself",
                     testutil::ReadFile(home.Path("stderr.txt")).c_str());
        return -1;
    }
    return seconds;
}

} // namespace

constexpr const char* kUsage =
    "usage: receive [mails] [rounds] [--cpus 0,1,...] [--busy N] [--program]\n"
    "  mails   mails on the server (default 10000)\n"
    "  rounds  rounds of ours against mpop (default 3)\n"
    "  --cpus  pins the run (ours, Dovecot and mpop) to the listed cores\n"
    "  --busy  keeps N processes spinning on those cores while both sides run\n"
    "  --program  ours is the shipped program receiving at start, timed from its connection\n"
    "          until it is idle again (every mail stored, its log emptied); run it under a display\n"
    "          and an unlocked keyring, as scripts/test runs the GUI tests, e.g. in a private home:\n"
    "          dbus-run-session -- sh -c 'eval \"$(printf lumora | gnome-keyring-daemon --unlock\n"
    "          --components=secrets)\"; export GNOME_KEYRING_CONTROL; tests/support/own-display\n"
    "          build/bench/receive 1000 3 --program'\n"
    "Needs root (Dovecot) and mpop.\n";

int main(int argc, char** argv)
{
    wxInitializer init;
    std::vector<std::string> numbers;
    int busy = 0;
    bool program = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (a == "--cpus" && i + 1 < argc)
        {
            if (!PinTo(argv[++i]))
            {
                std::fprintf(stderr, "receive: cannot pin to cores %s\n", argv[i]);
                return 2;
            }
        }
        else if (a == "--busy" && i + 1 < argc)
            busy = std::max(0, std::atoi(argv[++i]));
        else if (a == "--program")
            program = true;
        else if (a == "--help" || a == "-h")
        {
            std::printf("%s", kUsage);
            return 0;
        }
        else if (a.empty() || a[0] == '-' || a.find_first_not_of("0123456789") != std::string::npos)
        {
            std::fprintf(stderr, "receive: unknown argument %s\n%s", a.c_str(), kUsage);
            return 2;
        }
        else
            numbers.push_back(a);
    }
    const int mails = numbers.size() > 0 ? std::max(1, std::atoi(numbers[0].c_str())) : 10000;
    const int rounds = numbers.size() > 1 ? std::max(1, std::atoi(numbers[1].c_str())) : 3;
    // Before Dovecot starts, so that it runs on the same cores.
    std::printf("receive: on cores %s of %u, load average %s\n", PinnedCores().c_str(),
                std::thread::hardware_concurrency(), bench::LoadAverage().c_str());
    testutil::Dovecot server(false);
    if (!server.Running())
    {
        std::fprintf(stderr, "receive: Dovecot did not start (root needed)\n%s", server.Log().c_str());
        return 1;
    }
    // The program finds the password where the user's would be.
    const wxString code = wxString::FromUTF8(gProductVariants[0].productCode);
    if (program && !(WriteCredential(code, "email_pop3_password", "secret") &&
                     WriteCredential(code, "email_smtp_password", "secret")))
    {
        std::fprintf(stderr, "receive: the password store took no password (no unlocked keyring?)\n%s", kUsage);
        return 1;
    }
    std::mt19937 random(7);
    size_t bytes = 0;
    for (int i = 0; i < mails; ++i)
        server.Deliver("m" + std::to_string(i), Generate(i, random, &bytes), false);
    server.Own();
    std::printf("receive: %d mails, %.1f MB on the server, %d rounds\n", mails, bytes / 1e6, rounds);

    // Started after the mails are on the server: only the receives meet the load.
    bench::BusyCores spinners(busy);
    if (busy > 0)
        std::printf("receive: %d processes keep the cores busy\n", spinners.Count());
    testutil::TempDir dir;
    std::vector<double> ours, theirs, ratios, endedRatios;
    auto runOurs = [&](int r, double* ended) {
        return program ? RunProgram(server.Port(), mails, ended) : RunOurs(dir, r, server.Port(), mails, ended);
    };
    for (int r = 0; r < rounds; ++r)
    {
        double o = -1, t = -1, ended = -1;
        if (r % 2 == 0)
        {
            t = RunMpop(dir, r, server.Port());
            o = t < 0 ? -1 : runOurs(r, &ended);
        }
        else
        {
            o = runOurs(r, &ended);
            t = o < 0 ? -1 : RunMpop(dir, r, server.Port());
        }
        if (o < 0 || t < 0)
            return 1;
        ours.push_back(o);
        theirs.push_back(t);
        ratios.push_back(o / t);
        endedRatios.push_back(ended / t);
        std::printf(program ? "round %d (%s first): the program %.2f s from its connection to idle (%.2f s from its "
                              "start), mpop %.2f s, ratio %.2f, load average %s\n"
                            : "round %d (%s first): ours %.2f s (%.2f s with the checkpoint after it), mpop %.2f s, "
                              "ratio %.2f, load average %s\n",
                    r + 1, r % 2 ? "ours" : "mpop", o, ended, t, o / t, bench::LoadAverage().c_str());
        std::fflush(stdout);
    }
    const double o = Median(ours), t = Median(theirs);
    std::printf("ours: %.2f s, %.0f mails/s, %.1f MB/s (median)\n", o, mails / o, bytes / 1e6 / o);
    std::printf("mpop: %.2f s, %.0f mails/s, %.1f MB/s (median)\n", t, mails / t, bytes / 1e6 / t);
    if (program)
        std::printf("ratio ours/mpop time: %.2f, the median of the rounds' ratios, the program from its connection "
                    "until idle with its log emptied (goal: at most 1.0); from its start: %.2f\n",
                    Median(ratios), Median(endedRatios));
    else
        std::printf("ratio ours/mpop time: %.2f, the median of the rounds' ratios (goal: at most 1.0); with the "
                    "checkpoint after ours: %.2f\n",
                    Median(ratios), Median(endedRatios));
    return 0;
}
