// The crash handler in a child process: a fault leaves the marker and a report, and the
// process still ends by its signal, also when another handler was installed in front of ours
// later and calls it directly (as the web engine's script runtime does).
#include <gtest/gtest.h>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/ffile.h>
#include <wx/filename.h>

#include "platform/crashhandler.h"
#include "support/testutil.h"

namespace {

struct sigaction g_previous[NSIG];

// Handles nothing itself and hands every signal to the handler it found, on the current stack.
void ChainingHandler(int signo, siginfo_t* info, void* context)
{
    const struct sigaction& previous = g_previous[signo];
    if (previous.sa_flags & SA_SIGINFO)
        previous.sa_sigaction(signo, info, context);
    else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN)
        previous.sa_handler(signo);
}

void InstallChainingHandler(int signo)
{
    struct sigaction sa = {};
    sa.sa_sigaction = ChainingHandler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO;
    sigaction(signo, &sa, &g_previous[signo]);
}

enum class Fault { BadAddress, Abort };

struct Case
{
    const char* name;
    Fault fault;
    bool chained;
    int signo;
    const char* headline;
};

} // namespace

TEST(CrashHandler, FaultWritesReportAndEndsTheProcess)
{
    const Case cases[] = {
        {"bad address", Fault::BadAddress, false, SIGSEGV, "Crash: SIGSEGV (11)"},
        {"bad address behind another handler", Fault::BadAddress, true, SIGSEGV, "Crash: SIGSEGV (11)"},
        {"abort", Fault::Abort, false, SIGABRT, "Crash: SIGABRT (6)"},
        {"abort behind another handler", Fault::Abort, true, SIGABRT, "Crash: SIGABRT (6)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        testutil::TempDir dir;
        const wxString marker = dir.File("lumora-lock");
        const wxString report = dir.File("backtrace.txt");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            if (!platform::InstallCrashHandler(marker, report))
                _exit(90);
            if (c.chained)
                InstallChainingHandler(c.signo);
            if (c.fault == Fault::BadAddress)
                *reinterpret_cast<volatile int*>(std::uintptr_t{16}) = 1;
            else
                std::abort();
            _exit(91);
        }
        int status = 0;
        pid_t ended = 0;
        // A handler that lets the fault repeat would spin for ever: give it a generous minute.
        for (int waited = 0; waited < 60000 && ended == 0; waited += 20)
        {
            ended = waitpid(child, &status, WNOHANG);
            if (ended == 0)
                usleep(20000);
        }
        if (ended == 0)
        {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "the process did not end after the fault";
            continue;
        }
        ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        EXPECT_EQ(WTERMSIG(status), c.signo);
        EXPECT_TRUE(wxFileName::FileExists(marker));
        wxString text;
        wxFFile file(report, "r");
        ASSERT_TRUE(file.IsOpened());
        ASSERT_TRUE(file.ReadAll(&text));
        EXPECT_TRUE(text.StartsWith(c.headline)) << text.ToStdString();
    }
}
