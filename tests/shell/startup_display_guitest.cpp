// The start-up steps that measure the displays, register the virtual roots, keep the main
// window on a display and take the system proxy.
#include <gtest/gtest.h>

#include <wx/display.h>

#include "app/app.h"
#include "app/debuglog.h"
#include "app/notice.h"
#include "app/sysutils.h"
#include "app/texts.h"
#include "app/virtualroots.h"
#include "modules/modulepanels.h"
#include "shell/lifecycle.h"
#include "support/testutil.h"

// Calls single steps of the startup namespace on the application object that wxGetApp() returns,
// rather than running a whole start. Each test first puts the fields a step reads or fills into a
// known state, runs the step, and then checks those fields, the log text, the notices or the
// window that came out. The application object and globals such as gDebugLog, the virtual roots
// and the notice handler are shared by the whole test process, so the tests put back or clear much
// of what they changed.
TEST(StartupDisplay, EarlyServicesMeasureAndLogTheDisplays)
{
    lumoraApp& app = wxGetApp();
    DebugLog* oldLog = gDebugLog;
    AdHostList* oldHosts = gAdHosts;
    DebugLog log;
    // The log lives on this test's stack, so the global pointer must go back to the old log before
    // the test returns. Its text is copied out first.
    gDebugLog = &log;
    // Emptied so that the comparison below can only pass if the step measured the displays itself.
    app.m_displayRect = wxRect();
    startup::CreateEarlyServices(app);
    const wxString text = log.GetMemoryCopy();
    delete gAdHosts;
    gAdHosts = oldHosts;
    gDebugLog = oldLog;

    EXPECT_EQ(app.m_screenDPI, GetScreenDpi());
    EXPECT_GE(app.m_displayWidthMM, 100);
    EXPECT_EQ(app.m_displayRect, UnionOfDisplays(GetDisplayRects()));
    EXPECT_NE(text.Find("Display 0: ("), wxNOT_FOUND) << text;
    EXPECT_NE(text.Find("Screen: ("), wxNOT_FOUND);
    EXPECT_NE(text.Find(wxString::Format("Display dpi: %d", app.m_screenDPI)), wxNOT_FOUND);
    EXPECT_NE(text.Find(wxString::Format("Display width: %d mm", app.m_displayWidthMM)), wxNOT_FOUND);
}

TEST(StartupDisplay, MediaFoldersBecomeVirtualRoots)
{
    lumoraApp& app = wxGetApp();
    testutil::TempDir tmp;
    app.m_musicDir = tmp.File("Music/");
    app.m_picturesDir = tmp.File("Pictures/");
    app.m_lettersDir = tmp.File("Documents/Lumora/Letters/");
    app.m_otherDir = tmp.File("Documents/Lumora/Misc/");
    app.m_videosDir = tmp.File("Videos/");
    startup::RegisterVirtualRoots(app);

    EXPECT_EQ(GetVirtualRootLabel("$$$IMAGEDIR$$$"), TextOf("MEDIA_PICTURES"));
    EXPECT_EQ(GetVirtualRootLabel("$$$AUDIODIR$$$"), TextOf("MEDIA_AUDIO"));
    EXPECT_EQ(GetVirtualRootLabel("$$$LETTERDIR$$$"), TextOf("MEDIA_LETTERS"));
    EXPECT_EQ(GetVirtualRootLabel("$$$OTHERDIR$$$"), TextOf("MEDIA_OTHERS"));
    EXPECT_EQ(GetVirtualRootLabel("$$$VIDEODIR$$$"), TextOf("MEDIA_MOVIES"));
    // The folder's trailing slash is not doubled: ".../Pictures/Holiday/x.jpg" shows as the label
    // followed by "/Holiday/x.jpg", and the next check makes the way back from the
    // "$$$IMAGEDIR$$$" form.
    EXPECT_EQ(GetVirtualDisplayPath(app.m_picturesDir + "Holiday/x.jpg"), TextOf("MEDIA_PICTURES") + "/Holiday/x.jpg");
    EXPECT_EQ(ExpandVirtualRoots("$$$IMAGEDIR$$$/Holiday/x.jpg"), app.m_picturesDir + "Holiday/x.jpg");
    // Registered as "Videos/" but asked for without the slash: both spellings must count as the
    // same folder.
    EXPECT_TRUE(IsVirtualRootFolder(tmp.File("Videos")));
    ClearVirtualRoots();
}

TEST(StartupDisplay, MainWindowStoredOffTheDisplaysComesBack)
{
    lumoraApp& app = wxGetApp();
    app.m_mainPos = wxPoint(6000, 5000);
    app.m_mainSize = wxSize(1024, 768);
    app.m_mainMaximized = false;
    startup::CreateMainWindow(app);
    wxWindow* main = app.GetMainWindow();
    ASSERT_NE(main, nullptr);
    // The unsigned literal picks the constructor taking a display index; a plain 0 could also mean
    // a null window pointer and would not compile.
    const wxRect area = wxDisplay(0u).GetClientArea();
    EXPECT_TRUE(area.Contains(main->GetPosition())) << main->GetPosition().x << "," << main->GetPosition().y;
    main->Destroy();
    // Destroy() on a top-level window only schedules the deletion, so events must run until the
    // application has let go of it.
    testutil::RunEventsUntil([&] { return app.GetMainWindow() == nullptr; });
    EXPECT_EQ(app.GetMainPanel(), nullptr);
}

TEST(StartupDisplay, SmallScreenWarningUsesTheUnionOfTheDisplays)
{
    lumoraApp& app = wxGetApp();
    const wxRect old = app.m_displayRect;
    std::vector<wxString> shown;
    NoticeHandler previous = SetNoticeHandler([&](const wxString& m, const wxString&, long, wxWindow*) {
        shown.push_back(m);
        return wxOK;
    });
    // The limits are inclusive: 1024x768 passes, while 1280x720 fails on height alone and 1000x900
    // on width alone.
    struct Case
    {
        wxRect rect;
        bool warn;
    } cases[] = {
        {{0, 0, 1280, 720}, true},  // too low
        {{0, 0, 1000, 900}, true},  // too narrow
        {{0, 0, 1024, 768}, false},
        {{0, 0, 3200, 1080}, false}, // two displays side by side
    };
    for (const Case& c : cases)
    {
        shown.clear();
        app.m_displayRect = c.rect;
        startup::WarnSmallScreen(app);
        EXPECT_EQ(shown.size(), c.warn ? 1u : 0u) << c.rect.width << "x" << c.rect.height;
    }
    // The handler captures the local vector by reference, so it must not stay installed after this
    // test.
    SetNoticeHandler(previous);
    app.m_displayRect = old;
}

TEST(StartupDisplay, SystemProxyAskedOnItsThreadIsTaken)
{
    lumoraApp& app = wxGetApp();
    app.Init(gSettingsTable, "/", false);
    const bool oldUse = app.GetBool(SETTING_USE_PROXY);
    // Set before any lookup starts, because the lookup takes the proxy from the environment.
    setenv("http_proxy", "http://proxy.lumora-test.invalid:3128", 1);
    unsetenv("no_proxy");
    struct Case
    {
        bool lookupStarted; // else ApplyProxy asks itself
        bool useProxy;
        const char* proxy;
    } cases[] = {
        {true, true, "proxy.lumora-test.invalid:3128"},
        {false, true, "proxy.lumora-test.invalid:3128"},
        {true, false, ""},
    };
    for (const Case& c : cases)
    {
        // Cleared for each case, so that values left by the case before cannot satisfy the checks.
        app.m_proxyHost.clear();
        app.m_proxyPort = -1;
        app.SetBool(SETTING_USE_PROXY, c.useProxy, false);
        if (c.lookupStarted)
            startup::StartSystemLookups(app);
        startup::ApplyProxy(app);
        // Host and port are expected even when useProxy is false: the setting decides whether the
        // proxy is used, not whether it is recorded. The URL's scheme is dropped and the rest
        // split into the host and 3128.
        EXPECT_EQ(app.m_proxyHost, "proxy.lumora-test.invalid") << c.lookupStarted;
        EXPECT_EQ(app.m_proxyPort, 3128) << c.lookupStarted;
        EXPECT_EQ(app.UseProxy(), c.useProxy) << c.lookupStarted;
        EXPECT_EQ(app.UseProxy() ? app.GetProxyString() : wxString(), c.proxy) << c.lookupStarted;
    }
    unsetenv("http_proxy");
    app.SetBool(SETTING_USE_PROXY, oldUse, false);
    app.m_proxyHost.clear();
    app.m_proxyPort = -1;
    app.m_proxyEnabled = false;
}
