// The header in the running main window: background, logo, icon and title; the time following
// a fake clock across a minute change; the connection line following a fake network state.
#include <gtest/gtest.h>
#include <gdk/gdk.h>
#include <wx/filename.h>

#include "app/connectionstatus.h"
#include "app/texts.h"
#include "platform/clock.h"
#include "platform/network.h"
#include "shell/headerpanel.h"
#include "support/runningapp.h"
#include "ui/bitmapbutton.h"

namespace {

// Drives the real header in a started program with the network and the wall clock replaced, and
// reads back the texts it last painted. Each test creates the fakes first and the program second,
// so the program starts on the fakes and is torn down before the old sources return. A test then
// changes the fake state and runs the event loop until a painted text, a paint count or a check
// count shows the effect. The tests cover the running display, the settings that switch its parts,
// and the navigation screen.
class FakeNetwork : public platform::NetworkState
{
public:
    bool IsConnected() override { return online.load(); }
    // Atomic, so a test can switch it while another thread asks for the state.
    std::atomic<bool> online{true};
};

// The fake network and a fake clock, in place before the header is made.
struct Fakes
{
    Fakes()
    {
        oldNetwork = platform::SetNetworkState(network);
        // The lambda keeps a pointer to this object and reads now at each call, so assigning now
        // moves the program's time. The object must therefore stay where it is while the clock is
        // installed.
        oldClock = platform::SetWallClock([this] { return now; });
    }
    ~Fakes()
    {
        platform::SetNetworkState(oldNetwork);
        platform::SetWallClock(oldClock);
    }
    std::shared_ptr<FakeNetwork> network = std::make_shared<FakeNetwork>();
    // Two seconds before the minute turns. This clock stands still until a test assigns a new
    // time.
    wxDateTime now = wxDateTime(7, wxDateTime::Mar, 2026, 10, 59, 58);
    std::shared_ptr<platform::NetworkState> oldNetwork;
    platform::WallClock oldClock;
};

// Lets the header's own timer and paint run until pred holds.
bool Until(const std::function<bool()>& pred) { return testutil::RunEventsUntil(pred); }


} // namespace

TEST(Header, TimeFollowsTheClockAcrossAMinuteAndTheLineFollowsTheNetwork)
{
    Fakes fakes;
    // Set before the program starts, so that its first check already finds no connection.
    fakes.network->online = false;
    testutil::RunningApp app("display_date_time=1\ndisplay_connection_status=1\n");
    ASSERT_TRUE(app.started);
    headerPanel* header = app.frame->GetHeader();
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(header->HasBackground()) << "the edition's background";
    EXPECT_TRUE(header->GetLogo().IsOk());
    EXPECT_GT(header->GetLogo().GetWidth(), 16) << "the edition's logo, not the placeholder";
    ASSERT_NE(header->GetIcon(), nullptr) << "the current module's icon";
    EXPECT_FALSE(header->GetTitle().empty());
    EXPECT_TRUE(header->IsTimerRunning());

    const wxString error = TextOf("CONNECTION_STATUS") + ": " + TextOf("ERROR");
    const wxString ok = TextOf("CONNECTION_STATUS") + ": " + TextOf("OK");
    ASSERT_TRUE(Until([&] { return header->GetPaintedConnectionText() == error; }));
    EXPECT_EQ(header->GetPaintedDateText(), fakes.now.Format("%A, %d. %B %Y, %H:%M"));
    EXPECT_TRUE(header->GetPaintedDateText().EndsWith(", 10:59"));
    testutil::SaveScreenshot(app.frame, "header_offline.png");

    // A tick that lands at 11:00:07, not on second 0, still shows the new minute.
    fakes.now = wxDateTime(7, wxDateTime::Mar, 2026, 11, 0, 7);
    ASSERT_TRUE(Until([&] { return header->GetPaintedDateText().EndsWith(", 11:00"); }));

    // Offline, the state is asked again only after the offline interval; then a header tick paints it.
    fakes.network->online = true;
    // The ten seconds on top of the interval leave room for the check itself and for the header
    // tick that paints its result.
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return header->GetPaintedConnectionText() == ok; },
                                         ConnectionSchedule::OFFLINE_INTERVAL_MS + 10000));
}

TEST(Header, SettingsChooseWhatIsShownAndWhetherTheTimerRuns)
{
    // The settings and network state a start is given, then what is expected of it: timer running,
    // connection checking enabled, date painted, connection line painted.
    struct Case
    {
        const char* ini;
        bool online;
        bool timer;
        bool checking;
        bool date;
        bool line;
    };
    // The two cases with both connection settings differ only in the network: online the line
    // stays empty, offline it shows. Error-only alone keeps the timer and the checks running yet
    // paints no line, even offline.
    const Case cases[] = {
        {"", false, false, false, false, false},                                        // all off
        {"display_connection_status_error_only=1\n", false, true, true, false, false},  // error-only alone
        {"display_connection_status=1\ndisplay_connection_status_error_only=1\n", true, true, true, false, false},
        {"display_connection_status=1\ndisplay_connection_status_error_only=1\n", false, true, true, false, true},
        {"display_date_time=1\n", true, true, false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(wxString::Format("%s online=%d", c.ini, c.online));
        Fakes fakes;
        fakes.network->online = c.online;
        testutil::RunningApp app(c.ini);
        ASSERT_TRUE(app.started);
        headerPanel* header = app.frame->GetHeader();
        EXPECT_EQ(header->IsTimerRunning(), c.timer);
        EXPECT_EQ(header->GetConnectionStatus()->IsEnabled(), c.checking);
        // Without a finished check, an empty line could just mean that no result was there yet,
        // and the online case would pass for the wrong reason.
        if (c.checking)
        {
            ASSERT_TRUE(Until([&] { return header->GetConnectionStatus()->GetCheckCount() > 0; }));
        }
        header->Refresh();
        // Refresh only marks the header for painting, so the count taken here is from before that
        // paint. A higher count means the texts below come from a paint after the check. With
        // everything off no timer runs, so the test asks for the paint itself.
        const int paints = header->GetPaintCount();
        ASSERT_TRUE(Until([&] { return header->GetPaintCount() > paints; }));
        EXPECT_EQ(!header->GetPaintedDateText().empty(), c.date);
        EXPECT_EQ(!header->GetPaintedConnectionText().empty(), c.line);
    }
}

TEST(Header, NavigationScreenShowsItsIconWithoutTitleAndTheMenuButton)
{
    Fakes fakes;
    testutil::RunningApp app("dedicated_navscreen=1\n");
    ASSERT_TRUE(app.started);
    headerPanel* header = app.frame->GetHeader();
    app.frame->ShowTopic(NAV_HOME, false);
    ASSERT_EQ(app.frame->GetCurrentTopic(), NAV_HOME);
    EXPECT_NE(header->GetIcon(), nullptr) << "the navigation screen's icon";
    EXPECT_TRUE(header->GetTitle().empty());
    ASSERT_NE(header->GetMenuButton(), nullptr);
    EXPECT_EQ(header->GetMenuButton()->GetId(), NAV_HOME);
    testutil::SaveScreenshot(app.frame, "header_navigation_screen.png");
}
