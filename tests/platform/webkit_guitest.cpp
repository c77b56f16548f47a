// The web engine is a module of its own that the program loads from its folder when a page is
// first shown: the program itself does not link it, comes up without it when it is missing, and
// with it shows its start page on the Internet screen.
#include <gtest/gtest.h>
#include <csignal>
#include <string>
#include <vector>
#include <unistd.h>
#include <webkit2/webkit2.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include "platform/webkit.h"
#include "platform/webkit/table.h"
#include "support/guiutil.h"
#include "support/httpsserver.h"
#include "support/testutil.h"

namespace {

const wxString kProgramDir = wxString(LUMORA_BINARY_DIR) + "/bin/";

} // namespace

// Like the web engine, libcurl is loaded when first used (by the first transfer).
// The web engine and the libraries loaded on first use stay out of every start.
TEST(WebKitModule, TheProgramLinksNoLibraryItLoadsOnFirstUse)
{
    const std::string needed =
        testutil::CommandOutput("readelf -d '" + (kProgramDir + "lumora").ToStdString() + "' 2>&1");
    ASSERT_NE(needed.find("libwx_gtk3u_core"), std::string::npos) << needed;
    std::vector<const char*> libraries = {"libwebkit2gtk", "libjavascriptcoregtk", "libcurl",
                                          "libvlc",        "libcanberra",          "libsodium",
                                          "libsecret",     "libgmime"};
#ifndef __SANITIZE_ADDRESS__
    // The sanitizer build links wxWidgets' web view library everywhere (cmake/Dependencies.cmake);
    // the media and rich-text libraries come with the player and letter modules.
    // Nor the network library, which nothing uses: transfers go through libcurl.
    for (const char* library : {"libwx_gtk3u_webview", "libwx_gtk3u_media", "libwx_gtk3u_richtext", "libwx_baseu_net"})
        libraries.push_back(library);
#endif
    for (const char* library : libraries)
        EXPECT_EQ(needed.find(library), std::string::npos) << library << " is linked into the program";
    for (const char* module : {platform::webkit_module::kFileName, "liblumora_player.so", "liblumora_letter.so"})
        EXPECT_TRUE(wxFileName::FileExists(kProgramDir + module)) << module;
}

TEST(WebKitModule, TheInternetScreenShowsItsStartPageWithTheModuleAndAMessageWithout)
{
    HttpsFileServer server(false);
    server.ServeAs("/start.html", "<html><body>start</body></html>", "text/html");
    struct Case
    {
        const char* what;
        bool withModule;
    } cases[] = {{"the module beside the program", true}, {"no module beside the program", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        testutil::HomeScope home;
        ASSERT_TRUE(testutil::WriteFile(home.Ini(), "privacy_policy_confirmed=1\nautoupdate=0\nshowsplash=0\n"
                                                    "browser_start_page=" +
                                                        server.Url("/start.html").ToStdString() + "\n"));
        // Without the module: the program alone, copied into a folder of its own.
        testutil::TempDir alone;
        wxString program = kProgramDir + "lumora";
        if (!c.withModule)
        {
            ASSERT_TRUE(wxCopyFile(program, alone.File("lumora")));
            ASSERT_TRUE(wxFileName(alone.File("lumora")).SetPermissions(wxS_DEFAULT | wxPOSIX_USER_EXECUTE));
            program = alone.File("lumora");
        }
        const wxString log = home.Path("data/lumora/lumora-debug.txt");
        const pid_t pid = testutil::SpawnProgram(program, {"-debug"}, home.Path("stderr.txt"));
        bool shown;
        if (c.withModule)
            shown = testutil::PollUntil([&] { return server.Requests().find("/start.html") != std::string::npos; }, 120000);
        else
            shown = testutil::PollUntil(
                [&] { return testutil::ReadFile(log).find("BrowserPanel: no web view") != std::string::npos; },
                120000);
        kill(pid, SIGTERM);
        const int rc = testutil::WaitExit(pid, 60000);
        if (rc == -1)
        {
            kill(pid, SIGKILL);
            testutil::WaitExit(pid, 60000);
        }
        EXPECT_TRUE(shown) << "stderr: " << testutil::ReadFile(home.Path("stderr.txt"))
                           << "\nlog: " << testutil::ReadFile(log);
        EXPECT_EQ(rc, 0) << "the program ends cleanly";
    }
}

// Without a GPU the engine composited through a software GL, and a view's first picture took
// about a second to come: views of web pages and of the program's own content are made without
// compositing there, and still draw their pages.
TEST(WebKitModule, ViewsDrawWithoutCompositingWhereThereIsNoGpu)
{
    ASSERT_TRUE(platform::CanMakeWebView()) << platform::WebViewUnavailableReason();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "views", wxPoint(0, 0), wxSize(600, 400));
    auto* panel = new wxPanel(frame);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    wxWebView* page = platform::MakeWebView(panel);
    wxWebView* own = platform::MakeOwnContentWebView(panel);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(own, nullptr);
    sizer->Add(page, 1, wxEXPAND);
    sizer->Add(own, 1, wxEXPAND);
    panel->SetSizer(sizer);
    frame->Layout();
    const bool gpu = platform::HasGpuRenderNode();
    struct View
    {
        const char* what;
        wxWebView* view;
        unsigned char red, green, blue;
    } views[] = {{"a web page's view", page, 0x2a, 0x7f, 0x62}, {"the own content's view", own, 0x8a, 0x2b, 0xe2}};
    for (const View& v : views)
    {
        SCOPED_TRACE(v.what);
        auto* native = WEBKIT_WEB_VIEW(v.view->GetNativeBackend());
        const WebKitHardwareAccelerationPolicy policy =
            webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(native));
        // Where there is a GPU the engine keeps its own default.
        if (gpu)
            EXPECT_NE(policy, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        else
            EXPECT_EQ(policy, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    frame->Show();
    ASSERT_TRUE(testutil::WaitUntilShown(frame));
    for (const View& v : views)
        v.view->SetPage(wxString::Format("<html><body style='margin:0;background:#%02x%02x%02x'></body></html>", v.red,
                                         v.green, v.blue),
                        "");
    for (const View& v : views)
    {
        SCOPED_TRACE(v.what);
        EXPECT_TRUE(testutil::RunEventsUntil(
            [&] { return testutil::ShareOfColourOnScreen(v.view->GetScreenRect(), v.red, v.green, v.blue) > 0.95; }))
            << testutil::ShareOfColourOnScreen(v.view->GetScreenRect(), v.red, v.green, v.blue);
    }
    testutil::DestroyAndWait(frame);
}
