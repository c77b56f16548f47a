#include "app/app.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <wx/filename.h>
#include <wx/log.h>

#include "app/crashreport.h"
#include "app/appevents.h"
#include "app/debuglog.h"
#include "app/notice.h"
#include "app/resources.h"
#include "app/systemservices.h"
#include "app/texts.h"
#include "app/picturedecode.h"
#include "app/threads.h"
#include "app/sysutils.h"
#include "platform/crashhandler.h"
#include "platform/files.h"
#include "platform/locale.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/volumes.h"

int gQuestionIcon = wxICON_QUESTION;
int gEmailPresetCount = 0;

lumoraApp& wxGetApp()
{
    return *static_cast<lumoraApp*>(wxApp::GetInstance());
}

// Braces, not wxDEFINE_EVENT: the toolkit has a table macro named EVT_DISPLAY_CHANGED(func).
const wxEventTypeTag<wxCommandEvent> EVT_NEW_DRIVES{wxNewEventType()};
const wxEventTypeTag<wxCommandEvent> EVT_DISPLAY_CHANGED{wxNewEventType()};
const wxEventTypeTag<wxCommandEvent> EVT_NEW_VERSION{wxNewEventType()};
const wxEventTypeTag<wxCommandEvent> EVT_UPDATE_SPECIAL_REPLY{wxNewEventType()};

lumoraApp::lumoraApp()
{
    Bind(EVT_NEW_DRIVES, &lumoraApp::OnNewDrives, this);
    Bind(EVT_DISPLAY_CHANGED, &lumoraApp::OnDisplayChanged, this);
    Bind(EVT_NEW_VERSION, &lumoraApp::OnNewVersion, this);
}

void lumoraApp::OnNewDrives(wxCommandEvent& event)
{
    // A drive arriving while the import dialog runs its own loop is not offered.
    if (m_importRunning)
        return;
    m_importRunning = true;
    for (const wxString& root : wxSplit(event.GetString(), '\n', '\0'))
    {
        // A volume gone again, or empty, is skipped; at most one is offered per event.
        if (root.empty() || !platform::MountHasContent(root))
            continue;
        if (m_driveImportPresenter)
            m_driveImportPresenter(root);
        break;
    }
    m_importRunning = false;
}

void lumoraApp::OnDisplayChanged(wxCommandEvent&)
{
    LogDisplays();
}

bool lumoraApp::ApplyKeyBlockSetting(bool tellUser)
{
    if (m_keyboardHook.Enable(GetBool(SETTING_DISABLEWINKEY)))
        return true;
    if (tellUser)
        ShowNotice(TextOf("SM_DISABLE_WIN_KEY_FAILED"), GetDisplayName(), wxOK | wxICON_WARNING, GetMainWindow());
    return false;
}

lumoraApp::~lumoraApp()
{
    DLOG("~lumoraApp");
    // The power-off itself is asked for by the shut-down, which knows the power seam.
    if (ThreadManager::Get().GetCount() == 0) // a worker still running may still log
    {
        delete gDebugLog;
        gDebugLog = nullptr;
    }
}

bool lumoraApp::OnInit()
{
    return m_lifecycle ? m_lifecycle->Startup(*this) : false;
}

int lumoraApp::OnExit()
{
    int rc = m_lifecycle ? m_lifecycle->Shutdown(*this) : 0;
    if (ThreadManager::Get().GetCount() > 0 || ToolkitDecodesRunning() > 0)
    {
        // A worker ignored its stop request, or a picture decode left behind still runs.
        // Returning would let the toolkit delete this object (the settings with it) and run the
        // destructors of globals under that worker's feet. Everything is saved by now: end the
        // process here instead.
        DLOG("lumoraApp::OnExit: ending with worker threads still running");
        std::fflush(nullptr);
        std::_Exit(rc);
    }
    wxApp::OnExit();
    return rc;
}

void lumoraApp::CleanUp()
{
    // A program started without waiting queues its end to this object: no watcher may be left
    // to do so once it goes.
    platform::StopWatchingPrograms();
    WaitForPrefetchedImages();
    wxApp::CleanUp();
}

wxLayoutDirection lumoraApp::GetLayoutDirection() const
{
    return platform::LocaleReadsRightToLeft() ? wxLayout_RightToLeft : wxLayout_LeftToRight;
}

int lumoraApp::FilterEvent(wxEvent& event)
{
    // Ctrl+Shift+F12 in any window makes a report on the spot; the key still goes on.
    if (event.GetEventType() == wxEVT_KEY_DOWN && !m_crashReportDir.empty())
    {
        const auto& key = static_cast<const wxKeyEvent&>(event);
        if (key.GetKeyCode() == WXK_F12 && key.ControlDown() && key.ShiftDown())
        {
            // In a folder of its own: the report of the last crash stays as it was.
            const wxString dir = m_crashReportDir + kRequestedReportFolder;
            if (platform::MakeDirs(dir, 0700))
                platform::WriteBacktraceNow(dir + kCrashBacktraceName, "Report requested by the user");
            CallAfter([this] { OfferCrashReport(false); });
        }
    }
    return Event_Skip;
}

void lumoraApp::OfferCrashReport(bool afterCrash)
{
    if (m_crashReportDir.empty())
        return;
    const wxString dir = afterCrash ? m_crashReportDir : m_crashReportDir + kRequestedReportFolder;
    const wxString log = gDebugLog && gDebugLog->IsEnabled() ? gDebugLog->GetPath() : wxString();
    if (!AssembleCrashReport(dir, log, m_dataDir + GetIniFileName()))
        return;
    const wxString text = wxString::Format(TextOf(afterCrash ? "CRASH_REPORT_OFFER" : "CRASH_REPORT_MADE"), dir);
    if (AskYesNo(text, GetDisplayName(), wxICON_INFORMATION | wxSTAY_ON_TOP, GetMainWindow()) &&
        !platform::OpenWithDefaultProgram(dir))
    {
        // No program here opens folders: the user at least learns where to look.
        ShowNotice(wxString::Format(TextOf("CRASH_REPORT_WHERE"), dir), GetDisplayName(),
                   wxOK | wxICON_INFORMATION | wxSTAY_ON_TOP, GetMainWindow());
    }
}

void lumoraApp::SelectVariant(const wxString& programPath)
{
    m_variant = SelectProductVariant(programPath);
    m_startedName = wxFileName(programPath).GetFullName();
    SetStartedProgramPath(programPath);
    m_edition = SelectEdition(m_variant);
}

static const ProductVariant* VariantOrDefault(const ProductVariant* v)
{
    return v ? v : &gProductVariants[0];
}

wxString lumoraApp::GetDisplayName() const { return wxString::FromUTF8(VariantOrDefault(m_variant)->displayName); }
wxString lumoraApp::GetExeName() const { return wxString::FromUTF8(VariantOrDefault(m_variant)->exeName); }
wxString lumoraApp::GetProductCode() const { return wxString::FromUTF8(VariantOrDefault(m_variant)->productCode); }
wxString lumoraApp::GetVendorName() const { return wxString::FromUTF8(VariantOrDefault(m_variant)->vendorName); }
wxString lumoraApp::GetVendorHost() const { return wxString::FromUTF8(VariantOrDefault(m_variant)->vendorHost); }

wxString lumoraApp::GetEditionLogoName() const
{
    return wxString::FromUTF8((m_edition ? m_edition : &gEditions[0])->logo);
}

wxBitmap lumoraApp::GetEditionLogo() const
{
    return LoadResourceBitmap(GetEditionLogoName());
}

wxString lumoraApp::GetPrivacyHtml() const
{
    if (!gTexts)
        return wxString();
    wxString html = LoadResourceText("privacy_" + gTexts->GetLanguageCode());
    html.Replace("#appname#", GetAppDisplayName());
    return html;
}

wxString lumoraApp::GetLibLicencesHtml() const
{
    return "&nbsp;<br><a href=\"https://" + GetVendorHost() +
           "/licenses.php\">Lizenzen verwendeter Bibliotheken</a><br>";
}

wxString lumoraApp::GetTrademarkHtml() const
{
    if (VariantOrDefault(m_variant)->productId != 1)
        return wxString();
    return "&nbsp;<br><b>" + GetDisplayName() + wxString::FromUTF8("\u00ae</b> ist eine eingetragene Marke der ") +
           GetVendorName() + ".<br>";
}

bool lumoraApp::HasSwitch(const wxString& name) const
{
    for (int i = 1; i < argc; ++i)
        if (argv[i] == name)
            return true;
    return false;
}

bool lumoraApp::IsPortableInstall()
{
    wxLogNull quiet;
    m_portable = false;
    if (!wxFileName::FileExists(m_programDir + ".portable"))
        return false;
    m_portable = platform::CanWriteAndReadBack(m_programDir + ".test");
    return m_portable;
}

void lumoraApp::RequestRestart(const wxString& reason)
{
    m_restartRequested = true;
    m_restartReason = reason;
    m_powerOffAtExit = false; // a restart must never end in the computer switching off
    if (wxWindow* w = GetMainWindow())
        w->Close(false);
}

int lumoraApp::ScaleLength(int v) const
{
    return ScaleAtDpi(v, m_screenDPI);
}

wxSize lumoraApp::ScaleSize(const wxSize& size) const
{
    return wxSize(ScaleLength(size.x), ScaleLength(size.y));
}

wxWindow* lumoraApp::GetMainWindow() const
{
    return m_mainWindow;
}

bool lumoraApp::WriteConfig(wxConfigBase* config)
{
    DLOG("lumoraApp::WriteConfig %p", static_cast<void*>(config));
    Save();
    if (gTexts)
        config->Write("/language", gTexts->GetLanguageCode());
    config->Write("/lastknownversion", m_lastKnownVersion);
    config->Write("/screen_width_mm", m_displayWidthMM);
    config->Write("/update_filename_path", m_setupFilePath);
    config->Write("/installation_id", m_installationId);

    if (m_pageSetup)
    {
        const wxPrintData& pd = m_pageSetup->GetPrintData();
        config->Write("/printer_name", pd.GetPrinterName());
        config->Write("/printer_paper_id", static_cast<int>(pd.GetPaperId()));
        config->Write("/printer_orientation", static_cast<int>(pd.GetOrientation()));
        config->Write("/printer_margin_left", m_pageSetup->GetMarginTopLeft().x);
        config->Write("/printer_margin_top", m_pageSetup->GetMarginTopLeft().y);
        config->Write("/printer_margin_right", m_pageSetup->GetMarginBottomRight().x);
        config->Write("/printer_margin_bottom", m_pageSetup->GetMarginBottomRight().y);
    }

    config->Write("/num_launched_apps", static_cast<int>(m_launchedApps.size()));
    // Drop the old groups first, so a program removed from the list does not come back.
    config->DeleteGroup("/launched_apps");
    for (size_t i = 0; i < m_launchedApps.size(); ++i)
    {
        const LaunchedApp& a = m_launchedApps[i];
        if (a.label.empty() && a.path.empty())
            continue;
        config->SetPath(wxString::Format("/launched_apps/app_%02d/", static_cast<int>(i)));
        config->Write("label", a.label);
        config->Write("path", a.path);
        config->Write("parameter", a.parameter);
        config->Write("start_maximized", a.startMaximized ? 1 : 0);
        config->Write("use_shellex", a.useShellExecute ? 1 : 0);
        config->Write("show_in_main_nav", a.showInMainNav ? 1 : 0);
    }
    config->SetPath("/");
    return true;
}

launchedAppList ReadLaunchedApps(wxConfigBase* config)
{
    launchedAppList apps;
    // A count from the file is not trusted: a huge one would keep the start-up looping.
    const long count = std::clamp(config->ReadLong("/num_launched_apps", 0), 0L, static_cast<long>(kMaxLaunchedApps));
    for (int i = 0; i < count; ++i)
    {
        wxString group = wxString::Format("/launched_apps/app_%02d", i);
        if (!config->HasGroup(group))
            continue;
        config->SetPath(group + "/");
        LaunchedApp a;
        a.label = config->Read("label", wxString());
        a.path = config->Read("path", wxString());
        a.parameter = config->Read("parameter", wxString());
        a.startMaximized = config->ReadLong("start_maximized", 1) == 1;
        a.useShellExecute = config->ReadLong("use_shellex", 0) == 1;
        a.showInMainNav = config->ReadLong("show_in_main_nav", 0) == 1;
        apps.push_back(a);
    }
    config->SetPath("/");
    return apps;
}

bool lumoraApp::ShowBalloonTip(const wxString& title, const wxString& message, wxWindow* target, int timeoutMs,
                               int delayMs)
{
    if (!m_balloonPresenter)
        return false;
    return m_balloonPresenter(GetMainWindow(), target, wxRect(), title, message, wxICON_INFORMATION,
                              timeoutMs == -1 ? 4000 : timeoutMs, delayMs == -1 ? 300 : delayMs);
}

bool lumoraApp::ShowBalloonTipAt(const wxString& title, const wxString& message, wxWindow* target,
                                 const wxRect& area)
{
    if (!m_balloonPresenter)
        return false;
    return m_balloonPresenter(GetMainWindow(), target, area, title, message, wxICON_INFORMATION, 4000, 300);
}
