// The start-up and shut-down of the real application object, and the program started as a
// process: folders, window, single instance and the variant chosen by a symlink.
#include <gtest/gtest.h>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gdk/gdk.h>
#include <wx/filename.h>
#include <wx/richtext/richtextbuffer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>
#include <wx/webview.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

#include "app/app.h"
#include "app/autoupdate.h"
#include "app/debuglog.h"
#include "app/notice.h"
#include "app/texts.h"
#include "app/threads.h"
#include "data/db.h"
#include "data/mailtables.h"
#include "email/emaileditview.h"
#include "email/emaillist.h"
#include "email/emaillistviews.h"
#include "email/emailpanel.h"
#include "modules/letter/writerpanel.h"
#include "platform/files.h"
#include "shell/lifecycle.h"
#include "shell/mainframe.h"
#include "support/dovecot.h"
#include "support/fakecredentials.h"
#include "support/runningapp.h"
#include "support/testutil.h"
#include "ui/bitmapbutton.h"

// After wxsqlite3.h, whose enums reuse names that sqlite3.h defines as macros.
#include <sqlite3.h>

#include "support/storedmails.h"

namespace {

pid_t Spawn(const wxString& program, const std::vector<std::string>& args)
{
    return testutil::SpawnProgram(program, args);
}

using testutil::WaitExit;

// Whether the process has the file open: the database is opened only after the single
// instance check let the process through.
bool HasOpen(pid_t pid, const wxString& path)
{
    std::error_code ec;
    const std::filesystem::path want = std::filesystem::weakly_canonical(std::string(path.utf8_str()), ec);
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
    {
        std::error_code linkError;
        if (std::filesystem::read_symlink(fd.path(), linkError) == want)
            return true;
    }
    return false;
}

bool Running(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == 0; }

// Lines of the shared debug log holding the text.
int CountInFile(const wxString& path, const std::string& text)
{
    const std::string bytes = testutil::ReadFile(path);
    int n = 0;
    for (size_t at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + 1))
        ++n;
    return n;
}

using testutil::PollUntil;

bool WaitForFile(const wxString& path, int timeoutMs)
{
    return PollUntil([&] { return wxFileName::FileExists(path); }, timeoutMs);
}

// A window of the program beside its main window, once that is up (0 while there is none); the
// first window as wide as a main window is taken for it.
long OtherWindowOf(pid_t pid, long& mainWindow)
{
    long other = 0;
    for (const testutil::ProcessWindow& w : testutil::WindowsOf(pid))
        if (w.width >= 1024 && !mainWindow)
            mainWindow = w.id;
        else if (w.id != mainWindow)
            other = w.id;
    return mainWindow ? other : 0;
}

// Answers a window of the program with a key; true once it has gone.
bool AnswerWindow(pid_t pid, long& mainWindow, long window, const char* key)
{
    testutil::CommandOutput("xdotool windowfocus --sync " + std::to_string(window) + " key " + key + " 2>/dev/null");
    return PollUntil([&] { return OtherWindowOf(pid, mainWindow) != window; }, 60000);
}

// The share of the screen's area that shows the colour.
double ShareOfColour(const wxRect& area, const unsigned char (&colour)[3])
{
    return testutil::ShareOfColourOnScreen(area, colour[0], colour[1], colour[2]);
}

// A start on the Letter screen.
const std::string kLetterIni = "autoupdate=0\nquitask=0\ntopic_id=6302\n";

// Where the program's window has the letter's Save button: the same window, built here.
wxPoint LetterSaveButton()
{
    testutil::RunningApp app(kLetterIni);
    wxWindow* button = app.frame ? app.frame->FindWindow(ID_WRITER_SAVE) : nullptr;
    if (!button || !testutil::WaitUntilPlaced(button))
        return wxDefaultPosition;
    return button->GetScreenRect().GetPosition() + button->GetSize() / 2;
}

} // namespace

TEST(Startup, BuildsFoldersWindowAndConfiguration)
{
    testutil::HomeScope home;
    lumoraApp& app = wxGetApp();
    ShellLifecycle lifecycle;
    ASSERT_TRUE(lifecycle.Startup(app));

    EXPECT_EQ(app.m_dataDir, home.Path("data/lumora/"));
    struct stat st;
    ASSERT_EQ(stat(app.m_dataDir.fn_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the data folder holds mail: private";
    EXPECT_EQ(app.m_tempDir, home.Path("cache/lumora/tmp/"));
    EXPECT_TRUE(wxFileName::DirExists(app.m_picturesDir));
    EXPECT_TRUE(app.m_lettersDir.EndsWith("/Lumora/Letters/"));
    EXPECT_TRUE(wxFileName::DirExists(app.m_lettersDir));
    EXPECT_EQ(app.m_imageExtensions.size(), 8u);
    EXPECT_EQ(app.m_versionCode, "02020601");
    EXPECT_EQ(app.m_titleText, app.GetDisplayName() + " 2.2.6.1");
    ASSERT_NE(gConfigWriters, nullptr);
    EXPECT_TRUE(gConfigWriters->IsFileBacked());
    EXPECT_TRUE(IsInstallationId(app.m_installationId)) << app.m_installationId;

    wxWindow* main = app.GetMainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->IsShown());
    EXPECT_EQ(app.GetTopWindow(), main);

    app.m_launchedApps = {{"Editor", "/usr/bin/gedit", "", true, false, false}};
    main->Destroy();
    testutil::RunEventsUntil([&] { return app.GetMainWindow() == nullptr; });
    EXPECT_EQ(lifecycle.Shutdown(app), 0);
    EXPECT_EQ(gConfigWriters, nullptr);

    wxString ini = home.Path("data/lumora/lumora.ini");
    ASSERT_TRUE(wxFileName::FileExists(ini));
    std::string text = testutil::ReadFile(ini);
    EXPECT_NE(text.find("lastknownversion=02020601"), std::string::npos);
    EXPECT_NE(text.find("label=Editor"), std::string::npos);
    ASSERT_EQ(stat(ini.fn_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << "the ini file is private";
    delete gDebugLog;
    gDebugLog = nullptr;
}

TEST(Startup, LeftoverSetupFileIsDeletedOnlyInsideOurTemporaryFolder)
{
    testutil::HomeScope home;
    wxString outside = home.Path("precious.txt");
    testutil::WriteFile(outside, "keep me");
    wxString inside = home.Path("cache/lumora/tmp/lumora-setup.bin");
    testutil::WriteFile(inside, "old setup");
    testutil::WriteFile(inside + ".sig", "its signature");

    for (const wxString& target : {outside, inside})
    {
        testutil::WriteFile(home.Path("data/lumora/lumora.ini"),
                            std::string("update_filename_path=") + std::string(target.utf8_str()) + "\n");
        lumoraApp& app = wxGetApp();
        ShellLifecycle lifecycle;
        ASSERT_TRUE(lifecycle.Startup(app));
        app.GetMainWindow()->Destroy();
        testutil::RunEventsUntil([&] { return app.GetMainWindow() == nullptr; });
        lifecycle.Shutdown(app);
    }
    EXPECT_TRUE(wxFileName::FileExists(outside)) << "a path named in the ini file is not ours to delete";
    EXPECT_FALSE(wxFileName::FileExists(inside));
    EXPECT_FALSE(wxFileName::FileExists(inside + ".sig"));
    delete gDebugLog;
    gDebugLog = nullptr;
}

TEST(StartupProcess, RestartWaitsForTheOldInstance)
{
    // A second start without "-restart" is refused with a message (startup_hostile_guitest).
    testutil::HomeScope home;
    const wxString db = home.Path("data/lumora/lumora.db"), log = home.Path("data/lumora/lumora-debug.txt");
    pid_t first = Spawn(testutil::LumoraBinary(), {"-debug"});
    ASSERT_TRUE(PollUntil([&] { return HasOpen(first, db); }, 60000)) << "first instance did not start";

    // With "-restart" the new instance waits while the old one still holds its place: it gets
    // as far as the check (its second log header and display lines), then no further while
    // the old instance stays for a known time.
    pid_t restarted = Spawn(testutil::LumoraBinary(), {"-restart", "-debug"});
    EXPECT_TRUE(PollUntil([&] { return CountInFile(log, "Display width:") >= 2; }, 60000)) << "no start-up seen";
    bool tookOverEarly = false;
    PollUntil([&] { return (tookOverEarly = HasOpen(restarted, db)) || !Running(restarted); }, 2000);
    EXPECT_FALSE(tookOverEarly) << "the new instance opened the database while the old one ran";
    EXPECT_TRUE(Running(restarted)) << "still waiting for the old instance";

    // SIGTERM now ends the session in order (settings, threads, backup) rather than at once.
    kill(first, SIGTERM);
    EXPECT_NE(WaitExit(first, 60000), -1);
    EXPECT_TRUE(PollUntil([&] { return HasOpen(restarted, db); }, 60000)) << "takes over once the old one is gone";
    kill(restarted, SIGTERM);
    WaitExit(restarted, 60000);
}

TEST(StartupProcess, SymlinkedVariantUsesItsOwnFileNames)
{
    testutil::HomeScope home;
    wxString link = home.Path("bin/celtrix-reha");
    wxFileName::Mkdir(home.Path("bin"), 0755, wxPATH_MKDIR_FULL);
    ASSERT_EQ(symlink(testutil::LumoraBinary().utf8_str(), link.utf8_str()), 0);
    pid_t pid = Spawn(link, {"-debug"});
    bool started = WaitForFile(home.Path("data/celtrix/celtrix-reha-debug.txt"), 60000);
    kill(pid, SIGTERM);
    WaitExit(pid, 60000);
    EXPECT_TRUE(started);
    EXPECT_FALSE(wxFileName::FileExists(home.Path("data/lumora/lumora-debug.txt")));
}

// The Letter and Media screens come from modules the program loads once its window shows; the
// program itself does not link their libraries. A module that needs something the program does
// not export fails to load, and its screen would be a bare title. A first start (an ini without
// an installation id) makes its id without loading the signature library.
TEST(StartupProcess, LoadsTheScreenModulesButNotTheSignatureLibrary)
{
    testutil::HomeScope home;
    ASSERT_TRUE(testutil::WriteFile(home.Ini(), "autoupdate=0\nquitask=0\ntopic_id=6310\n"));
    const pid_t pid = Spawn(testutil::LumoraBinary(), {"-debug"});
    // Only once the program runs: the forked test before its exec has the modules too.
    const auto mapped = [pid](const std::string& file) {
        const std::string proc = "/proc/" + std::to_string(pid);
        std::error_code ec;
        return std::filesystem::read_symlink(proc + "/exe", ec) ==
                   std::filesystem::weakly_canonical(std::string(testutil::LumoraBinary().utf8_str()), ec) &&
               testutil::ReadFile(proc + "/maps").find(file) != std::string::npos;
    };
    const wxString log = home.Path("data/lumora/lumora-debug.txt");
    PollUntil(
        [&] {
            return (mapped("/liblumora_letter.so") && mapped("/liblumora_player.so")) ||
                   CountInFile(log, "cannot be loaded") > 0;
        },
        120000);
    const bool loaded = mapped("/liblumora_letter.so") && mapped("/liblumora_player.so");
    const bool mediaLibrary = mapped("/libwx_gtk3u_media-3.2.so") && mapped("/libwx_gtk3u_richtext-3.2.so");
    const bool sodium = mapped("/libsodium.so");
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, 60000), 0);
    EXPECT_TRUE(loaded) << "the screen modules were not loaded";
    EXPECT_TRUE(mediaLibrary) << "the modules bring the toolkit's media and rich-text libraries";
    EXPECT_FALSE(sodium) << "the start loaded libsodium";
    EXPECT_EQ(CountInFile(log, "cannot be loaded"), 0) << testutil::ReadFile(log);
}

// The letter screen is a module the program loads after the toolkit started, with the toolkit's
// rich-text library under it. The last letter comes back at the start with its text, and a Save
// of it writes the same bytes again.
TEST(StartupProcess, ReopensTheLastLetterWithItsTextAndSavesItUnchanged)
{
    testutil::HomeScope home;
    const std::string ini = kLetterIni;
    const wxPoint save = LetterSaveButton();
    ASSERT_NE(save, wxDefaultPosition);

    // Text in a colour nothing else on the screen has, large enough to be seen at once.
    const unsigned char ink[3] = {0x13, 0xa7, 0x5c};
    const wxString letter = home.Path("letter.xml");
    {
        wxRichTextBuffer text;
        wxRichTextAttr style;
        style.SetTextColour(wxColour(ink[0], ink[1], ink[2]));
        style.SetFontPointSize(48);
        style.SetFontWeight(wxFONTWEIGHT_BOLD);
        for (int line = 0; line < 3; ++line)
            text.AddParagraph("MMMMMM", &style);
        ASSERT_TRUE(text.SaveFile(letter, wxRICHTEXT_TYPE_XML));
    }
    ASSERT_TRUE(testutil::WriteFile(home.Ini(), ini + "[writer]\nrichtext_path=" + std::string(letter.utf8_str()) + "\n"));
    const auto inkShown = [&] {
        GdkWindow* root = gdk_get_default_root_window();
        GdkPixbuf* screen =
            gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
        if (!screen)
            return false;
        const int rowBytes = gdk_pixbuf_get_rowstride(screen), step = gdk_pixbuf_get_n_channels(screen);
        const guchar* pixels = gdk_pixbuf_get_pixels(screen);
        int count = 0;
        for (int y = 0; y < gdk_pixbuf_get_height(screen); ++y)
            for (int x = 0; x < gdk_pixbuf_get_width(screen); ++x)
            {
                const guchar* p = pixels + y * rowBytes + x * step;
                count += p[0] == ink[0] && p[1] == ink[1] && p[2] == ink[2];
            }
        g_object_unref(screen);
        return count > 1000;
    };
    // Starts the program, waits for the letter's text and saves it with a click on Save.
    const auto startAndSave = [&](const char* run) {
        SCOPED_TRACE(run);
        const std::string before = platform::FileIdentity(letter);
        const pid_t pid = Spawn(testutil::LumoraBinary(), {"-debug"});
        const bool shown = PollUntil(inkShown, 60000);
        EXPECT_TRUE(shown) << "the letter shows no text";
        if (shown)
        {
            wxUIActionSimulator sim;
            sim.MouseMove(save);
            sim.MouseClick();
            EXPECT_TRUE(PollUntil([&] { return platform::FileIdentity(letter) != before; }, 60000))
                << "Save wrote nothing";
        }
        kill(pid, SIGTERM);
        EXPECT_EQ(WaitExit(pid, 60000), 0);
    };
    startAndSave("first start");
    const std::string saved = testutil::ReadFile(letter);
    EXPECT_EQ(CountInFile(letter, "MMMMMM"), 3) << saved;
    startAndSave("restart");
    EXPECT_EQ(testutil::ReadFile(letter), saved) << "the same letter saved again";
}

// A last letter the program cannot read (here one cut short, as a full disk leaves it) is named
// in a box at the start, and Save then asks for a name instead of writing over the file.
TEST(StartupProcess, ALastLetterThatCannotBeReadIsToldAndNeverSavedOver)
{
    testutil::HomeScope home;
    const wxPoint save = LetterSaveButton();
    ASSERT_NE(save, wxDefaultPosition);
    const wxString letter = home.Path("letter.xml");
    {
        wxRichTextBuffer text;
        text.AddParagraph("the whole letter");
        ASSERT_TRUE(text.SaveFile(letter, wxRICHTEXT_TYPE_XML));
    }
    const std::string whole = testutil::ReadFile(letter);
    const std::string bytes = whole.substr(0, whole.size() / 2);
    ASSERT_TRUE(testutil::WriteFile(letter, bytes));
    // No splash, whose small window would pass for the box.
    ASSERT_TRUE(testutil::WriteFile(home.Ini(), kLetterIni + "showsplash=0\n[writer]\nrichtext_path=" +
                                                    std::string(letter.utf8_str()) + "\n"));

    const pid_t pid = Spawn(testutil::LumoraBinary(), {"-debug"});
    long mainWindow = 0;
    const auto otherWindow = [&] { return OtherWindowOf(pid, mainWindow); };
    const auto answer = [&](long window, const char* key) { return AnswerWindow(pid, mainWindow, window, key); };
    long box = 0;
    EXPECT_TRUE(PollUntil([&] { return (box = otherWindow()) != 0; }, 120000)) << "the user is not told";
    if (box)
    {
        EXPECT_EQ(testutil::CommandOutput("xdotool getwindowname " + std::to_string(box)), "Lumora\n");
        usleep(1000000); // time for the box to paint itself, for the picture only
        testutil::SaveScreen("letter_refused_at_start.png");
        EXPECT_TRUE(answer(box, "Return")) << "the box closes with OK";
        wxUIActionSimulator sim;
        sim.MouseMove(save);
        sim.MouseClick();
        long saveAs = 0;
        EXPECT_TRUE(PollUntil([&] { return (saveAs = otherWindow()) != 0; }, 60000)) << "Save asks for a name";
        if (saveAs)
        {
            EXPECT_TRUE(answer(saveAs, "Escape"));
        }
    }
    EXPECT_EQ(testutil::ReadFile(letter), bytes);
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, 60000), 0);
    EXPECT_EQ(testutil::ReadFile(letter), bytes) << "the file is left as it was";
}

// Starts the program's window in this process, in the home the test made, runs measure on its
// Email screen (adding the mails and reading where the window shows them) and stops it again:
// the spawned program then builds the same window from the same home.
void MeasureEmailScreen(const std::function<void(lumoraApp& app, emailPanel* panel)>& measure)
{
    lumoraApp& app = wxGetApp();
    ShellLifecycle lifecycle;
    ASSERT_TRUE(lifecycle.Startup(app));
    auto* panel = dynamic_cast<emailPanel*>(app.m_mainFrame ? app.m_mainFrame->GetPage(6301) : nullptr);
    EXPECT_NE(panel, nullptr);
    if (panel)
        measure(app, panel);
    testutil::StopShell(lifecycle);
}

// The HTML mail shown while the user sends is drawn whole again once the message about the run
// closes, without the pointer coming over it: the web view comes from the program's module.
TEST(StartupProcess, TheShownHtmlMailIsWholeAgainAfterTheSendResultCloses)
{
    std::string why;
    ASSERT_TRUE(testutil::KeyringIsUnlocked(&why)) << "this test needs an unlocked keyring: " << why;
    testutil::HomeScope home;
    // A port nothing listens on: the run ends at once with its message box.
    int port = 0;
    {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        close(fd);
    }
    const std::string ini = "autoupdate=0\nquitask=0\nshowsplash=0\ntopic_id=6301\nemail_address=me@example.org\n"
                            "email_pop3_login=me\nemail_pop3server=127.0.0.1\nemail_smtp_login=me\n"
                            "email_smtpserver=127.0.0.1\nemail_smtpport=" + std::to_string(port) + "\n";
    const unsigned char green[3] = {0x13, 0xa7, 0x5c};
    // The mails, the passwords and where the program's window has the row, Send and the view:
    // the same window, built here in the same home.
    ASSERT_TRUE(testutil::WriteFile(home.Ini(), ini));
    wxPoint row, send;
    wxRect view;
    MeasureEmailScreen([&](lumoraApp& app, emailPanel* panel) {
        ASSERT_TRUE(app.SetPop3Password("secret") && app.SetSmtpPassword("secret"));
        AddEmail(EMAIL_FOLDER_OUTBOX, "", "Me <me@example.org>", "bob@example.org", "waiting", "T", "",
                 wxDateTime::Now());
        AddEmail(EMAIL_FOLDER_INBOX, "u1", "anna@example.org", "me@example.org", "Green", "green",
                 "<html><body style=\"background:#13a75c\">green</body></html>",
                 wxDateTime::Now().Add(wxTimeSpan::Hours(1)));
        panel->SetFolder(EMAIL_VIEW_INBOX);
        ASSERT_TRUE(testutil::WaitUntilPlaced(panel->GetList()));
        row = panel->GetList()->GetScreenRect().GetPosition() + wxPoint(60, 12);
        wxUIActionSimulator sim;
        sim.MouseMove(row);
        sim.MouseClick();
        wxWebView* web = panel->GetViewPanel()->GetWebView();
        ASSERT_NE(web, nullptr);
        ASSERT_TRUE(
            testutil::RunEventsUntil([&] { return ShareOfColour(web->GetScreenRect(), green) > 0.5; }, 60000));
        view = web->GetScreenRect();
        const bitmapButton* button = panel->GetButton(ID_EMAIL_SEND_ALL);
        send = button->GetScreenRect().GetPosition() + button->GetSize() / 2;
    });
    ASSERT_FALSE(view.IsEmpty());

    const pid_t pid = Spawn(testutil::LumoraBinary(), {"-debug"});
    long mainWindow = 0;
    wxUIActionSimulator sim;
    EXPECT_TRUE(PollUntil([&] { return OtherWindowOf(pid, mainWindow), mainWindow != 0; }, 120000)) << "no window";
    // A click that lands before the list takes it is made again.
    bool mail = false;
    for (int attempt = 0; attempt < 6 && !mail; ++attempt)
    {
        sim.MouseMove(row);
        sim.MouseClick();
        mail = PollUntil([&] { return ShareOfColour(view, green) > 0.5; }, 10000);
    }
    if (!mail)
        testutil::SaveScreen("email_mail_not_shown.png");
    ASSERT_TRUE(mail) << "the mail never showed";
    usleep(500000); // time for the page to finish, so that its share is measured whole
    const double shown = ShareOfColour(view, green);
    sim.MouseMove(send);
    sim.MouseClick();
    // The pointer rests on the navigation column, away from the mail.
    sim.MouseMove(wxPoint(100, 600));
    long box = 0;
    EXPECT_TRUE(PollUntil([&] { return (box = OtherWindowOf(pid, mainWindow)) != 0; }, 60000)) << "no message";
    if (box)
    {
        EXPECT_TRUE(AnswerWindow(pid, mainWindow, box, "Return"));
        EXPECT_TRUE(PollUntil([&] { return ShareOfColour(view, green) >= shown - 0.01; }, 60000))
            << "part of the mail is blank: " << ShareOfColour(view, green) << " of " << shown;
        testutil::SaveScreen("email_after_the_send_result_in_the_program.png");
    }
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, 60000), 0);
}

TEST(Startup, OldIniPasswordMovesIntoTheKeyringAndLeavesTheFilesAtOnce)
{
    std::string why;
    ASSERT_TRUE(testutil::KeyringIsUnlocked(&why)) << "this test needs an unlocked keyring: " << why;
    testutil::HomeScope home;
    const std::string ini = "language=en\nemail_password=Pässwörd€\n";
    testutil::WriteFile(home.Path("data/lumora/lumora.ini"), ini);
    testutil::WriteFile(home.Path("data/lumora/backups/lumora.ini"), ini);
    lumoraApp& app = wxGetApp();
    ShellLifecycle lifecycle;
    ASSERT_TRUE(lifecycle.Startup(app));

    // Gone from the file and its backup while the program runs, not only after the exit.
    EXPECT_TRUE(testutil::RunEventsUntil([&] {
        return testutil::ReadFile(home.Path("data/lumora/backups/lumora.ini")).find("Pässwörd€") == std::string::npos;
    }));
    for (const char* file : {"data/lumora/lumora.ini", "data/lumora/backups/lumora.ini"})
    {
        const std::string text = testutil::ReadFile(home.Path(file));
        EXPECT_EQ(text.find("Pässwörd€"), std::string::npos) << file;
        EXPECT_NE(text.find("language=en"), std::string::npos) << file;
    }
    wxString pop3, smtp;
    EXPECT_TRUE(app.GetPop3Password(pop3));
    EXPECT_TRUE(app.GetSmtpPassword(smtp));
    EXPECT_EQ(pop3, wxString::FromUTF8("Pässwörd€"));
    EXPECT_EQ(smtp, wxString::FromUTF8("Pässwörd€"));

    testutil::StopShell(lifecycle);
}

TEST(Startup, ThePasswordStoreIsNotAskedBeforeTheMainWindowHasDrawn)
{
    // Asking the store loads its library and makes a bus connection: work the first paint
    // should not wait behind. The count is read in the window's own first draw.
    testutil::HomeScope home;
    testutil::WriteFile(home.Ini(), "language=en\nautoupdate=0\n");
    testutil::FakeCredentialStore store;
    store.secrets["LUMRA/email_password"] = "older";
    lumoraApp& app = wxGetApp();
    ShellLifecycle lifecycle;
    ASSERT_TRUE(lifecycle.Startup(app));
    struct Seen
    {
        testutil::FakeCredentialStore* store;
        int callsAtDraw = -1;
    } seen{&store};
    g_signal_connect(app.GetMainWindow()->GetHandle(), "draw",
                     G_CALLBACK(+[](void*, void*, Seen* s) -> gboolean {
                         if (s->callsAtDraw < 0)
                             s->callsAtDraw = s->store->calls;
                         return FALSE;
                     }),
                     &seen);
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return seen.callsAtDraw >= 0; }));
    EXPECT_EQ(seen.callsAtDraw, 0);
    // The older password still moves, once the window is up: both names, then the old one blanked.
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return store.writes >= 3; }));
    g_signal_handlers_disconnect_by_data(app.GetMainWindow()->GetHandle(), &seen);
    testutil::StopShell(lifecycle);
    EXPECT_EQ(store.secrets["LUMRA/email_pop3_password"], "older");
    EXPECT_EQ(store.secrets["LUMRA/email_password"], "");
}

TEST(Startup, ALockedKeyringIsAskedOnlyOnceTheWindowShowsAndARefusalKeepsTheFile)
{
    for (const bool accept : {false, true})
    {
        SCOPED_TRACE(accept ? "the user unlocks" : "the user cancels");
        testutil::HomeScope home;
        const std::string ini = "language=en\nautoupdate=0\nemail_password=Pässwörd€\n";
        testutil::WriteFile(home.Ini(), ini);
        testutil::WriteFile(home.Path("data/lumora/backups/lumora.ini"), ini);
        // The store stands in for a locked keyring: each write waits for the system's prompt.
        testutil::FakeCredentialStore store;
        store.state = platform::CredentialStoreState::NeedsPrompt;
        if (!accept)
            store.refused.insert("LUMRA/email_pop3_password");
        std::atomic<bool> prompted{false}, answered{false};
        store.beforeWrite = [&] {
            prompted = true;
            while (!answered)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        std::vector<wxString> notices;
        const NoticeHandler old = SetNoticeHandler([&](const wxString& message, const wxString&, long, wxWindow*) {
            notices.push_back(message);
            return static_cast<int>(wxOK);
        });
        lumoraApp& app = wxGetApp();
        ShellLifecycle lifecycle;
        ASSERT_TRUE(lifecycle.Startup(app));
        EXPECT_FALSE(prompted) << "no prompt before the window";
        ASSERT_TRUE(testutil::RunEventsUntil([&] { return prompted.load(); }));
        // While the prompt waits, the window is up and answers.
        EXPECT_TRUE(app.GetMainWindow()->IsShownOnScreen());
        EXPECT_EQ(notices, std::vector<wxString>{TextOf("EMAIL_PASSWORD_MOVE_NOTICE")}) << "told first, once";
        bool idle = false;
        app.CallAfter([&] { idle = true; });
        EXPECT_TRUE(testutil::RunEventsUntil([&] { return idle; })) << "the GUI thread is not held";
        if (!accept)
            testutil::SaveScreenshot(dynamic_cast<mainFrame*>(app.GetMainWindow()), "startup-locked-keyring.png");
        answered = true;
        EXPECT_TRUE(testutil::RunEventsUntil([] { return !ThreadManager::Get().IsRunning("PasswordMoveThread"); }));
        testutil::RunEventsUntil([] { return false; }, 200); // what the thread left for the GUI thread

        EXPECT_EQ(store.writes.load(), accept ? 2 : 1) << "a refusal is not asked again";
        for (const char* file : {"data/lumora/lumora.ini", "data/lumora/backups/lumora.ini"})
        {
            const bool kept = testutil::ReadFile(home.Path(file)).find("Pässwörd€") != std::string::npos;
            EXPECT_EQ(kept, !accept) << file;
        }
        EXPECT_EQ(notices.size(), 1u);

        SetNoticeHandler(old);
        testutil::StopShell(lifecycle);
    }
}

TEST(Startup, LeftoversOfAKilledBackupAreRemovedAndTheUsersOwnCopiesStay)
{
    testutil::HomeScope home;
    const wxString data = home.Path("data/lumora/");
    const wxString backups = data + "backups/";
    const wxString leftovers[] = {backups + "lumora.db.~lumora-new-Xk29aQ",
                                  backups + "lumora.db.~lumora-new-Xk29aQ-journal",
                                  data + "lumora.ini.~lumora-new-p0O9i8"};
    for (const wxString& path : leftovers)
        ASSERT_TRUE(testutil::WriteFile(path, std::string(4096, 'x')));
    // Files a user put there: six letters after a data file's name, like the fresh names of old.
    const wxString mine[] = {data + "lumora.db.backup", data + "lumora.ini.before", data + "lumora.db.orig12",
                             backups + "lumora.db.mine01"};
    for (const wxString& path : mine)
        ASSERT_TRUE(testutil::WriteFile(path, "the user's own"));
    ASSERT_TRUE(testutil::WriteFile(backups + "lumora.ini", "language=en\n"));
    lumoraApp& app = wxGetApp();
    ShellLifecycle lifecycle;
    ASSERT_TRUE(lifecycle.Startup(app));
    for (const wxString& path : leftovers)
        EXPECT_FALSE(wxFileName::Exists(path)) << path;
    for (const wxString& path : mine)
        EXPECT_EQ(testutil::ReadFile(path), "the user's own") << path;
    EXPECT_TRUE(wxFileName::FileExists(backups + "lumora.ini")) << "the backup itself stays";
    testutil::StopShell(lifecycle);
}

// Started on the Email screen, the program gives its list the keyboard focus: a real Down key
// through the X server moves the selection from the newest mail to the next at once.
TEST(StartupProcess, StartedOnTheEmailScreenTheListTakesDownAtOnce)
{
    testutil::HomeScope home;
    ASSERT_TRUE(testutil::WriteFile(home.Ini(), "autoupdate=0\nquitask=0\nshowsplash=0\ntopic_id=6301\n"));
    // The mails and where the program's window has their rows: the same window, built here in
    // the same home.
    wxRect first, second, third;
    MeasureEmailScreen([&](lumoraApp&, emailPanel* panel) {
        for (int i = 0; i < 3; ++i)
            ASSERT_GT(AddEmail(EMAIL_FOLDER_INBOX, wxString::Format("u%d", i), "anna@example.org",
                               "me@example.org", wxString::Format("Mail %d", i), "text", "",
                               wxDateTime::Now().Subtract(wxTimeSpan::Hours(i))),
                      0);
        panel->SetFolder(EMAIL_VIEW_INBOX);
        EmailVListCtrl* list = panel->GetList();
        ASSERT_TRUE(testutil::WaitUntilPlaced(list));
        int row = 0;
        for (wxRect* r : {&first, &second, &third})
        {
            *r = list->GetItemRect(row++).Deflate(2);
            r->SetPosition(list->ClientToScreen(r->GetPosition()));
        }
    });
    ASSERT_FALSE(second.IsEmpty());

    const unsigned char selected[3] = {105, 159, 232};
    const pid_t pid = Spawn(testutil::LumoraBinary(), {"-debug"});
    long mainWindow = 0;
    EXPECT_TRUE(PollUntil([&] { return OtherWindowOf(pid, mainWindow), mainWindow != 0; }, 120000)) << "no window";
    // The pointer away from the list; the window in front and active, as it comes up.
    wxUIActionSimulator sim;
    sim.MouseMove(wxPoint(2, testutil::ScreenSize().y - 2));
    EXPECT_TRUE(PollUntil([&] { return ShareOfColour(first, selected) > 0.3; }, 60000)) << "the newest mail is not selected";
    EXPECT_TRUE(PollUntil(
        [&] { return testutil::CommandOutput("xdotool getactivewindow") == std::to_string(mainWindow) + "\n"; },
        60000))
        << "the window is not active";
    // A key that comes before the window is done giving the list the focus is lost on a loaded
    // machine: it is pressed again, never with a click in between.
    bool moved = false;
    for (int press = 0; press < 3 && !moved; ++press)
    {
        testutil::CommandOutput("xdotool key Down");
        moved = PollUntil(
            [&] {
                return ShareOfColour(first, selected) < 0.05 &&
                    (ShareOfColour(second, selected) > 0.3 || ShareOfColour(third, selected) > 0.3);
            },
            20000);
    }
    if (!moved)
        testutil::SaveScreen("email_start_down_not_taken.png");
    EXPECT_TRUE(moved) << "Down did not move the selection";
    kill(pid, SIGTERM);
    EXPECT_EQ(WaitExit(pid, 60000), 0);
}

namespace {

bool HasWindowOfClass(wxWindow* window, const wxString& name)
{
    if (window->GetClassInfo()->GetClassName() == name)
        return true;
    for (wxWindow* child : window->GetChildren())
        if (HasWindowOfClass(child, name))
            return true;
    return false;
}

} // namespace

// The screens the program makes out of sight once its window is up leave the keys where they
// are: the letter's text, which asks for them as it is made, took them from the mail list the
// program had started on, and Down moved through the navigation buttons instead of the mails.
TEST(Startup, ScreensMadeOutOfSightLeaveTheKeysWithTheMailList)
{
    testutil::HomeScope home;
    ASSERT_TRUE(testutil::WriteFile(home.Ini(), "autoupdate=0\nquitask=0\nshowsplash=0\ntopic_id=6301\n"));
    lumoraApp& app = wxGetApp();
    ShellLifecycle lifecycle;
    ASSERT_TRUE(lifecycle.Startup(app));
    mainFrame* frame = app.m_mainFrame;
    ASSERT_FALSE(HasWindowOfClass(frame, "wxRichTextCtrl")) << "the letter screen is made before the window is up";
    auto* panel = dynamic_cast<emailPanel*>(frame->GetPage(NAV_EMAIL));
    ASSERT_NE(panel, nullptr);
    for (int i = 0; i < 3; ++i)
        ASSERT_GT(AddEmail(EMAIL_FOLDER_INBOX, wxString::Format("u%d", i), "anna@example.org", "me@example.org",
                           wxString::Format("Mail %d", i), "text", "", wxDateTime::Now().Subtract(wxTimeSpan::Hours(i))),
                  0);
    panel->SetFolder(EMAIL_VIEW_INBOX);
    EmailVListCtrl* list = panel->GetList();
    ASSERT_EQ(list->GetFirstSelection(), 0) << "the newest mail is selected";
    // The order of a loaded machine: the window's first tick, which makes the other screens,
    // comes only once the window is active and the list has the keys. Bound last, this runs
    // before the window's own handler.
    bool held = false, focusedFirst = false;
    frame->Bind(wxEVT_TIMER, [&](wxTimerEvent& event) {
        event.Skip();
        if (std::exchange(held, true))
            return;
        focusedFirst = testutil::RunEventsUntil([&] { return frame->IsActive() && wxWindow::FindFocus() == list; }, 30000) &&
            !HasWindowOfClass(frame, "wxRichTextCtrl");
    });
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return HasWindowOfClass(frame, "wxRichTextCtrl"); }, 30000));
    ASSERT_TRUE(focusedFirst) << "the window was not active with the list focused before the screens were made";
    testutil::RunEventsUntil([] { return false; }, 300); // the toolkit's focus changes arrive
    wxUIActionSimulator sim;
    sim.KeyDown(WXK_DOWN);
    sim.KeyUp(WXK_DOWN);
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return list->GetFirstSelection() == 1; }, 10000))
        << "Down did not move the selection from the newest mail (selection " << list->GetFirstSelection()
        << ", keys at " << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetClassInfo()->GetClassName() : L"none") << ")";
    testutil::StopShell(lifecycle);
}

namespace {

long long FileBytes(const wxString& path)
{
    struct stat st{};
    return stat(path.utf8_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// Receives a mail run larger than the log's restart size in the program and ends the session
// (SIGTERM) once the run has ended, or while it stores while the server has fallen silent: the
// database must close with the clean mark and leave no log, so the next start needs no check of
// the whole file. The run comes from the Receive button or, in the background, from the timer's
// receive, which the start makes at once when receiving by itself is set.
enum class EndAt
{
    RunEnded,
    ButtonRunStoring,
    TimerRunStoring,
};

void ReceiveThenEndTheSession(EndAt endAt)
{
    const bool whileReceiving = endAt != EndAt::RunEnded;
    const bool byTimer = endAt == EndAt::TimerRunStoring;
    std::string why;
    ASSERT_TRUE(testutil::KeyringIsUnlocked(&why)) << "this test needs an unlocked keyring: " << why;
    testutil::Dovecot server(false);
    ASSERT_TRUE(server.Running()) << server.Log();
    // 48 mails of 1 MB: well over the log's restart size of 32 MB.
    constexpr int kMails = 48;
    const std::string body = [] {
        std::string lines;
        for (int i = 0; lines.size() < (1u << 20); ++i)
            lines += "Line " + std::to_string(i) + " of a long mail " + std::string(60, 'a' + i % 26) + "\r\n";
        return lines;
    }();
    for (int i = 0; i < kMails; ++i)
        server.Deliver("m" + std::to_string(i),
                       "From: anna@example.org\r\nTo: bert@example.org\r\nSubject: Large " + std::to_string(i) +
                           "\r\n\r\n" + body,
                       i == kMails - 1);

    testutil::HomeScope home;
    const std::string ini = "autoupdate=0\nquitask=0\nshowsplash=0\ntopic_id=6301\nemail_address=bert@example.org\n"
                            "email_pop3_login=bert\nemail_pop3server=127.0.0.1\nemail_pop3port=" +
                            std::to_string(server.Port()) + "\nemail_smtp_login=bert\nemail_smtpserver=127.0.0.1\n";
    ASSERT_TRUE(testutil::WriteFile(home.Ini(), ini));
    wxPoint receive;
    wxString dbPath;
    MeasureEmailScreen([&](lumoraApp& app, emailPanel* panel) {
        ASSERT_TRUE(app.SetPop3Password("secret") && app.SetSmtpPassword("secret"));
        const bitmapButton* button = panel->GetButton(ID_EMAIL_RECEIVE);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(testutil::WaitUntilPlaced(const_cast<bitmapButton*>(button)));
        receive = button->GetScreenRect().GetPosition() + button->GetSize() / 2;
        dbPath = gDB->GetPath();
    });
    ASSERT_FALSE(dbPath.empty());
    if (byTimer) // only now: the measuring start above must not receive
    {
        std::string saved = testutil::ReadFile(home.Ini());
        const size_t at = saved.find("\nemail_autoreceive=0\n");
        ASSERT_NE(at, std::string::npos) << saved;
        saved[at + std::strlen("\nemail_autoreceive=")] = '1';
        ASSERT_TRUE(testutil::WriteFile(home.Ini(), saved));
    }

    const pid_t pid = Spawn(testutil::LumoraBinary(), {"-debug"});
    long mainWindow = 0;
    EXPECT_TRUE(PollUntil([&] { return OtherWindowOf(pid, mainWindow), mainWindow != 0; }, 120000)) << "no window";
    wxUIActionSimulator sim;
    // A click that lands before the window takes it is made again.
    bool started = false;
    if (byTimer)
        started = PollUntil([&] { return testutil::StoredMails(dbPath.utf8_string()) > 0; }, 60000);
    for (int attempt = 0; attempt < 6 && !started && !byTimer; ++attempt)
    {
        sim.MouseMove(receive);
        sim.MouseClick();
        started = PollUntil([&] { return testutil::StoredMails(dbPath.utf8_string()) > 0 || server.Count() < kMails; }, 10000);
    }
    if (!started)
        testutil::SaveScreen("email_receive_not_started.png");
    ASSERT_TRUE(started) << "the receive did not start";
    if (!whileReceiving)
    {
        EXPECT_TRUE(PollUntil([&] { return testutil::StoredMails(dbPath.utf8_string()) == kMails; }, 120000))
            << testutil::StoredMails(dbPath.utf8_string()) << " of " << kMails << " mails stored";
        EXPECT_TRUE(PollUntil([&] { return FileBytes(dbPath + "-wal") <= 0; }, 60000))
            << "the log still holds " << FileBytes(dbPath + "-wal") << " bytes after the receive";
    }
    // The server falls silent as well: the run must stop at once, not wait for the server to
    // answer again (a minute) and then fetch the rest.
    struct Resume
    {
        const testutil::Dovecot& server;
        ~Resume() { server.HoldSessions(false); }
    } resume{server};
    if (byTimer) // the end comes while a commit may wait for the log's copy
        PollUntil([&] { return FileBytes(dbPath + "-wal") >= 32ll << 20; }, 60000);
    if (whileReceiving)
        server.HoldSessions(true);

    kill(pid, SIGTERM);
    const int status = WaitExit(pid, whileReceiving ? 30000 : 60000);
    EXPECT_EQ(status, 0) << "the program did not end after SIGTERM";
    if (status == -1)
    {
        kill(pid, SIGKILL);
        WaitExit(pid, 10000);
    }
    EXPECT_LE(FileBytes(dbPath + "-wal"), 0) << "a log was left behind";
    EXPECT_EQ(testutil::ReadFile(DB::CleanCloseMarkPath(dbPath)), platform::FileIdentity(dbPath) + "\n")
        << "no mark of a clean close";
}

} // namespace

TEST(StartupProcess, ALargeReceiveLeavesAnEmptyLogAndSigtermTheCleanMark)
{
    ReceiveThenEndTheSession(EndAt::RunEnded);
}

// The session may end while mail comes: the run stops and the database still closes cleanly.
TEST(StartupProcess, SigtermDuringALargeReceiveLeavesNoLogAndTheCleanMark)
{
    ReceiveThenEndTheSession(EndAt::ButtonRunStoring);
}

// The same with the receive that runs in the background: the end of the session waits only a
// few seconds for worker threads, and one still running then kept the database from closing.
TEST(StartupProcess, SigtermDuringABackgroundReceiveLeavesNoLogAndTheCleanMark)
{
    ReceiveThenEndTheSession(EndAt::TimerRunStoring);
}
