// The background update check on its own thread, with the application object but without the
// program's start-up, against a loopback HTTPS server the test trusts: a newer version found
// there reaches the GUI thread as one offer with its version, and a stop ends a query that the
// server leaves hanging.
#include <gtest/gtest.h>

#include <atomic>

#include "app/app.h"
#include "app/appevents.h"
#include "app/autoupdate.h"
#include "app/svmanager.h"
#include "app/threads.h"
#include "support/httpsserver.h"
#include "support/testutil.h"

namespace {

const char kQuery[] = "/autoupdate_lumora.php";

struct BackgroundCheck : testing::Test
{
    lumoraApp& app = wxGetApp();
    HttpsFileServer server;
    int oldRetry = 0;
    int questions = 0;
    bool askedOffTheGuiThread = false;
    std::vector<wxString> offers; // the version and package flag of each offer, as the GUI thread got it

    void SetUp() override
    {
        app.Init(gSettingsTable, "/", false);
        app.SetString(SETTING_UPDATE_HOST, server.Host(), false);
        app.SetString(SETTING_UPDATE_CA_FILE, server.CaFile(), false);
        oldRetry = AutoupdateThread::s_retrySeconds.exchange(1);
        app.SetUpdateQuestion([this](bool&) {
            ++questions;
            askedOffTheGuiThread |= !wxIsMainThread();
            return wxID_NO;
        });
        app.Bind(EVT_NEW_VERSION, &BackgroundCheck::OnOffer, this);
    }
    void TearDown() override
    {
        app.Unbind(EVT_NEW_VERSION, &BackgroundCheck::OnOffer, this);
        app.SetUpdateQuestion(nullptr);
        AutoupdateThread::s_retrySeconds = oldRetry;
        app.Init(gSettingsTable, "/", false);
    }
    void OnOffer(wxCommandEvent& event)
    {
        offers.push_back(event.GetString() + (event.GetInt() == 1 ? " package" : " setup"));
        event.Skip(); // the application object's own handler asks the question
    }
    size_t Queries() const
    {
        const std::string log = server.Requests();
        size_t n = 0;
        for (size_t at = log.find(kQuery); at != std::string::npos; at = log.find(kQuery, at + 1))
            ++n;
        return n;
    }
};

} // namespace

TEST_F(BackgroundCheck, ANewerVersionIsOfferedOnTheGuiThreadAndAStopEndsAHangingQuery)
{
    server.Serve(kQuery, "99999999 M");
    ASSERT_TRUE((new AutoupdateThread())->Start());
    EXPECT_TRUE(testutil::RunEventsUntil(
        [this] { return questions > 0 && !ThreadManager::Get().IsRunning("AutoupdateThread"); }))
        << "the thread ends after one answer, and its offer is asked";
    testutil::RunEventsUntil([] { return false; }, 200); // no second offer follows
    EXPECT_EQ(offers, std::vector<wxString>{"99999999 package"});
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(askedOffTheGuiThread);

    server.Stall(kQuery);
    const size_t before = Queries();
    auto* thread = new AutoupdateThread();
    ASSERT_TRUE(thread->Start());
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return Queries() > before; }));
    EXPECT_TRUE(ThreadManager::Get().DeleteThread(thread, 10000)) << "the query in progress is abandoned";
    EXPECT_EQ(questions, 1);
}
