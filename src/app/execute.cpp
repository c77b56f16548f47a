#include "app/execute.h"

#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>

#include <wx/app.h>
#include <wx/cmdline.h>
#include <wx/evtloop.h>
#include <wx/log.h>
#include <wx/process.h>
#include <wx/utils.h>

#include "app/debuglog.h"
#include "platform/process.h"
#include "platform/windowstate.h"

namespace {

// Shared between the waiting caller and the thread that sees the program end.
struct Run
{
    std::atomic<bool> ended{false};
    std::atomic<int> exitCode{-1};
    std::atomic<long> pid{0};
};

wxString CommandText(const std::vector<wxString>& argv)
{
    wxString text;
    for (const wxString& a : argv)
        text << (text.empty() ? "" : " ") << a;
    return text;
}

} // namespace

long wxExecute2(const std::vector<wxString>& argv, const wxString& folder, int flags, wxProcess* handler,
                int showCommand)
{
    if (argv.empty() || argv[0].empty())
        return 0;
    const bool sync = (flags & wxEXEC_SYNC) != 0;
    auto run = std::make_shared<Run>();
    std::function<void(int)> onEnd;
    if (sync)
        onEnd = [run](int code) {
            run->exitCode = code;
            run->ended = true;
            wxWakeUpIdle();
        };
    else if (handler)
        onEnd = [handler, run](int code) {
            // The pid is stored before the GUI thread gets to the call.
            if (wxTheApp)
                wxTheApp->CallAfter([handler, run, code] { handler->OnTerminate(static_cast<int>(run->pid), code); });
        };
    int error = 0;
    const long pid = platform::SpawnProgram(argv, folder, std::move(onEnd), &error);
    if (pid <= 0)
    {
        const wxString command = CommandText(argv);
        DLOG("wxExecute2: '%s' did not start (error %d)", command, error);
        errno = error;
        wxLogSysError("Execution of command '%s' failed", command);
        return sync ? -1 : 0;
    }
    run->pid = pid;
    if (!sync)
        return pid;

    // Our windows stay painted and their timers run, but take no input until the program ends.
    wxBusyCursor busy;
    wxWindowDisabler disabled;
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    // X programs choose their own window size: a maximized start is asked of the window manager
    // once the program's first window is there.
    bool maximize = showCommand == kShowMaximized;
    while (!run->ended)
    {
        if (maximize && platform::MaximizeWindowOfProcess(pid))
            maximize = false;
        loop.DispatchTimeout(50);
        if (wxTheApp)
            wxTheApp->ProcessPendingEvents();
    }
    return run->exitCode;
}

long wxExecute2(const wxString& command, const wxString& folder, int flags, wxProcess* handler, int showCommand)
{
    const bool sync = (flags & wxEXEC_SYNC) != 0;
    if (command.StartsWith("WX_DDE#"))
    {
        const wxString document = command.Mid(7).BeforeFirst('#');
        const wxArrayString parts = wxCmdLineParser::ConvertStringToArgs(document, wxCMD_LINE_SPLIT_UNIX);
        const bool opened = !parts.empty() && platform::OpenWithDefaultProgram(parts[0]);
        if (!opened)
            DLOG("wxExecute2: nothing opens '%s'", document);
        return opened ? (sync ? 0 : -1) : (sync ? -1 : 0);
    }
    std::vector<wxString> argv;
    for (const wxString& a : wxCmdLineParser::ConvertStringToArgs(command, wxCMD_LINE_SPLIT_UNIX))
        argv.push_back(a);
    return wxExecute2(argv, folder, flags, handler, showCommand);
}
