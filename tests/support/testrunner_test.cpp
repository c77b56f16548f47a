// The test runners turn wx diagnostics into test failures: a failed wx assertion and a logged
// error fail the running test, unless a test collects the errors it provokes on purpose. The
// file is built for the unit runner and for the GUI runner alike.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <thread>
#include <wx/debug.h>
#include <wx/log.h>

#include "support/testutil.h"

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
