// Test runner for unit tests: the wx base library is initialised, no display is used.
#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/log.h>

#include "platform/power.h"
#include "support/testutil.h"
#ifndef __SANITIZE_THREAD__ // the ThreadSanitizer build has no modules
#include "media/player/module.h"
#include "modules/letter/module.h"
#endif

int main(int argc, char** argv)
{
#ifndef __SANITIZE_THREAD__
    // The program loads its modules from its own folder, which a test's folder is not: tests
    // link them, and these uses keep the links.
    [[maybe_unused]] auto* volatile playerModule = &lumora_player_module;
    [[maybe_unused]] auto* volatile letterModule = &lumora_letter_module;
#endif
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
