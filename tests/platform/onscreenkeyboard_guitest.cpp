// The real on-screen keyboard (Debian's onboard) under Xvfb: started at a place, shown and
// hidden over D-Bus, moved, and ended. Skipped with a message where onboard is missing.
#include <gtest/gtest.h>

#include <gio/gio.h>
#include <wx/frame.h>

#include "platform/onscreenkeyboard.h"
#include "platform/screengrab.h"
#include "platform/windowfront.h"
#include "support/guiutil.h"
#include "support/keyboardbus.h"
#include "support/testutil.h"

namespace {

// The "Visible" property of the onboard this test started (not of another on the same bus): 1, 0,
// or -1 when it cannot be read.
int OnboardVisible()
{
    const std::string ours = testutil::OurKeyboardsConnection();
    GDBusConnection* bus = ours.empty() ? nullptr : g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus)
        return -1;
    GVariant* reply = g_dbus_connection_call_sync(
        bus, ours.c_str(), "/org/onboard/Onboard/Keyboard", "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.onboard.Onboard.Keyboard", "Visible"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, nullptr);
    g_object_unref(bus);
    if (!reply)
        return -1;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    const int visible = value && g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) ? g_variant_get_boolean(value) : -1;
    if (value)
        g_variant_unref(value);
    g_variant_unref(reply);
    return visible;
}

} // namespace

TEST(OnscreenKeyboard, OnboardFollowsTheCommands)
{
    gchar* installed = g_find_program_in_path("onboard");
    if (!installed)
        GTEST_SKIP() << "onboard is not installed: the on-screen keyboard cannot be tried here";
    g_free(installed);

    // A full-screen window of ours, as the main window is, which the keyboard must stand above.
    auto* main = new wxFrame(nullptr, wxID_ANY, "main");
    platform::KeepWindowsInFront({[main] { return main; }, {}});
    main->ShowFullScreen(true);
    ASSERT_TRUE(testutil::CoversTheScreen(main));

    std::shared_ptr<platform::KeyboardProgram> onboard = platform::GetKeyboardProgram();
    ASSERT_TRUE(onboard->Launch(wxRect(100, 500, 800, 250)));
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return onboard->IsReady() || !onboard->IsRunning(); }) &&
                onboard->IsReady())
        << "onboard comes up on this display";
    EXPECT_TRUE(onboard->Deliver("show"));
    EXPECT_TRUE(testutil::RunEventsUntil([] { return OnboardVisible() == 1; }));
    EXPECT_TRUE(onboard->Deliver("hide"));
    EXPECT_TRUE(testutil::RunEventsUntil([] { return OnboardVisible() == 0; }));
    EXPECT_TRUE(onboard->Deliver("show"));
    EXPECT_TRUE(testutil::RunEventsUntil([] { return OnboardVisible() == 1; }));
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return onboard->Deliver("r=50 400 600 200"); }))
        << "its window is found and moved";
    // The window the user sees (not the first window of the process) is where it was asked to be.
    testutil::WindowOnScreen seen;
    EXPECT_TRUE(testutil::RunEventsUntil([&] {
        seen = testutil::LookAtWindow(testutil::FindClientByTitle("Onboard"));
        return seen.rect == wxRect(50, 400, 600, 200) && seen.topmost && seen.visible >= 0.95;
    })) << "in front of the full-screen window at 50,400 600x200: " << seen.rect.x << "," << seen.rect.y << " "
        << seen.rect.width << "x" << seen.rect.height << "; " << seen.stacking;
    // Keys drawn there (more than one colour), not the window behind: then it is worth a picture.
    EXPECT_TRUE(testutil::RunEventsUntil([&] {
        const wxImage shown = platform::GrabScreen(wxRect(50, 400, 600, 200));
        if (!shown.IsOk())
            return false;
        const unsigned char* p = shown.GetData();
        const size_t n = static_cast<size_t>(shown.GetWidth()) * shown.GetHeight() * 3;
        for (size_t i = 3; i < n; ++i)
            if (p[i] != p[i % 3])
                return true;
        return false;
    })) << "the keyboard draws its keys";
    testutil::SaveScreen("keyboard-in-front.png");
    EXPECT_TRUE(onboard->Deliver("ignorehide"));
    EXPECT_FALSE(onboard->Deliver("bogus"));

    EXPECT_TRUE(onboard->Deliver("quit"));
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return !onboard->IsRunning(); })) << "the started program ends";
    testutil::DestroyAndWait(main);
}
