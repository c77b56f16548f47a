// The shut-down with a worker that ignores its stop request and keeps logging, reading a
// setting and looking up a text all the way through. Nothing it reaches may be freed under
// it; run under the sanitizer build, any use after free ends the child with an error.
#include <gtest/gtest.h>
#include <atomic>
#include <wx/init.h>
#include <wx/utils.h>

#include "app/app.h"
#include "app/debuglog.h"
#include "app/svmanager.h"
#include "app/texts.h"
#include "app/threads.h"
#include "shell/lifecycle.h"
#include "support/testutil.h"

namespace {

std::atomic<long> gRounds{0};

class StubbornWorker : public ManagedThread
{
public:
    StubbornWorker() : ManagedThread("StubbornWorker") {}

protected:
    ExitCode Entry() override
    {
        for (;;) // never looks at TestDestroy
        {
            DLOG("StubbornWorker: round %ld", gRounds.load());
            const wxString page = wxGetApp().GetStringCopy(SETTING_BROWSER_START_PAGE);
            const wxString name = TextOf("APPNAME");
            if (!page.empty() && !name.empty())
                ++gRounds;
        }
        return nullptr;
    }
};

void WaitRounds(long more)
{
    const long target = gRounds.load() + more;
    while (gRounds.load() < target)
        wxMilliSleep(1);
}

} // namespace

TEST(ShutdownWithStubbornWorker, WhatTheWorkerUsesLivesUntilTheProcessEnds)
{
    // In a fresh process of this test program: the body ends the process, one way or another.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            testutil::HomeScope home;
            lumoraApp& app = wxGetApp();
            static ShellLifecycle lifecycle;
            app.SetLifecycle(&lifecycle);
            if (!lifecycle.Startup(app))
                std::_Exit(20);
            if (!(new StubbornWorker)->Start())
                std::_Exit(21);
            WaitRounds(100);
            app.GetMainWindow()->Destroy();
            testutil::RunEventsUntil([&] { return app.GetMainWindow() == nullptr; });
            const int rc = app.OnExit();
            // What the toolkit does once OnExit has returned: the application object goes.
            wxEntryCleanup();
            WaitRounds(100);
            std::_Exit(rc == 0 ? 22 : 23);
        },
        testing::ExitedWithCode(0), "");
}
