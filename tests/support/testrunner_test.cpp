// The test runners turn wx diagnostics into test failures: a failed wx assertion and a logged
// error fail the running test, unless a test collects the errors it provokes on purpose. A wait
// that cannot end fails at once. The file is built for the unit runner and for the GUI runner
// alike (LUMORA_GUI_RUNNER).
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <wx/debug.h>
#include <wx/log.h>

#include "support/peerserver.h"
#include "support/testutil.h"
#ifdef LUMORA_GUI_RUNNER
#include <wx/msgdlg.h>

#include "app/notice.h"
#endif

TEST(TestRunner, WxDiagnosticsFailTheTest)
{
    EXPECT_NONFATAL_FAILURE(wxFAIL_MSG("deliberate assertion"), "deliberate assertion");
    EXPECT_NONFATAL_FAILURE(wxASSERT(1 + 1 == 3), "1 + 1 == 3");
    EXPECT_NONFATAL_FAILURE(wxLogError("deliberate error"), "deliberate error");
    EXPECT_NONFATAL_FAILURE(wxLogSysError("deliberate system error"), "deliberate system error");
    // A worker thread's error reaches the test once the log is flushed on the main thread
    // (the runner flushes at every test's end at the latest).
    EXPECT_NONFATAL_FAILURE(
        {
            std::thread([] { wxLogError("error from a worker"); }).join();
            wxLog::FlushActive();
        },
        "error from a worker");
}

TEST(TestRunner, LesserMessagesPassAndExpectedErrorsAreCollected)
{
    wxLogWarning("a warning is only printed");
    wxLogMessage("so is a message");
    testutil::ExpectLoggedErrors expected;
    wxLogError("first");
    std::thread([] { wxLogError("second"); }).join();
    EXPECT_EQ(expected.Messages(), (std::vector<wxString>{"first", "second"}));
}

TEST(TestRunner, APeerScriptThatEndsAtItsStartFailsAtOnceWithWhatItSaid)
{
    try
    {
        LoopbackScript script("support/dies_at_start.py");
        ADD_FAILURE() << "no port, yet no failure";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "support/dies_at_start.py gave no port (exit status 3): cannot listen: address "
                               "already in use\n");
    }
}

#ifdef LUMORA_GUI_RUNNER
int gAnswer = 0;

// A message box nobody answers would wait for a click until the case's limit.
TEST(TestRunner, AMessageBoxWithNobodyToAnswerItFailsAtOnce)
{
    SetNoticeHandler(nullptr);
    EXPECT_NONFATAL_FAILURE(gAnswer = ShowNotice("The disk is full.", "Lumora", wxOK),
                            "nobody to answer it: \"Lumora: The disk is full.\"");
    EXPECT_EQ(gAnswer, wxOK);
    // A question gets the answer that changes nothing.
    EXPECT_NONFATAL_FAILURE(gAnswer = ShowNotice("Delete the mail?", "Lumora", wxYES_NO), "Delete the mail?");
    EXPECT_EQ(gAnswer, wxNO);
    EXPECT_NONFATAL_FAILURE(gAnswer = ShowNotice("Save?", "Lumora", wxYES_NO | wxCANCEL), "Save?");
    EXPECT_EQ(gAnswer, wxCANCEL);
}
#endif
