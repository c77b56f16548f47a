// Starting the external programs the user configured, from the Apps screen and the navigation.
#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "app/app.h"
#include "app/debuglog.h"
#include "app/desktopentry.h"
#include "app/execute.h"
#include "app/texts.h"
#include "platform/files.h"
#include "platform/process.h"

bool lumoraApp::RunExternalProgram(const wxString& path, const wxString& parameters, bool startMaximized,
                                   bool useShellExecute)
{
    if (useShellExecute && path.Lower().EndsWith(".desktop"))
    {
        // An installed application's launcher: its program is started here, not handed to the
        // desktop, so that we know when it ends.
        DesktopEntry entry;
        if (!ReadDesktopEntry(path, gTexts ? gTexts->GetLanguageCode() : wxString(), entry) ||
            !IsDesktopEntryRunnable(entry))
        {
            DLOG("RunExternalProgram: the launcher '%s' names no installed program", path);
            return false;
        }
        return RunProgramAndWait(entry.argv, entry.folder, startMaximized);
    }
    const bool runnable = wxFileName::FileExists(path) && platform::HasAccess(path, platform::ACCESS_EXECUTE);
    if (useShellExecute && !runnable)
    {
        // A document: the desktop's program for its type opens it. Such a start hands the
        // file to a program that may already run, so there is no end to wait for.
        if (platform::OpenWithDefaultProgram(path))
            return true;
        DLOG("RunExternalProgram: no program opens '%s'", path);
        return false;
    }
    if (!runnable)
    {
        // Started anyway, it would fail only in the child, after we had reported success.
        DLOG("RunExternalProgram: '%s' is not a program that can be run", path);
        return false;
    }
    std::vector<wxString> argv{path};
    for (const wxString& a : wxCmdLineParser::ConvertStringToArgs(parameters, wxCMD_LINE_SPLIT_UNIX))
        argv.push_back(a);
    return RunProgramAndWait(argv, wxString(), startMaximized);
}

bool lumoraApp::RunProgramAndWait(const std::vector<wxString>& argv, const wxString& folder, bool startMaximized)
{
    const wxString program = argv.empty() ? wxString() : FindInstalledProgram(argv[0]);
    if (program.empty())
    {
        DLOG("RunExternalProgram: '%s' is not an installed program", argv.empty() ? wxString() : argv[0]);
        return false;
    }
    std::vector<wxString> args = argv;
    args[0] = program;
    // While the program runs the user sees it alone; our window comes back when it ends.
    auto* top = dynamic_cast<wxTopLevelWindow*>(GetMainWindow());
    if (top)
        top->Iconize(true);
    const wxString cwd = folder.empty() ? wxFileName(program).GetPath() : folder;
    const long code = wxExecute2(args, cwd, wxEXEC_SYNC, nullptr, startMaximized ? kShowMaximized : 0);
    if (code == -1)
        DLOG("RunExternalProgram: could not start '%s'", program);
    else
        DLOG("RunExternalProgram: '%s' ended with %ld", program, code);
    if (top)
    {
        top->Iconize(false);
        ProcessPendingEvents();
        top->Raise();
    }
    return code != -1;
}
