// The application object's own operations, on the live application object of the test runner.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/stat.h>
#include <utility>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/sstream.h>

#include "app/app.h"
#include "platform/process.h"
#include "support/argvscope.h"
#include "support/testutil.h"

TEST(AppObject, HasSwitchMatchesWholeArgumentsAfterTheProgramName)
{
    testutil::ArgvScope args({"lumora", "-restart", "-debug", "x"});
    lumoraApp& app = wxGetApp();
    EXPECT_TRUE(app.HasSwitch("-debug")); // the second argument is found
    EXPECT_TRUE(app.HasSwitch("-restart"));
    EXPECT_FALSE(app.HasSwitch("-DEBUG"));
    EXPECT_FALSE(app.HasSwitch("--debug"));
    EXPECT_FALSE(app.HasSwitch("debug"));
    EXPECT_FALSE(app.HasSwitch("-debu"));
    EXPECT_FALSE(app.HasSwitch("lumora")); // the program name is not a switch
}

TEST(AppObject, PortableProbe)
{
    lumoraApp& app = wxGetApp();
    testutil::TempDir dir;
    app.m_programDir = dir.Path();

    EXPECT_FALSE(app.IsPortableInstall()) << "no marker";

    testutil::WriteFile(dir.File(".portable"), "");
    EXPECT_TRUE(app.IsPortableInstall());
    EXPECT_TRUE(app.m_portable);
    EXPECT_FALSE(wxFileName::FileExists(dir.File(".test"))) << "the probe file is removed";

    // A program folder where the probe cannot be written means installed mode. As root the
    // mode bits do not stop us, so a folder in the probe's place makes the write fail.
    wxFileName::Mkdir(dir.File(".test"));
    EXPECT_FALSE(app.IsPortableInstall());
    wxFileName::Rmdir(dir.File(".test"));
}

TEST(AppObject, WriteConfigSkipsBlankProgramsAndDropsStaleGroups)
{
    lumoraApp& app = wxGetApp();
    app.m_pageSetup = std::make_unique<wxPageSetupDialogData>();
    app.m_lastKnownVersion = "02020601";
    app.m_launchedApps = {
        {"Editor", "/usr/bin/gedit", "", true, false, true},
        {"", "", "", true, false, false},
        {"Calc", "/usr/bin/gnome-calculator", "-x", false, true, false},
    };

    wxStringInputStream empty("[launched_apps/app_05]\nlabel=Old\npath=/bin/old\n");
    wxFileConfig config(empty);
    ASSERT_TRUE(app.WriteConfig(&config));

    EXPECT_EQ(config.ReadLong("/num_launched_apps", -1), 3);
    EXPECT_TRUE(config.HasGroup("/launched_apps/app_00"));
    EXPECT_FALSE(config.HasGroup("/launched_apps/app_01"));
    EXPECT_TRUE(config.HasGroup("/launched_apps/app_02"));
    EXPECT_FALSE(config.HasGroup("/launched_apps/app_05")) << "a removed program must not come back";
    EXPECT_EQ(config.Read("/launched_apps/app_02/parameter", ""), "-x");
    EXPECT_EQ(config.ReadLong("/launched_apps/app_02/use_shellex", -1), 1);
    EXPECT_EQ(config.ReadLong("/launched_apps/app_00/start_maximized", -1), 1);
    EXPECT_EQ(config.ReadLong("/printer_margin_left", -1), 0 + app.m_pageSetup->GetMarginTopLeft().x);
    EXPECT_EQ(config.GetPath(), ""); // back at the root group

    launchedAppList back = ReadLaunchedApps(&config);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].label, "Editor");
    EXPECT_TRUE(back[0].showInMainNav);
    EXPECT_EQ(back[1].path, "/usr/bin/gnome-calculator");
    EXPECT_FALSE(back[1].startMaximized);
    EXPECT_TRUE(back[1].useShellExecute);
}

TEST(AppObject, LaunchedAppCountFromTheFileIsClamped)
{
    // A damaged or hostile count must neither loop for ages nor read more than the maximum.
    std::string ini;
    for (int i = 0; i < kMaxLaunchedApps + 5; ++i)
        ini += wxString::Format("[launched_apps/app_%02d]\nlabel=P%d\npath=/bin/p\n", i, i).ToStdString();
    for (const char* count : {"2147483647", "9223372036854775807", "-5", "abc"})
    {
        SCOPED_TRACE(count);
        wxStringInputStream in("num_launched_apps=" + wxString(count) + "\n" + wxString(ini));
        wxFileConfig config(in);
        const launchedAppList apps = ReadLaunchedApps(&config);
        const std::string c(count);
        EXPECT_EQ(apps.size(), c[0] == '-' || c[0] == 'a' ? 0u : static_cast<size_t>(kMaxLaunchedApps));
    }
}

TEST(AppObject, TrademarkLineOnlyForProductOne)
{
    lumoraApp& app = wxGetApp();
    for (const ProductVariant* v = gProductVariants; v->productId != -1; ++v)
    {
        app.SelectVariant(wxString("/x/") + v->exeName);
        EXPECT_EQ(app.GetTrademarkHtml().empty(), v->productId != 1) << v->exeName;
    }
    app.SelectVariant("/x/lumora");
}

// Windows are laid out in the direction the toolkit chose for the user's locale.
TEST(AppObject, WindowsTakeTheToolkitsReadingDirection)
{
    const GtkTextDirection before = gtk_widget_get_default_direction();
    for (const auto& [toolkit, expected] : {std::pair{GTK_TEXT_DIR_RTL, wxLayout_RightToLeft},
                                            std::pair{GTK_TEXT_DIR_LTR, wxLayout_LeftToRight}})
    {
        gtk_widget_set_default_direction(toolkit);
        EXPECT_EQ(wxGetApp().GetLayoutDirection(), expected);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "direction");
        EXPECT_EQ(frame->GetLayoutDirection(), expected);
        frame->Destroy();
    }
    gtk_widget_set_default_direction(before);
}

// The result says whether something was started; the launches are recorded, not made.
TEST(AppObject, RunExternalProgramReportsWhetherItStarted)
{
    testutil::TempDir dir;
    const wxString program = dir.File("prog.sh"), document = dir.File("letter.txt");
    ASSERT_TRUE(testutil::WriteFile(program, "#!/bin/sh\n"));
    ASSERT_EQ(chmod(program.fn_str(), 0700), 0);
    ASSERT_TRUE(testutil::WriteFile(document, "text"));
    struct Case
    {
        const char* what;
        wxString path;
        bool viaDefaultProgram;
        long launcherResult; // what the recorded launcher answers
        bool expected;
        int launches;
    } cases[] = {
        {"program started", program, false, 4242, true, 1},
        {"program refused by the launcher", program, false, 0, false, 1},
        {"missing program", dir.File("gone"), false, 4242, false, 0},
        {"file that is not a program", document, false, 4242, false, 0},
        {"document opened", document, true, 1, true, 1},
        {"document no program opens", document, true, 0, false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        int launches = 0;
        platform::LaunchRecorder old = platform::SetLaunchRecorder([&](const std::vector<wxString>&, bool) {
            ++launches;
            return c.launcherResult;
        });
        testutil::ExpectLoggedErrors errors; // a refused start is also told as the toolkit tells it
        EXPECT_EQ(wxGetApp().RunExternalProgram(c.path, "-x", false, c.viaDefaultProgram), c.expected);
        platform::SetLaunchRecorder(old);
        EXPECT_EQ(errors.Messages().size(), c.launches == 1 && !c.expected && !c.viaDefaultProgram ? 1u : 0u);
        EXPECT_EQ(launches, c.launches);
    }
}
