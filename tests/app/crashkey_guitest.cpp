// Ctrl+Shift+F12 in any window makes a crash report on the spot, and the key goes on.
#include <gtest/gtest.h>

#include <wx/filename.h>

#include "app/app.h"
#include "app/crashreport.h"
#include "support/testutil.h"

namespace {

TEST(CrashReportKey, OnlyCtrlShiftF12MakesAReport)
{
    testutil::TempDir dir;
    testutil::NoticeCatcher notices;
    lumoraApp& app = wxGetApp();
    const wxString oldDir = app.m_crashReportDir;
    app.m_crashReportDir = dir.Path();
    const wxString backtrace = dir.File(kCrashBacktraceName);
    const struct
    {
        const char* name;
        bool ctrl, shift, alt;
        int key;
        bool report;
    } cases[] = {
        {"Ctrl+Shift+F12", true, true, false, WXK_F12, true},
        {"Ctrl+Alt+Shift+F12", true, true, true, WXK_F12, true},
        {"Ctrl+F12", true, false, false, WXK_F12, false},
        {"Shift+F12", false, true, false, WXK_F12, false},
        {"F12", false, false, false, WXK_F12, false},
        {"Ctrl+Shift+F11", true, true, false, WXK_F11, false},
    };
    for (const auto& c : cases)
    {
        if (wxFileName::FileExists(backtrace))
            wxRemoveFile(backtrace);
        notices.messages.clear();
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = c.key;
        key.SetControlDown(c.ctrl);
        key.SetShiftDown(c.shift);
        key.SetAltDown(c.alt);
        EXPECT_EQ(app.FilterEvent(key), wxApp::Event_Skip) << c.name << ": the key goes on";
        app.ProcessPendingEvents();
        EXPECT_EQ(wxFileName::FileExists(backtrace), c.report) << c.name;
        EXPECT_EQ(notices.messages.size(), c.report ? 1u : 0u) << c.name;
        if (c.report)
        {
            EXPECT_NE(testutil::ReadFile(backtrace).find("requested by the user"), std::string::npos) << c.name;
        }
    }
    app.m_crashReportDir = oldDir;
}

} // namespace
