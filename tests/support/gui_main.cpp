// Test runner for GUI tests: a real application object and toolkit on the X display that
// scripts/test provides (Xvfb). Tests drive the start-up themselves where they need it.
#include <gtest/gtest.h>
#include <cstdlib>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include "app/app.h"
#include "platform/display.h"
#include "platform/power.h"
#include "platform/windowfront.h"
#include "support/guiutil.h"
#include "support/testutil.h"
#include "ui/htmlmessage.h"

// The ThreadSanitizer build has the layers up to src/email only: its GUI tests run without the
// program's modules and start-up.
#ifndef LUMORA_GUI_LAYERS_ONLY
#include "media/player/module.h"
#include "modules/letter/module.h"
#include "platform/webkit/table.h"
#include "shell/lifecycle.h"

// The program loads its modules from its own folder, which a test's folder is not: tests link
// them, and these uses keep the links, so a test that makes a screen gets the real one.
extern "C" const platform::webkit_module::Table* lumora_webkit_module();
#endif

int main(int argc, char** argv)
{
#ifndef LUMORA_GUI_LAYERS_ONLY
    [[maybe_unused]] auto* volatile webViewModule = &lumora_webkit_module;
    [[maybe_unused]] auto* volatile playerModule = &lumora_player_module;
    [[maybe_unused]] auto* volatile letterModule = &lumora_letter_module;
#endif
    testing::InitGoogleTest(&argc, argv);
    // The build lists the cases to register them with CTest, where there is no display.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    // The web engine's processes outlive a test and would go on filling the GL shader cache
    // inside the test's temporary home while it is being removed.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    platform::PrepareToolkit();
    wxApp::SetInstance(new lumoraApp());
    if (!wxEntryStart(argc, argv))
        return 1;
    testutil::InstallWxDiagnostics();
    testutil::FailUnansweredMessageBoxes();
    // Windows a test makes for itself are shown as the program shows its own (no base yet: the
    // program's start-up names its main window).
    platform::KeepWindowsInFront({});
    // No test run may ever switch the machine off.
    platform::SetPowerOffHandler([] { return false; });
#ifndef LUMORA_GUI_LAYERS_ONLY
    // The splash closes as soon as it has been shown, so it never covers windows under test.
    startup::gSplashPauseMs = 0;
#endif
    // Nobody is there to answer HTML message boxes (the privacy question at start-up): they get
    // OK with nothing ticked unless a test answers them itself.
    SetHtmlMessageRunner([](htmlMessageDialog&) { return wxID_OK; });
    int rc = RUN_ALL_TESTS();
    wxEntryCleanup();
    if (testutil::FailedOutsideTests())
        rc = 1;
    return rc;
}
