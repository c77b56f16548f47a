// Starting the external programs the user configured, from the Apps screen and the navigation.
#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include "app/app.h"
#include "app/debuglog.h"
#include "app/execute.h"
#include "platform/files.h"
#include "platform/process.h"

bool lumoraApp::RunExternalProgram(const wxString& path, const wxString& parameters, bool startMaximized,
                                   bool useShellExecute)
{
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
    // While the program runs the user sees it alone; our window comes back when it ends.
    auto* top = dynamic_cast<wxTopLevelWindow*>(GetMainWindow());
    if (top)
        top->Iconize(true);
    const long code = wxExecute2(argv, wxFileName(path).GetPath(), wxEXEC_SYNC, nullptr, startMaximized ? 3 : 0);
    if (code == -1)
        DLOG("RunExternalProgram: could not start '%s'", path);
    else
        DLOG("RunExternalProgram: '%s' ended with %ld", path, code);
    if (top)
    {
        top->Iconize(false);
        ProcessPendingEvents();
        top->Raise();
    }
    return code != -1;
}
