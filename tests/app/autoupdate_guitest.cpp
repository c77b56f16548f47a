// The update against a real HTTPS server on loopback with a throw-away certificate: the query
// and its offer, a signed setup kept for the exit, tampered and failed downloads refused with a
// message, a stalled download cancelled, the question's answers, and the background check's
// retry and stop.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <wx/filename.h>

#include "app/appevents.h"
#include "app/autoupdate.h"
#include "app/httpdownload.h"
#include "app/progressview.h"
#include "app/texts.h"
#include "platform/process.h"
#include "support/dialoganswer.h"
#include "support/httpsserver.h"
#include "support/runningapp.h"
#include "support/signer.h"

namespace {


// Stands in for the progress dialog: counts its updates and presses Cancel when told to.
struct ViewState
{
    // Stays 0 while cancelAfter is negative, because Update counts only in the second half of its
    // condition, so a test that reads it has to set cancelAfter first.
    int updates = 0;
    int cancelAfter = -1; // updates before Cancel; -1 never
    wxString lastMessage;
};

// It keeps a reference to the fixture's ViewState instead of its own counters, so a test can still
// read them after the view, which the factory makes and hands over, is gone.
class DownloadView : public ProgressView
{
public:
    explicit DownloadView(ViewState& state) : m_state(state) {}
    bool Update(int, const wxString& message) override
    {
        m_state.lastMessage = message;
        // With cancelAfter = 5 the calls that count 1 to 5 return true, and the sixth counts 6 and
        // returns false, which is the Cancel. With -1 the first half is already true and nothing
        // is counted.
        return m_state.cancelAfter < 0 || ++m_state.updates <= m_state.cancelAfter;
    }
    // Goes through Update, so a pulse counts towards Cancel just as a step does, and a download of
    // unknown length can be cancelled too.
    bool Pulse(const wxString& message) override { return Update(0, message); }

private:
    ViewState& m_state;
};

// 43 bytes of script and 300000 of padding make 300043 bytes. The size-limit test measures its
// limits against this length, and the tampering test changes a byte inside the script part.
const std::string kSetup = "#!/bin/sh\n# the new version's setup\nexit 0\n" + std::string(300000, 'p');

class Update : public testing::Test
{
protected:
    // Builds the settings text from the server's address and certificate file and the signer's
    // public key, and starts the application with it. The hooks are set in the body, once the
    // application object has been through its start.
    Update()
        : run(wxString::Format("autoupdate=0\nquitask=0\n"
                               "update_host=%s\nupdate_download_host=%s\nupdate_public_key=%s\nupdate_ca_file=%s\n",
                               server.Host(), server.Host(), wxString(signer.PublicHex()), server.CaFile())
                  .ToStdString())
    {
        m_oldFactory = SetProgressViewFactory(
            [this](const wxString&, const wxString&, int, wxWindow*, int) { return std::make_unique<DownloadView>(view); });
        // Reads tickDisable and answer at the time of the call, so a test can change them between
        // two offers without setting the question again.
        app().SetUpdateQuestion([this](bool& disable) {
            ++questions;
            disable = tickDisable;
            return answer;
        });
    }
    // This body runs before the members are destroyed, so the restart request and the setup path
    // are already cleared when run ends the application.
    ~Update() override
    {
        SetProgressViewFactory(m_oldFactory);
        app().m_restartRequested = false; // nothing downloaded here is ever started
        app().m_restartReason.clear();
        app().m_setupFilePath.clear();
    }
    static lumoraApp& app() { return wxGetApp(); }
    wxString SetupPath(bool updatePackage) const
    {
        return app().m_tempDir + UpdateSetupFileName(app().GetExeName(), updatePackage);
    }
    // Body and signature come separately so that a test can serve a pair that does not match. The
    // signature's address is that of the setup with ".sig" added.
    void ServeSetup(bool updatePackage, const std::string& body, const std::string& signature) const
    {
        const wxString path = "/files/v2/" + UpdateSetupFileName(app().GetExeName(), updatePackage);
        server.Serve(path, body);
        server.Serve(path + ".sig", signature);
    }
    // Nothing of a download may be left in the temporary folder.
    std::vector<wxString> Leftovers() const
    {
        // Looks for 2 x 4 = 8 names: both kinds of setup, each with its signature, and the partial
        // file of either. Exists also finds a directory of that name, which FileExists would miss.
        std::vector<wxString> found;
        for (bool updatePackage : {false, true})
            for (const char* suffix : {"", ".sig", ".part", ".sig.part"})
                if (wxFileName::Exists(SetupPath(updatePackage) + suffix))
                    found.push_back(SetupPath(updatePackage) + suffix);
        return found;
    }

    // Every download that starts ends at once with a message.
    void ServeNoSetup() const
    {
        // Covers the full setup only, which fits the package flag 0 that Offer sends. An update
        // package would need its own entry.
        server.Serve("/files/v2/" + UpdateSetupFileName(app().GetExeName(), false), "gone", 404);
    }
    // A newer version as the background check announces it.
    static void Offer()
    {
        wxCommandEvent event(EVT_NEW_VERSION);
        event.SetString("99000000");
        event.SetInt(0);
        // ProcessEvent runs the handlers before it returns, so the callers can compare questions
        // and downloads on the next line without running the event loop.
        wxGetApp().ProcessEvent(event);
    }
    // Counts requests from the server's whole log, so the number only grows within a test. A setup
    // and its signature are two addresses and count as two, while a setup answered with 404 counts
    // once, as its signature is then not asked for.
    size_t Downloads() const
    {
        const std::string log = server.Requests();
        size_t n = 0;
        for (size_t at = log.find("/files/"); at != std::string::npos; at = log.find("/files/", at + 1))
            ++n;
        return n;
    }

    // The order of these members matters: run is initialised from server and signer, which
    // therefore have to stand before it. In the reverse order of destruction the application ends
    // while the server still exists.
    HttpsFileServer server;
    TestSigner signer;
    testutil::RunningApp run;
    testutil::NoticeCatcher notices;
    ViewState view;
    int questions = 0;
    bool tickDisable = false;
    int answer = wxID_NO;

private:
    ProgressViewFactory m_oldFactory;
};

TEST_F(Update, AnsweredQueryOffersANewerVersionWithTheInstallationsRandomIdentifier)
{
    ASSERT_TRUE(run.started);
    ASSERT_GT(server.Port(), 0);
    EXPECT_TRUE(IsInstallationId(app().m_installationId));
    EXPECT_EQ(gConfigWriters->GetConfig()->Read("/installation_id", wxString()), app().m_installationId)
        << "kept from the first start";

    wxString offered;
    int updatePackage = -1;
    const auto onOffer = [&](wxCommandEvent& e) {
        offered = e.GetString();
        updatePackage = e.GetInt();
        // Passes the event on to the application's own handler. Without it the question would not
        // be asked and the wait for questions == 1 would run out.
        e.Skip();
    };
    app().Bind(EVT_NEW_VERSION, onOffer);
    server.Serve("/autoupdate_lumora.php", "99000000 M");
    bool found = false;
    EXPECT_TRUE(app().CheckForUpdate(found));
    EXPECT_TRUE(found);
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return questions == 1; })) << "the offer reaches the question";
    EXPECT_EQ(offered, "99000000");
    EXPECT_EQ(updatePackage, 1);
    // Unbind recognises a functor by the object it was bound with, so the lambda needs a name; a
    // second, equal lambda would not be found. It also has to go before the locals it refers to.
    app().Unbind(EVT_NEW_VERSION, onOffer);
    EXPECT_NE(server.Requests().find("/autoupdate_lumora.php?mode=1&mc=1&sessionid=" +
                                     app().m_installationId.ToStdString()),
              std::string::npos)
        << server.Requests();
    EXPECT_TRUE(notices.messages.empty());

    // The manual check says what it found when nothing is offered.
    struct Case
    {
        std::string reply;
        int status;
        const char* notice;
    };
    // The first two replies are well formed but offer nothing. The others count as no answer: 11
    // characters because of the line break, a good body under status 500, and a letter among the
    // eight digits of the version.
    const Case cases[] = {
        {"02020601 M", 200, "NO_UPDATE_AVAILABLE"}, // the same version
        {"09090909  ", 200, "NO_UPDATE_AVAILABLE"},
        {"99000000 M\n", 200, "CANT_CONNECT_UPDATE_SERVER"},
        {"99000000 M", 500, "CANT_CONNECT_UPDATE_SERVER"},
        {"9900000X M", 200, "CANT_CONNECT_UPDATE_SERVER"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reply);
        server.Serve("/autoupdate_lumora.php", c.reply, c.status);
        notices.messages.clear();
        app().CheckForUpdateNow();
        EXPECT_EQ(notices.messages, std::vector<wxString>{TextOf(c.notice)});
    }
    // The condition never holds, so events run for the whole time limit. An offer queued by one of
    // the cases above would arrive here and raise questions to 2.
    testutil::RunEventsUntil([] { return false; }, 200);
    EXPECT_EQ(questions, 1) << "nothing more was offered";
}

TEST_F(Update, SignedSetupIsKeptAndStartedOnlyWhileItsSignatureHolds)
{
    ASSERT_TRUE(run.started);
    ServeSetup(true, kSetup, signer.Sign(kSetup));
    EXPECT_TRUE(app().DownloadUpdate(true));
    // The streamed text is evaluated only when the check fails, and then there is a first message;
    // front() on the empty list is never reached.
    EXPECT_TRUE(notices.messages.empty()) << notices.messages.front();
    const wxString path = SetupPath(true);
    EXPECT_EQ(app().m_setupFilePath, path);
    EXPECT_TRUE(app().m_restartRequested);
    EXPECT_EQ(app().m_restartReason, "update");
    EXPECT_EQ(testutil::ReadFile(path), kSetup);
    struct stat st;
    ASSERT_EQ(stat(path.fn_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "not runnable until it is started";
    EXPECT_NE(view.lastMessage.find(TextOf("UPDATE_DOWNLOAD")), wxString::npos);

    // What the shut-down runs: the setup, checked again, from an argument vector.
    std::vector<wxString> launched;
    // The recorder receives the argument vector of the launch, so the test can compare what would
    // be run. It refers to the local launched and must be taken out again before the test returns.
    auto old = platform::SetLaunchRecorder([&](const std::vector<wxString>& argv, bool) {
        launched = argv;
        return 1L;
    });
    ASSERT_TRUE(app().GetUpdateStarter());
    EXPECT_TRUE(app().GetUpdateStarter()(path));
    EXPECT_EQ(launched, (std::vector<wxString>{path, "/SILENT", "/NORESTART"}));
    // The mode is read a second time because the starter changes it: 0600 after the download, 0700
    // once the signature has held again.
    ASSERT_EQ(stat(path.fn_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Changed after the download: not started.
    launched.clear();
    // The starter checks the file as it is now and does not rely on the result from the download.
    // The added line makes the signature fail, so the recorder is not called and launched stays
    // empty.
    ASSERT_TRUE(testutil::WriteFile(path, kSetup + "\nrm -rf ~\n"));
    EXPECT_FALSE(app().GetUpdateStarter()(path));
    EXPECT_TRUE(launched.empty());
    platform::SetLaunchRecorder(old);
}

TEST_F(Update, RefusedDownloadsLeaveNothingBehindAndSayWhy)
{
    ASSERT_TRUE(run.started);
    TestSigner other;
    std::string tampered = kSetup;
    // Index 40 is the blank in "exit 0", which becomes "!" (0x20 to 0x21). One changed bit at an
    // unchanged length is the smallest difference that the signature has to catch.
    tampered[40] ^= 1;
    const wxString name = "/files/v2/" + UpdateSetupFileName(app().GetExeName(), false);
    struct Case
    {
        const char* what;
        std::function<void()> serve;
        const char* notice;
    };
    // Two notices are told apart: a setup that arrived whole but does not fit its signature or
    // key, and a transfer in which the setup or its signature did not arrive.
    const Case cases[] = {
        {"tampered", [&] { ServeSetup(false, tampered, signer.Sign(kSetup)); }, "UPDATE_NOT_VERIFIED"},
        {"signed by another key", [&] { ServeSetup(false, kSetup, other.Sign(kSetup)); }, "UPDATE_NOT_VERIFIED"},
        {"no signature",
         [&] {
             ServeSetup(false, kSetup, signer.Sign(kSetup));
             server.Forget(name + ".sig");
         },
         "UPDATE_DOWNLOAD_FAILED"},
        {"404", [&] { server.Serve(name, "<html>not here</html>", 404); }, "UPDATE_DOWNLOAD_FAILED"},
        {"500", [&] { server.Serve(name, "<html>error</html>", 500); }, "UPDATE_DOWNLOAD_FAILED"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Clears what the previous case served. Otherwise the setup left by "no signature", for
        // example, would still be there for the next case to build on.
        server.Forget(name);
        server.Forget(name + ".sig");
        c.serve();
        notices.messages.clear();
        // True here does not mean that a setup was obtained; a refused or failed download returns
        // it as well. The outcome shows in m_restartRequested and m_setupFilePath, which have to
        // stay unset.
        EXPECT_TRUE(app().DownloadUpdate(false));
        EXPECT_EQ(notices.messages, std::vector<wxString>{TextOf(c.notice)});
        EXPECT_FALSE(app().m_restartRequested);
        EXPECT_TRUE(app().m_setupFilePath.empty());
        EXPECT_EQ(Leftovers(), std::vector<wxString>{});
    }
}

// A body larger than the limit ends the transfer as it passes it, announced or not, and leaves
// no file; one of exactly the limit arrives.
TEST_F(Update, ASetupLargerThanTheLimitEndsItsTransfer)
{
    ASSERT_TRUE(run.started);
    const wxString name = "/files/v2/big-setup";
    server.Serve(name, kSetup);
    const wxString path = app().m_tempDir + "big-setup";
    struct Case
    {
        // For the 300043 bytes of kSetup the limits are 300042, one byte short, then 100000,
        // passed in the middle of the transfer, and 300043, which is still allowed.
        uint64_t limit;
        UpdateDownloadResult result;
    } cases[] = {{kSetup.size() - 1, UpdateDownloadResult::Failed},
                 {100000, UpdateDownloadResult::Failed},
                 {kSetup.size(), UpdateDownloadResult::Done}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.limit);
        DownloadView fake(view);
        EXPECT_EQ(DownloadWithProgress(server.Url(name), path, server.CaFile(), fake, "setup", c.limit), c.result);
        EXPECT_EQ(wxFileName::FileExists(path), c.result == UpdateDownloadResult::Done);
        // Holds for both results: a failed transfer removes its partial file, and a finished one
        // no longer has it under that name.
        EXPECT_FALSE(wxFileName::FileExists(path + ".part"));
        if (wxFileName::FileExists(path))
            wxRemoveFile(path);
    }
}

TEST_F(Update, CancelEndsAStalledDownload)
{
    ASSERT_TRUE(run.started);
    server.Stall("/files/v2/" + UpdateSetupFileName(app().GetExeName(), false));
    view.cancelAfter = 5; // half a second into the stall
    EXPECT_TRUE(app().DownloadUpdate(false));
    // The sixth update is the one that returned false, so a count above 5 shows that the view's
    // Cancel ended the download and not some other failure.
    EXPECT_GT(view.updates, 5);
    EXPECT_TRUE(notices.messages.empty()) << "the user cancelled: no message";
    EXPECT_FALSE(app().m_restartRequested);
    // The worker must have ended by the time DownloadUpdate returns; otherwise it could still
    // write a partial file after the check for leftovers.
    EXPECT_FALSE(ThreadManager::Get().IsRunning("DownloadThread"));
    EXPECT_EQ(Leftovers(), std::vector<wxString>{});
}

TEST_F(Update, TheQuestionsAnswersAndTheForcedInstallation)
{
    ASSERT_TRUE(run.started);
    ServeNoSetup();
    const auto offer = [this] { Offer(); };
    const auto downloads = [this] { return Downloads(); };

    app().SetBool(SETTING_AUTOUPDATE, true, false);
    answer = wxID_NO;
    tickDisable = true;
    offer();
    EXPECT_EQ(questions, 1);
    EXPECT_FALSE(app().GetBool(SETTING_AUTOUPDATE)) << "No with the box ticked switches the check off";
    EXPECT_EQ(downloads(), 0u);

    app().SetBool(SETTING_AUTOUPDATE, true, false);
    answer = wxID_YES; // the box is still ticked
    offer();
    EXPECT_EQ(questions, 2);
    EXPECT_TRUE(app().GetBool(SETTING_AUTOUPDATE)) << "the box counts only with No";
    // One request and not two, since the 404 for the setup ends the attempt before the signature
    // is fetched.
    EXPECT_EQ(downloads(), 1u);

    app().SetBool(SETTING_FORCEAUTOUPDATE, true, false);
    offer();
    EXPECT_EQ(questions, 2) << "no question when the installation is forced";
    EXPECT_EQ(downloads(), 2u);
    app().SetBool(SETTING_FORCEAUTOUPDATE, false, false);
    // One message for each of the two downloads that were started and failed. The declined offer
    // adds none.
    EXPECT_EQ(notices.messages.size(), 2u);
}

// The question in the real box, answered as the user does: any answer but Yes downloads nothing.
TEST_F(Update, OnlyYesInTheRealQuestionDownloads)
{
    ASSERT_TRUE(run.started);
    ServeNoSetup();
    // Without a question of the test's own the application shows its real dialog, so the members
    // answer and tickDisable have no effect here.
    app().SetUpdateQuestion(nullptr);
    app().SetBool(SETTING_AUTOUPDATE, true, false);
    const struct
    {
        const char* what;
        std::function<void(wxDialog*)> act;
        size_t downloads;
    } answers[] = {{"Escape", testutil::PressEscapeIn, 0},
                   {"its close box", [](wxDialog* dialog) { dialog->Close(); }, 0},
                   {"No", testutil::ClickButton(wxID_NO), 0},
                   {"Yes", testutil::ClickButton(wxID_YES), 1}};
    for (const auto& answer : answers)
    {
        SCOPED_TRACE(answer.what);
        const size_t before = Downloads();
        // Has to exist before Offer, which does not return until the dialog is closed; nothing
        // after that call could press a button.
        testutil::OnScreenAnswer box(answer.act);
        Offer();
        EXPECT_EQ(box.shown, 1);
        EXPECT_EQ(box.leftOpen, 0);
        EXPECT_EQ(Downloads() - before, answer.downloads);
    }
    EXPECT_TRUE(app().GetBool(SETTING_AUTOUPDATE)) << "the box was never ticked";
}

TEST_F(Update, BackgroundCheckRetriesUntilAnsweredAndAStopEndsAStalledQuery)
{
    ASSERT_TRUE(run.started);
    // Sets the pause between two queries to one second and returns the old value in one step. The
    // setting is static and outlives this test, so it is put back at the end.
    const int oldRetry = AutoupdateThread::s_retrySeconds.exchange(1);
    const auto queries = [&] {
        const std::string log = server.Requests();
        size_t n = 0;
        for (size_t at = log.find("/autoupdate_lumora.php"); at != std::string::npos;
             at = log.find("/autoupdate_lumora.php", at + 1))
            ++n;
        return n;
    };
    server.Serve("/autoupdate_lumora.php", "server error", 500);
    ASSERT_TRUE((new AutoupdateThread())->Start());
    // The good reply may be served only after the first query has been seen. Served earlier, it
    // could answer that first query, and no retry would be tested.
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return queries() >= 1; }));
    // 09090909 is a valid answer that offers nothing, so the thread ends and questions stays 0.
    server.Serve("/autoupdate_lumora.php", "09090909 M");
    EXPECT_TRUE(testutil::RunEventsUntil([] { return !ThreadManager::Get().IsRunning("AutoupdateThread"); }))
        << "one answer ends the check";
    EXPECT_GE(queries(), 2u);
    EXPECT_EQ(questions, 0);

    server.Stall("/autoupdate_lumora.php");
    // Queries of the first thread are already in the log. Waiting for more than this count makes
    // sure that the new thread's query has reached the server before the stop.
    const size_t before = queries();
    auto* thread = new AutoupdateThread();
    ASSERT_TRUE(thread->Start());
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return queries() > before; }));
    EXPECT_TRUE(ThreadManager::Get().DeleteThread(thread, 10000)) << "the query in progress is abandoned";
    AutoupdateThread::s_retrySeconds = oldRetry;
}

} // namespace
