#include "support/testutil.h"

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <wx/app.h>
#include <wx/defs.h>
#include <wx/dir.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "platform/credentials.h"

#include <poll.h>
#include <unistd.h>

namespace testutil {

namespace {

std::mutex gExpectMutex;
ExpectLoggedErrors* gExpect = nullptr;
std::atomic<int> gOutsideTests{0};

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    Fail("wx assertion failed at " + std::string(file.utf8_str()) + ":" + std::to_string(line) + " in " +
         std::string(func.utf8_str()) + ": " + std::string(cond.utf8_str()) + " " + std::string(msg.utf8_str()));
}

} // namespace

class TestLog : public wxLog
{
protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override
    {
        if (level >= wxLOG_Debug)
            return;
        if (level > wxLOG_Error)
        {
            fprintf(stderr, "wx log: %s\n", static_cast<const char*>(msg.utf8_str()));
            return;
        }
        {
            std::lock_guard lock(gExpectMutex);
            if (gExpect)
            {
                gExpect->m_messages.push_back(msg);
                fprintf(stderr, "wx error (expected): %s\n", static_cast<const char*>(msg.utf8_str()));
                return;
            }
        }
        Fail("wx error logged: " + std::string(msg.utf8_str()) + " (at " + (info.filename ? info.filename : "?") +
             ":" + std::to_string(info.line) + ")");
    }
};

namespace {

// Keeps the diagnostics routed into the results even when code under test installs its own,
// and collects errors that worker threads logged before the test's result is printed.
class DiagnosticsListener : public testing::EmptyTestEventListener
{
    void OnTestStart(const testing::TestInfo&) override { Reinstall(); }
    void OnTestEnd(const testing::TestInfo&) override
    {
        wxLog::FlushActive();
        Reinstall();
    }
    void Reinstall()
    {
        if (wxTheAssertHandler != FailOnAssert)
            wxSetAssertHandler(FailOnAssert);
        if (!dynamic_cast<TestLog*>(wxLog::GetActiveTarget()))
            delete wxLog::SetActiveTarget(new TestLog());
    }
};

} // namespace

// A diagnostic that must fail the test: fails the running one, or, outside any test, makes
// the runner's exit code fail (FailedOutsideTests).
void Fail(const std::string& what)
{
    fprintf(stderr, "%s\n", what.c_str());
    if (testing::UnitTest::GetInstance()->current_test_info())
        ADD_FAILURE() << what;
    else
        ++gOutsideTests;
}

void InstallWxDiagnostics()
{
    delete wxLog::SetActiveTarget(new TestLog());
    wxSetAssertHandler(FailOnAssert);
    // Appended after the result printer: end events run in reverse order, so this listener
    // sees each test's end before its result is printed.
    testing::UnitTest::GetInstance()->listeners().Append(new DiagnosticsListener());
}

int FailedOutsideTests()
{
    wxLog::FlushActive();
    return gOutsideTests;
}

ExpectLoggedErrors::ExpectLoggedErrors()
{
    wxLog::FlushActive(); // earlier errors are not ours
    std::lock_guard lock(gExpectMutex);
    m_outer = gExpect;
    gExpect = this;
}

ExpectLoggedErrors::~ExpectLoggedErrors()
{
    wxLog::FlushActive();
    std::lock_guard lock(gExpectMutex);
    gExpect = m_outer;
}

std::vector<wxString> ExpectLoggedErrors::Messages()
{
    wxLog::FlushActive();
    std::lock_guard lock(gExpectMutex);
    return m_messages;
}

TempDir::TempDir()
{
    wxString base = wxFileName::GetTempDir() + "/lumora-test-XXXXXX";
    std::string tmpl(base.utf8_str());
    char* made = mkdtemp(tmpl.data());
    m_path = wxString::FromUTF8(made ? made : "/tmp") + "/";
}

TempDir::~TempDir()
{
    if (m_path.length() <= 5 || !m_path.Contains("lumora-test-"))
        return;
    // The web engine's processes outlive the views of a test and may still write their cache
    // into a home made here: the removal goes on until they have finished.
    const std::filesystem::path top(std::string(m_path.utf8_str()));
    std::error_code ec;
    while (std::filesystem::remove_all(top, ec) == static_cast<std::uintmax_t>(-1) &&
           ec == std::errc::directory_not_empty)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ec)
        Fail("could not remove " + top.string() + ": " + ec.message());
}

HomeScope::HomeScope()
{
    for (const char* v : {"HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
    {
        const char* old = getenv(v);
        m_saved.emplace_back(v, old ? old : "");
    }
    setenv("HOME", m_dir.Path().utf8_str(), 1);
    setenv("XDG_DATA_HOME", (m_dir.Path() + "data").utf8_str(), 1);
    setenv("XDG_STATE_HOME", (m_dir.Path() + "state").utf8_str(), 1);
    setenv("XDG_CACHE_HOME", (m_dir.Path() + "cache").utf8_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_dir.Path() + "config").utf8_str(), 1);
}

HomeScope::~HomeScope()
{
    for (auto& [k, v] : m_saved)
        setenv(k.c_str(), v.c_str(), 1);
}

Unprivileged::Unprivileged(const wxString& tree)
{
    if (geteuid() != 0)
        return;
    constexpr uid_t kNobody = 65534;
    std::error_code ec;
    const std::filesystem::path top(std::string(tree.utf8_str()));
    EXPECT_EQ(lchown(top.c_str(), kNobody, kNobody), 0) << top;
    for (auto it = std::filesystem::recursive_directory_iterator(top, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        EXPECT_EQ(lchown(it->path().c_str(), kNobody, kNobody), 0) << it->path();
    m_dropped = setegid(kNobody) == 0 && seteuid(kNobody) == 0;
    EXPECT_TRUE(m_dropped) << "could not take the ids of nobody";
}

Unprivileged::~Unprivileged()
{
    if (!m_dropped)
        return;
    EXPECT_EQ(seteuid(0), 0);
    EXPECT_EQ(setegid(0), 0);
}

bool WriteFile(const wxString& path, const std::string& bytes)
{
    wxFileName::Mkdir(wxFileName(path).GetPath(), 0755, wxPATH_MKDIR_FULL);
    std::ofstream out(std::string(path.utf8_str()), std::ios::binary);
    out << bytes;
    return out.good();
}

std::string ReadFile(const wxString& path)
{
    std::ifstream in(std::string(path.utf8_str()), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool UsePrivateMounts()
{
    static const bool done = unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return done;
}

std::string CommandOutput(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r"))
    {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

std::vector<ProcessWindow> WindowsOf(pid_t pid)
{
    std::vector<ProcessWindow> windows;
    // A window that goes away during the search ends xdotool with an X error and no list at
    // all, so such a search is made again.
    std::string found;
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        found = CommandOutput("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>&1");
        if (found.find("X Error") == std::string::npos)
            break;
        found.clear();
        usleep(50000);
    }
    std::istringstream listed(found);
    for (std::string entry; std::getline(listed, entry);)
    {
        if (entry.empty() || entry.find_first_not_of("0123456789") != std::string::npos)
            continue; // a warning of xdotool's, not a window
        const long id = std::stol(entry);
        const std::string geometry =
            CommandOutput("xdotool getwindowgeometry --shell " + std::to_string(id) + " 2>/dev/null");
        ProcessWindow w{id, 0, 0};
        std::istringstream lines(geometry);
        for (std::string line; std::getline(lines, line);)
        {
            if (line.rfind("WIDTH=", 0) == 0)
                w.width = std::stoi(line.substr(6));
            else if (line.rfind("HEIGHT=", 0) == 0)
                w.height = std::stoi(line.substr(7));
        }
        // The size the program gives a window includes the frame the window manager adds.
        int left = 0, right = 0, top = 0, bottom = 0;
        const std::string extents = CommandOutput("xprop -id " + std::to_string(id) + " _NET_FRAME_EXTENTS 2>/dev/null");
        if (const size_t at = extents.find(" = "); at != std::string::npos &&
            std::sscanf(extents.c_str() + at + 3, "%d, %d, %d, %d", &left, &right, &top, &bottom) == 4)
        {
            w.width += left + right;
            w.height += top + bottom;
        }
        if (w.width > 0)
            windows.push_back(w);
    }
    return windows;
}

ChildResult RunInChild(const std::function<std::string()>& body)
{
    ChildResult result;
    int fds[2];
    if (pipe(fds) != 0)
        return result;
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        const std::string out = body();
        size_t done = 0;
        while (done < out.size())
        {
            const ssize_t n = write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(fds[1]);
    char buffer[512];
    ssize_t n;
    while (pid > 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    if (pid > 0)
        waitpid(pid, &result.status, 0);
    return result;
}

bool FileHolds(const wxString& path, const std::string& text)
{
    return ReadFile(path).find(text) != std::string::npos;
}

bool PollUntil(const std::function<bool()>& pred, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 20)
    {
        if (pred())
            return true;
        usleep(20000);
    }
    return pred();
}

bool RunEventsUntil(const std::function<bool()>& pred, int timeoutMs)
{
    std::unique_ptr<wxEventLoop> loop;
    std::unique_ptr<wxEventLoopActivator> activate;
    if (!wxEventLoopBase::GetActive())
    {
        loop = std::make_unique<wxEventLoop>();
        activate = std::make_unique<wxEventLoopActivator>(loop.get());
    }
    wxMilliClock_t end = wxGetLocalTimeMillis().GetValue() + timeoutMs;
    bool first = true;
    while (!pred())
    {
        // A descheduled test can find a short timeout over at once; what is queued runs anyway.
        if (wxGetLocalTimeMillis().GetValue() > end && !first)
            return false;
        first = false;
        if (wxTheApp)
        {
            wxTheApp->ProcessPendingEvents();
            while (wxTheApp->Pending())
                wxTheApp->Dispatch();
            wxTheApp->Yield(true);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void WithFileSizeLimit(size_t bytes, const std::function<void()>& fn)
{
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = bytes;
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    fn();
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
}

SmallDisk::SmallDisk(const wxString& folder, size_t bytes) : m_folder(folder.fn_str())
{
    std::error_code ec;
    std::filesystem::create_directories(m_folder, ec);
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    m_mounted = UsePrivateMounts() && mount("tmpfs", m_folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        umount2(m_folder.c_str(), MNT_DETACH);
}

bool SmallDisk::Fill()
{
    if (!m_mounted)
        return false;
    const int fd = open((m_folder + "/.filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::string block(4096, 'x');
    while (write(fd, block.data(), block.size()) > 0)
    {
    }
    const bool full = errno == ENOSPC;
    // Whatever is left below a block goes too.
    while (write(fd, block.data(), 1) > 0)
    {
    }
    close(fd);
    return full;
}

void SmallDisk::Free()
{
    std::remove((m_folder + "/.filler").c_str());
}

bool KeyringIsUnlocked(std::string* why)
{
    return platform::GetCredentialStore().GetState(why) == platform::CredentialStoreState::Ready;
}

pid_t SpawnProgram(const wxString& program, const std::vector<std::string>& args, const wxString& stderrPath,
                   const std::function<bool()>& setUp)
{
    fflush(nullptr);
    // Processes the program starts (the web engine's) outlive it for a moment; they stay in its
    // process group and come back to us when it ends, so that WaitExit can wait for them too.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    pid_t pid = fork();
    if (pid == 0)
    {
        setpgid(0, 0);
        if (!stderrPath.empty())
        {
            int fd = open(stderrPath.fn_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0)
                dup2(fd, 2);
        }
        if (setUp && !setUp())
            _exit(126);
        std::string prog(program.utf8_str());
        std::vector<char*> argv{prog.data()};
        std::vector<std::string> copy = args;
        for (auto& a : copy)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(prog.c_str(), argv.data());
        _exit(127);
    }
    if (pid > 0)
        setpgid(pid, pid);
    return pid;
}

namespace {

// Waits until no process of the group is left (reaping those that came back to us), killing
// the rest after timeoutMs: files they still write would race with a test's clean-up.
void EndProcessGroup(pid_t group, int timeoutMs)
{
    for (int waited = 0; waited <= timeoutMs + 5000; waited += 20)
    {
        while (waitpid(-group, nullptr, WNOHANG) > 0)
        {
        }
        if (kill(-group, 0) != 0 && errno == ESRCH)
            return;
        if (waited == timeoutMs)
            kill(-group, SIGKILL);
        usleep(20000);
    }
}

} // namespace

int WaitExit(pid_t pid, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 20)
    {
        int st = 0;
        if (waitpid(pid, &st, WNOHANG) == pid)
        {
            EndProcessGroup(pid, 10000);
            return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        }
        usleep(20000);
    }
    return -1;
}

int StartXvfb(int dpi, pid_t& pid)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]), d = std::to_string(dpi);
        // No reset when the last client leaves: the program's display probe is alone on the
        // server for a moment, and a resetting server refuses the toolkit's connection after it.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-dpi", d.c_str(),
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 60000) > 0) // a loaded machine may take a while to start it
    {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    return number.empty() ? -1 : std::atoi(number.c_str());
}

void StopXvfb(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    if (WaitExit(pid, 10000) >= 0)
        return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

} // namespace testutil
