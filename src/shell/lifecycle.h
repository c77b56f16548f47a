#pragma once
// The start-up and shut-down sequences of the running program.
#include <functional>

#include "app/app.h"

class ShellLifecycle : public AppLifecycle
{
public:
    bool Startup(lumoraApp& app) override;
    int Shutdown(lumoraApp& app) override;
};

// Start-up steps in their binding order. Each returns false only where the program must end.
namespace startup {
void SelectVariant(lumoraApp& app);                 // 1
void SetFixedValues(lumoraApp& app);                // 2
void SetUpFramework(lumoraApp& app);                // 3
void FindFolders(lumoraApp& app);                   // 4
void StartDebugLog(lumoraApp& app);                 // 5
void InstallCrashReporter(lumoraApp& app);          // 6
void CreateEarlyServices(lumoraApp& app);           // 7
void RegisterFileSystemHandlers(lumoraApp& app);    // 8
void CreateIconsAndThumbnails(lumoraApp& app);      // 9
void FillExtensionLists(lumoraApp& app);            // 10
void ReadOsVersion(lumoraApp& app);                 // 11
bool CheckSingleInstance(lumoraApp& app);           // 12
void CopyFileSets(lumoraApp& app);                  // 13
void OpenConfiguration(lumoraApp& app);             // 14
void PutMemoryFiles(lumoraApp& app);                // 15
void LoadTextsAndSettings(lumoraApp& app);          // 16
void ApplySettingsFixUps(lumoraApp& app);           // 17
void RegisterVirtualRoots(lumoraApp& app);          // 18
void StartOpeningDatabase(lumoraApp& app);          // 20, on a thread
bool CheckOsVersion(lumoraApp& app);                // 21
void CreateFonts(lumoraApp& app);                   // 22
void FinishOpeningDatabase(lumoraApp& app);         // 20, then: gDB, and the user told of a fault
void ShowSplash(lumoraApp& app);                    // 23
void ReadApplicationSettings(lumoraApp& app);       // 24
void CreateMainWindow(lumoraApp& app);              // 25
void WatchDrives(lumoraApp& app);                   // 25, then: the drive monitor
void SetKeyHook(lumoraApp& app);                    // 26
void AskPrivacyQuestion(lumoraApp& app);            // 27
void StartWorkerThreads(lumoraApp& app);            // 28
// 3 and 19, run from 28 once the window has drawn: the system's proxy asked on a thread, whose
// answer ApplyProxy takes (waiting for it); whenAnswered then runs on the GUI thread.
void StartSystemLookups(lumoraApp& app, std::function<void()> whenAnswered = nullptr);
void ApplyProxy(lumoraApp& app);
// Before a transfer that may come ahead of the answer: takes it now unless it was taken.
void EnsureProxyApplied(lumoraApp& app);
// At the end: a look-up still running is waited for.
void EndSystemLookups();
void WarnSmallScreen(lumoraApp& app);               // 29
void WarnSettingsNotKept(lumoraApp& app);           // 29, an ini that cannot be written
void ApplyLastSettings(lumoraApp& app);             // 30
void ForceCrashIfAsked(lumoraApp& app);             // 31

// The file whose lock the running instance holds.
wxString InstanceLockPath(const lumoraApp& app);

// Where stored window placements must fit: the union of the displays.
wxRect StoredWindowArea(const lumoraApp& app);

// After the main window is shown: offers the report of a crash in the last run.
void OfferCrashReportIfCrashed(lumoraApp& app);

// How long a restarted instance waits for the old one to let go of the instance lock.
extern int gRestartWaitMs;
// How long the splash holds the start-up (its own timeout closes it a little earlier).
extern int gSplashPauseMs;
} // namespace startup

namespace ending {
// Copies the ini file and the database into the data folder's "backups" folder when they are
// newer than their copies there (the database through SQLite's online backup, checked before
// it replaces the copy; never a database that was found damaged).
void BackupDataFiles(lumoraApp& app, bool displayAlive = true);
// The session ends (a signal or logind): every configuration writer writes now, then the
// main window closes without questions and the shut-down runs as after Quit.
void EndSession(lumoraApp& app, int signal);
// Starts what the restart reason asks for: the program again with "-restart" from the
// program folder ("settings"), or the checked setup when it is still there ("update").
void RestartIfRequested(lumoraApp& app);
// From now on the session's end knows whether a message box is open.
void CountModalDialogs();
// The X connection is gone: settings and backup are written; no window may be touched.
void SaveWithoutDisplay(lumoraApp& app);
// The ini file could not be written at the end: the user is told, unless the session is
// ending or the display is gone.
void TellSettingsNotSaved(lumoraApp& app);
} // namespace ending
