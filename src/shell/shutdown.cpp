// The shut-down: saves the configuration, deletes the program-wide objects in reverse order
// of their creation and restarts the program when that was asked for.
#include "shell/lifecycle.h"


#include "app/debuglog.h"
#include "app/drivemonitor.h"
#include "platform/power.h"
#include "platform/process.h"
#include "app/texts.h"
#include "app/threads.h"
#include "data/db.h"
#include "modules/modulepanels.h"
#include "ui/bitmapbutton.h"
#include "ui/bitmapcache.h"
#include "ui/thumbnailcache.h"

namespace {

void RestartIfRequested(lumoraApp& app)
{
    if (!app.m_restartRequested || app.m_restartReason != "settings")
        return; // an update restart comes with the update installer
    // The name we were started under keeps the product variant; never through a shell.
    if (app.argc > 0)
        platform::StartProgram({wxString(app.argv[0]), "-restart"});
}

} // namespace

int ShellLifecycle::Shutdown(lumoraApp& app)
{
    DLOG("lumoraApp::OnExit");
    // Workers first, before anything they use is written or freed. A thread still running
    // after the wait is left alone; what it may still use (the database) is not torn down.
    const bool threadsLeftRunning = ThreadManager::Get().DeleteAllThreads(3000) > 0;
    if (gThumbnailCache)
        gThumbnailCache->StopThread();
    app.WriteNow();
    // No worker uses these: gone before any further volume notice could reach them.
    delete gDriveMonitor;
    gDriveMonitor = nullptr;
    app.SetDriveImportPresenter(nullptr);
    app.m_keyboardHook.Enable(false);

    if (threadsLeftRunning)
    {
        // Nothing a still-running worker can reach is deleted: not the database, the texts,
        // the configuration or the log. The settings are saved all the same, and the process
        // then ends without tearing anything down (lumoraApp::OnExit).
        DLOG("lumoraApp::OnExit: worker threads still running; nothing they use is deleted");
        if (gConfigWriters && gConfigWriters->GetConfig())
            gConfigWriters->GetConfig()->Flush();
    }
    else
    {
        delete gThumbnailCache;
        gThumbnailCache = nullptr;
        delete gDB;
        gDB = nullptr;
        delete gTexts;
        gTexts = nullptr;
        delete gAdHosts;
        gAdHosts = nullptr;
        for (bitmapCache** icons : {&gIcons48, &gIcons16, &gIcons32})
        {
            delete *icons;
            *icons = nullptr;
        }
        bitmapButton::FreeBackgroundImages();

        ConfigWriter::s_joinList = nullptr;
        delete gConfigWriters; // flushes the ini file
        gConfigWriters = nullptr;
    }

    RestartIfRequested(app);
    app.m_singleInstance.reset();
    // Last of all, and never together with a restart.
    if (app.m_powerOffAtExit && !app.m_restartRequested)
    {
        DLOG("lumoraApp::OnExit: powering off");
        platform::RequestPowerOff();
    }
    return 0;
}
