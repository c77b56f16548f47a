// The start-up: builds the running system in a fixed order. Later steps rely on earlier ones
// (the variant names the files, the folders hold the log, ini and database, the texts come
// before any message), so a step of Startup() never moves before what it relies on. Work that
// needs no window runs on threads of its own while the GUI thread goes on.
#include "shell/lifecycle.h"

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <utility>

#include <wx/display.h>
#include <wx/filename.h>
#include <wx/fs_arc.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/splash.h>
#include <wx/stdpaths.h>
#include <wx/sysopt.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "app/autoupdate.h"
#include "app/crashreport.h"
#include "app/debuglog.h"
#include "app/drivemonitor.h"
#include "app/filekinds.h"
#include "app/httpdownload.h"
#include "app/filesets.h"
#include "app/notice.h"
#include "app/passwords.h"
#include "app/resources.h"
#include "app/sysutils.h"
#include "app/texts.h"
#include "app/virtualroots.h"
#include "data/crcfill.h"
#include "data/db.h"
#include "data/dbfs.h"
#include "modules/modulepanels.h"
#include "platform/crashhandler.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/locale.h"
#include "media/streamcheck.h"
#include "platform/paths.h"
#include "platform/proxy.h"
#include "platform/session.h"
#include "platform/widgets.h"
#include "shell/driveimport.h"
#include "shell/mainframe.h"
#include "ui/accessiblenames.h"
#include "ui/bitmapbutton.h"
#include "ui/bitmapcache.h"
#include "ui/cursorqueries.h"
#include "ui/frontwindows.h"
#include "ui/htmlmessage.h"
#include "ui/richtooltip.h"
#include "ui/screenblur.h"
#include "ui/imageroutines.h"
#include "settings/emailpresets.h"
#include "ui/thumbnailcache.h"

namespace startup {

int gRestartWaitMs = 10000;
int gSplashPauseMs = 5000;

void SelectVariant(lumoraApp& app)
{
    app.SelectVariant(app.argc > 0 ? wxString(app.argv[0]) : wxString());
}

void SetFixedValues(lumoraApp& app)
{
    gQuestionIcon = wxICON_QUESTION;
    gEmailPresetCount = CountEmailPresets();
    app.m_portable = false;
    app.m_powerOffAtExit = false;
    app.m_restartRequested = false;
    app.m_debugLogOn = false;
}

void SetUpFramework(lumoraApp& app)
{
    app.m_programDir = platform::ProgramDir();
    {
        wxLogNull quiet; // an unsupported system locale is not worth a message
        platform::SetUpLocale(app.m_programDir + "locale");
    }
    wxInitAllImageHandlers();
    // Overlaps the steps up to the first font; after the locale, by which fontconfig reads its
    // numbers.
    platform::StartFontSetUp();
    app.m_versionText = "2.2.6.1";
    app.m_versionCode = "02020601";
    app.m_lastKnownVersion = app.m_versionCode;
    app.SetAppName(app.GetDisplayName());
    app.SetAppDisplayName(app.GetDisplayName());
    app.m_titleText = app.GetDisplayName() + " " + app.m_versionText;
}

// The system's proxy, asked on a thread of its own; ApplyProxy takes the answer.
static std::future<std::string> gSystemProxy;
static bool gProxyApplied = false; // since the last look-up began; GUI thread only
static std::function<void()> gWhenProxyAnswered; // GUI thread only

static void TakeProxyAnswer()
{
    if (std::function<void()> then = std::exchange(gWhenProxyAnswered, nullptr))
        then();
}

void StartSystemLookups(lumoraApp& app, std::function<void()> whenAnswered)
{
    // GIO's proxy resolver loads GIO's modules, dconf and a bus connection, and may ask a
    // service; the GUI thread need not wait for it. The thread hands over nothing but the
    // answer: whenAnswered stays on the GUI thread.
    gProxyApplied = false;
    platform::LoadProxyResolver(); // here, not on the thread: see there
    gWhenProxyAnswered = std::move(whenAnswered);
    const bool tell = static_cast<bool>(gWhenProxyAnswered);
    gSystemProxy = std::async(std::launch::async, [url = app.ProxyProbeUrl(), tell] {
        std::string proxy = platform::ProxyForUrl(url);
        if (tell && wxTheApp)
            wxTheApp->CallAfter(&TakeProxyAnswer);
        return proxy;
    });
}

void EndSystemLookups()
{
    // The thread may still queue its notice to the application object: it ends first.
    gWhenProxyAnswered = nullptr;
    if (gSystemProxy.valid())
        gSystemProxy.wait();
}

// Letters were once kept in the Documents folder itself and in the program's folder there.
static void MoveLettersFromOldPlaces(lumoraApp& app, const wxString& documents)
{
    MoveOldLetters(documents, app.m_lettersDir);
    MoveOldLetters(documents + app.GetDisplayName() + "/", app.m_lettersDir);
}

void FindFolders(lumoraApp& app)
{
    const bool german = app.GetVariant()->germanDefaults;
    if (app.IsPortableInstall())
    {
        app.m_dataDir = app.m_programDir + "data/";
        app.m_commonDataDir = app.m_dataDir;
        app.m_picturesDir = app.m_dataDir + (german ? "Bilder/" : "Pictures/");
        app.m_videosDir = app.m_dataDir + (german ? "Filme/" : "Movies/");
        app.m_musicDir = app.m_dataDir + (german ? "Musik/" : "Music/");
        app.m_lettersDir = app.m_dataDir + (german ? "Briefe/" : "Letters/");
        app.m_otherDir = app.m_dataDir + (german ? "Sonstiges/" : "Misc/");
        app.m_tempDir = app.m_dataDir + "tmp/";
    }
    else
    {
        const wxString folderName = app.GetDisplayName().Lower();
        app.m_dataDir = platform::UserDataHome() + "/" + folderName + "/";
        app.m_commonDataDir = platform::UserStateHome() + "/lumora/";
        app.m_picturesDir = platform::UserFolderPath(platform::UserFolder::Pictures) + "/";
        app.m_videosDir = platform::UserFolderPath(platform::UserFolder::Videos) + "/";
        app.m_musicDir = platform::UserFolderPath(platform::UserFolder::Music) + "/";
        const wxString docs = platform::UserFolderPath(platform::UserFolder::Documents) + "/";
        app.m_lettersDir = docs + app.GetDisplayName() + "/Letters/";
        app.m_otherDir = docs + app.GetDisplayName() + "/Misc/";
        app.m_tempDir = platform::UserCacheHome() + "/" + folderName + "/tmp/";
        MoveLettersFromOldPlaces(app, docs);
    }
    // The data folder holds mail and passwords' account names: private to the user.
    platform::MakeDirs(app.m_dataDir, 0700);
    platform::MakeDirs(app.m_commonDataDir, 0700);
    app.m_tempDir = platform::PrivateDir(app.m_tempDir);
}

void StartDebugLog(lumoraApp& app)
{
    gDebugLog = new DebugLog();
    app.m_crashMarkerPath = app.m_dataDir + app.GetExeName() + "-lock";
    bool on = app.HasSwitch("-debug");
    app.m_lastRunCrashed = false;
    if (wxFileName::FileExists(app.m_crashMarkerPath))
    {
        on = true;
        app.m_lastRunCrashed = true;
        wxLogNull quiet;
        wxRemoveFile(app.m_crashMarkerPath);
    }
    if (on)
    {
        app.m_debugLogOn = true;
        gDebugLog->SetPath(app.m_dataDir + app.GetExeName() + "-debug.txt");
        gDebugLog->Enable(true);
        gDebugLog->Log("%s\r\nlumoraApp::OnInit - logfile enabled", wxString('=', 36));
    }
}

void InstallCrashReporter(lumoraApp& app)
{
    const wxString reportDir = app.m_commonDataDir + "crashrpt/";
    if (!platform::MakeDirs(reportDir, 0700) ||
        !platform::InstallCrashHandler(app.m_crashMarkerPath, reportDir + kCrashBacktraceName))
    {
        DLOG("crashrpt could not be installed: %d", 1);
        return;
    }
    app.m_crashReportDir = reportDir;
}

void CreateEarlyServices(lumoraApp& app)
{
    // From here on the end of the session saves the settings; a signal that comes before the
    // main loop runs waits for it.
    ending::CountModalDialogs();
    platform::WatchSessionEnd([&app](int signal) { ending::EndSession(app, signal); });
    platform::SetDisplayLostHandler([&app] { ending::SaveWithoutDisplay(app); });
    gAdHosts = new AdHostList();
    app.SetDriveImportPresenter(&OfferDriveImport);
    // The 16-pixel file-icon list comes with the file kinds.
    app.LogDisplays();
    app.m_screenDPI = GetScreenDpi();
    DLOG("Display dpi: %d", app.m_screenDPI);
    // The theme's marks keep their pixels while the text grows with the resolution.
    platform::ScaleCheckMarks(app.m_screenDPI / 96.0);
    app.m_displayWidthMM = GetMonitorWidthMm();
    DLOG("Display width: %d mm", app.m_displayWidthMM);
}

void RegisterFileSystemHandlers(lumoraApp& app)
{
    // No internet handler program-wide: HTML from received mail would fetch remote addresses
    // through it. Web content goes through the download service instead.
    EnsureMemoryFileSystem();
    if (!wxFileSystem::HasHandlerForPath("probe.zip#zip:probe"))
        wxFileSystem::AddHandler(new wxArchiveFSHandler);
    RegisterDbfsHandler();
}

void CreateIconsAndThumbnails(lumoraApp& app)
{
    // The main window's buttons and its screens' toolbars ask for their icons before its first
    // paint: only the atlas rows that hold those icons (packed at the top) are decoded before it,
    // as they are asked for; the other rows once the window has drawn (StartWorkerThreads) or at
    // their first icon. The atlases decoded whole ahead on a thread touched some 190 pages more
    // before the first paint; the asked rows decoded ahead there some 70 more, and no faster.
    gIcons48 = new bitmapCache(48, 48, 0, false);
    gIcons32 = new bitmapCache(32, 32, 0, false);
    gIcons16 = new bitmapCache(16, 16, 0, false);
    for (bitmapCache* icons : {gIcons48, gIcons16, gIcons32})
        icons->Load(wxString(), 1, IconFileTable);
    gThumbnailCache = new ThumbnailCache();
}

static void PrefetchMainWindowPictures(lumoraApp& app)
{
    // Decoded on a thread of their own while the start-up goes on; the main window takes them.
    // Only once this instance goes on: one that ends at the single-instance check needs none.
    if (const EditionInfo* edition = app.GetEdition())
        PrefetchResourceImages({wxString::FromUTF8(edition->headerBackground), app.GetEditionLogoName()});
    bitmapButton::PrefetchBackgroundImages();
}

void FillExtensionLists(lumoraApp& app)
{
    app.m_imageExtensions = wxSplit("jpg,jpeg,bmp,png,gif,tif,tiff,tga", ',');
    app.m_videoExtensions = wxSplit("avi,mpg,mpeg,mkv,mp4,flv,mov,asf,wmv", ',');
    app.m_audioExtensions = wxSplit("mp3,ogg,wav", ',');
    app.m_documentExtensions = wxSplit("pdf,ppt,txt,ini,xml", ',');
}

void ReadOsVersion(lumoraApp& app)
{
    // No Windows here: report a modern version code, so the old-system branches stay shut
    // and questions use the information icon as on current systems.
    app.m_osVersionCode = 0x0A00;
    app.m_osFullVersion = app.m_osVersionCode << 16;
    if (app.m_osVersionCode > 0x600)
        gQuestionIcon = wxICON_INFORMATION;
}

wxString InstanceLockPath(const lumoraApp& app)
{
    return app.m_dataDir + "instance.lock";
}

static void TellAlreadyRunning(lumoraApp& app)
{
    DLOG("CheckSingleInstance: another instance runs");
    std::fprintf(stderr, "%s: already running for this user\n", static_cast<const char*>(app.GetExeName().utf8_str()));
    // The text tables come later in the start-up; this message needs them now.
    PutMemoryFiles(app);
    const TextManager texts(GetSystemLanguageCode(true));
    ShowNotice(texts.GetTextCopy("ALREADY_RUNNING"), app.GetDisplayName(), wxOK | wxICON_INFORMATION | wxSTAY_ON_TOP);
}

bool CheckSingleInstance(lumoraApp& app)
{
    if (app.HasSwitch("-video"))
        DLOG("-video: crash reports hold no screen video here");
    using platform::InstanceLock;
    const wxString path = InstanceLockPath(app);
    std::unique_ptr<InstanceLock> lock;
    InstanceLock::Result result = InstanceLock::TryAcquire(path, lock);
    if (app.HasSwitch("-restart"))
    {
        // The old instance is ending: give it time to let go, so that two instances do not
        // share one ini file and database by accident; then run regardless.
        for (int waited = 0; result == InstanceLock::Result::HeldByOther && waited < gRestartWaitMs; waited += 100)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            result = InstanceLock::TryAcquire(path, lock);
        }
        if (result == InstanceLock::Result::HeldByOther)
            DLOG("CheckSingleInstance: the old instance still runs; starting anyway");
    }
    else if (result == InstanceLock::Result::HeldByOther)
    {
        TellAlreadyRunning(app);
        return false;
    }
    if (result == InstanceLock::Result::Unavailable)
        DLOG("CheckSingleInstance: no lock possible at %s; running without", path); // rather than refuse
    app.m_singleInstance = std::move(lock);
    return true;
}

void CopyFileSets(lumoraApp& app)
{
    const wxString prefix = app.GetExeName();
    if (!app.m_portable)
    {
        // An ini file put beside the program is taken over while the data folder has none.
        CopyMissingFiles(kProgramFolderRules, app.m_programDir, app.m_dataDir, false, prefix);
        // The older installation's folder: its files move over only where ours are missing
        // or empty, so no variant's data ever replaces another's.
        CopyMissingFiles(kOldFolderRules, platform::UserDataHome() + "/Lumora/", app.m_dataDir, true, prefix);
    }
    // What a backup or a save cut short by a kill left behind goes, now that no other instance
    // can be writing it.
    if (app.m_singleInstance)
        for (const wxString& folder : {app.m_dataDir + "backups/", app.m_dataDir})
            RemoveLeftoverCopies(kBackupRules, folder, prefix);
    // A missing or emptied ini file or database comes back from the last backup.
    CopyMissingFiles(kBackupRules, app.m_dataDir + "backups/", app.m_dataDir, false, prefix);
}

// The backup folder's copy of the ini file, when there is one, becomes the current file.
static void RefreshIniBackup(lumoraApp& app)
{
    const wxString backup = app.m_dataDir + "backups/" + app.GetIniFileName();
    if (!wxFileName::FileExists(backup))
        return;
    std::string bytes;
    bool exists = false;
    if (platform::ReadFileBytes(app.m_dataDir + app.GetIniFileName(), bytes, exists) && exists &&
        platform::ReplaceFile(backup, bytes.data(), bytes.size(), 0600))
        return;
    DLOG("OpenConfiguration: the backup copy of the ini file could not be refreshed");
}

void OpenConfiguration(lumoraApp& app)
{
    gConfigWriters = new ConfigWriterList("Lumora", "Kestrine", app.m_dataDir + app.GetIniFileName());
    gConfigWriters->Register(&app, true);
    ConfigWriter::s_joinList = gConfigWriters;

    wxConfigBase* config = gConfigWriters->GetConfig();
    app.m_lastKnownVersion = config->Read("/lastknownversion", app.m_versionCode);
    // The identifier the update query sends: random, made once, nothing of the machine in it.
    app.m_installationId = config->Read("/installation_id", wxString());
    if (!IsInstallationId(app.m_installationId))
    {
        app.m_installationId = MakeInstallationId();
        config->Write("/installation_id", app.m_installationId);
    }

    // A setup program left from an earlier update: remove it, but only from our own
    // temporary folder, never an arbitrary path named in the ini file.
    wxString setup = config->Read("/update_filename_path", wxString());
    if (!setup.empty() && !app.m_tempDir.empty())
    {
        wxFileName fn(setup);
        fn.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
        if (fn.GetPathWithSep() == app.m_tempDir && fn.FileExists() && !fn.IsDir())
        {
            wxLogNull quiet;
            wxRemoveFile(fn.GetFullPath());
            wxRemoveFile(fn.GetFullPath() + ".sig");
        }
    }
}

void PutMemoryFiles(lumoraApp& app)
{
    PutBuiltInMemoryFiles(app.GetEditionLogoName());
}

void LoadTextsAndSettings(lumoraApp& app)
{
    wxString language = gConfigWriters->GetConfig()->Read("/language", wxString());
    if (language.length() < 2)
        language = GetSystemLanguageCode(true);
    gTexts = new TextManager(language);
    {
        wxLogNull quiet;
        platform::UseToolkitLanguage(gTexts->GetLanguageCode(), app.m_programDir + "locale");
    }
    app.Init(gSettingsTable, "/", true);
}

void ApplySettingsFixUps(lumoraApp& app)
{
    const wxString login = app.GetString(SETTING_EMAIL_LOGIN);
    if (!login.empty())
    {
        if (app.GetString(SETTING_EMAIL_POP3_LOGIN).empty())
            app.SetString(SETTING_EMAIL_POP3_LOGIN, login, false);
        if (app.GetString(SETTING_EMAIL_SMTP_LOGIN).empty())
            app.SetString(SETTING_EMAIL_SMTP_LOGIN, login, false);
    }
    // An address of our older remote-support repeater gives way to the current default.
    if (app.GetString(SETTING_REMOTE_SUPPORT_ADDRESS) == "support.lumora-desktop.example:5500")
        app.SetString(SETTING_REMOTE_SUPPORT_ADDRESS, kDefaultRemoteSupportAddress, false);
    if (app.GetString(SETTING_BROWSER_START_PAGE).empty())
        app.SetString(SETTING_BROWSER_START_PAGE,
                      app.GetVariant()->germanDefaults ? "https://www.lumora-desktop.example/suche/"
                                                       : "https://www.lumora-desktop.example/search/",
                      false);
    if (app.GetBool(SETTING_USER_PATHS_ENABLE))
    {
        const std::pair<int, wxString*> userPaths[] = {
            {SETTING_USER_AUDIO_PATH, &app.m_musicDir},  {SETTING_USER_IMAGE_PATH, &app.m_picturesDir},
            {SETTING_USER_LETTER_PATH, &app.m_lettersDir}, {SETTING_USER_OTHER_PATH, &app.m_otherDir},
            {SETTING_USER_VIDEO_PATH, &app.m_videosDir},
        };
        for (auto& [id, folder] : userPaths)
        {
            const wxString& path = app.GetString(id);
            if (!path.empty() && wxFileName::DirExists(path))
                *folder = path;
        }
    }
    if (app.m_videosDir.empty() && !app.m_picturesDir.empty())
    {
        wxString pictures = app.m_picturesDir;
        if (pictures.EndsWith("/"))
            pictures.RemoveLast();
        app.m_videosDir = pictures;
    }
    for (wxString* folder : {&app.m_musicDir, &app.m_picturesDir, &app.m_lettersDir, &app.m_otherDir, &app.m_videosDir})
    {
        if (!folder->EndsWith("/"))
            *folder += "/";
        platform::MakeDirs(*folder);
    }
    // Sample pictures arrive once: the folder named after the program marks that they came.
    const wxString samples = app.m_picturesDir + app.GetDisplayName() + "/";
    if (!wxFileName::DirExists(samples))
    {
        platform::MakeDirs(samples);
        MoveSampleImages("*.jpg", app.m_programDir + "images/", samples);
    }
}

void RegisterVirtualRoots(lumoraApp& app)
{
    RegisterVirtualRoot("$$$AUDIODIR$$$", app.m_musicDir, TextOf("MEDIA_AUDIO"));
    RegisterVirtualRoot("$$$IMAGEDIR$$$", app.m_picturesDir, TextOf("MEDIA_PICTURES"));
    RegisterVirtualRoot("$$$LETTERDIR$$$", app.m_lettersDir, TextOf("MEDIA_LETTERS"));
    RegisterVirtualRoot("$$$OTHERDIR$$$", app.m_otherDir, TextOf("MEDIA_OTHERS"));
    RegisterVirtualRoot("$$$VIDEODIR$$$", app.m_videosDir, TextOf("MEDIA_MOVIES"));
}

void ApplyProxy(lumoraApp& app)
{
    app.ReadSystemProxy(gSystemProxy.valid() ? gSystemProxy.get() : platform::ProxyForUrl(app.ProxyProbeUrl()));
    gProxyApplied = true;
}

void EnsureProxyApplied(lumoraApp& app)
{
    if (!gProxyApplied)
        ApplyProxy(app);
}

static std::future<std::unique_ptr<DB>> gDatabaseOpening;

static SchemaDefaults DatabaseDefaults(const lumoraApp& app)
{
    SchemaDefaults d;
    if (const ProductVariant* variant = app.GetVariant())
    {
        d.germanDefaults = variant->germanDefaults;
        d.productId = variant->productId;
    }
    d.vendorName = app.GetVendorName();
    d.vendorHost = app.GetVendorHost();
    d.vacuumOnStart = app.GetBool(SETTING_VACUUM_DB_ON_START);
    d.lastRunCrashed = app.m_lastRunCrashed;
    d.tempRoot = app.m_tempDir;
    return d;
}

void StartOpeningDatabase(lumoraApp& app)
{
    // The constructor opens and checks the file and creates or upgrades its tables, on a thread
    // while the GUI thread loads the toolkit's theme (CreateFonts). A file that cannot be
    // opened, is damaged or cannot take the schema stays closed for this run: the user is told
    // once the GUI thread takes it over, every operation gives its "not open" value, and the
    // exit backup skips it.
    gDatabaseOpening =
        std::async(std::launch::async, [path = app.m_dataDir + app.GetExeName() + ".db", defaults = DatabaseDefaults(app)] {
            return std::make_unique<DB>(path, defaults, DB::OffGuiThread());
        });
}

void FinishOpeningDatabase(lumoraApp& app)
{
    if (!gDatabaseOpening.valid())
        return;
    gDB = gDatabaseOpening.get().release();
    gDB->FinishOpening();
    if (!gDB->IsUsable())
        DLOG("FinishOpeningDatabase: the database is unusable (state %d)", static_cast<int>(gDB->GetState()));
}

bool CheckOsVersion(lumoraApp& app)
{
    // Only old Windows versions were refused or warned about; nothing applies here.
    return true;
}

void CreateFonts(lumoraApp& app)
{
    app.m_fontFaceName = "Lucida Sans Unicode";
    const wxFont gui = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    app.m_smallFont = gui;
    app.m_smallFont.SetPointSize(10);
    // fontconfig picks the nearest face when this one is not installed.
    app.m_largeFont = wxFont(14, wxFONTFAMILY_ROMAN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, app.m_fontFaceName);
    app.m_boldFont = gui;
    app.m_boldFont.SetNumericWeight(700);
    app.m_smallBoldFont = app.m_smallFont;
    app.m_smallBoldFont.SetNumericWeight(700);
}

void ShowSplash(lumoraApp& app)
{
    // Without a composed splash bitmap there is no splash and no pause.
    if (!app.GetBool(SETTING_SHOWSPLASH))
        return;
    std::unique_ptr<wxBitmap> bitmap = app.CreateSplashBitmap(
        [](wxImage& image, int width, int height) { ParallelRescale(image, width, height, wxIMAGE_QUALITY_HIGH); });
    if (!bitmap || !bitmap->IsOk())
        return;
    wxWeakRef<wxSplashScreen> splash =
        new wxSplashScreen(*bitmap, wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_TIMEOUT, 4500, nullptr, wxID_ANY,
                           wxDefaultPosition, wxDefaultSize, wxSIMPLE_BORDER | wxSTAY_ON_TOP);
    // The pause keeps the event loop running, so the splash paints, closes after its time
    // and can be clicked away; start-up goes on when the pause is over.
    wxYield();
    const wxLongLong end = wxGetLocalTimeMillis() + gSplashPauseMs;
    while (splash && wxGetLocalTimeMillis() < end)
    {
        wxYield();
        wxMilliSleep(10);
    }
    if (splash)
        splash->Destroy();
}

wxRect StoredWindowArea(const lumoraApp& app)
{
    return app.m_displayRect.IsEmpty() ? wxRect(wxPoint(0, 0), wxGetDisplaySize()) : app.m_displayRect;
}

static int ReadInt(wxConfigBase* config, const wxString& key, int fallback)
{
    const long value = config->ReadLong(key, fallback);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

void ReadApplicationSettings(lumoraApp& app)
{
    app.m_pageSetup = std::make_unique<wxPageSetupDialogData>();
    app.m_mainPos = wxPoint(-1, -1);
    app.m_mainSize = wxSize(1024, 768);
    app.m_mainMaximized = false;
    wxConfigBase* config = gConfigWriters ? gConfigWriters->GetConfig() : nullptr;
    wxPrintData& pd = app.m_pageSetup->GetPrintData();
    if (!config)
        return;
    // The stored placement may come from other displays or a damaged file: the size never
    // exceeds the displays (a huge window is a huge buffer for the X server) and the window
    // lies on them.
    const wxRect area = StoredWindowArea(app);
    app.m_mainSize = ClampSizeToArea(wxSize(ReadInt(config, "/UI/mainw", 1024), ReadInt(config, "/UI/mainh", 768)),
                                     area, wxSize(1024, 768));
    if (config->HasEntry("/UI/mainx") || config->HasEntry("/UI/mainy"))
        app.m_mainPos = KeepRectInArea(
            wxRect(wxPoint(ReadInt(config, "/UI/mainx", 32), ReadInt(config, "/UI/mainy", 32)), app.m_mainSize), area);
    app.m_mainMaximized = config->ReadLong("/UI/maximized", 0) == 1;

    pd.SetPrinterName(config->Read("/printer_name", wxString()));
    pd.SetPaperId(static_cast<wxPaperSize>(config->ReadLong("/printer_paper_id", wxPAPER_A4)));
    pd.SetOrientation(static_cast<wxPrintOrientation>(config->ReadLong("/printer_orientation", wxPORTRAIT)));
    app.m_pageSetup->SetMarginTopLeft(
        wxPoint(config->ReadLong("/printer_margin_left", 10), config->ReadLong("/printer_margin_top", 10)));
    app.m_pageSetup->SetMarginBottomRight(
        wxPoint(config->ReadLong("/printer_margin_right", 10), config->ReadLong("/printer_margin_bottom", 10)));
    app.m_launchedApps = ReadLaunchedApps(config);
    config->SetPath("/");
}

void CreateMainWindow(lumoraApp& app)
{
    app.SetBalloonPresenter(&ShowRichToolTip);
    KeepWindowsInFrontOfMainWindow();
    NameFieldsOfEveryWindowShown();
    AnswerCursorQueriesInPlainWindows();
    auto* frame = new mainFrame(nullptr, wxID_ANY, app.GetDisplayName(), app.m_mainPos, app.m_mainSize);
    app.SetMainWindow(frame, frame);
    frame->SetMinSize(wxSize(1024, 768));
    KeepFrameOnDisplay(frame);
    app.SetTopWindow(frame);
    frame->Show();
    if (app.m_mainMaximized)
        frame->Maximize();
}

void WatchDrives(lumoraApp& app)
{
    // Volumes present now are known and never offered; later ones are. Made once the window is
    // up: GIO's volume monitor takes a while to make, and nothing offers a drive before the
    // main loop runs.
    gDriveMonitor = new DriveMonitor(&app);
}

void SetKeyHook(lumoraApp& app)
{
    // A grab that fails (another program holds the keys) is logged; the settings window
    // tells the user when it is switched on there.
    if (!app.ApplyKeyBlockSetting(false))
        DLOG("SetKeyHook: the Super keys stay unblocked");
}

void AskPrivacyQuestion(lumoraApp& app)
{
    if (!app.GetBool(SETTING_AUTOUPDATE) || app.GetBool(SETTING_PRIVACY_POLICY_CONFIRMED))
        return;
    bool agreed = false;
    ShowHtmlMessage(nullptr, app.GetPrivacyHtml(), app.GetDisplayName(), 0, nullptr, TextOf("PRIVACY_POLICY_CHECK"),
                    &agreed, wxString(), nullptr, wxHW_SCROLLBAR_AUTO, wxSize(640, -1));
    if (agreed)
        app.SetBool(SETTING_PRIVACY_POLICY_CONFIRMED, true, true);
    else
        app.SetBool(SETTING_AUTOUPDATE, false, true);
    ShowHtmlMessage(nullptr, TextOf(agreed ? "PRIVACY_POLICY_ACCEPTED" : "PRIVACY_POLICY_DENIED"),
                    app.GetDisplayName(), 0, nullptr, wxString(), nullptr, wxString(), nullptr, wxHW_SCROLLBAR_AUTO,
                    wxSize(app.ScaleLength(500), -1));
}

void StartWorkerThreads(lumoraApp& app)
{
    // A database closed cleanly last time was opened unchecked: look for damage on a thread of
    // its own, once the window is up and the first seconds are left to the user.
    if (gDB)
        gDB->StartBackgroundCheck(std::chrono::seconds(5));
    // Checksums missing from attachments of earlier versions are filled in the same way.
    StartAttachmentCrcFill(std::chrono::seconds(3));
    // A password that older versions kept, in the ini file or the store, moves once the window
    // has drawn, on a thread: the store may make the system prompt the user, and asking it loads
    // the store's library and a bus connection. Once the store has the file's password, the file
    // and its backup copy are rewritten at once, so that the plaintext does not wait for the exit
    // to disappear.
    auto movePasswords = [&app] {
        const wxString inIni =
            gConfigWriters ? gConfigWriters->GetConfig()->Read("/email_password", wxString()) : wxString();
        MoveOldPasswordsInBackground(inIni, app.GetProductCode(), [&app](const wxString& moved) {
            wxConfigBase* config = gConfigWriters ? gConfigWriters->GetConfig() : nullptr;
            if (!config || config->Read("/email_password", wxString()) != moved)
                return;
            config->DeleteEntry("/email_password", true);
            if (gConfigWriters->IsFileBacked() && SaveSettingsNow())
                RefreshIniBackup(app);
        });
    };
    // Nothing downloaded is started unless its signature matches the update key again.
    app.SetUpdateStarter([&app](const wxString& path) { return app.StartVerifiedSetup(path); });
    app.SetUpdateQuestion([](bool& disableChecked) {
        ScreenBlurScope cover;
        return ShowUpdateQuestion(cover.GetParent(), disableChecked);
    });
    app.SetStreamCheckStarter(StartInternetstreamCheck);
    // The update check and the station lists (refreshed once per start; edits and failed streams
    // ask again) go to the network once the window has drawn: loading libcurl and its TLS
    // library on their threads took processor time and the loader's lock from the first paint
    // on a busy machine.
    auto startChecks = [&app] {
        EnsureProxyApplied(app);
        if (app.GetBool(SETTING_AUTOUPDATE) && !(new AutoupdateThread())->Start())
            DLOG("StartWorkerThreads: the update check could not be started");
        if (gDB && gDB->IsUsable() && !app.StartStreamCheck(false, wxString()))
            DLOG("StartWorkerThreads: the station-list thread could not be started");
    };
    wxWindow* window = app.GetMainWindow();
    if (!window)
    {
        app.CallAfter(movePasswords);
        return startChecks();
    }
    // The proxy is asked then too: its look-up held the lock of GIO's modules that the toolkit's
    // set-up waits for, and made a bus connection before the first paint. The checks go out
    // with its answer.
    platform::WhenFirstDrawn(window, [&app, startChecks, movePasswords, drawn = wxWeakRef<wxWindow>(window)] {
        if (!drawn || app.GetMainWindow() != drawn.get()) // else the program is ending
            return;
        movePasswords();
        // The atlases' rows that the first paint did not need.
        for (bitmapCache* icons : {gIcons48, gIcons32, gIcons16})
            if (icons)
                icons->PrepareIconPacks(true);
        if (gProxyApplied) // the start's receive came first and asked already
            return startChecks();
        StartSystemLookups(app, [&app, startChecks, drawn] {
            if (drawn && app.GetMainWindow() == drawn.get())
                startChecks();
        });
    });
}

void WarnSmallScreen(lumoraApp& app)
{
    // The union of the displays, measured in step 7 and kept current by the display notices.
    const wxRect all = app.m_displayRect;
    if (all.width < 1024 || all.height < 768)
        ShowNotice(TextOf("SCREEN_SIZE_WARNING"), app.GetDisplayName(), wxOK | wxICON_INFORMATION | wxSTAY_ON_TOP,
                   app.GetMainWindow());
}

void WarnSettingsNotKept(lumoraApp& app)
{
    // An ini file (or its folder) that can be read but not written: the settings were read,
    // but the user must know that what they change now is gone at the next start.
    if (!gConfigWriters || gConfigWriters->IsFileBacked())
        return;
    ShowNotice(wxString::Format(TextOf("SETTINGS_NOT_SAVED"), gConfigWriters->GetPath()), app.GetDisplayName(),
               wxOK | wxICON_WARNING | wxSTAY_ON_TOP, app.GetMainWindow());
}

void ApplyLastSettings(lumoraApp& app)
{
    // The autostart entry is the state: the user may also remove it with the desktop's tools.
    app.SetBool(SETTING_AUTOSTART, app.IsAutostartEnabled(), true);
    wxSystemOptions::SetOption("openmp_enabled", 1);
    LoadParallelImageSwitch(); // read once: the thumbnail worker scales on its own thread
}

void OfferCrashReportIfCrashed(lumoraApp& app)
{
    if (app.m_lastRunCrashed)
        app.OfferCrashReport(true);
}

void ForceCrashIfAsked(lumoraApp& app)
{
    if (app.HasSwitch("-crash"))
        std::raise(SIGSEGV);
}

} // namespace startup

bool ShellLifecycle::Startup(lumoraApp& app)
{
    using namespace startup;
    SelectVariant(app);
    SetFixedValues(app);
    SetUpFramework(app);
    FindFolders(app);
    StartDebugLog(app);
    InstallCrashReporter(app);
    CreateEarlyServices(app);
    RegisterFileSystemHandlers(app);
    CreateIconsAndThumbnails(app);
    FillExtensionLists(app);
    ReadOsVersion(app);
    if (!CheckSingleInstance(app))
        return false;
    PrefetchMainWindowPictures(app);
    CopyFileSets(app);
    OpenConfiguration(app);
    PutMemoryFiles(app);
    LoadTextsAndSettings(app);
    ApplySettingsFixUps(app);
    RegisterVirtualRoots(app);
    StartOpeningDatabase(app);
    if (!CheckOsVersion(app))
        return false;
    CreateFonts(app);
    FinishOpeningDatabase(app);
    ShowSplash(app);
    ReadApplicationSettings(app);
    CreateMainWindow(app);
    WatchDrives(app);
    SetKeyHook(app);
    AskPrivacyQuestion(app);
    StartWorkerThreads(app);
    WarnSmallScreen(app);
    WarnSettingsNotKept(app);
    OfferCrashReportIfCrashed(app);
    ApplyLastSettings(app);
    ForceCrashIfAsked(app);
    DLOG("lumoraApp::OnInit - done");
    return true;
}
