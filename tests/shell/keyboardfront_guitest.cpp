// The on-screen keyboard (the real onboard) in the variant that has it, under the window manager
// of the test's display: while it shows it stands on the strip the program keeps for it, its keys
// across the strip, above the main window and above every dialog of ours, also after a dialog
// closed and after the keyboard was switched off and on, and a
// dialog opened meanwhile fits in the room above it, its buttons and its name field clear of
// the keys; also where the session's bus already has a keyboard of its own, which is left alone.
// The keyboard ends with the program, also when a signal ends it while Save as is open.
// Skipped with a message where onboard is missing.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/textctrl.h>

#include "media/filectrl.h"
#include "media/filedialog.h"
#include "modules/letter/writerpanel.h"
#include "settings/settingsframe.h"
#include "shell/keyboardpanel.h"
#include "shell/navigation.h"
#include "support/buttonpress.h"
#include "support/guiutil.h"
#include "support/keyboardbus.h"
#include "support/keyboardvariant.h"
#include "support/runningapp.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>

namespace {

const char* const kKeyboardTitle = "Onboard";

FileDialog* ShownFileDialog()
{
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<FileDialog*>(w); dialog && dialog->IsShown())
            return dialog;
    return nullptr;
}

// Whether the keyboard's window shows keys in its right eighth, not one flat colour: onboard that
// drew its keys for a narrower window leaves a band of its ground there.
bool KeysReachTheRightEdge(unsigned long keyboard, const wxRect& r)
{
    GdkDisplay* display = gdk_display_get_default();
    Display* d = GDK_DISPLAY_XDISPLAY(display);
    const int width = r.width / 8 - 4;
    if (width <= 0 || r.height <= 8)
        return false;
    // From the window's own pixels, which a compositing manager keeps too.
    gdk_x11_display_error_trap_push(display);
    XImage* image = XGetImage(d, keyboard, r.width - r.width / 8, 4, static_cast<unsigned>(width),
                              static_cast<unsigned>(r.height - 8), AllPlanes, ZPixmap);
    gdk_x11_display_error_trap_pop_ignored(display);
    if (!image)
        return false;
    const unsigned long first = XGetPixel(image, 0, 0);
    bool keys = false;
    for (int y = 0; y < image->height && !keys; ++y)
        for (int x = 0; x < image->width && !keys; ++x)
            keys = XGetPixel(image, x, y) != first;
    XDestroyImage(image);
    return keys;
}

// The keyboard as the window manager stacks it: shown, above every other client (so above the
// dialog and the main window), all of it seen, and on the strip the program keeps for it with its
// keys across the whole strip.
testing::AssertionResult KeyboardOnTop(testutil::WindowOnScreen& seen, const wxRect& strip)
{
    bool keys = false;
    const bool onTop = testutil::RunEventsUntil([&] {
        const unsigned long keyboard = testutil::FindClientByTitle(kKeyboardTitle);
        seen = testutil::LookAtWindow(keyboard);
        keys = keyboard != 0 && KeysReachTheRightEdge(keyboard, seen.rect);
        return keyboard != 0 && seen.topmost && seen.visible >= 0.95 && seen.rect == strip && keys;
    });
    if (onTop)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the keyboard is not on top of its strip " << strip.x << "," << strip.y << " "
                                       << strip.width << "x" << strip.height << (keys ? "" : " with keys across it")
                                       << "; stacking: " << seen.stacking;
}

// The screen rectangles of what the user must reach in the dialog: the name field, Cancel, OK.
std::vector<std::pair<const char*, wxRect>> Reachables(FileDialog* dialog)
{
    std::vector<std::pair<const char*, wxRect>> parts;
    if (wxWindow* name = dialog->GetNameField())
        parts.emplace_back("the name field", name->GetScreenRect());
    if (wxWindow* cancel = dialog->FindWindow(wxID_CANCEL))
        parts.emplace_back("Cancel", cancel->GetScreenRect());
    parts.emplace_back("OK", dialog->GetOkButton()->GetScreenRect());
    return parts;
}

// Whether every part the user must reach lies on the screen and outside the keyboard.
testing::AssertionResult ClearOfTheKeyboard(FileDialog* dialog, const wxRect& keyboard)
{
    const wxRect screen(wxPoint(0, 0), testutil::ScreenSize());
    std::vector<std::pair<const char*, wxRect>> parts;
    const bool clear = testutil::RunEventsUntil([&] {
        testutil::Settle();
        parts = Reachables(dialog);
        for (const auto& [what, r] : parts)
            if (r.IsEmpty() || r.Intersects(keyboard) || !screen.Contains(r))
                return false;
        return true;
    });
    if (clear)
        return testing::AssertionSuccess();
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << "keyboard at " << keyboard.x << "," << keyboard.y << " " << keyboard.width << "x" << keyboard.height;
    for (const auto& [what, r] : parts)
        failure << "; " << what << " at " << r.x << "," << r.y << " " << r.width << "x" << r.height;
    return failure;
}

wxString ScreenName(const wxString& what)
{
    const char* manager = std::getenv("LUMORA_WINDOW_MANAGER");
    const wxSize size = testutil::ScreenSize();
    return wxString::Format("keyboard-%s-%s-%dx%d.png", what, manager ? manager : "openbox", size.x, size.y);
}

struct KeyboardInFront : ::testing::Test
{
    void SetUp() override
    {
        gchar* installed = g_find_program_in_path("onboard");
        if (!installed)
            GTEST_SKIP() << "onboard is not installed: the on-screen keyboard cannot be tried here";
        g_free(installed);
        ASSERT_TRUE(other.Taken()) << "the keyboard's name on the bus";
        TastiaPanel::ForgetLastGeometry();
        app = std::make_unique<testutil::RunningApp>(
            "privacy_policy_confirmed=1\nautoupdate=0\nmodule_keyboardbutton_visible=1\nkeyboard_visible=1\n",
            testutil::kKeyboardVariantIni);
        ASSERT_TRUE(app->started);
        ASSERT_NE(app->frame->GetKeyboardPanel(), nullptr);
        testutil::WindowOnScreen seen;
        ASSERT_TRUE(KeyboardOnTop(seen, Strip())) << "the keyboard stored as shown comes up at the start";
    }
    void TearDown() override
    {
        app.reset();
        if (other.Owner())
        {
            EXPECT_EQ(other.Calls(), 0) << "the session's own keyboard got calls meant for ours";
        }
    }

    // Where the keyboard panel keeps the room for the keyboard.
    wxRect Strip() const
    {
        const TastiaPanel* panel = app->frame->GetKeyboardPanel();
        return wxRect(panel->GetScreenPosition(), panel->GetSize());
    }

    // Opens Save as of the Letter screen and runs look on it as the user gets it, then cancels it.
    void OnSaveAs(const std::function<void(FileDialog*)>& look)
    {
        app->frame->ShowTopic(NAV_WRITER);
        wxWindow* letter = app->frame->GetPage(NAV_WRITER);
        ASSERT_NE(letter, nullptr);
        bool looked = false;
        wxTheApp->CallAfter([&] {
            FileDialog* dialog = nullptr;
            testutil::RunEventsUntil([&] { return (dialog = ShownFileDialog()) != nullptr; });
            ASSERT_NE(dialog, nullptr) << "Save as did not open";
            EXPECT_TRUE(testutil::WaitUntilShown(dialog));
            looked = true;
            look(dialog);
            dialog->EndModal(wxID_CANCEL);
        });
        testutil::PressButton(letter, ID_WRITER_SAVEAS);
        EXPECT_TRUE(looked);
    }

    testutil::KeyboardVariant variant;
    // Taken before the program starts, as a desktop's keyboard (or another test's) holds it.
    testutil::OtherKeyboardOnTheBus other;
    std::unique_ptr<testutil::RunningApp> app;
};

} // namespace

TEST_F(KeyboardInFront, TheKeyboardStaysAboveSaveAsWhoseButtonsStayClearOfIt)
{
    const auto lookAtSaveAs = [&](const char* when) {
        OnSaveAs([&](FileDialog* dialog) {
            testutil::WindowOnScreen keyboard;
            ASSERT_TRUE(KeyboardOnTop(keyboard, Strip())) << when;
            EXPECT_TRUE(testutil::RunEventsUntil([&] { return testutil::LookAtWindow(testutil::XidOf(dialog)).focused; }))
                << when << ": Save as has the focus";
            EXPECT_TRUE(ClearOfTheKeyboard(dialog, keyboard.rect)) << when;
            if (std::string(when) == "first")
                testutil::SaveScreen(ScreenName("saveas"));
            else if (std::string(when) != "again")
                testutil::SaveScreen(ScreenName("saveas-off-on"));
        });
        testutil::WindowOnScreen keyboard;
        EXPECT_TRUE(KeyboardOnTop(keyboard, Strip())) << "after Save as closed (" << when << ")";
    };
    lookAtSaveAs("first");
    lookAtSaveAs("again");

    // Off and on with its button: it shows above everything again, Save as too.
    wxWindow* button = app->frame->FindWindow(NAV_KEYBOARD);
    ASSERT_NE(button, nullptr);
    testutil::ClickCentre(button);
    ASSERT_TRUE(testutil::RunEventsUntil([] { return testutil::FindClientByTitle(kKeyboardTitle) == 0; }))
        << "Keyboard off hides it";
    testutil::ClickCentre(button);
    // The click goes through the X server: Save as opened before it arrived would block it.
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return app->frame->IsKeyboardShown(); })) << "Keyboard on";
    lookAtSaveAs("after Keyboard off and on");
}


// The settings window opened while the keyboard shows stands in the room above it, whole on the
// screen, its Close button clear of the keys; also once a page that needs more room was drawn
// (the window grows for it).
TEST_F(KeyboardInFront, TheSettingsWindowStandsAboveTheKeyboardWithItsCloseButtonClear)
{
    app->frame->ShowSettings(true);
    settingsFrame* settings = app->frame->GetSettingsWindow();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(testutil::WaitUntilShown(settings));
    wxWindow* close = settings->FindWindow(ID_SETTINGS_CLOSE_WINDOW);
    ASSERT_NE(close, nullptr);
    const wxRect screen(wxPoint(0, 0), testutil::ScreenSize());
    const auto lookAt = [&](const wxString& when) {
        testutil::WindowOnScreen keyboard;
        ASSERT_TRUE(KeyboardOnTop(keyboard, Strip())) << when;
        wxRect frame, button;
        const bool clear = testutil::RunEventsUntil([&] {
            testutil::Settle();
            frame = testutil::LookAtWindow(testutil::XidOf(settings)).frame;
            button = close->GetScreenRect();
            return screen.Contains(frame) && !frame.Intersects(keyboard.rect) && !button.Intersects(keyboard.rect);
        });
        EXPECT_TRUE(clear) << when << ": keyboard at " << keyboard.rect.x << "," << keyboard.rect.y << " "
                           << keyboard.rect.width << "x" << keyboard.rect.height << "; settings window at " << frame.x
                           << "," << frame.y << " " << frame.width << "x" << frame.height << "; Close at " << button.x
                           << "," << button.y << " " << button.width << "x" << button.height;
    };
    lookAt("first shown");
    testutil::SaveScreen(ScreenName("settings"));
    for (int page = 0; page < settings->GetPageCount(); ++page)
    {
        settings->SelectPage(page);
        lookAt(wxString::Format("page %d", page));
    }
    app->frame->ShowSettings(false);
}

namespace {

const char* const kSaveAsOpenMark = "LUMORA_SAVEAS_OPEN_MARK";

// The processes whose parent is parent and whose command line names what.
std::vector<pid_t> ChildrenRunning(pid_t parent, const std::string& what)
{
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec))
    {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        int ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) != 2 || ppid != parent)
            continue;
        std::ifstream cmdline(entry.path() / "cmdline");
        const std::string args((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
        if (args.find(what) != std::string::npos)
            found.push_back(std::stoi(name));
    }
    return found;
}

// Gone, or ended and not yet reaped by whoever inherited it.
bool HasEnded(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const size_t close = line.rfind(')');
    return close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z';
}

} // namespace

// The program ended by the session while Save as runs its own loop: the keyboard it started does
// not stay on the screen. The program is this test program again, running only the case below.
TEST(KeyboardEnds, WithTheProgramEndedWhileSaveAsIsOpen)
{
    gchar* installed = g_find_program_in_path("onboard");
    if (!installed)
        GTEST_SKIP() << "onboard is not installed: the on-screen keyboard cannot be tried here";
    g_free(installed);
    testutil::TempDir place;
    const std::string mark(place.File("saveas-open").utf8_str());
    const std::string tmp(place.Path().utf8_str());
    const pid_t program = fork();
    if (program == 0)
    {
        setenv(kSaveAsOpenMark, mark.c_str(), 1);
        setenv("TMPDIR", tmp.c_str(), 1);
        execl("/proc/self/exe", "keyboard_child", "--gtest_filter=KeyboardEndsChild.*", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(program, 0);
    int status = 0;
    const bool open = testutil::PollUntil(
        [&] { return wxFileName::FileExists(mark) || waitpid(program, &status, WNOHANG) == program; }, 120000);
    const std::vector<pid_t> keyboards = ChildrenRunning(program, "onboard");
    kill(program, SIGTERM);
    pid_t ended = 0;
    testutil::PollUntil([&] { return (ended = waitpid(program, &status, WNOHANG)) != 0; }, 60000);
    if (ended == 0)
    {
        kill(program, SIGKILL);
        waitpid(program, &status, 0);
    }
    ASSERT_TRUE(open && wxFileName::FileExists(mark)) << "Save as did not open under the keyboard (output above)";
    ASSERT_FALSE(keyboards.empty()) << "no keyboard was started";
    EXPECT_EQ(ended, program) << "the program did not end";
    EXPECT_TRUE(testutil::PollUntil([&] { return std::all_of(keyboards.begin(), keyboards.end(), HasEnded); }, 10000))
        << "the keyboard still runs after the program ended";
    for (pid_t keyboard : keyboards)
        if (!HasEnded(keyboard))
            kill(keyboard, SIGKILL);
}

// Runs only in the program the case above starts and ends: the keyboard variant with its keyboard
// shown and Save as open until a signal ends it.
TEST(KeyboardEndsChild, HoldsSaveAsOpenUntilEnded)
{
    const char* mark = std::getenv(kSaveAsOpenMark);
    if (!mark)
        GTEST_SKIP() << "runs in a program of its own";
    testutil::KeyboardVariant variant;
    testutil::RunningApp app("privacy_policy_confirmed=1\nautoupdate=0\nmodule_keyboardbutton_visible=1\nkeyboard_visible=1\n",
                             testutil::kKeyboardVariantIni);
    ASSERT_TRUE(app.started);
    ASSERT_TRUE(testutil::RunEventsUntil([] { return testutil::FindClientByTitle(kKeyboardTitle) != 0; }))
        << "the keyboard did not show";
    app.frame->ShowTopic(NAV_WRITER);
    wxWindow* letter = app.frame->GetPage(NAV_WRITER);
    ASSERT_NE(letter, nullptr);
    wxTheApp->CallAfter([&] {
        FileDialog* dialog = nullptr;
        testutil::RunEventsUntil([&] { return (dialog = ShownFileDialog()) != nullptr; });
        ASSERT_NE(dialog, nullptr) << "Save as did not open";
        EXPECT_TRUE(testutil::WaitUntilShown(dialog));
        testutil::WriteFile(wxString::FromUTF8(mark), "open");
        testutil::RunEventsUntil([] { return false; }, 120000);
        dialog->EndModal(wxID_CANCEL);
    });
    testutil::PressButton(letter, ID_WRITER_SAVEAS);
    ADD_FAILURE() << "the program was not ended";
}
