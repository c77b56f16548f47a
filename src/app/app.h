#pragma once
// The application object: the shared state every part of the program reaches through
// wxGetApp(). The start-up and shut-down that build and tear down the running system live in
// src/shell and are plugged in through AppLifecycle, so this layer stays below the screens.
#include <functional>
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/cmndata.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/intl.h>

#include "platform/instancelock.h"
#include "app/configwriter.h"
#include "app/keyboardhook.h"
#include "app/svmanager.h"
#include "app/variants.h"

class mainFrame;
class wxImage;
class wxWindow;
struct UpdateServer;
class lumoraApp;

struct LaunchedApp
{
    wxString label;
    wxString path;
    wxString parameter;
    bool startMaximized = true;
    bool useShellExecute = false;
    bool showInMainNav = false;
};
using launchedAppList = std::vector<LaunchedApp>;

// What builds and ends the running system; the shell installs the real one, tests a fake.
class AppLifecycle
{
public:
    virtual ~AppLifecycle() = default;
    virtual bool Startup(lumoraApp& app) = 0;
    virtual int Shutdown(lumoraApp& app) = 0;
};

extern int gQuestionIcon;
extern int gEmailPresetCount;

class lumoraApp : public wxApp, public ConfigWriter, public SVManager
{
public:
    lumoraApp();
    ~lumoraApp() override;

    bool OnInit() override;
    int OnExit() override;
    // Runs when OnInit failed too: waits for pictures still being decoded ahead, which use the
    // toolkit's image handlers that go after it.
    void CleanUp() override;
    int FilterEvent(wxEvent& event) override;
    bool WriteConfig(wxConfigBase* config) override;
    // The toolkit's direction for the user's locale.
    wxLayoutDirection GetLayoutDirection() const override;

    void SetLifecycle(AppLifecycle* lifecycle) { m_lifecycle = lifecycle; }

    // Product variant and edition.
    void SelectVariant(const wxString& programPath);
    const ProductVariant* GetVariant() const { return m_variant; }
    const EditionInfo* GetEdition() const { return m_edition; }
    wxString GetDisplayName() const;
    wxString GetExeName() const;
    wxString GetProductCode() const;
    wxString GetVendorName() const;
    wxString GetVendorHost() const;
    wxString GetEditionLogoName() const;
    // The edition's logo; a transparent placeholder when the resource is missing.
    wxBitmap GetEditionLogo() const;
    wxString GetIniFileName() const { return GetExeName() + ".ini"; }
    wxString GetPrivacyHtml() const;
    wxString GetLibLicencesHtml() const;
    wxString GetTrademarkHtml() const;
    wxString GetAboutExtraHtml() const { return wxString(); }

    bool HasSwitch(const wxString& name) const;
    // An information balloon over target, owned by the main window; -1 gives the default timeout
    // (4000 ms) and delay (300 ms). False for a null target or before the control kit is there.
    bool ShowBalloonTip(const wxString& title, const wxString& message, wxWindow* target, int timeoutMs = -1,
                        int delayMs = -1);
    // The same pointing at area, a part of target in its client coordinates (a list's row); an
    // empty area is the whole target.
    bool ShowBalloonTipAt(const wxString& title, const wxString& message, wxWindow* target, const wxRect& area);
    // The control kit's balloon (installed by the start-up; this layer cannot reach it itself).
    using BalloonPresenter = bool (*)(wxWindow* owner, wxWindow* target, const wxRect& area, const wxString& title,
                                      const wxString& message, int iconFlags, int timeoutMs, int delayMs);
    void SetBalloonPresenter(BalloonPresenter presenter) { m_balloonPresenter = presenter; }
    // Runs a configured program (argument vector, never a shell line) in its own folder and
    // waits for it: the main window is iconized and disabled while it runs (its events keep
    // being handled) and comes back when it ends. A document with useShellExecute opens with
    // the desktop's default program instead. False (and logged) when nothing could be started.
    // A ".desktop" launcher with useShellExecute starts its application's program the same way.
    bool RunExternalProgram(const wxString& path, const wxString& parameters, bool startMaximized,
                            bool useShellExecute);
    // The same for an argument vector whose first item is a program path or a name on $PATH;
    // folder empty: the program's own.
    bool RunProgramAndWait(const std::vector<wxString>& argv, const wxString& folder, bool startMaximized);
    bool IsPortableInstall();
    void RequestRestart(const wxString& reason);
    // Puts the crash report together in its folder (backtrace, debug log, ini without
    // passwords) and asks the user whether to open the folder. Nothing is sent anywhere.
    void OfferCrashReport(bool afterCrash);
    // Starts the downloaded setup after an update, once it was checked; installed by the
    // auto-update. Without one, nothing downloaded is ever started.
    using UpdateStarter = std::function<bool(const wxString& setupPath)>;
    void SetUpdateStarter(UpdateStarter starter) { m_updateStarter = std::move(starter); }
    const UpdateStarter& GetUpdateStarter() const { return m_updateStarter; }

    // The update check and download (src/app/autoupdate.*). The server's host, the download
    // site, the certificates to trust and the signing key are settings.
    UpdateServer GetUpdateServer() const; // any thread
    // One query with this installation's identifier; any thread.
    bool QueryUpdateServer(wxString& version, bool& updatePackage) const;
    // One check: true when the server answered; found when a newer version was posted as
    // EVT_NEW_VERSION. Any thread.
    bool CheckForUpdate(bool& found);
    // The check the user starts: busy notice, then a message unless a version is offered.
    void CheckForUpdateNow();
    void OnNewVersion(wxCommandEvent& event);
    // Downloads the setup and its signature with a progress dialog that can be cancelled; a
    // verified setup closes the program for the installation. Always true.
    bool DownloadUpdate(bool updatePackage);
    // The update starter: checks the signature again and starts the setup, never via a shell.
    bool StartVerifiedSetup(const wxString& path);
    // The question about a new version (wxID_YES or another answer; disableChecked tells the
    // check box); the start-up installs one with the background cover, tests their own.
    using UpdateQuestion = std::function<int(bool& disableChecked)>;
    void SetUpdateQuestion(UpdateQuestion question) { m_updateQuestion = std::move(question); }
    int AskUpdateQuestion(bool& disableChecked);
    wxString m_installationId; // random, made at the first start; sent with the update query

    // Applies "disablewinkey" to the key block; false when the keys cannot be blocked, after
    // telling the user when tellUser is set (the settings window does, the start-up only logs).
    bool ApplyKeyBlockSetting(bool tellUser);
    KeyboardHook m_keyboardHook;

    // Runs the station-list thread: without the list download it only works out the addresses
    // of the stations marked for it, or (url not empty) of the stations with that address. The
    // media layer's thread is installed by the start-up; false when none is or it cannot start.
    using StreamCheckStarter = std::function<bool(bool skipDownload, const wxString& url)>;
    void SetStreamCheckStarter(StreamCheckStarter starter) { m_streamCheckStarter = std::move(starter); }
    bool StartStreamCheck(bool skipDownload, const wxString& url)
    {
        return m_streamCheckStarter && m_streamCheckStarter(skipDownload, url);
    }
    // A newly connected volume with content is offered for import; the media layer's dialog
    // is installed by the start-up (this layer cannot reach it).
    using DriveImportPresenter = void (*)(const wxString& mountPath);
    void SetDriveImportPresenter(DriveImportPresenter presenter) { m_driveImportPresenter = presenter; }
    void OnNewDrives(wxCommandEvent& event);
    void OnDisplayChanged(wxCommandEvent& event);

    // Folders, each with a trailing separator.
    wxString m_programDir, m_dataDir, m_commonDataDir, m_tempDir;
    wxString m_musicDir, m_picturesDir, m_lettersDir, m_otherDir, m_videosDir;
    wxString m_crashMarkerPath;
    wxString m_crashReportDir; // where a crash report is put together; empty without a handler
    wxString m_setupFilePath;

    wxString m_versionText, m_versionCode, m_lastKnownVersion, m_titleText;
    wxString m_restartReason;
    wxString m_fontFaceName;

    wxArrayString m_imageExtensions, m_videoExtensions, m_audioExtensions, m_documentExtensions;

    // Pixel sizes given at 96 DPI, scaled to the screen's DPI by ScaleAtDpi (app/sysutils.h).
    wxSize ScaleSize(const wxSize& size) const;
    int ScaleLength(int v) const;

    // Window placement by DPI and display. A width or height in (0, 1] is a fraction of the reference
    // size, any other a length at 96 DPI; a maximum above 0 is a scaled cap, else no cap.
    // The file browser's buttons keep a rule of their own: the DPI asked anew, the product cut
    // off, and never smaller than at 96 DPI.
    int ScaleByDisplayDpi(int value) const;
    wxSize ComputeSize(int refWidth, int refHeight, double widthSpec, double heightSpec, int maxWidth,
                       int maxHeight) const;
    wxSize GetSizeOnMainPanel(double widthSpec, double heightSpec, int maxWidth = -1, int maxHeight = -1) const;
    wxSize GetSizeOnDisplay(double widthSpec, double heightSpec, int maxWidth = -1, int maxHeight = -1) const;
    void SizeAndCenterOnMainPanel(wxWindow* window, double widthSpec, double heightSpec, int maxWidth = -1,
                                  int maxHeight = -1) const;
    void CenterOnMainPanel(wxWindow* window) const;
    bool IsWindowOnScreen(wxWindow* window) const;
    // Measures the union of all displays into m_displayRect and writes the layout to the log.
    void LogDisplays();

    int m_displayWidthMM = 0;
    int m_screenDPI = 96;
    wxRect m_displayRect;

    // Mail passwords in the system's password store (src/app/passwords.h), any thread. The
    // getters fall back to the older shared password; they give false when the store could not
    // be read (none, locked), so that nobody logs in with an empty password. The setters give
    // false when the store refused the password; the old one then stays.
    bool GetPop3Password(wxString& password) const;
    bool GetSmtpPassword(wxString& password) const;
    bool SetPop3Password(const wxString& password);
    bool SetSmtpPassword(const wxString& password);

    // The splash picture at the screen's DPI with the edition logo, the notice and the version;
    // null when there is no splash picture. scale resizes the picture in place (the image
    // routines live above this layer).
    using ImageScaler = std::function<void(wxImage& image, int width, int height)>;
    std::unique_ptr<wxBitmap> CreateSplashBitmap(const ImageScaler& scale) const;
    // Starting with the desktop session: an XDG autostart entry for the running program, under
    // the name it was started by (a variant's link in the program folder stays that variant).
    wxString GetAutostartLinkPath() const;
    wxString GetAutostartProgramPath() const;
    bool IsAutostartEnabled() const;
    bool SetAutostart(bool enable);
    // The system proxy for web addresses (host, port -1 when none, enabled), read at start-up
    // from the system's answer for ProxyProbeUrl() ("" when it names none), before any worker
    // starts. UseProxy joins it with the user's switch; every transfer asks it anew.
    std::string ProxyProbeUrl() const;
    void ReadSystemProxy(const std::string& proxy);
    wxString GetProxyString() const;
    bool UseProxy() const;
    bool UseProxyForEmail() const;

    wxString m_proxyHost;
    int m_proxyPort = -1;
    bool m_proxyEnabled = false;

    wxFont m_boldFont, m_largeFont, m_smallFont, m_smallBoldFont;

    bool m_portable = false;
    bool m_powerOffAtExit = false;
    bool m_restartRequested = false;
    bool m_debugLogOn = false;
    bool m_lastRunCrashed = false; // the crash marker was found at start-up
    int m_osVersionCode = 0;
    int m_osFullVersion = 0;

    launchedAppList m_launchedApps;
    std::unique_ptr<wxPageSetupDialogData> m_pageSetup;
    std::unique_ptr<platform::InstanceLock> m_singleInstance;

    // Main window placement read from the ini file at start-up.
    wxPoint m_mainPos{-1, -1};
    wxSize m_mainSize{1024, 768};
    bool m_mainMaximized = false;

    mainFrame* m_mainFrame = nullptr; // not owned
    wxWindow* GetMainWindow() const;
    void SetMainWindow(mainFrame* frame, wxWindow* window)
    {
        m_mainFrame = frame;
        m_mainWindow = window;
        if (!window)
            m_mainPanel = nullptr; // the panel goes with its window
    }
    // The main window's content panel, which dialogs are sized and centred on; null until set.
    wxWindow* GetMainPanel() const { return m_mainPanel; }
    void SetMainPanel(wxWindow* panel) { m_mainPanel = panel; }

private:
    const ProductVariant* m_variant = nullptr;
    wxString m_startedName; // the file name the program was started by
    const EditionInfo* m_edition = nullptr;
    AppLifecycle* m_lifecycle = nullptr;
    BalloonPresenter m_balloonPresenter = nullptr;
    UpdateStarter m_updateStarter;
    UpdateQuestion m_updateQuestion;
    bool m_updateInProgress = false;
    DriveImportPresenter m_driveImportPresenter = nullptr;
    StreamCheckStarter m_streamCheckStarter;
    bool m_importRunning = false; // the import dialog's own loop must not offer a second drive
    wxWindow* m_mainWindow = nullptr;
    wxWindow* m_mainPanel = nullptr; // not owned
};

wxDECLARE_APP(lumoraApp);

// Reads the external-program list written by WriteConfig: at most kMaxLaunchedApps
// entries, whatever count the file names.
constexpr int kMaxLaunchedApps = 100;
launchedAppList ReadLaunchedApps(wxConfigBase* config);
