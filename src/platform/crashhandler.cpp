#include "platform/crashhandler.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kMaxFrames = 64;

// Set once before the handlers go in; the handler only reads them.
char g_markerPath[4096];
char g_backtracePath[4096];
bool g_installed = false;

void WriteText(int fd, const char* text)
{
    size_t left = std::strlen(text);
    while (left > 0)
    {
        const ssize_t n = ::write(fd, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

// Decimal digits without the C library's formatting, which is not signal-safe.
void WriteNumber(int fd, long value)
{
    char buf[24];
    int pos = sizeof buf;
    buf[--pos] = '\0';
    const bool negative = value < 0;
    unsigned long v = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do
    {
        buf[--pos] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0 && pos > 1);
    if (negative && pos > 0)
        buf[--pos] = '-';
    WriteText(fd, buf + pos);
}

const char* SignalName(int signo)
{
    switch (signo)
    {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

void WriteFrames(int fd)
{
    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    ::backtrace_symbols_fd(frames, count, fd);
}

void OnFatalSignal(int signo, siginfo_t* info, void*)
{
    const int marker = ::open(g_markerPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (marker >= 0)
        ::close(marker);
    const int fd = ::open(g_backtracePath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0)
    {
        WriteText(fd, "Crash: ");
        WriteText(fd, SignalName(signo));
        WriteText(fd, " (");
        WriteNumber(fd, signo);
        WriteText(fd, "), code ");
        WriteNumber(fd, info ? info->si_code : 0);
        WriteText(fd, ", time ");
        WriteNumber(fd, static_cast<long>(::time(nullptr)));
        WriteText(fd, ", thread ");
        WriteNumber(fd, static_cast<long>(::gettid()));
        WriteText(fd, "\n");
        WriteFrames(fd);
        ::close(fd);
    }
    // Put the default action back and let the signal through: it ends the process as it
    // would have without us (with a core file where the system keeps them). SA_RESETHAND is
    // not enough: a handler installed later in front of ours (a script engine's) calls us
    // directly with the signal blocked, and a fault would then repeat for ever.
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(signo, &dfl, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signo);
    ::pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(signo);
}

bool CopyPath(char* to, size_t size, const wxString& from)
{
    const wxCharBuffer bytes = from.fn_str();
    if (!bytes.data() || std::strlen(bytes.data()) >= size)
        return false;
    std::strcpy(to, bytes.data());
    return true;
}

} // namespace

bool InstallCrashHandler(const wxString& markerPath, const wxString& backtracePath)
{
    if (!CopyPath(g_markerPath, sizeof g_markerPath, markerPath) ||
        !CopyPath(g_backtracePath, sizeof g_backtracePath, backtracePath))
        return false;
    // The first backtrace loads the unwinder; that must not happen inside the handler.
    void* frame[1];
    ::backtrace(frame, 1);

    static char* altStack = nullptr;
    if (!altStack)
    {
        const size_t size = 64 * 1024;
        altStack = static_cast<char*>(std::malloc(size));
        if (!altStack)
            return false;
        stack_t ss = {};
        ss.ss_sp = altStack;
        ss.ss_size = size;
        if (::sigaltstack(&ss, nullptr) != 0)
            return false;
    }
    struct sigaction sa = {};
    sa.sa_sigaction = OnFatalSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    bool ok = true;
    for (int s : kFatalSignals)
        ok = ::sigaction(s, &sa, nullptr) == 0 && ok;
    g_installed = ok;
    return ok;
}

bool IsCrashHandlerInstalled()
{
    return g_installed;
}

bool WriteBacktraceNow(const wxString& path, const wxString& headline)
{
    const int fd = ::open(path.fn_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    WriteText(fd, (headline + "\n").utf8_str());
    WriteFrames(fd);
    return ::close(fd) == 0;
}

} // namespace platform
