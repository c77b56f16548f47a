#pragma once
// The real application object started through the shell's start-up on an ini file of the
// test's making, in a private home, and shut down again when the object goes.
#include <string>

#include "app/app.h"
#include "app/debuglog.h"
#include "app/notice.h"
#include "shell/lifecycle.h"
#include "shell/mainframe.h"
#include "support/testutil.h"

namespace testutil {

class RunningApp
{
public:
    explicit RunningApp(const std::string& ini)
    {
        if (!ini.empty())
            WriteFile(home.Ini(), ini);
        started = lifecycle.Startup(wxGetApp());
        frame = wxGetApp().m_mainFrame;
        if (frame)
            RunEventsUntil([&] { return frame->IsShownOnScreen(); });
        RunEventsUntil([] { return false; }, 300); // let the first layout and paint happen
    }
    ~RunningApp()
    {
        SetNoticeHandler(nullptr);
        if (wxWindow* w = wxGetApp().GetMainWindow())
            w->Destroy();
        RunEventsUntil([] { return wxGetApp().GetMainWindow() == nullptr; });
        wxGetApp().m_powerOffAtExit = false;
        lifecycle.Shutdown(wxGetApp());
        delete gDebugLog;
        gDebugLog = nullptr;
    }
    RunningApp(const RunningApp&) = delete;
    RunningApp& operator=(const RunningApp&) = delete;

    HomeScope home;
    ShellLifecycle lifecycle;
    bool started = false;
    mainFrame* frame = nullptr;
};

} // namespace testutil
