// Test runner for unit tests: the wx base library is initialised, no display is used.
#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/log.h>

#include "platform/power.h"
#include "support/testutil.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // The build lists the cases to register them with CTest.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    wxInitializer init;
    if (!init.IsOk())
        return 1;
    testutil::InstallWxDiagnostics();
    // No test run may ever switch the machine off.
    platform::SetPowerOffHandler([] { return false; });
    int rc = RUN_ALL_TESTS();
    if (testutil::FailedOutsideTests())
        rc = 1;
    return rc;
}
