// The shut-down: stops the workers, saves the configuration, backs up the data files, deletes
// the program-wide objects and restarts the program when that was asked for. Also the end of
// the session (signals, logind, a lost display), which saves first and then ends the same way.
#include "shell/lifecycle.h"

#include <cstdio>
#include <cstdlib>

#include <wx/filename.h>
#include <wx/modalhook.h>

#include "app/debuglog.h"
#include "app/drivemonitor.h"
#include "app/filesets.h"
#include "app/notice.h"
#include "app/remotesupport.h"
#include "app/texts.h"
#include "app/threads.h"
#include "data/db.h"
#include "email/mailread.h"
#include "modules/modulepanels.h"
#include "platform/power.h"
#include "platform/process.h"
#include "platform/session.h"
#include "ui/bitmapbutton.h"
#include "ui/bitmapcache.h"
#include "ui/thumbnailcache.h"

namespace ending {

void RestartIfRequested(lumoraApp& app)
{
    if (!app.m_restartRequested)
        return;
    if (app.m_restartReason == "settings")
    {
        // The name we were started under keeps the product variant; never through a shell.
        // The program folder is the working folder, whatever ours was.
        if (app.argc > 0)
        {
            wxString program(app.argv[0]);
            const wxString cwd = wxGetCwd();
            if (program.Contains("/") && !program.StartsWith("/"))
                program = cwd + "/" + program; // still the name it was started under
            std::vector<wxString> argv{program, "-restart"};
            if (app.HasSwitch("-debug")) // the new run logs as this one was asked to
                argv.push_back("-debug");
            wxSetWorkingDirectory(app.m_programDir);
            platform::StartProgram(argv);
            wxSetWorkingDirectory(cwd);
        }
    }
    else if (app.m_restartReason == "update")
    {
        // Only a setup that is still there, and only through the update's own starter,
        // which checks what was downloaded before anything of it runs.
        if (!app.m_setupFilePath.empty() && wxFileName::FileExists(app.m_setupFilePath) && app.GetUpdateStarter())
            app.GetUpdateStarter()(app.m_setupFilePath);
        else
            DLOG("lumoraApp::OnExit: no setup to start");
    }
}

} // namespace ending

namespace {

// Counts the modal dialogs and message boxes open now.
class ModalCounter : public wxModalDialogHook
{
public:
    static ModalCounter& Get()
    {
        static ModalCounter counter;
        return counter;
    }
    int Open() const { return m_open; }

protected:
    int Enter(wxDialog*) override
    {
        ++m_open;
        return wxID_NONE;
    }
    void Exit(wxDialog*) override
    {
        if (m_open > 0)
            --m_open;
    }

private:
    ModalCounter() { Register(); }
    int m_open = 0;
};

} // namespace

namespace ending {

void CountModalDialogs()
{
    ModalCounter::Get();
}

void BackupDataFiles(lumoraApp& app, bool displayAlive)
{
    if (app.m_dataDir.empty())
        return;
    const wxString dbPath = gDB ? gDB->GetPath() : wxString();
    const FileCopier copier = [&](const wxString& source, const wxString& target) {
        // The open database only through SQLite, which knows what is committed.
        if (source == dbPath)
            return gDB->BackupTo(target);
        if (source.EndsWith(".db"))
            return false;
        return CopyFileVerified(source, target);
    };
    const wxString backups = app.m_dataDir + "backups/";
    if (displayAlive)
        CopyNewerFiles(kBackupRules, app.m_dataDir, backups, false, app.GetExeName(), copier);
    else // not even the busy cursor: it would talk to the lost X server
        CopyFileSet(kBackupRules, app.m_dataDir, backups, true, false, app.GetExeName(), copier);
}

// The session ends, or the display is gone: nobody is there to read a message.
static bool gNobodyToTell = false;

void EndSession(lumoraApp& app, int signal)
{
    DLOG("lumoraApp::OnAppEndSession(%d)", signal);
    gNobodyToTell = true;
    if (gConfigWriters)
        gConfigWriters->WriteAll();
    if (ModalCounter::Get().Open() > 0 || !wxApp::IsMainLoopRunning())
    {
        // A message box runs its own loop, which nothing here can end, and during the start-up
        // there is no main loop to leave yet: shut down from here and end the process, without
        // going back into the toolkit.
        const int rc = app.OnExit();
        std::fflush(nullptr);
        std::_Exit(rc);
    }
    // Closing cannot be refused now; the shut-down then runs as after Quit.
    if (wxWindow* w = app.GetMainWindow())
        w->Close(true);
    app.ExitMainLoop();
}

void TellSettingsNotSaved(lumoraApp& app)
{
    DLOG("lumoraApp::OnExit: the settings could not be saved");
    if (gNobodyToTell || !gTexts)
        return;
    ShowNotice(wxString::Format(TextOf("SETTINGS_NOT_SAVED"), gConfigWriters->GetPath()), app.GetDisplayName(),
               wxOK | wxICON_WARNING | wxSTAY_ON_TOP);
}

void SaveWithoutDisplay(lumoraApp& app)
{
    DLOG("lumoraApp: the display connection is lost");
    gNobodyToTell = true;
    if (gConfigWriters)
        gConfigWriters->WriteAll();
    BackupDataFiles(app, false);
}

} // namespace ending

int ShellLifecycle::Shutdown(lumoraApp& app)
{
    DLOG("lumoraApp::OnExit");
    platform::StopWatchingSessionEnd();
    // Nobody may keep seeing the screen once the program has ended.
    EndRemoteSupport();
    startup::EndSystemLookups();
    // Workers first, before anything they use is written or freed. A thread still running
    // after the wait is left alone; what it may still use is not torn down.
    // The thumbnails' worker is asked first, so that it ends its decode while the others stop.
    if (gThumbnailCache)
        gThumbnailCache->RequestStop();
    const bool threadsLeftRunning = ThreadManager::Get().DeleteAllThreads(3000) > 0;
    if (gThumbnailCache)
        gThumbnailCache->StopThread();
    app.WriteNow();
    // A full disk: the ini file keeps its last good version, and the user, who believes the
    // changes kept, is told that they are not.
    if (gConfigWriters && gConfigWriters->IsFileBacked() && !gConfigWriters->GetConfig()->Flush())
        ending::TellSettingsNotSaved(app);
    // No worker uses these: gone before any further volume notice could reach them.
    delete gDriveMonitor;
    gDriveMonitor = nullptr;
    app.SetDriveImportPresenter(nullptr);
    app.m_keyboardHook.Enable(false);

    if (threadsLeftRunning)
        DLOG("lumoraApp::OnExit: worker threads still running; nothing they use is deleted");
    else
    {
        app.m_pageSetup.reset();
        // No mail thread runs any more.
        MailReaderShutdown();
        delete gAdHosts;
        gAdHosts = nullptr;
        ConfigWriter::s_joinList = nullptr;
        delete gConfigWriters; // flushes the ini file
        gConfigWriters = nullptr;
    }

    // The backup is taken with the database still open, and also when a worker still runs:
    // the online backup copies what is committed and leaves an open transaction out.
    ending::BackupDataFiles(app);

    if (!threadsLeftRunning)
    {
        delete gThumbnailCache; // its worker reads the database
        gThumbnailCache = nullptr;
        delete gDB;
        gDB = nullptr;
        delete gTexts;
        gTexts = nullptr;
    }
    app.m_singleInstance.reset();
    if (!threadsLeftRunning)
    {
        bitmapButton::FreeBackgroundImages();
        bitmapCache::FreeIconPacks();
        for (bitmapCache** icons : {&gIcons48, &gIcons16, &gIcons32})
        {
            delete *icons;
            *icons = nullptr;
        }
    }

    ending::gNobodyToTell = false; // for a later start in the same process (tests)
    ending::RestartIfRequested(app);
    // Last of all, and never together with a restart.
    if (app.m_powerOffAtExit && !app.m_restartRequested)
    {
        DLOG("lumoraApp::OnExit: powering off");
        platform::RequestPowerOff();
    }
    return 0;
}
