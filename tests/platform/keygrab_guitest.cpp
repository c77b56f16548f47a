// The Super-key block on the X display: keys injected through XTest (xdotool) reach a probe
// window, except Super alone or with Shift; Alt+Super passes. A grab held by another client
// makes the block fail, and the start-up and the settings report that.
#include <gtest/gtest.h>

#include <algorithm>

#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "app/keyboardhook.h"
#include "app/texts.h"
#include "support/guiutil.h"
#include "support/runningapp.h"
#include "support/testutil.h"

namespace {

// A window that notes the raw key codes it is given.
class Probe
{
public:
    Probe()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "probe", wxPoint(100, 100), wxSize(300, 200));
        panel = new wxPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
        panel->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
            keys.push_back(e.GetRawKeyCode());
            e.Skip();
        });
        frame->Show();
        EXPECT_TRUE(testutil::WaitUntilPlaced(frame));
        wxUIActionSimulator().MouseMove(frame->GetScreenRect().GetPosition() + frame->GetSize() / 2);
        gdk_window_focus(gtk_widget_get_window(frame->GetHandle()), GDK_CURRENT_TIME);
        panel->SetFocus();
        testutil::Settle();
    }
    ~Probe() { testutil::DestroyAndWait(frame); }

    // Injects the keys and tells whether the code arrived.
    bool Reached(const char* keys, unsigned code)
    {
        this->keys.clear();
        const char* argv[] = {"xdotool", "key", keys, nullptr};
        EXPECT_EQ(wxExecute(const_cast<char**>(argv), wxEXEC_SYNC | wxEXEC_NOEVENTS), 0) << "xdotool";
        testutil::Settle();
        return std::find(this->keys.begin(), this->keys.end(), code) != this->keys.end();
    }

    wxFrame* frame;
    wxPanel* panel;
    std::vector<unsigned> keys;
};

// Another X client that holds Super_L, as a desktop that binds the key itself does.
class OtherClientGrab
{
public:
    OtherClientGrab()
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            return;
        XGrabKey(m_display, XKeysymToKeycode(m_display, XK_Super_L), AnyModifier, DefaultRootWindow(m_display),
                 False, GrabModeAsync, GrabModeAsync);
        XSync(m_display, False);
    }
    ~OtherClientGrab()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool Held() const { return m_display != nullptr; }

private:
    Display* m_display = nullptr;
};

// Whether another client can take Super_R now (nothing of ours is left on it).
bool OtherClientCanGrabSuperR()
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    static bool failed;
    failed = false;
    XErrorHandler old = XSetErrorHandler([](Display*, XErrorEvent*) {
        failed = true;
        return 0;
    });
    XGrabKey(d, XKeysymToKeycode(d, XK_Super_R), AnyModifier, DefaultRootWindow(d), False, GrabModeAsync,
             GrabModeAsync);
    XSync(d, False);
    XSetErrorHandler(old);
    XCloseDisplay(d);
    return !failed;
}

} // namespace

TEST(KeyGrab, SuperKeysAreSwallowedWhileOtherKeysAndAltSuperPass)
{
    Probe probe;
    ASSERT_TRUE(probe.Reached("a", 'a')) << "the probe gets keys at all";
    ASSERT_TRUE(probe.Reached("super", XK_Super_L)) << "without the block Super arrives";

    KeyboardHook hook;
    ASSERT_TRUE(hook.Enable(true));
    EXPECT_TRUE(hook.Enable(true)) << "a second switch-on keeps the one block";
    struct Case
    {
        const char* keys;
        unsigned code;
        bool reaches;
    } cases[] = {
        {"super", XK_Super_L, false},
        {"Super_R", XK_Super_R, false},
        {"shift+super", XK_Super_L, false},
        {"ctrl+Super_R", XK_Super_R, false},
        {"alt+super", XK_Super_L, true},
        {"a", 'a', true},
        {"shift+b", 'B', true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(probe.Reached(c.keys, c.code), c.reaches) << c.keys;

    EXPECT_TRUE(hook.Enable(false));
    EXPECT_TRUE(hook.Enable(false)) << "switching off without a block is fine";
    EXPECT_TRUE(probe.Reached("super", XK_Super_L)) << "released again";
}

TEST(KeyGrab, AKeyHeldByAnotherProgramIsReportedNotClaimed)
{
    std::unique_ptr<OtherClientGrab> other = std::make_unique<OtherClientGrab>();
    ASSERT_TRUE(other->Held());
    {
        KeyboardHook hook;
        EXPECT_FALSE(hook.Enable(true));
        EXPECT_FALSE(hook.IsEnabled());
    }
    EXPECT_TRUE(OtherClientCanGrabSuperR()) << "a failed block leaves no key of ours grabbed";

    // The start-up applies the setting and only logs; the settings window tells the user.
    testutil::RunningApp app("disablewinkey=1\n");
    ASSERT_TRUE(app.started);
    EXPECT_FALSE(wxGetApp().m_keyboardHook.IsEnabled());
    {
        testutil::NoticeCatcher notices;
        EXPECT_FALSE(wxGetApp().ApplyKeyBlockSetting(true));
        ASSERT_EQ(notices.messages.size(), 1u);
        EXPECT_EQ(notices.messages[0], TextOf("SM_DISABLE_WIN_KEY_FAILED"));
    }
    other.reset();
    testutil::NoticeCatcher notices;
    EXPECT_TRUE(wxGetApp().ApplyKeyBlockSetting(true));
    EXPECT_TRUE(wxGetApp().m_keyboardHook.IsEnabled());
    EXPECT_TRUE(notices.messages.empty());
}
