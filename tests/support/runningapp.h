#pragma once
// The real application object started through the shell's start-up on an ini file of the
// test's making, in a private home, and shut down again when the object goes.
#include <functional>
#include <string>

#include "app/app.h"
#include "app/debuglog.h"
#include "app/notice.h"
#include "shell/lifecycle.h"
#include "shell/mainframe.h"
#include <gdk/gdk.h>
#include <gtest/gtest.h>
#include <wx/filename.h>

#include "support/guiutil.h"
#include "support/testutil.h"

namespace testutil {

// Ends a program started with ShellLifecycle::Startup as its main loop does: the main window goes
// before the shut-down frees what it paints with.
inline void StopShell(ShellLifecycle& lifecycle)
{
    if (wxWindow* w = wxGetApp().GetMainWindow())
        w->Destroy();
    RunEventsUntil([] { return wxGetApp().GetMainWindow() == nullptr; });
    lifecycle.Shutdown(wxGetApp());
    delete gDebugLog;
    gDebugLog = nullptr;
}

class RunningApp
{
public:
    // iniPath: the ini file below the home, for a variant other than the base product.
    // prepare: puts files into the home before the start.
    explicit RunningApp(const std::string& ini, const wxString& iniPath = wxString(),
                        const std::function<void(const HomeScope&)>& prepare = nullptr)
    {
        if (!ini.empty())
            WriteFile(iniPath.empty() ? home.Ini() : home.Path(iniPath), ini);
        if (prepare)
            prepare(home);
        started = lifecycle.Startup(wxGetApp());
        frame = wxGetApp().m_mainFrame;
        if (frame)
        {
            RunEventsUntil([&] { return frame->IsShownOnScreen(); });
            // The window manager places the window (full screen: the whole screen) after it shows;
            // what a test opens over it is measured against where it ends up.
            const wxSize screen = ScreenSize();
            RunEventsUntil([&] { return !frame->IsFullScreen() || frame->GetClientSize() == screen; });
            WaitUntilPlaced(frame);
        }
        RunEventsUntil([] { return false; }, 300); // let the first layout and paint happen
    }
    ~RunningApp()
    {
        SetNoticeHandler(nullptr);
        CloseMainWindow();
        wxGetApp().m_powerOffAtExit = false;
        lifecycle.Shutdown(wxGetApp());
        delete gDebugLog;
        gDebugLog = nullptr;
    }
    // As the program's main loop ends: the window goes before the shut-down frees what it paints with.
    void CloseMainWindow()
    {
        if (wxWindow* w = wxGetApp().GetMainWindow())
            w->Destroy();
        RunEventsUntil([] { return wxGetApp().GetMainWindow() == nullptr; });
    }
    RunningApp(const RunningApp&) = delete;
    RunningApp& operator=(const RunningApp&) = delete;

    HomeScope home;
    ShellLifecycle lifecycle;
    bool started = false;
    mainFrame* frame = nullptr;
};

// Saves the whole screen, once the window has painted itself, as build/screenshots/<name>.
inline void SaveScreenshot(mainFrame* frame, const wxString& name)
{
    // Without a compositor the screen keeps old pixels until the window has painted itself.
    bool painted = false;
    const auto onPaint = [&](wxPaintEvent& e) {
        painted = true;
        e.Skip();
    };
    wxWindow* panel = frame->GetMainPanel();
    panel->Bind(wxEVT_PAINT, onPaint);
    frame->Raise();
    frame->Refresh();
    frame->Update();
    EXPECT_TRUE(RunEventsUntil([&] { return painted; })) << "the window never painted";
    panel->Unbind(wxEVT_PAINT, onPaint);
    SaveScreen(name);
}

} // namespace testutil
