#include "platform/process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gio/gio.h>
#include <wx/filename.h>
#include <wx/process.h>
#include <wx/utils.h>

namespace platform {

namespace {

// The threads that wait for started programs. Each waits on its program's pidfd and on the
// stop pipe, which StopWatchingPrograms writes to; it then waits until all have left.
struct Watchers
{
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
    int stopPipe[2] = {-1, -1}; // made with the first watcher after a stop
};

Watchers& TheWatchers()
{
    static Watchers* watchers = new Watchers; // threads may outlive static destruction
    return *watchers;
}

// Blocks until pid ends (its exit code, or 128 + signal) or the stop pipe is written
// (nullopt-like -2: the program was left unwatched).
int WaitForEnd(pid_t pid, int stopFd)
{
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0)
    {
        pollfd fds[2] = {{pidfd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        int n;
        do
            n = poll(fds, 2, -1);
        while (n < 0 && errno == EINTR);
        close(pidfd);
        if (!(fds[0].revents & POLLIN))
            return -2;
    }
    int status = 0;
    pid_t done;
    do
        done = waitpid(pid, &status, 0);
    while (done < 0 && errno == EINTR);
    if (done == pid && WIFEXITED(status))
        return WEXITSTATUS(status);
    if (done == pid && WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

void StopWatchingPrograms()
{
    Watchers& w = TheWatchers();
    std::unique_lock<std::mutex> lock(w.mutex);
    if (w.stopPipe[1] < 0)
        return;
    const char byte = 1;
    [[maybe_unused]] ssize_t written = write(w.stopPipe[1], &byte, 1); // never read: wakes them all
    // A watcher ends within moments of the write; one stuck in onEnd is not waited for forever.
    w.ended.wait_for(lock, std::chrono::seconds(5), [&w] { return w.running == 0; });
    if (w.running == 0)
    {
        close(w.stopPipe[0]);
        close(w.stopPipe[1]);
        w.stopPipe[0] = w.stopPipe[1] = -1;
    }
}

int WatchedProgramCount()
{
    Watchers& w = TheWatchers();
    std::lock_guard<std::mutex> lock(w.mutex);
    return w.running;
}

static LaunchRecorder& Recorder()
{
    static LaunchRecorder recorder;
    return recorder;
}

LaunchRecorder SetLaunchRecorder(LaunchRecorder recorder)
{
    auto old = Recorder();
    Recorder() = std::move(recorder);
    return old;
}

long StartProgram(const std::vector<wxString>& argv, wxProcess* onEnd)
{
    if (argv.empty() || argv[0].empty())
        return 0;
    if (Recorder())
    {
        // A recorded program "ends" at once, so whoever waits for it is told.
        long pid = Recorder()(argv, false);
        if (onEnd && pid > 0)
            onEnd->OnTerminate(static_cast<int>(pid), 0);
        return pid;
    }
    std::vector<const wchar_t*> args;
    for (const wxString& a : argv)
        args.push_back(a.wc_str());
    args.push_back(nullptr);
    return wxExecute(args.data(), wxEXEC_ASYNC, onEnd);
}

long SpawnProgram(const std::vector<wxString>& argv, const wxString& folder, std::function<void(int)> onEnd,
                  int* error)
{
    if (error)
        *error = 0;
    if (argv.empty() || argv[0].empty())
    {
        if (error)
            *error = ENOENT;
        return -1;
    }
    if (Recorder())
    {
        const long pid = Recorder()(argv, false);
        if (pid <= 0)
            return -1;
        if (onEnd)
            onEnd(0);
        return pid;
    }
    std::vector<wxCharBuffer> bytes;
    for (const wxString& a : argv)
        bytes.push_back(a.fn_str());
    std::vector<char*> args;
    for (wxCharBuffer& b : bytes)
        args.push_back(b.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Our descriptors (database, sockets, logs) stay ours.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    const wxCharBuffer where = folder.fn_str();
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, where.data());
    // The program starts with default signal handling and nothing blocked, whatever we changed.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    // glibc reports a failed exec (missing file, no rights, bad folder) here, not as an exit code.
    const int failed = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
    {
        if (error)
            *error = failed;
        return -1;
    }
    // Reaped here only: the toolkit and GLib wait for their own children by pid.
    Watchers& w = TheWatchers();
    int stopFd;
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        if (w.stopPipe[0] < 0 && pipe2(w.stopPipe, O_CLOEXEC) != 0)
            w.stopPipe[0] = w.stopPipe[1] = -1;
        stopFd = w.stopPipe[0];
        ++w.running;
    }
    std::thread([pid, stopFd, onEnd = std::move(onEnd), &w] {
        const int code = WaitForEnd(pid, stopFd);
        std::lock_guard<std::mutex> lock(w.mutex);
        // Under the lock, so StopWatchingPrograms returns only after a call under way.
        if (code != -2 && onEnd)
            onEnd(code);
        --w.running;
        w.ended.notify_all();
    }).detach();
    return pid;
}

bool OpenWithDefaultProgram(const wxString& pathOrUri)
{
    if (pathOrUri.empty())
        return false;
    if (Recorder())
        return Recorder()({pathOrUri}, true) != 0;
    wxString uri = pathOrUri;
    if (wxFileName(pathOrUri).IsAbsolute() || wxFileName::Exists(pathOrUri))
    {
        char* u = g_filename_to_uri(wxFileName(pathOrUri).GetAbsolutePath().fn_str(), nullptr, nullptr);
        if (!u)
            return false;
        uri = wxString::FromUTF8(u);
        g_free(u);
    }
    GError* error = nullptr;
    const bool ok = g_app_info_launch_default_for_uri(uri.utf8_str(), nullptr, &error);
    g_clear_error(&error);
    return ok;
}

bool IsOpenableLink(const wxString& url)
{
    const wxString scheme = url.BeforeFirst(':').Lower();
    if (scheme.length() == url.length())
        return false; // no scheme at all
    // Control characters have no place in an address; the handler would see them verbatim.
    for (wxUniChar c : url)
        if (c < 0x20 || c == 0x7f)
            return false;
    if (scheme == "mailto")
        return url.length() > 7;
    return (scheme == "http" || scheme == "https") && url.Mid(scheme.length()).StartsWith("://") &&
           url.length() > scheme.length() + 3;
}

bool OpenLink(const wxString& url)
{
    if (!IsOpenableLink(url))
        return false;
    if (Recorder())
        return Recorder()({url}, true) != 0;
    GError* error = nullptr;
    const bool ok = g_app_info_launch_default_for_uri(url.utf8_str(), nullptr, &error);
    g_clear_error(&error);
    return ok;
}

} // namespace platform
