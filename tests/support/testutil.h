#pragma once
// Small helpers shared by the tests.
#include <functional>
#include <ostream>
#include <sys/types.h>
#include <string>
#include <utility>
#include <vector>
#include <wx/string.h>

#include "app/notice.h"

// Failure messages show texts as text, not as lists of code points.
inline void PrintTo(const wxString& text, std::ostream* out)
{
    *out << '"' << text.utf8_string() << '"';
}

namespace testutil {

// Routes wx diagnostics into the test results: a failed wx assertion or a logged error
// (wxLogError, wxLogSysError) fails the running test; other log levels are printed. Errors
// logged on worker threads are collected at the end of each test at the latest.
void InstallWxDiagnostics();
// How many such diagnostics came while no test was running (start-up, clean-up); the runner
// fails when there were any.
int FailedOutsideTests();
// Fails the running test with what, as such a diagnostic does (outside any test, the runner).
void Fail(const std::string& what);

// While it lives, logged errors are collected here instead of failing the test: for tests
// that provoke an error on purpose. Innermost scope wins.
class ExpectLoggedErrors
{
public:
    ExpectLoggedErrors();
    ~ExpectLoggedErrors();
    ExpectLoggedErrors(const ExpectLoggedErrors&) = delete;
    ExpectLoggedErrors& operator=(const ExpectLoggedErrors&) = delete;
    // The errors logged so far (worker threads' errors are collected first).
    std::vector<wxString> Messages();

private:
    std::vector<wxString> m_messages;
    ExpectLoggedErrors* m_outer;
    friend class TestLog;
};

#ifdef LUMORA_BINARY_DIR
// The program as the build made it, started as the user starts it.
inline wxString LumoraBinary() { return wxString(LUMORA_BINARY_DIR) + "/bin/lumora"; }
#endif

// Whether the file holds text.
bool FileHolds(const wxString& path, const std::string& text);

// How long a test waits for the program it started to come up: a start next to other test
// programs can take long on a loaded machine; the waits end early when things go well.
inline constexpr int kProgramStartMs = 120000;

// A fresh folder under the build's temporary area, removed when the object goes.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    const wxString& Path() const { return m_path; } // with a trailing separator
    wxString File(const wxString& name) const { return m_path + name; }

private:
    wxString m_path;
};

// Points HOME and the XDG folders into a fresh temporary folder for one test:
// HOME=<tmp>, XDG_DATA_HOME=<tmp>data, XDG_STATE_HOME=<tmp>state, XDG_CACHE_HOME=<tmp>cache,
// XDG_CONFIG_HOME=<tmp>config. The old values come back when the object goes.
class HomeScope
{
public:
    HomeScope();
    ~HomeScope();
    wxString Path(const wxString& rel) const { return m_dir.Path() + rel; }
    // The ini file of the base product in this home.
    wxString Ini() const { return Path("data/lumora/lumora.ini"); }

private:
    TempDir m_dir;
    std::vector<std::pair<std::string, std::string>> m_saved;
};

// Collects the user notices (message boxes) instead of showing them, answering OK
// (support/noticecatcher.cpp: tests of src/app and above).
class NoticeCatcher
{
public:
    NoticeCatcher();
    ~NoticeCatcher();
    std::vector<wxString> messages;

private:
    NoticeHandler m_old;
};

// Runs the rest of a scope as an ordinary user, so that file permissions apply even when the
// tests run as root (as in CI): as root it hands the folder tree to "nobody" and takes that
// user's ids until the object goes; otherwise it changes nothing.
class Unprivileged
{
public:
    explicit Unprivileged(const wxString& tree);
    ~Unprivileged();
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;
    bool Dropped() const { return m_dropped; }

private:
    bool m_dropped = false;
};

// Writes a file with the given bytes; creates missing parent folders.
bool WriteFile(const wxString& path, const std::string& bytes);
std::string ReadFile(const wxString& path);
// What a test's fixed shell command line prints on stdout (popen); empty when it cannot run.
std::string CommandOutput(const std::string& command);

// From here on, mounts made by this thread and the programs it starts are the process's own:
// the rest of the machine never sees them, and they go with the process. Call it on the main
// thread (whose view /proc/self shows). Needs root; false where it cannot be done.
bool UsePrivateMounts();

// Runs fn while writes beyond `bytes` into any file fail as on a full disk (the file-size
// limit, with its signal ignored); both come back afterwards.
void WithFileSizeLimit(size_t bytes, const std::function<void()>& fn);

// A small disk of its own at folder (created when missing) for the object's life: a tmpfs of
// `bytes` in this process's private mount namespace, where one can be made (root);
// IsMounted() says whether it was. Fill() takes up every free byte, as a full disk does;
// Free() gives them back.
class SmallDisk
{
public:
    SmallDisk(const wxString& folder, size_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool IsMounted() const { return m_mounted; }
    bool Fill();
    void Free();

private:
    std::string m_folder;
    bool m_mounted = false;
};

// Whether the system's password store answers without a prompt; why says what is missing.
// Tests that need the keyring check it first and fail at once, instead of waiting for a
// prompt nobody answers.
bool KeyringIsUnlocked(std::string* why);

// Runs body in a forked copy of this process and gives back what it returned, with the
// child's wait status (a child may end itself with a signal, e.g. to stand for a kill). The
// child never returns into the test: it ends with _exit.
struct ChildResult
{
    std::string output;
    int status = 0;
};
ChildResult RunInChild(const std::function<std::string()>& body);

// Starts a private Xvfb (1280x800) with the given DPI on a free display; its number, or -1.
// The caller ends it with StopXvfb.
int StartXvfb(int dpi, pid_t& pid);

// Ends an Xvfb of StartXvfb: SIGTERM, and SIGKILL when it is still there after 10 s.
void StopXvfb(pid_t pid);

// Polls pred() without running the event loop (for a process or file of another program) until
// it holds or the timeout passes; true when it held.
bool PollUntil(const std::function<bool()>& pred, int timeoutMs);

// Runs the event loop until pred() holds or the timeout passes; true when it held. The events
// queued so far are handled even when the timeout is over before the first look. The default
// is for things that should happen: it ends when they do, so only a fault waits it out, and it
// is long enough for a sanitizer build on a loaded two-core machine.
bool RunEventsUntil(const std::function<bool()>& pred, int timeoutMs = 60000);

// Starts program with args as a child process. Its stderr goes to stderrPath when one is
// given; setUp runs in the child just before exec (false ends the child with code 126).
pid_t SpawnProgram(const wxString& program, const std::vector<std::string>& args,
                   const wxString& stderrPath = wxString(), const std::function<bool()>& setUp = nullptr);
// A visible top-level window of a started program, with its size.
struct ProcessWindow
{
    long id;
    int width, height;
};
// The visible top-level windows of the process pid, as xdotool finds them on the display.
std::vector<ProcessWindow> WindowsOf(pid_t pid);
// The child's exit code, 128 + its signal, or -1 when it has not ended within the time. Once
// it has ended, the processes it left in its group are waited for (killed after 10 s).
int WaitExit(pid_t pid, int timeoutMs);

} // namespace testutil
