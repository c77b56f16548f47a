// The Debug page against a loopback HTTPS server the test trusts: the log arrives unchanged,
// only a 2xx reply counts as sent, and the window stays usable while the server is silent.
// Also saving the log, opening the data folder and the log shown after a page switch.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/toolbook.h>

#include "app/addresses.h"
#include "app/app.h"
#include "app/debuglog.h"
#include "app/notice.h"
#include "app/texts.h"
#include "platform/process.h"
#include "settings/settingsdebugpanel.h"
#include "settings/settingsframe.h"
#include "support/fakecredentials.h"
#include "support/guiutil.h"
#include "support/noticeanswers.h"
#include "support/httpsserver.h"
#include "support/testutil.h"

namespace {

// The server keeps what was posted here in files under its root, named after this path with the
// inner slash turned into an underscore: php_debuginfo.php.body and php_debuginfo.php.posted-type.
// A change of the path must be made in those names too.
const char kPath[] = "/php/debuginfo.php";

std::vector<wxString> gBalloonTexts;

// Takes the place of the real balloon and joins what matters into one string, so a test compares a
// single value: title A, message B and a target with id 7 give "A|B|7". Without a target the last
// part is 0.
bool RecordBalloonText(wxWindow*, wxWindow* target, const wxRect&, const wxString& title, const wxString& message, int, int, int)
{
    gBalloonTexts.push_back(title + "|" + message + "|" + wxString::Format("%d", target ? target->GetId() : 0));
    return true;
}

struct DebugPage : ::testing::Test
{
    lumoraApp& app = wxGetApp();
    HttpsFileServer server;
    wxFrame* frame = nullptr;
    settingsDebugPanel* page = nullptr;
    testutil::NoticeAnswers notices;

    void SetUp() override
    {
        // The settings are set up from their table first, then the host and CA file of this test's
        // server are put on top; the page needs both to reach and trust the loopback server.
        app.Init(gSettingsTable, "/", false);
        app.SetString(SETTING_UPDATE_HOST, server.Host(), false);
        app.SetString(SETTING_UPDATE_CA_FILE, server.CaFile(), false);
        app.SetBalloonPresenter(&RecordBalloonText);
        gBalloonTexts.clear();
        // These limits belong to the class, not to one page, so they would outlast this test;
        // TearDown sets 15 and 30 again.
        settingsDebugPanel::SetSendTimeouts(5, 1);
        frame = new wxFrame(nullptr, wxID_ANY, "debug", wxPoint(0, 0), wxSize(600, 400));
        page = new settingsDebugPanel(frame);
    }
    void TearDown() override
    {
        // Takes the page along, which is a child of the frame. Only afterwards are the presenter
        // and the class-wide limits put back, so they do not change under a living page.
        testutil::DestroyAndWait(frame);
        app.SetBalloonPresenter(nullptr);
        settingsDebugPanel::SetSendTimeouts(15, 30);
        app.Init(gSettingsTable, "/", false);
    }
    // Presses Send and waits for its outcome; false when none came in time.
    bool Send(const wxString& text)
    {
        // ChangeValue sends no text event. Both records are emptied as well, so the counts a test
        // checks afterwards belong to this one press, even inside a loop.
        page->GetLogField()->ChangeValue(text);
        notices.messages.clear();
        gBalloonTexts.clear();
        testutil::SendCommand(page->FindWindow(settingsDebugPanel::ID_SEND), wxEVT_BUTTON);
        // Also true when no upload was started, as after a No to the question. A true result means
        // the page is idle, not that the log arrived.
        return testutil::RunEventsUntil([this] { return !page->IsSending(); });
    }
    std::string Received() const { return testutil::ReadFile(server.Root() + "php_debuginfo.php.body"); }
};

} // namespace

TEST_F(DebugPage, TheLogArrivesUnchangedAsOneFormField)
{
    server.Serve(kPath, "ok");
    // Each text holds characters that form encoding has to rewrite: the separators & and =, then
    // %, + and blanks, then letters of two UTF-8 bytes each, then line breaks.
    for (const char* text : {"a&b=c", "50% + 1", "äöü", "first\r\nsecond\r\n"})
    {
        SCOPED_TRACE(text);
        ASSERT_TRUE(Send(wxString::FromUTF8(text)));
        const std::string body = Received();
        // Searching backwards from position 0 can match only at the very start, so this asks
        // whether the body begins with "msg=".
        ASSERT_EQ(body.rfind("msg=", 0), 0u) << body;
        // A bare & would start a second form field: "a&b=c" sent as it is would arrive as msg=a
        // and b=c.
        EXPECT_EQ(body.find('&'), std::string::npos) << body;
        // The first 4 characters are "msg=", the rest is the encoded log.
        EXPECT_EQ(UrlDecode(wxString::FromUTF8(body.substr(4))), wxString::FromUTF8(text));
        EXPECT_EQ(testutil::ReadFile(server.Root() + "php_debuginfo.php.posted-type"), "application/x-www-form-urlencoded");
        ASSERT_EQ(notices.messages.size(), 1u); // only the question
        EXPECT_EQ(gBalloonTexts, std::vector<wxString>{TextOf("SF_DEBUG") + "|" + TextOf("SD_DATA_SENT") + "|6253"});
    }
}

TEST_F(DebugPage, NothingIsSentWithoutAYes)
{
    server.Serve(kPath, "ok");
    notices.answer = wxNO;
    ASSERT_TRUE(Send("secret"));
    EXPECT_EQ(notices.messages.size(), 1u);
    EXPECT_TRUE(gBalloonTexts.empty());
    EXPECT_FALSE(wxFileExists(server.Root() + "php_debuginfo.php.body"));
}

TEST_F(DebugPage, OnlyASuccessfulReplyCountsAsSent)
{
    for (int status : {301, 404, 500})
    {
        SCOPED_TRACE(status);
        server.Serve(kPath, "no", status);
        ASSERT_TRUE(Send("log"));
        EXPECT_TRUE(gBalloonTexts.empty());
        // The question comes first and the failure second, hence two messages with the failure at
        // index 1. The 301 ends the same way as the errors.
        ASSERT_EQ(notices.messages.size(), 2u);
        EXPECT_EQ(notices.messages[1], TextOf("SD_SEND_FAILED"));
    }
    // Nobody listening.
    app.SetString(SETTING_UPDATE_HOST, "127.0.0.1:1", false);
    ASSERT_TRUE(Send("log"));
    EXPECT_TRUE(gBalloonTexts.empty());
    ASSERT_EQ(notices.messages.size(), 2u);
    EXPECT_EQ(notices.messages[1], TextOf("SD_SEND_FAILED"));
}

TEST_F(DebugPage, ASilentServerFailsWhileTheWindowGoesOn)
{
    server.Serve(kPath, "ok");
    server.Stall(kPath);
    // Send() is not used here because it returns only once the upload is over, and this test has
    // to look at the page in the middle of it.
    page->GetLogField()->ChangeValue("log");
    testutil::SendCommand(page->FindWindow(settingsDebugPanel::ID_SEND), wxEVT_BUTTON);
    // Back at once: the upload runs beside the window, which keeps handling events.
    EXPECT_TRUE(page->IsSending());
    int handled = 0;
    // The counter can rise only when the event loop runs this queued call. With IsSending still
    // true afterwards, the loop has worked during the upload and not after it.
    frame->CallAfter([&] { ++handled; });
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return handled == 1; }));
    EXPECT_TRUE(page->IsSending());
    ASSERT_TRUE(testutil::RunEventsUntil([this] { return !page->IsSending(); }));
    EXPECT_TRUE(gBalloonTexts.empty());
    ASSERT_EQ(notices.messages.size(), 2u);
    EXPECT_EQ(notices.messages[1], TextOf("SD_SEND_FAILED"));
}

TEST_F(DebugPage, SavingWritesUtf8OrSaysWhyNot)
{
    testutil::TempDir dir;
    wxString target = dir.File("Lumora-debug.txt");
    // The chooser holds target by reference, so assigning a new path below changes the next answer
    // without setting another chooser. The call hands back the former chooser, which is put back
    // at the end.
    auto previous = settingsDebugPanel::SetSaveTargetChooser([&](wxWindow*) { return target; });
    const wxString text = wxString::FromUTF8("äöü\r\nzweite Zeile\r\n");
    page->GetLogField()->ChangeValue(text);
    testutil::SendCommand(page->FindWindow(settingsDebugPanel::ID_SAVE), wxEVT_BUTTON);
    // Compares bytes, so a byte order mark or converted line ends would show: the text is 6 bytes
    // for the umlauts, 12 for the second line and 4 for the two line breaks, 22 in all.
    EXPECT_EQ(testutil::ReadFile(target), std::string(text.utf8_str()));
    EXPECT_TRUE(notices.messages.empty());

    // The folder "gone" does not exist in the fresh temporary folder, so the file cannot be
    // created and the notice has to name this path.
    target = dir.File("gone/Lumora-debug.txt");
    testutil::SendCommand(page->FindWindow(settingsDebugPanel::ID_SAVE), wxEVT_BUTTON);
    ASSERT_EQ(notices.messages.size(), 1u);
    EXPECT_EQ(notices.messages[0], wxString::Format(TextOf("SD_SAVE_FAILED"), target));

    // Cancel writes nothing and says nothing.
    target.clear();
    testutil::SendCommand(page->FindWindow(settingsDebugPanel::ID_SAVE), wxEVT_BUTTON);
    EXPECT_EQ(notices.messages.size(), 1u);
    settingsDebugPanel::SetSaveTargetChooser(previous);
}

TEST_F(DebugPage, TheDataFolderOpensWithTheDesktopsHandler)
{
    testutil::TempDir data;
    const wxString savedDir = app.m_dataDir;
    app.m_dataDir = data.Path();
    std::vector<std::pair<std::vector<wxString>, bool>> started;
    platform::SetLaunchRecorder([&](const std::vector<wxString>& argv, bool viaDefault) {
        started.emplace_back(argv, viaDefault);
        return 1L;
    });
    testutil::SendCommand(page->FindWindow(settingsDebugPanel::ID_OPEN_DATA_FOLDER), wxEVT_BUTTON);
    // The recorder writes into the local list by reference, so it is removed before that list goes
    // out of scope.
    platform::SetLaunchRecorder({});
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].first, std::vector<wxString>{app.m_dataDir});
    EXPECT_TRUE(started[0].second);
    app.m_dataDir = savedDir;
}

TEST_F(DebugPage, NewLogLinesShowAfterAPageSwitch)
{
    testutil::FakeCredentialStore store;
    DebugLog* saved = gDebugLog;
    DebugLog log;
    gDebugLog = &log;
    // Must be on before the window is built, since the Debug page is part of the window only while
    // the log is on.
    app.m_debugLogOn = true;
    auto* settings = new settingsFrame(nullptr, 50, 50, -1, -1);
    settings->Show();
    settings->SelectPage(SETTINGS_PAGE_DEBUG);
    auto* debug = dynamic_cast<settingsDebugPanel*>(settings->GetBook()->GetPage(SETTINGS_PAGE_DEBUG));
    ASSERT_NE(debug, nullptr);
    log.Log(wxString("a line logged later"));
    // Logging alone does not touch the field; the page takes in new lines when it is selected
    // again.
    EXPECT_EQ(debug->GetLogField()->GetValue().Find("a line logged later"), wxNOT_FOUND);
    settings->SelectPage(SETTINGS_PAGE_GENERAL);
    settings->SelectPage(SETTINGS_PAGE_DEBUG);
    EXPECT_NE(debug->GetLogField()->GetValue().Find("a line logged later"), wxNOT_FOUND);
    // The window goes first, while gDebugLog still points to the local log it shows.
    testutil::DestroyAndWait(settings);
    app.m_debugLogOn = false;
    gDebugLog = saved;
}
