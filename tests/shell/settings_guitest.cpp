// Settings and worker threads through the real start-up and shut-down: settings survive a
// restart, what the settings window applied survives a kill, a full disk at the end is told,
// the start-up fix-ups apply, and the shut-down stops the workers before it writes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtk/gtk.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/toolbook.h>

#include "app/app.h"
#include "app/debuglog.h"
#include "app/notice.h"
#include "app/texts.h"
#include "app/threads.h"
#include "data/db.h"
#include "modules/browserpanel.h"
#include "settings/settingsbrowserpanel.h"
#include "settings/settingsframe.h"
#include "shell/lifecycle.h"
#include "support/guiutil.h"
#include "support/runningapp.h"
#include "support/testutil.h"
#include "ui/bitmapbutton.h"
#include "ui/toolbar.h"

namespace {

void Start(ShellLifecycle& lifecycle)
{
    ASSERT_TRUE(lifecycle.Startup(wxGetApp()));
}


// Polls its flag; on the way out it changes a setting, which must reach the ini file.
class LastWordThread : public ManagedThread
{
public:
    LastWordThread() : ManagedThread("LastWordThread") {}
    ExitCode Entry() override
    {
        while (!TestDestroy())
            wxMilliSleep(5);
        wxGetApp().SetInt(SETTING_EMAIL_VIEW_ZOOM, 150);
        return nullptr;
    }
};

class StubbornThread : public ManagedThread
{
public:
    explicit StubbornThread(std::atomic<bool>* release) : ManagedThread("StubbornThread"), m_release(release) {}
    ExitCode Entry() override
    {
        while (!*m_release)
            wxMilliSleep(5);
        return nullptr;
    }

private:
    std::atomic<bool>* m_release;
};

} // namespace

TEST(Settings, SurviveARestartOfTheProgram)
{
    testutil::HomeScope home;
    lumoraApp& app = wxGetApp();
    {
        ShellLifecycle lifecycle;
        Start(lifecycle);
        EXPECT_TRUE(app.GetBool(SETTING_FULLSCREEN)) << "defaults on a first start";
        EXPECT_EQ(app.GetInt(SETTING_EMAIL_VIEW_ZOOM), 100);
        app.SetBool(SETTING_FULLSCREEN, false, false);
        app.SetString(SETTING_EMAIL_REALNAME, wxString::FromUTF8("Jürgen Weiß"), false);
        app.SetString(SETTING_USER_AUDIO_PATH, "$HOME/Musik", false);
        app.SetInt(SETTING_EMAIL_AUTORECEIVE, 4);
        testutil::StopShell(lifecycle);
    }
    const std::string ini = testutil::ReadFile(home.Ini());
    EXPECT_NE(ini.find("fullscreen=0\n"), std::string::npos);
    EXPECT_NE(ini.find("xp_warning=1\n"), std::string::npos) << "every key is written";
    {
        ShellLifecycle lifecycle;
        Start(lifecycle);
        EXPECT_FALSE(app.GetBool(SETTING_FULLSCREEN));
        EXPECT_EQ(app.GetString(SETTING_EMAIL_REALNAME), wxString::FromUTF8("Jürgen Weiß"));
        EXPECT_EQ(app.GetString(SETTING_USER_AUDIO_PATH), "$HOME/Musik");
        EXPECT_EQ(app.GetInt(SETTING_EMAIL_AUTORECEIVE), 4);
        testutil::StopShell(lifecycle);
    }
}

TEST(Settings, StartUpResetsTheOlderRemoteSupportAddressOnly)
{
    struct Case
    {
        const char* stored;
        wxString expected;
    };
    const Case cases[] = {
        {"support.lumora-desktop.example:5500", kDefaultRemoteSupportAddress},
        {"helpdesk.example.org::5900", "helpdesk.example.org::5900"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        testutil::HomeScope home;
        testutil::WriteFile(home.Ini(), std::string("remote_support_address=") + c.stored + "\n");
        ShellLifecycle lifecycle;
        Start(lifecycle);
        EXPECT_EQ(wxGetApp().GetString(SETTING_REMOTE_SUPPORT_ADDRESS), c.expected);
        testutil::StopShell(lifecycle);
    }
}

TEST(Settings, ShutDownStopsTheWorkersBeforeItWrites)
{
    testutil::HomeScope home;
    ShellLifecycle lifecycle;
    Start(lifecycle);
    ASSERT_TRUE((new LastWordThread())->Start());
    testutil::StopShell(lifecycle);
    EXPECT_EQ(ThreadManager::Get().GetCount(), 0u);
    EXPECT_NE(testutil::ReadFile(home.Ini()).find("email_view_zoom=150\n"), std::string::npos)
        << "the worker's last change was written, so it ended before the ini file";
}

TEST(Settings, ShutDownLeavesAStubbornWorkerAndWhatItUses)
{
    testutil::HomeScope home;
    ShellLifecycle lifecycle;
    Start(lifecycle);
    std::atomic<bool> release{false};
    ASSERT_TRUE((new StubbornThread(&release))->Start());
    DB* db = gDB;
    const auto start = std::chrono::steady_clock::now();
    testutil::StopShell(lifecycle);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
    EXPECT_TRUE(ThreadManager::Get().IsRunning("StubbornThread")) << "left running, never killed";
    EXPECT_EQ(gDB, db) << "the database stays open while a worker may still use it";
    EXPECT_TRUE(wxFileName::FileExists(home.Ini())) << "the settings were still written";

    release = true;
    for (int i = 0; i < 1000 && ThreadManager::Get().GetCount() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ThreadManager::Get().GetCount(), 0u);
    delete gDB;
    gDB = nullptr;
}

TEST(Settings, WhatTheSettingsWindowAppliedSurvivesAKill)
{
    std::string atKill; // the ini file as a kill -9 after closing the window would leave it
    bool zoomButtons = false;
    wxString startPage;
    {
        testutil::RunningApp run("autoupdate=0\nquitask=0\n");
        ASSERT_TRUE(run.started);
        lumoraApp& app = wxGetApp();
        const auto onDisk = [&](const std::string& line) {
            return testutil::RunEventsUntil(
                [&] { return testutil::ReadFile(run.home.Ini()).find(line + "\n") != std::string::npos; });
        };
        run.frame->ShowSettings(true, SETTINGS_PAGE_INTERNET);
        settingsFrame* settings = run.frame->GetSettingsWindow();
        ASSERT_NE(settings, nullptr);
        ASSERT_TRUE(testutil::WaitUntilPlaced(settings));
        wxWindow* page = settings->GetBook()->GetCurrentPage();

        // A box takes effect when clicked: it is on disk at once.
        zoomButtons = !app.GetBool(SETTING_BROWSER_SHOW_ZOOM_BUTTONS);
        testutil::ClickCentre(page->FindWindow(SETTING_BROWSER_SHOW_ZOOM_BUTTONS));
        ASSERT_EQ(app.GetBool(SETTING_BROWSER_SHOW_ZOOM_BUTTONS), zoomButtons) << "the click missed the box";
        EXPECT_TRUE(onDisk(std::string("browser_show_zoom_buttons=") + (zoomButtons ? "1" : "0")));

        // The start page takes effect with Apply.
        auto* field = dynamic_cast<wxTextCtrl*>(page->FindWindow(SETTING_BROWSER_START_PAGE));
        ASSERT_NE(field, nullptr);
        field->ChangeValue("https://start.example.org/home");
        testutil::ClickCentre(page->FindWindow(settingsBrowserPanel::ID_START_PAGE_APPLY));
        startPage = app.GetString(SETTING_BROWSER_START_PAGE);
        ASSERT_EQ(startPage, "https://start.example.org/home");
        EXPECT_TRUE(onDisk("browser_start_page=" + std::string(startPage.utf8_str())));

        // Its size as it showed: hidden, the window manager's frame no longer counts to it.
        const int shownWidth = settings->GetSize().x;
        testutil::ClickCentre(settings->FindWindow(ID_SETTINGS_CLOSE_WINDOW));
        EXPECT_TRUE(testutil::RunEventsUntil([&] { return !settings->IsShown(); }));
        EXPECT_TRUE(onDisk("settingsw=" + std::to_string(shownWidth))) << "and where the window was";
        atKill = testutil::ReadFile(run.home.Ini());
    }
    // The next start after the kill finds what was applied.
    testutil::RunningApp next(atKill);
    ASSERT_TRUE(next.started);
    EXPECT_EQ(wxGetApp().GetBool(SETTING_BROWSER_SHOW_ZOOM_BUTTONS), zoomButtons);
    EXPECT_EQ(wxGetApp().GetString(SETTING_BROWSER_START_PAGE), startPage);
}

TEST(Settings, ADiskFullAtTheEndIsToldAndTheOldFileKept)
{
    testutil::HomeScope home;
    const std::string before = "autoupdate=0\nquitask=0\nlanguage=en\n";
    // The data folder on a disk of its own, filled once the program runs; without the rights
    // for one, a file-size limit below the ini file's size stands in for it.
    testutil::SmallDisk disk(home.Path("data/lumora"), 8 << 20);
    ASSERT_TRUE(testutil::WriteFile(home.Ini(), before));
    ShellLifecycle lifecycle;
    Start(lifecycle);
    lumoraApp& app = wxGetApp();
    app.SetBool(SETTING_FULLSCREEN, !app.GetBool(SETTING_FULLSCREEN), false);
    std::vector<wxString> notices;
    const NoticeHandler old = SetNoticeHandler([&](const wxString& message, const wxString&, long, wxWindow*) {
        notices.push_back(message);
        return static_cast<int>(wxOK);
    });
    const wxString ini = home.Ini();
    const wxString told = wxString::Format(TextOf("SETTINGS_NOT_SAVED"), ini);
    if (disk.IsMounted())
    {
        ASSERT_TRUE(disk.Fill());
        testutil::StopShell(lifecycle);
        disk.Free();
    }
    else
        testutil::WithFileSizeLimit(before.size(), [&] { testutil::StopShell(lifecycle); });
    SetNoticeHandler(old);
    EXPECT_EQ(notices, std::vector<wxString>{told});
    EXPECT_EQ(testutil::ReadFile(ini), before) << "the last good file stays whole";
}

// Switched off and saved, the zoom buttons are gone from the Internet screen when the program
// starts again, as they go when the box is clicked; switched on, they are there.
TEST(Settings, TheZoomButtonsShowAtTheStartAsSaved)
{
    for (bool show : {false, true})
    {
        SCOPED_TRACE(show);
        // Nothing listens on the discard port: the start page fails at once, without the network.
        testutil::RunningApp run(std::string("topic_id=6300\nbrowser_start_page=http://127.0.0.1:9/\n") +
                                 "browser_show_zoom_buttons=" + (show ? "1" : "0") + "\n");
        ASSERT_TRUE(run.started);
        wxWindow* page = run.frame->GetPage(NAV_INTERNET);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(testutil::WaitUntilShown(page));
        bitmapButton* reload = Toolbar::FindButton(page, BROWSER_RELOAD);
        bitmapButton* bookmark = Toolbar::FindButton(page, BROWSER_ADD_BOOKMARK);
        ASSERT_TRUE(reload && bookmark);
        ASSERT_TRUE(testutil::WaitUntilShown(bookmark));
        for (int id : {BROWSER_ZOOM_OUT, BROWSER_ZOOM_IN})
        {
            bitmapButton* zoom = Toolbar::FindButton(page, id);
            ASSERT_NE(zoom, nullptr);
            // Mapped is what the toolkit draws on the screen.
            EXPECT_EQ(gtk_widget_get_mapped(GTK_WIDGET(zoom->GetHandle())) != 0, show) << id;
            EXPECT_EQ(zoom->IsShownOnScreen(), show) << id;
        }
        // Where the buttons would stand: the bookmark button follows the reload button closely
        // without them, and leaves room for two buttons with them.
        const int gap = bookmark->GetScreenRect().GetLeft() - reload->GetScreenRect().GetRight();
        if (show)
            EXPECT_GT(gap, 2 * reload->GetSize().x) << gap;
        else
            EXPECT_LT(gap, reload->GetSize().x) << gap;
    }
}
