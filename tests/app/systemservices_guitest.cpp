// The application object's splash picture, autostart entry and proxy decision.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <unistd.h>
#include <vector>

#include <glib.h>
#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "app/app.h"
#include "app/resources.h"
#include "platform/filetypes.h"
#include "platform/paths.h"
#include "support/testutil.h"

namespace {

// The rectangle around every pixel in which two images of one size differ.
wxRect ChangedArea(const wxImage& a, const wxImage& b)
{
    int left = a.GetWidth(), top = a.GetHeight(), right = -1, bottom = -1;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            if (a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) ||
                a.GetBlue(x, y) != b.GetBlue(x, y))
            {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    return right < 0 ? wxRect() : wxRect(wxPoint(left, top), wxPoint(right, bottom));
}

int RunValidator(const wxString& path)
{
    const std::string command = "desktop-file-validate '" + std::string(path.utf8_str()) + "' >&2";
    return std::system(command.c_str());
}

// The command of an entry's Exec line as a launcher runs it: the string unescaped, "%%" made
// "%", then split as a shell would.
std::vector<wxString> ExecArgv(const wxString& desktopFile)
{
    const std::string text = testutil::ReadFile(desktopFile);
    const size_t start = text.find("Exec=");
    if (start == std::string::npos)
        return {};
    const std::string exec = text.substr(start + 5, text.find('\n', start) - start - 5);
    std::string unescaped;
    for (size_t i = 0; i < exec.size(); ++i)
        unescaped += (exec[i] == '\\' && i + 1 < exec.size()) ? exec[++i] : exec[i];
    for (size_t p = 0; (p = unescaped.find("%%", p)) != std::string::npos; ++p)
        unescaped.erase(p, 1);
    gchar** argv = nullptr;
    std::vector<wxString> args;
    if (g_shell_parse_argv(unescaped.c_str(), nullptr, &argv, nullptr))
        for (gchar** a = argv; *a; ++a)
            args.push_back(wxString::FromUTF8(*a));
    g_strfreev(argv);
    return args;
}

} // namespace

TEST(Splash, PictureAtTheScreenDpiWithLogoNoticeAndVersion)
{
    lumoraApp& app = wxGetApp();
    const int oldDpi = app.m_screenDPI;
    const wxImage stored = LoadResourceImage("splash");
    ASSERT_TRUE(stored.IsOk());
    for (int dpi : {96, 144})
    {
        SCOPED_TRACE(dpi);
        app.m_screenDPI = dpi;
        std::unique_ptr<wxBitmap> splash = app.CreateSplashBitmap(
            [](wxImage& image, int width, int height) { image.Rescale(width, height, wxIMAGE_QUALITY_HIGH); });
        ASSERT_TRUE(splash && splash->IsOk());
        const int w = app.ScaleLength(stored.GetWidth()), h = app.ScaleLength(stored.GetHeight());
        ASSERT_EQ(splash->GetSize(), wxSize(w, h));

        wxImage plain = stored.Copy();
        if (dpi != 96)
            plain.Rescale(w, h, wxIMAGE_QUALITY_HIGH);
        const wxImage drawn = splash->ConvertToImage();
        // Logo: centred, from 10 (scaled) below the top.
        const wxRect logo = ChangedArea(plain.GetSubImage({0, 0, w, h / 2}), drawn.GetSubImage({0, 0, w, h / 2}));
        ASSERT_FALSE(logo.IsEmpty());
        EXPECT_GE(logo.y, app.ScaleLength(10));
        EXPECT_NEAR(logo.x + logo.width / 2, w / 2, 2);
        // Notice at the left and version at the right, both ending about 7 (scaled) above the bottom.
        const int band = h * 3 / 4;
        const wxRect left = ChangedArea(plain.GetSubImage({0, band, w / 2, h - band}),
                                        drawn.GetSubImage({0, band, w / 2, h - band}));
        const wxRect right = ChangedArea(plain.GetSubImage({w / 2, band, w - w / 2, h - band}),
                                         drawn.GetSubImage({w / 2, band, w - w / 2, h - band}));
        ASSERT_FALSE(left.IsEmpty());
        ASSERT_FALSE(right.IsEmpty());
        EXPECT_NEAR(left.x, app.ScaleLength(10), 2);
        EXPECT_NEAR(w / 2 + right.GetRight(), w - 1 - app.ScaleLength(10), 2);
        for (const wxRect& text : {left, right})
        {
            const int below = (h - band) - 1 - text.GetBottom();
            EXPECT_GE(below, app.ScaleLength(7));
            EXPECT_LE(below, app.ScaleLength(7) + app.ScaleLength(6)) << "the line's descent lies below the letters";
        }
    }
    app.m_screenDPI = oldDpi;
}

TEST(Autostart, OneValidEntryForTheRunningProgram)
{
    testutil::HomeScope home; // XDG_CONFIG_HOME in a temporary folder
    lumoraApp& app = wxGetApp();
    const wxString link = app.GetAutostartLinkPath();
    EXPECT_EQ(link, home.Path("config/autostart/") + app.GetExeName() + ".desktop");
    EXPECT_FALSE(app.IsAutostartEnabled());
    EXPECT_TRUE(app.SetAutostart(false)) << "nothing to remove";

    ASSERT_TRUE(app.SetAutostart(true));
    EXPECT_TRUE(app.IsAutostartEnabled());
    const std::string first = testutil::ReadFile(link);
    EXPECT_EQ(RunValidator(link), 0) << first;
    const std::string exec = "Exec=" + std::string(platform::QuoteExecArgument(platform::ProgramPath()).utf8_str());
    EXPECT_NE(first.find(exec + "\n"), std::string::npos) << first;

    ASSERT_TRUE(app.SetAutostart(true));
    EXPECT_EQ(testutil::ReadFile(link), first);
    wxArrayString files;
    wxDir::GetAllFiles(home.Path("config/autostart"), &files);
    EXPECT_EQ(files.size(), 1u) << "no second entry, no leftover temporary file";

    // An entry of a copy elsewhere is pointed at this program when autostart is switched on.
    ASSERT_TRUE(testutil::WriteFile(link, "[Desktop Entry]\nType=Application\nName=Old\nExec=/opt/old/lumora\n"));
    ASSERT_TRUE(app.SetAutostart(true));
    EXPECT_EQ(testutil::ReadFile(link), first);

    ASSERT_TRUE(app.SetAutostart(false));
    EXPECT_FALSE(wxFileName::Exists(link));
    EXPECT_FALSE(app.IsAutostartEnabled());
}

TEST(Autostart, ExecLineOfAnAwkwardPathIsQuoted)
{
    testutil::HomeScope home;
    const wxString path = home.Path("config/autostart/awkward.desktop");
    platform::MakeDirs(home.Path("config/autostart"));
    const wxString program = home.Path("My Programs/it's \"$HOME\" 100%/lumora");
    ASSERT_TRUE(platform::WriteDesktopFile(program, path, "Lumora", "Lumora"));
    EXPECT_EQ(RunValidator(path), 0) << testutil::ReadFile(path);
    // What a launcher does with the Exec line: unescape the string, then split as a shell would.
    std::string text = testutil::ReadFile(path);
    const size_t start = text.find("Exec=") + 5;
    const std::string exec = text.substr(start, text.find('\n', start) - start);
    EXPECT_EQ(exec, std::string(platform::QuoteExecArgument(program).utf8_str()));
    EXPECT_EQ(ExecArgv(path), std::vector<wxString>{program});
}

TEST(Autostart, AVariantStartedThroughItsLinkStartsAsThatVariant)
{
    testutil::HomeScope home;
    lumoraApp& app = wxGetApp();
    const wxString oldProgramDir = app.m_programDir;
    const wxString oldName = app.argc > 0 ? wxString(app.argv[0]) : wxString();
    // Installed as the product is: the program and a variant's link to it in one folder.
    testutil::TempDir programDir;
    const wxString lumora = wxString(LUMORA_BINARY_DIR) + "/bin/lumora";
    ASSERT_EQ(symlink(lumora.utf8_str(), programDir.File("lumora").utf8_str()), 0);
    ASSERT_EQ(symlink("lumora", programDir.File("celtrix-reha").utf8_str()), 0);
    app.m_programDir = programDir.Path();
    app.SelectVariant(programDir.File("celtrix-reha"));
    const bool enabled = app.SetAutostart(true);
    const wxString entry = app.GetAutostartLinkPath();
    app.SelectVariant(oldName);
    app.m_programDir = oldProgramDir;
    ASSERT_TRUE(enabled);
    EXPECT_EQ(entry, home.Path("config/autostart/celtrix-reha.desktop"));
    EXPECT_EQ(RunValidator(entry), 0) << testutil::ReadFile(entry);
    const std::vector<wxString> argv = ExecArgv(entry);
    ASSERT_EQ(argv, std::vector<wxString>{programDir.File("celtrix-reha")});

    // What the desktop does at the next log-in: the entry starts the variant, with its own files.
    const pid_t pid = testutil::SpawnProgram(argv[0], {});
    const bool started = testutil::PollUntil(
        [&] { return wxFileName::FileExists(home.Path("data/celtrix/celtrix-reha.db")); }, 60000);
    kill(pid, SIGTERM);
    testutil::WaitExit(pid, 60000);
    EXPECT_TRUE(started) << "the entry did not start the variant";
    EXPECT_FALSE(wxFileName::Exists(home.Path("data/lumora"))) << "the base product started instead";
}

// A variant's link may stand in a folder of its own ("vbin/marindo" -> the program), started by
// its path, by a path from the folder it was started in, or by its name along PATH: the entry
// starts that link, never the file it points to (which is the base product).
TEST(Autostart, AVariantStartedThroughALinkInAnotherFolderStartsThatLink)
{
    testutil::HomeScope home;
    lumoraApp& app = wxGetApp();
    const wxString oldName = app.argc > 0 ? wxString(app.argv[0]) : wxString();
    testutil::TempDir root;
    const wxString lumora = wxString(LUMORA_BINARY_DIR) + "/bin/lumora";
    ASSERT_TRUE(wxFileName::Mkdir(root.File("vbin"), 0700));
    const wxString link = root.File("vbin/marindo");
    ASSERT_EQ(symlink(lumora.utf8_str(), link.utf8_str()), 0);
    const wxString oldCwd = wxGetCwd();
    wxString oldPath;
    wxGetEnv("PATH", &oldPath);
    ASSERT_TRUE(wxSetWorkingDirectory(root.Path()));
    wxSetEnv("PATH", root.File("vbin") + ":" + oldPath);
    struct Case
    {
        wxString startedAs;
    } cases[] = {{link}, {"vbin/marindo"}, {"./vbin/marindo"}, {"marindo"}};
    std::vector<std::vector<wxString>> argvs;
    for (const Case& c : cases)
    {
        app.SelectVariant(c.startedAs);
        const bool enabled = app.SetAutostart(true);
        const wxString entry = app.GetAutostartLinkPath();
        EXPECT_TRUE(enabled) << c.startedAs;
        EXPECT_EQ(entry, home.Path("config/autostart/marindo.desktop"));
        EXPECT_EQ(RunValidator(entry), 0) << testutil::ReadFile(entry);
        argvs.push_back(ExecArgv(entry));
        EXPECT_EQ(argvs.back(), std::vector<wxString>{link}) << c.startedAs << "\n" << testutil::ReadFile(entry);
        EXPECT_TRUE(app.SetAutostart(false));
    }
    app.SelectVariant(oldName);
    wxSetEnv("PATH", oldPath);
    wxSetWorkingDirectory(oldCwd);
    ASSERT_FALSE(argvs.empty());
    ASSERT_FALSE(argvs[0].empty());

    // What the desktop does at the next log-in: the variant starts, with its own files.
    const pid_t pid = testutil::SpawnProgram(argvs[0][0], {});
    const bool started = testutil::PollUntil(
        [&] { return wxFileName::FileExists(home.Path("data/marindo/marindo.db")); }, 60000);
    kill(pid, SIGTERM);
    testutil::WaitExit(pid, 60000);
    EXPECT_TRUE(started) << "the entry did not start the variant";
    EXPECT_FALSE(wxFileName::Exists(home.Path("data/lumora"))) << "the base product started instead";
}

TEST(Proxy, UsedOnlyWhenCompleteEnabledAndWanted)
{
    lumoraApp& app = wxGetApp();
    app.Init(gSettingsTable, "/", false);
    struct Case
    {
        const char* host;
        int port;
        bool enabled, useProxy, useForEmail;
        bool expectWeb, expectMail;
    } cases[] = {
        {"proxy.lan", 8080, true, true, true, true, true},
        {"proxy.lan", 8080, true, true, false, true, false},
        {"proxy.lan", 8080, true, false, true, false, false},
        {"proxy.lan", 8080, false, true, true, false, false},
        {"proxy.lan", -1, true, true, true, false, false},
        {"proxy.lan", 0, true, true, true, false, false},
        {"", 8080, true, true, true, false, false},
    };
    for (const Case& c : cases)
    {
        app.m_proxyHost = c.host;
        app.m_proxyPort = c.port;
        app.m_proxyEnabled = c.enabled;
        app.SetBool(SETTING_USE_PROXY, c.useProxy, false);
        app.SetBool(SETTING_USE_PROXY_EMAIL, c.useForEmail, false);
        EXPECT_EQ(app.UseProxy(), c.expectWeb) << c.host << ":" << c.port;
        EXPECT_EQ(app.UseProxyForEmail(), c.expectMail) << c.host << ":" << c.port;
    }
    app.m_proxyHost = "proxy.lan";
    app.m_proxyPort = 8080;
    EXPECT_EQ(app.GetProxyString(), "proxy.lan:8080");
    app.m_proxyHost.clear();
    app.m_proxyEnabled = false;
}
