// The start-up's debug log, memory files and text tables, and what the shut-down does with
// them: the log switched by "-debug" or the crash marker, the language read from and written
// to the ini file.
#include <gtest/gtest.h>
#include <regex>
#include <wx/filename.h>
#include <wx/filesys.h>

#include "app/app.h"
#include "app/debuglog.h"
#include "app/texts.h"
#include "shell/lifecycle.h"
#include "support/testutil.h"

namespace {

// The command line the application object sees, for one test.
class ArgsScope
{
public:
    // Copies the current arguments as UTF-8 before replacing them, so that the destructor can put
    // them back through the same Set.
    explicit ArgsScope(const std::vector<std::string>& args) : m_args(args)
    {
        lumoraApp& app = wxGetApp();
        m_oldArgc = app.argc;
        for (int i = 0; i < app.argc; ++i)
            m_oldArgs.push_back(std::string(app.argv[i].utf8_str()));
        Set(m_args);
    }
    ~ArgsScope() { Set(m_oldArgs); }

private:
    // Fills argv from pointers into the strings of args, hence the non-const reference. Both
    // callers pass a member vector, so the strings live as long as the scope object.
    void Set(std::vector<std::string>& args)
    {
        m_raw.clear();
        for (auto& a : args)
            m_raw.push_back(a.data());
        // The closing null pointer is not counted in argc: for "lumora" and "-debug", m_raw holds
        // three entries and argc is 2.
        m_raw.push_back(nullptr);
        lumoraApp& app = wxGetApp();
        app.argc = static_cast<int>(args.size());
        app.argv.Init(app.argc, m_raw.data());
    }
    std::vector<std::string> m_args, m_oldArgs;
    std::vector<char*> m_raw;
    int m_oldArgc = 0;
};

bool MemoryFileExists(const wxString& name)
{
    wxFileSystem fs;
    // OpenFile hands over ownership of what it returns, and a null result means that no such
    // memory file is registered.
    std::unique_ptr<wxFSFile> file(fs.OpenFile("memory:" + name));
    return file != nullptr;
}

// Ends a started program in order. Destroying a top-level window is deferred, so events must run
// until the application has no main window; only then does Shutdown follow. The debug log goes
// last, and its pointer is cleared for the next test.
void RunAndEnd(lumoraApp& app, ShellLifecycle& lifecycle)
{
    app.GetMainWindow()->Destroy();
    testutil::RunEventsUntil([&] { return app.GetMainWindow() == nullptr; });
    lifecycle.Shutdown(app);
    delete gDebugLog;
    gDebugLog = nullptr;
}

} // namespace

TEST(StartupDebugLog, OffWithoutSwitchOrMarker)
{
    testutil::TempDir dir;
    ArgsScope args({"lumora"});
    lumoraApp& app = wxGetApp();
    app.m_dataDir = dir.Path();
    startup::StartDebugLog(app);
    ASSERT_NE(gDebugLog, nullptr);
    EXPECT_FALSE(gDebugLog->IsEnabled());
    DLOG("not written");
    EXPECT_FALSE(wxFileName::FileExists(dir.File("lumora-debug.txt")));
    delete gDebugLog;
    gDebugLog = nullptr;
}

// The first pass has the switch and no marker, the second the marker and no switch, so each must
// enable the log by itself.
TEST(StartupDebugLog, SwitchOrCrashMarkerWritesDatedLines)
{
    for (bool marker : {false, true})
    {
        testutil::TempDir dir;
        ArgsScope args(marker ? std::vector<std::string>{"lumora"} : std::vector<std::string>{"lumora", "-debug"});
        if (marker)
            testutil::WriteFile(dir.File("lumora-lock"), "");
        lumoraApp& app = wxGetApp();
        app.m_dataDir = dir.Path();
        startup::StartDebugLog(app);
        ASSERT_NE(gDebugLog, nullptr);
        EXPECT_TRUE(gDebugLog->IsEnabled()) << "marker " << marker;
        DLOGF("second line %d", 2);
        EXPECT_FALSE(wxFileName::FileExists(dir.File("lumora-lock"))) << "the marker is used once";
        std::string text = testutil::ReadFile(dir.File("lumora-debug.txt"));
        // regex_match must cover the whole text, so a further line or a bare line feed fails. The
        // file is read while the log still exists: the lines must have reached it by then.
        EXPECT_TRUE(std::regex_match(text, std::regex("\\d{4}-\\d{2}-\\d{2} [^:]+:\\d{2}:\\d{2}: ={36}\r\n"
                                                      "lumoraApp::OnInit - logfile enabled\r\n"
                                                      "\\d{4}-\\d{2}-\\d{2} [^:]+:\\d{2}:\\d{2}: second line 2\r\n")))
            << text;
        delete gDebugLog;
        gDebugLog = nullptr;
    }
}

TEST(StartupTexts, MemoryFilesTablesAndTheLanguageInTheIniFile)
{
    testutil::HomeScope home;
    testutil::WriteFile(home.Path("data/lumora/lumora.ini"), "language=de\n");
    lumoraApp& app = wxGetApp();
    {
        // The inner block ends the lifecycle object before the final checks on gTexts and the ini
        // file.
        ShellLifecycle lifecycle;
        ASSERT_TRUE(lifecycle.Startup(app));
        for (const char* name : {"app_logo.png", "Lumora_de.txt", "Lumora_en.txt", "dsgvo_de.html", "dsgvo_en.html",
                                 "dummy_32.png", "dummy_64.png", "dummy_96.png", "null.gif"})
            EXPECT_TRUE(MemoryFileExists(name)) << name;
        ASSERT_NE(gTexts, nullptr);
        EXPECT_EQ(gTexts->GetLanguageCode(), "de");
        EXPECT_TRUE(gTexts->GetLanguages().Index("en") != wxNOT_FOUND);
        EXPECT_EQ(gTexts->GetText("OEMAPPNAME"), app.GetDisplayName());
        // An unknown key comes back as its own text.
        EXPECT_EQ(gTexts->GetText("NO_SUCH_KEY_HERE"), "NO_SUCH_KEY_HERE");
        // Differs from the "de" written above, so finding "language=en" afterwards proves that the
        // file was rewritten.
        gTexts->SelectLanguage("en");
        RunAndEnd(app, lifecycle);
    }
    EXPECT_EQ(gTexts, nullptr) << "deleted by the shut-down";
    std::string ini = testutil::ReadFile(home.Path("data/lumora/lumora.ini"));
    EXPECT_NE(ini.find("language=en"), std::string::npos) << ini;
}
