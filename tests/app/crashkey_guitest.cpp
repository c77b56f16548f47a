// Ctrl+Shift+F12 in any window makes a crash report on the spot, beside the last crash's
// report, and the key goes on; a report offered where no program opens folders says where it is.
#include <gtest/gtest.h>

#include <wx/filename.h>

#include "app/app.h"
#include "app/crashreport.h"
#include "app/notice.h"
#include "app/texts.h"
#include "platform/process.h"
#include "support/testutil.h"

namespace {

// Both tests drive the running application object with its report folder pointed at a temporary
// directory. The first passes key events to FilterEvent, runs the pending events and only then
// looks for files and notices. The second answers the offer with Yes through a replaced notice
// handler and records the launch instead of starting a program. Folder, handler and recorder
// outlive a test, so each test has to put back what it replaced.
TEST(CrashReportKey, OnlyCtrlShiftF12MakesAReport)
{
    testutil::TempDir dir;
    testutil::NoticeCatcher notices;
    lumoraApp& app = wxGetApp();
    const wxString oldDir = app.m_crashReportDir;
    app.m_crashReportDir = dir.Path();
    // The last crash's report stays as it was.
    const std::string crash = "SIGSEGV in the last run\n";
    ASSERT_TRUE(testutil::WriteFile(dir.File(kCrashBacktraceName), crash));
    // Both reports use the same file name, so only the folder in front keeps the requested one
    // from replacing the crash's.
    const wxString backtrace = dir.File(wxString(kRequestedReportFolder) + kCrashBacktraceName);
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
        // Without this the report from the second row would still be there in the Ctrl+F12 row and
        // look like a new one.
        if (wxFileName::FileExists(backtrace))
            wxRemoveFile(backtrace);
        notices.messages.clear();
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = c.key;
        key.SetControlDown(c.ctrl);
        key.SetShiftDown(c.shift);
        key.SetAltDown(c.alt);
        EXPECT_EQ(app.FilterEvent(key), wxApp::Event_Skip) << c.name << ": the key goes on";
        // Runs what the key may have queued, so the checks below see the finished result.
        app.ProcessPendingEvents();
        EXPECT_EQ(wxFileName::FileExists(backtrace), c.report) << c.name;
        EXPECT_EQ(notices.messages.size(), c.report ? 1u : 0u) << c.name;
        if (c.report)
        {
            EXPECT_NE(testutil::ReadFile(backtrace).find("requested by the user"), std::string::npos) << c.name;
            EXPECT_EQ(notices.messages[0],
                      wxString::Format(TextOf("CRASH_REPORT_MADE"), dir.File(kRequestedReportFolder)));
        }
        EXPECT_EQ(testutil::ReadFile(dir.File(kCrashBacktraceName)), crash) << c.name;
    }
    app.m_crashReportDir = oldDir;
}

TEST(CrashReportKey, YesWhereNoProgramOpensFoldersSaysWhereTheReportIs)
{
    testutil::TempDir dir;
    lumoraApp& app = wxGetApp();
    const wxString oldDir = app.m_crashReportDir;
    app.m_crashReportDir = dir.Path();
    std::vector<wxString> messages;
    const NoticeHandler oldNotices = SetNoticeHandler([&](const wxString& message, const wxString&, long, wxWindow*) {
        messages.push_back(message);
        return static_cast<int>(wxYES);
    });
    std::vector<wxString> opened;
    auto oldLaunch = platform::SetLaunchRecorder([&](const std::vector<wxString>& argv, bool) {
        opened = argv;
        return 0L; // nothing could open it
    });
    app.OfferCrashReport(true);
    // Everything is restored before the checks: a failed ASSERT leaves the test at once, and the
    // lambdas refer to its local vectors.
    platform::SetLaunchRecorder(oldLaunch);
    SetNoticeHandler(oldNotices);
    app.m_crashReportDir = oldDir;
    EXPECT_EQ(opened, std::vector<wxString>{dir.Path()});
    // The first message is the offer itself, the second tells the place after the launch returned
    // 0.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], wxString::Format(TextOf("CRASH_REPORT_WHERE"), dir.Path()));
}

} // namespace
