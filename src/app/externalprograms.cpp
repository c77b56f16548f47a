// Starting the external programs the user configured, from the Apps screen and the navigation.
#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/process.h>
#include <wx/toplevel.h>

#include "app/app.h"
#include "app/debuglog.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

// Restores the main window when the started program ends.
class RestoreOnExit : public wxProcess
{
public:
    void OnTerminate(int pid, int status) override
    {
        if (auto* top = wxDynamicCast(wxGetApp().GetMainWindow(), wxTopLevelWindow))
        {
            top->Iconize(false);
            top->Raise();
        }
        delete this;
    }
};

} // namespace

bool lumoraApp::RunExternalProgram(const wxString& path, const wxString& parameters, bool startMaximized,
                                   bool useShellExecute)
{
    auto* top = wxDynamicCast(GetMainWindow(), wxTopLevelWindow);
    const bool runnable = wxFileName::FileExists(path) && platform::HasAccess(path, platform::ACCESS_EXECUTE);
    if (useShellExecute && !runnable)
    {
        // A document: the desktop's program for its type opens it.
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
    auto* watcher = new RestoreOnExit();
    if (top)
        top->Iconize(true);
    long pid = platform::StartProgram(argv, watcher);
    if (pid <= 0)
    {
        DLOG("RunExternalProgram: could not start '%s'", path);
        if (top)
            top->Iconize(false);
        delete watcher; // no process was started, so nothing will end
        return false;
    }
    return true;
}
