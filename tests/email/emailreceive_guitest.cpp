// The Email screen starting the mail threads in the real program against a fake maildrop: a
// background receive announces new mail (badge, sound, reload) and nothing else; emptying
// the trash removes the rows and reloads the list.
#include <gtest/gtest.h>

#include <gtk/gtk.h>
#include <pthread.h>

#include <memory>

#include "app/svmanager.h"
#include "app/texts.h"
#include "app/threads.h"
#include "data/db.h"
#include "data/private/statements.h"
#include "email/emaileditview.h"
#include "email/emaillist.h"
#include "email/emaillistviews.h"
#include "email/emailpanel.h"
#include "email/emailthreads.h"
#include "platform/sound.h"
#include "shell/mainframe.h"
#include "support/buttonpress.h"
#include "support/fakecredentials.h"
#include "support/fakepop3.h"
#include "support/guiutil.h"
#include "support/runningapp.h"
#include "ui/bitmapbutton.h"

namespace {

class RecordingSound : public platform::SoundPlayer
{
public:
    RecordingSound() { platform::SetSoundPlayer(this); }
    ~RecordingSound() override { platform::SetSoundPlayer(nullptr); }
    bool PlayEvent(const wxString& eventId) override
    {
        played.push_back(eventId);
        return true;
    }
    std::vector<wxString> played;
};

// While it lives, no new thread can be created: the default stack is larger than the address
// space.
class ThreadsCannotStart
{
public:
    // The old defaults are saved before anything is changed, since the destructor can only restore
    // what was read here. The setting is process-wide but counts only at thread creation, so
    // threads already running are not touched.
    ThreadsCannotStart()
    {
        pthread_getattr_default_np(&m_old);
        pthread_attr_t huge;
        pthread_attr_init(&huge);
        // 1 << 50 bytes is 1 PiB, more than a process can usually map (128 TiB on common 64-bit
        // Linux), so reserving the stack fails and thread creation returns an error.
        pthread_attr_setstacksize(&huge, size_t{1} << 50);
        pthread_setattr_default_np(&huge);
        pthread_attr_destroy(&huge);
    }
    ~ThreadsCannotStart()
    {
        pthread_setattr_default_np(&m_old);
        pthread_attr_destroy(&m_old);
    }

private:
    pthread_attr_t m_old;
};

// The empty line (\r\n\r\n) ends the headers; without it the body would be read as a header.
std::string Mail(const std::string& subject)
{
    return "From: anna@example.org\r\nTo: bert@example.org\r\nSubject: " + subject + "\r\n\r\nBody\r\n";
}

// Members are destroyed in reverse order, and TearDown ends the application before any of them.
// The store, server and sound player therefore exist before it starts and outlive it.
struct MailScreen : ::testing::Test
{
    testutil::FakeCredentialStore store;
    testutil::FakePop3 server;
    RecordingSound sound;
    std::unique_ptr<testutil::RunningApp> app;
    emailPanel* panel = nullptr;
    bitmapButton* navButton = nullptr;

    void SetUp() override
    {
        app = std::make_unique<testutil::RunningApp>("topic_id=6301\n");
        ASSERT_TRUE(app->started);
        // The start-up's own receive would otherwise run during the test, with its settings.
        ASSERT_TRUE(testutil::RunEventsUntil([&] { return app->frame->StartupStepsDone(); }));
        // The page and its navigation button are both found under the id 6301. A window of another
        // type gives null from the cast and stops the test here.
        panel = dynamic_cast<emailPanel*>(app->frame->GetPage(6301));
        ASSERT_NE(panel, nullptr);
        navButton = dynamic_cast<bitmapButton*>(app->frame->FindWindow(6301));
        ASSERT_NE(navButton, nullptr);
        lumoraApp& a = wxGetApp();
        a.SetString(SETTING_EMAIL_ADDRESS, "bert@example.org", false);
        a.SetString(SETTING_EMAIL_POP3_LOGIN, "bert", false);
        a.SetString(SETTING_EMAIL_POP3SERVER, "pop.example.org", false);
        a.SetString(SETTING_EMAIL_SMTP_LOGIN, "bert", false);
        a.SetString(SETTING_EMAIL_SMTPSERVER, "smtp.example.org", false);
        a.SetInt(SETTING_EMAIL_AUTORECEIVE, 1);
        a.SetBool(SETTING_EMAIL_DELETEMAIL, false, false);
        ASSERT_TRUE(a.SetPop3Password("secret"));
        ASSERT_TRUE(a.SetSmtpPassword("secret"));
        // Puts a different page in front, so background receives run while the mail page is not
        // the one shown. Tests that press its buttons switch back to 6301 first.
        app->frame->ShowTopic(6303);
    }
    void TearDown() override { app.reset(); }

    // Starts a background receive and waits until its result has been handled.
    void ReceiveInBackground()
    {
        // This only starts the run. If no thread starts, the wait below ends at once, so callers
        // prove that a receive took place by the server's calls or the stored rows.
        panel->ReceiveAtStartup();
        ASSERT_TRUE(testutil::RunEventsUntil([] { return !ThreadManager::Get().IsRunning("EmailReceiveThread"); }));
        // The thread's name can disappear while its result is still queued for the main thread;
        // handling the queue here lets the caller check the screen straight away.
        wxTheApp->ProcessPendingEvents();
    }
};

} // namespace

TEST_F(MailScreen, NewMailInTheBackgroundBadgesPlaysAndReloadsFailureAndNothingNewStaySilent)
{
    server.down = true;
    server.Add("a", Mail("a"));
    ReceiveInBackground();
    // The failed session gets as far as asking for the list and then quits; no RETR follows, so
    // "a" is not stored.
    EXPECT_EQ(server.Calls(), (std::vector<std::string>{"UIDL", "QUIT"}));
    server.down = false;
    // With the server up but its maildrop empty, the second run succeeds and finds nothing. The
    // silence checked below covers both runs.
    server.messages.clear();
    ReceiveInBackground();
    EXPECT_TRUE(sound.played.empty());
    EXPECT_FALSE(navButton->GetBadge().shown);
    // The run took the account as the settings hold it.
    EXPECT_EQ(server.lastAccount.host, "pop.example.org");
    EXPECT_EQ(server.lastAccount.password, "secret");
    // The fixture sets no port, so this is the one used when the settings name none.
    EXPECT_EQ(server.lastAccount.port, 110);

    for (const char* uid : {"a", "b", "c"})
        server.Add(uid, Mail(uid));
    ReceiveInBackground();
    // Three mails in one run give one sound, while the badge counts the mails. "a" counts as new
    // because the failed run kept nothing of it.
    EXPECT_EQ(sound.played, std::vector<wxString>{"message-new-email"});
    EXPECT_TRUE(navButton->GetBadge().shown);
    EXPECT_EQ(navButton->GetBadge().text, "3");
    panel->SetFolder(EMAIL_VIEW_INBOX);
    EXPECT_EQ(panel->GetList()->GetItemCount(), 3u);
}

TEST_F(MailScreen, EmptyTrashRemovesTheRowsAndDeletesOnTheServer)
{
    for (const char* uid : {"a", "b"})
        server.Add(uid, Mail(uid));
    ReceiveInBackground();
    ASSERT_EQ(Sql(gDB)->QueryInt("SELECT COUNT(*) FROM emails", -1), 2);
    // Marks the rows behind the screen's back; the list shows them once the trash folder is opened
    // below.
    ASSERT_TRUE(Sql(gDB)->Run("UPDATE emails SET deleted=1"));
    app->frame->ShowTopic(6301);
    panel->SetFolder(EMAIL_VIEW_TRASH);
    ASSERT_EQ(panel->GetList()->GetItemCount(), 2u);
    SetNoticeHandler([](const wxString&, const wxString&, long, wxWindow*) { return static_cast<int>(wxYES); });
    testutil::PressButton(panel, ID_EMAIL_EMPTY_TRASH);
    // Both conditions are needed: the list is reloaded on the main thread, which may happen after
    // the delete thread has gone.
    EXPECT_TRUE(testutil::RunEventsUntil([&] {
        return !ThreadManager::Get().IsRunning("EmailDeleteThread") && panel->GetList()->GetItemCount() == 0;
    }));
    EXPECT_EQ(Sql(gDB)->QueryInt("SELECT COUNT(*) FROM emails", -1), 0);
    // The fixture turns SETTING_EMAIL_DELETEMAIL off, so the receive left both mails on the server
    // and it is the emptying that removes them.
    EXPECT_TRUE(server.Uids().empty());
}

TEST_F(MailScreen, EmptyTrashWhoseThreadCannotStartTellsTheUserAndLeavesEverythingAsItWas)
{
    for (const char* uid : {"a", "b"})
        server.Add(uid, Mail(uid));
    ReceiveInBackground();
    ASSERT_TRUE(Sql(gDB)->Run("UPDATE emails SET deleted=1"));
    app->frame->ShowTopic(6301);
    panel->SetFolder(EMAIL_VIEW_TRASH);
    ASSERT_EQ(panel->GetList()->GetItemCount(), 2u);
    // Forgets the calls of the receive above, so that the later check for no calls speaks of the
    // emptying alone.
    server.ClearCalls();

    // Lives outside the handler because it must span two notices: the question creates it and the
    // error notice removes it.
    std::unique_ptr<ThreadsCannotStart> noThreads;
    std::vector<wxString> notices;
    SetNoticeHandler([&](const wxString& text, const wxString&, long style, wxWindow*) {
        notices.push_back(text);
        // The user has said yes; the thread is created next.
        if (style & wxYES_NO)
            noThreads = std::make_unique<ThreadsCannotStart>();
        else
            noThreads.reset();
        return static_cast<int>(style & wxYES_NO ? wxYES : wxOK);
    });
    testutil::PressButton(panel, ID_EMAIL_EMPTY_TRASH);
    // Does nothing if the error notice came; otherwise it makes threads possible again for the
    // receive at the end.
    noThreads.reset();
    EXPECT_EQ(notices, (std::vector<wxString>{TextOf("EMAIL_EMPTY_TRASH_QUEST"), TextOf("EMAIL_EMPTY_TRASH_ERROR")}));
    EXPECT_FALSE(ThreadManager::Get().IsRunning("EmailDeleteThread"));
    EXPECT_EQ(Sql(gDB)->QueryInt("SELECT COUNT(*) FROM emails WHERE deleted=1", -1), 2);
    EXPECT_EQ(Sql(gDB)->QueryInt("SELECT COUNT(*) FROM email_tombstones", -1), 0);
    EXPECT_EQ(panel->GetList()->GetItemCount(), 2u);
    EXPECT_TRUE(server.Calls().empty());
    EXPECT_EQ(server.Uids().size(), 2u);

    // The failed start holds nothing up: the timer's receive runs again.
    wxTimerEvent tick(const_cast<wxTimer&>(panel->GetReceiveTimer()));
    panel->GetEventHandler()->ProcessEvent(tick);
    ASSERT_TRUE(testutil::RunEventsUntil([] { return !ThreadManager::Get().IsRunning("EmailReceiveThread"); }));
    // Both mails are already stored, so the run lists them and fetches none. The log was empty
    // before, so these calls prove that a new run started.
    EXPECT_EQ(server.Calls(), (std::vector<std::string>{"UIDL", "QUIT"}));
}

TEST_F(MailScreen, WhileAnotherMailJobRunsABackgroundReceiveIsSkipped)
{
    server.Add("a", Mail("a"));
    // The test itself holds the gate in place of another mail job, and must leave it before the
    // second receive can enter.
    ASSERT_TRUE(MailJobGate::Get().Enter(nullptr));
    panel->ReceiveAtStartup();
    EXPECT_FALSE(ThreadManager::Get().IsRunning("EmailReceiveThread"));
    MailJobGate::Get().Leave();
    EXPECT_TRUE(server.Calls().empty());
    ReceiveInBackground();
    // The skipped run left the mail unfetched and still new, so the next one retrieves it.
    EXPECT_EQ(server.Calls(), (std::vector<std::string>{"UIDL", "RETR a", "QUIT"}));
}

TEST_F(MailScreen, ReceiveButtonFetchesShowsTheInboxAndTellsOfTheNewMail)
{
    app->frame->ShowTopic(6301);
    // Starts in the trash, so that the switch to the inbox can be seen.
    panel->SetFolder(EMAIL_VIEW_TRASH);
    for (const char* uid : {"a", "b"})
        server.Add(uid, Mail(uid));
    std::vector<wxString> notices;
    SetNoticeHandler([&](const wxString& text, const wxString&, long, wxWindow*) {
        notices.push_back(text);
        return static_cast<int>(wxOK);
    });
    testutil::PressButton(panel, ID_EMAIL_RECEIVE);
    // The results are checked without a wait, so the button's run must be over when PressButton
    // returns.
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(panel->GetView(), EMAIL_VIEW_INBOX);
    EXPECT_EQ(panel->GetList()->GetItemCount(), 2u);

    server.down = true;
    testutil::PressButton(panel, ID_EMAIL_RECEIVE);
    EXPECT_EQ(notices, std::vector<wxString>{TextOf("EMAIL_RECEIVE_ERROR")});
    EXPECT_TRUE(sound.played.empty());
}

// The pixels the screen shows of a window's top band.
static std::string PixelsOnScreen(wxWindow* window, int height)
{
    const wxRect area(window->GetScreenPosition(), wxSize(window->GetSize().x, height));
    // Reads from the root window, not from the control, so that text which is set but not yet
    // painted does not count.
    GdkPixbuf* shot =
        gdk_pixbuf_get_from_window(gdk_get_default_root_window(), area.x, area.y, area.width, area.height);
    if (!shot)
        return std::string();
    // The bytes are copied before the pixbuf is released, as the pixel pointer belongs to it.
    const std::string pixels(reinterpret_cast<const char*>(gdk_pixbuf_get_pixels(shot)),
                             gdk_pixbuf_get_byte_length(shot));
    g_object_unref(shot);
    return pixels;
}

// A bounce from an empty address, mail in Japanese, Chinese and Russian (the Japanese one once
// in the charset it names, once in another, the Russian one naming none) and mail with two
// Content-Type headers, received with the button: each shows its sender, subject and text as
// sent, and the screen shows each one's own text, also when the mail moved onto has other files
// (the screen kept as a screenshot to look at).
TEST_F(MailScreen, ABounceAndJapaneseAndChineseMailShowSenderAndSubjectAsSent)
{
    app->frame->ShowTopic(6301);
    struct Case
    {
        // Also serves as the mail's uid on the server, by which its row is found again below.
        const char* file;
        const char* sender;
        const char* subject;
        const char* text;
        const char* screenshot;
    };
    const Case cases[] = {
        {"bounce.eml", "Mail Delivery System", "Undelivered Mail Returned to Sender", "This is the mail system.",
         "mail_bounce.png"},
        {"japanese.eml", "山田 <yamada@example.jp>", "ご注文ありがとうございました。", "ありがとうございました。",
         "mail_japanese.png"},
        {"gb2312.eml", "张伟 <zhang@example.cn>", "会议通知", "明天上午开会。", "mail_chinese.png"},
        {"eucjp-as-iso2022jp.eml", "MAILER-DAEMON@example.jp", "配達の失敗", "メールを配達できませんでした。",
         "mail_japanese_mislabelled.png"},
        {"koi8-nocharset.eml", "Иван Петров <ivan@example.ru>", "Встреча в пятницу",
         "Привет, Анна! Приходи завтра к нам.", "mail_russian.png"},
        {"twotypes.eml", "Anna <anna@example.org>", "Two types", "The text as it was sent.", "mail_two_types.png"},
    };
    for (const Case& c : cases)
        server.Add(c.file, testutil::ReadFile(wxString(LUMORA_TEST_DATA_DIR "/email/") + c.file));
    SetNoticeHandler([](const wxString&, const wxString&, long, wxWindow*) { return static_cast<int>(wxOK); });
    testutil::PressButton(panel, ID_EMAIL_RECEIVE);
    ASSERT_EQ(panel->GetList()->GetItemCount(), std::size(cases));
    std::vector<std::string> shownTexts;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const int id = Sql(gDB)->QueryInt(wxString::Format("SELECT id FROM emails WHERE uid='%s'", c.file), -1);
        panel->GetList()->SelectId(id, true);
        testutil::Settle();
        EmailEditViewPanel* view = panel->GetViewPanel();
        ASSERT_EQ(view->GetEmailId(), id);
        EXPECT_EQ(view->GetShownSender(), wxString::FromUTF8(c.sender));
        EXPECT_EQ(view->GetShownSubject(), wxString::FromUTF8(c.subject));
        testutil::SaveScreenshot(app->frame, c.screenshot);
        auto* body = wxDynamicCast(view->FindWindow("text"), wxTextCtrl);
        ASSERT_NE(body, nullptr);
        // Only leading white space is trimmed and only the start compared, so whatever follows the
        // expected text does not matter.
        EXPECT_TRUE(body->GetValue().Trim(false).StartsWith(wxString::FromUTF8(c.text))) << body->GetValue();
        shownTexts.push_back(PixelsOnScreen(body, 40));
    }
    // Compares each pair once, 15 for the six mails. A body left unpainted after a selection would
    // equal the one before it. Failed captures are empty strings, so two of them also count as
    // equal and fail.
    for (size_t i = 0; i < shownTexts.size(); ++i)
        for (size_t j = i + 1; j < shownTexts.size(); ++j)
            EXPECT_NE(shownTexts[i], shownTexts[j])
                << cases[i].file << " and " << cases[j].file << " show the same text on the screen";
}
