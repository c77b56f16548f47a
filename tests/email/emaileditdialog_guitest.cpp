// The composer in a real window: the size rules for attachments, the field check, a save that
// fails, Escape, Tab out of the subject, and composing, replying and forwarding from the Email
// screen with the outbox row and its attachments kept or dropped as the user decides; every button shows its face.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include <gdk/gdk.h>
#include <wx/anybutton.h>
#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/webview.h>

#include "app/app.h"
#include "app/notice.h"
#include "app/svmanager.h"
#include "app/texts.h"
#include "app/threads.h"
#include "data/db.h"
#include "data/mailtables.h"
#include "data/private/statements.h"
#include "email/attachmentpanel.h"
#include "email/emaileditdialog.h"
#include "email/emaileditview.h"
#include "email/emaillist.h"
#include "email/emaillistviews.h"
#include "email/emailpanel.h"
#include "email/receiverspanel.h"
#include "platform/screengrab.h"
#include "support/buttonpress.h"
#include "support/fakecredentials.h"
#include "support/dialoganswer.h"
#include "support/fakesmtp.h"
#include "support/guiutil.h"
#include "support/runningapp.h"
#include "support/testutil.h"
#include "ui/bitmapbutton.h"
#include "ui/stickypanel.h"

namespace {

// A file of that size that takes no disk space.
wxString SparseFile(const testutil::TempDir& dir, const wxString& name, off_t size)
{
    const wxString path = dir.File(name);
    const int fd = open(path.fn_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(ftruncate(fd, size), 0);
    close(fd);
    return path;
}

struct Composer : ::testing::Test
{
    testutil::FakeCredentialStore store;
    std::unique_ptr<testutil::RunningApp> app;
    testutil::TempDir dir;
    std::vector<wxString> notices;
    std::vector<int> answers; // given to the questions in turn; wxOK once they run out

    void SetUp() override
    {
        app = std::make_unique<testutil::RunningApp>("topic_id=6301\n");
        ASSERT_TRUE(app->started);
        SetNoticeHandler([this](const wxString& text, const wxString&, long, wxWindow*) {
            notices.push_back(text);
            if (answers.empty())
                return static_cast<int>(wxOK);
            const int answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        });
    }
    void TearDown() override
    {
        SetAttachmentChooser(nullptr);
        SetNoticeHandler(nullptr);
        app.reset();
    }

    // An account the fake server takes, and a mail in the outbox that it refuses.
    static void SetUpAccountWithAMailToARefusedReceiver()
    {
        lumoraApp& a = wxGetApp();
        a.SetString(SETTING_EMAIL_ADDRESS, "me@example.org", false);
        a.SetString(SETTING_EMAIL_POP3_LOGIN, "me", false);
        a.SetString(SETTING_EMAIL_POP3SERVER, "pop.example.org", false);
        a.SetString(SETTING_EMAIL_SMTP_LOGIN, "me", false);
        a.SetString(SETTING_EMAIL_SMTPSERVER, "smtp.example.org", false);
        ASSERT_TRUE(a.SetPop3Password("secret"));
        ASSERT_TRUE(a.SetSmtpPassword("secret"));
        AddEmail(EMAIL_FOLDER_OUTBOX, "", "Me <me@example.org>", "bad@example.org", "waiting", "T", "",
                 wxDateTime::Now());
    }
    int NewOutboxRow(const wxString& body = wxString())
    {
        return AddEmail(EMAIL_FOLDER_OUTBOX, "", "Me <me@example.org>", "", "", body, "", wxDateTime::Now());
    }
    static void Press(wxWindow* window, int id)
    {
        testutil::PressButton(window, id);
    }
    static void Key(wxWindow* window, int key)
    {
        wxKeyEvent hook(wxEVT_CHAR_HOOK);
        hook.m_keyCode = key;
        hook.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(hook);
    }
    // Runs the dialog modally; steps run inside its loop, and a dialog they leave open is ended
    // with -1.
    static int RunModal(EmailEditDialog& dialog, const std::function<void()>& steps)
    {
        dialog.CallAfter([&dialog, steps] {
            steps();
            if (dialog.IsModal())
                dialog.EndModal(-1);
        });
        return dialog.ShowModal();
    }
    static long Items(EmailEditDialog& dialog) { return dialog.GetAttachmentPanel()->GetList()->GetItemCount(); }
};

// Answers every composer that opens modally with a step; records what it saw.
class ComposerWatcher : public wxEvtHandler
{
public:
    explicit ComposerWatcher(std::function<void(EmailEditDialog&)> step) : m_step(std::move(step)), m_timer(this)
    {
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<EmailEditDialog*>(w); dialog && dialog->IsModal() && !m_busy)
                {
                    m_busy = true;
                    ++opened;
                    m_step(*dialog);
                    m_busy = false;
                }
        });
        m_timer.Start(20);
    }
    int opened = 0;

private:
    std::function<void(EmailEditDialog&)> m_step;
    bool m_busy = false;
    wxTimer m_timer;
};

} // namespace

TEST_F(Composer, AttachmentSizeLimitsAreStrict)
{
    const struct
    {
        const char* name;
        off_t size;
        std::vector<int> answers;
        std::vector<wxString> notices;
        long added;
    } cases[] = {
        {"10 MiB", 10485760, {}, {}, 1},
        {"10 MiB + 1, No", 10485761, {wxNO}, {TextOf("EMAIL_ATTACHMENT_TOO_BIG_WARNING")}, 0},
        {"25 MiB, No", 26214400, {wxNO}, {TextOf("EMAIL_ATTACHMENT_TOO_BIG_WARNING")}, 0},
        {"25 MiB + 1", 26214401, {wxYES}, {TextOf("EMAIL_ATTACHMENT_TOO_BIG_ERROR")}, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const wxString path = SparseFile(dir, "file.bin", c.size);
        const int id = NewOutboxRow();
        EmailEditDialog dialog(app->frame, "compose", id, true);
        SetAttachmentChooser([&](wxWindow*, const wxString& root, const wxString& folder, wxString& chosen,
                                 wxString& fileName, wxString& chosenFolder) {
            EXPECT_EQ(root, "$$$ROOTDIR$$$");
            chosen = path;
            fileName = "file.bin";
            chosenFolder = dir.Path();
            return true;
        });
        notices.clear();
        answers = c.answers;
        Press(&dialog, EmailEditDialog::ID_ADD_ATTACHMENT);
        EXPECT_EQ(notices, c.notices);
        EXPECT_EQ(Items(dialog), c.added);
        EXPECT_EQ(Sql(gDB)->QueryInt(wxString::Format("SELECT COUNT(*) FROM attachments WHERE email_id=%d", id), -1),
                  c.added);
        // The next file dialog starts where the last file was found.
        EXPECT_EQ(dialog.GetLastFolder(), c.added ? dir.Path() : wxString("$$$ROOTDIR$$$"));
        // Files handed over by other screens obey the same rules.
        if (c.size > EmailEditDialog::kRefuseAbove)
        {
            notices.clear();
            EXPECT_FALSE(dialog.AddAttachmentFile(path));
            EXPECT_EQ(notices, c.notices);
        }
    }
}

TEST_F(Composer, AnAttachmentThatCannotBeStoredIsReportedAndNotListed)
{
    EmailEditDialog dialog(app->frame, "compose", NewOutboxRow(), true);
    notices.clear();
    EXPECT_FALSE(dialog.AddAttachmentFile(dir.File("missing.pdf")));
    EXPECT_EQ(notices, std::vector<wxString>{TextOf("EMAIL_ATTACHMENT_ADD_ERROR")});
    EXPECT_EQ(Items(dialog), 0);
}

TEST_F(Composer, CheckFieldsNamesEachProblemInOrder)
{
    const wxString invalid = wxString::Format(TextOf("EMAIL_RECEIVER_INVALID"), wxString());
    const struct
    {
        const char* sender;
        std::vector<const char*> rows;
        wxString errors;
    } cases[] = {
        {"", {""}, TextOf("EMAIL_SENDER_EMPTY") + "\n\n" + TextOf("EMAIL_RECEIVER_EMPTY") + "\n\n"},
        {"Name <a@b.de>", {"x@y.de"}, ""},
        {"no address", {"x@y.de"}, TextOf("EMAIL_SENDER_INVALID") + "\n\n"},
        {"a@b.de", {"x@y.de", ""}, invalid + "\n\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sender);
        EmailEditDialog dialog(app->frame, "compose", NewOutboxRow(), true);
        EmailEditViewPanel* edit = dialog.GetEditPanel();
        edit->GetSenderText()->ChangeValue(c.sender);
        EmailReceiversPanel* receivers = edit->GetReceiversPanel();
        for (size_t row = 0; row < c.rows.size(); ++row)
        {
            if (row > 0)
                Press(receivers->GetRow(0)->GetButton(), EmailReceiversPanel::ID_ADD_ROW);
            receivers->GetRow(static_cast<int>(row))->GetComboBox()->SetValue(c.rows[row]);
        }
        wxString errors;
        EXPECT_EQ(dialog.CheckFields(errors), c.errors.empty());
        EXPECT_EQ(errors, c.errors);
    }
}

TEST_F(Composer, AFailedSaveKeepsTheDialogAndAGoodOneWritesTheRow)
{
    const int id = NewOutboxRow();
    EmailEditDialog dialog(app->frame, "compose", id, true);
    EmailEditViewPanel* edit = dialog.GetEditPanel();
    bool stayed = false;
    const int result = RunModal(dialog, [&] {
        edit->GetReceiversPanel()->GetRow(0)->GetComboBox()->SetValue("you@example.org");
        edit->GetSubjectText()->ChangeValue("Subject");
        edit->GetBodyText()->ChangeValue("Body &amp; more");
        DB* open = gDB;
        gDB = nullptr;
        Press(&dialog, EmailEditDialog::ID_SAVE);
        gDB = open;
        stayed = dialog.IsModal();
        Press(&dialog, EmailEditDialog::ID_SAVE);
    });
    EXPECT_TRUE(stayed);
    EXPECT_EQ(notices, std::vector<wxString>{TextOf("EMAIL_EDIT_SAVE_ERROR")});
    EXPECT_EQ(result, EmailEditDialog::ID_SAVE);
    const wxArrayString row =
        Sql(gDB)->GetRowAsStrings(wxString::Format("SELECT receiver, subject, content_text FROM emails WHERE id=%d", id));
    ASSERT_EQ(row.size(), 3u);
    EXPECT_EQ(row[0], "you@example.org");
    EXPECT_EQ(row[1], "Subject");
    EXPECT_EQ(row[2], "Body &amp; more");

    // Opened again, the text is shown as it was written.
    EmailEditDialog again(app->frame, "edit", id, false);
    EXPECT_EQ(again.GetEditPanel()->GetBodyText()->GetValue(), "Body &amp; more");
}

TEST_F(Composer, EscapeAsksOnANewMailWithABodyAndClosesAnEditedOne)
{
    EmailEditDialog fresh(app->frame, "compose", NewOutboxRow(), true);
    bool stayedOnNo = false;
    answers = {wxNO, wxYES};
    const int result = RunModal(fresh, [&] {
        fresh.GetEditPanel()->GetBodyText()->ChangeValue("Something");
        Key(&fresh, WXK_ESCAPE);
        stayedOnNo = fresh.IsModal();
        Key(&fresh, WXK_ESCAPE);
    });
    EXPECT_TRUE(stayedOnNo);
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_EQ(notices, (std::vector<wxString>{TextOf("EMAIL_CANCEL_EDIT"), TextOf("EMAIL_CANCEL_EDIT")}));

    notices.clear();
    EmailEditDialog edited(app->frame, "edit", NewOutboxRow("Old body"), false);
    EXPECT_EQ(RunModal(edited, [&] { Key(&edited, WXK_ESCAPE); }), wxID_CANCEL);
    EXPECT_TRUE(notices.empty());
}

TEST_F(Composer, TabLeavesTheSubject)
{
    EmailEditDialog dialog(app->frame, "compose", NewOutboxRow(), true);
    wxTextCtrl* subject = dialog.GetEditPanel()->GetSubjectText();
    bool left = false;
    RunModal(dialog, [&] {
        subject->SetFocus();
        testutil::RunEventsUntil([&] { return wxWindow::FindFocus() == subject; });
        Key(subject, WXK_TAB);
        left = testutil::RunEventsUntil([&] { return wxWindow::FindFocus() != subject; });
    });
    EXPECT_TRUE(left);
}

TEST_F(Composer, ReplyAndForwardFromTheScreenKeepOrDropOnlyTheNewRows)
{
    lumoraApp& a = wxGetApp();
    a.SetString(SETTING_EMAIL_REALNAME, "Me", false);
    a.SetString(SETTING_EMAIL_ADDRESS, "me@example.org", false);
    const int source = AddEmail(EMAIL_FOLDER_INBOX, "u1", "Anna <anna@example.org>", "list@example.org", "Report",
                                "Text", "", wxDateTime::Now());
    ASSERT_GT(AddAttachment(source, "a.pdf", "pdf", 3, true, true), 0);
    ASSERT_GT(AddAttachment(source, "b.jpg", "jpg", 3, true, true), 0);
    auto* panel = dynamic_cast<emailPanel*>(app->frame->GetPage(6301));
    ASSERT_NE(panel, nullptr);

    wxString sender, receiver, subject;
    long listed = -1;
    answers = {wxYES};
    {
        ComposerWatcher watcher([&](EmailEditDialog& dialog) {
            listed = Items(dialog);
            subject = dialog.GetEditPanel()->GetSubjectText()->GetValue();
            Press(&dialog, EmailEditDialog::ID_CANCEL_BUTTON);
        });
        EXPECT_FALSE(panel->Compose(wxString(), wxString(), wxString(), wxString(), -1, source));
        EXPECT_EQ(watcher.opened, 1);
    }
    EXPECT_EQ(listed, 2);
    EXPECT_EQ(subject, "Fw: Report");
    EXPECT_EQ(notices, std::vector<wxString>{TextOf("EMAIL_CANCEL_EDIT")});
    EXPECT_EQ(Sql(gDB)->QueryInt("SELECT COUNT(*) FROM emails", -1), 1);
    EXPECT_EQ(Sql(gDB)->QueryInt("SELECT COUNT(*) FROM attachments", -1), 2);

    {
        ComposerWatcher watcher([&](EmailEditDialog& dialog) {
            sender = dialog.GetEditPanel()->GetSenderText()->GetValue();
            receiver = dialog.GetEditPanel()->GetReceiversPanel()->GetReceivers();
            Press(&dialog, EmailEditDialog::ID_SAVE);
        });
        EXPECT_TRUE(panel->Compose(wxString(), wxString(), wxString(), wxString(), source, -1));
    }
    EXPECT_EQ(sender, "Me <me@example.org>");
    EXPECT_EQ(receiver, "Anna <anna@example.org>");
    EXPECT_EQ(Sql(gDB)->QueryInt("SELECT COUNT(*) FROM emails WHERE folder_id=2 AND subject='Re: Report'", -1), 1);
}

TEST_F(Composer, SaveAndSendTellsHowTheRunWent)
{
    testutil::FakeSmtp server;
    SetUpAccountWithAMailToARefusedReceiver();
    wxGetApp().SetString(SETTING_EMAIL_SMTPPORT, "587 ", false);
    auto* panel = dynamic_cast<emailPanel*>(app->frame->GetPage(6301));
    ASSERT_NE(panel, nullptr);
    {
        ComposerWatcher watcher([&](EmailEditDialog& dialog) {
            dialog.GetEditPanel()->GetReceiversPanel()->GetRow(0)->GetComboBox()->SetValue("good@example.org");
            dialog.GetEditPanel()->GetBodyText()->ChangeValue("Hello");
            Press(&dialog, EmailEditDialog::ID_SAVE_AND_SEND);
        });
        EXPECT_TRUE(panel->Compose(wxString(), "New", wxString(), wxString(), -1, -1));
    }
    EXPECT_EQ(server.lastAccount.port, 587);
    EXPECT_EQ(server.lastAccount.host, "smtp.example.org");
    EXPECT_EQ(server.Accepted().size(), 1u);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].Contains(wxString::Format(TextOf("EMAIL_SEND_NUMBER_OF_SUCCEEDED"), 1))) << notices[0];
    EXPECT_EQ(Sql(gDB)->QueryInt("SELECT COUNT(*) FROM emails WHERE folder_id=3", -1), 1);
    EXPECT_EQ(Sql(gDB)->QueryInt("SELECT COUNT(*) FROM emails WHERE folder_id=2", -1), 1);
}

// The font-size control stands at the top right of the composer's notebook and a click on it sets
// the size of the text; the screen as the user sees it is kept as a screenshot.
TEST_F(Composer, FontSizeControlTakesClicksAtTheNotebooksCorner)
{
    EmailEditDialog dialog(app->frame, "compose", NewOutboxRow("Dear Anna,\n\nthank you for the flowers.\n\nBert"),
                           false);
    EmailEditViewPanel* edit = dialog.GetEditPanel();
    StickyFontSizePanel* sizes = edit->GetFontSizePanel();
    ASSERT_NE(sizes, nullptr);
    const int before = edit->GetFontSize();
    RunModal(dialog, [&] {
        ASSERT_TRUE(testutil::WaitUntilPlaced(sizes));
        // The notebook has no X window of its own: its place on the screen follows the dialog's
        // last layout only once the toolkit has allocated it, which a busy machine does later.
        wxWindow* notebook = edit->GetNotebook();
        testutil::RunEventsUntil(
            [&] { return sizes->GetScreenRect().GetTopRight() == notebook->GetScreenRect().GetTopRight(); }, 10000);
        EXPECT_EQ(sizes->GetScreenRect().GetTopRight(), notebook->GetScreenRect().GetTopRight());
        testutil::ClickCentre(sizes->FindWindow(StickyFontSizePanel::PlusId()));
        testutil::ClickCentre(sizes->FindWindow(StickyFontSizePanel::PlusId()));
        testutil::RunEventsUntil([] { return false; }, 300);
        testutil::SaveScreen("email_composer_font_size.png");
    });
    EXPECT_GT(edit->GetFontSize(), before);
    EXPECT_EQ(edit->GetBodyText()->GetFont().GetPointSize(), edit->GetFontSize());
}

// The HTML mail shown when the user sends is drawn again once the message about the run closes.
TEST_F(Composer, TheShownHtmlMailShowsAgainAfterTheSendResult)
{
    testutil::FakeSmtp server;
    SetUpAccountWithAMailToARefusedReceiver();
    const int mail = AddEmail(EMAIL_FOLDER_INBOX, "u1", "anna@example.org", "me@example.org", "Green", "green",
                              "<html><body style=\"background:#13a75c\">green</body></html>",
                              wxDateTime::Now().Add(wxTimeSpan::Hours(1)));
    auto* panel = dynamic_cast<emailPanel*>(app->frame->GetPage(6301));
    ASSERT_NE(panel, nullptr);
    panel->SetFolder(EMAIL_VIEW_INBOX);
    testutil::Settle();
    wxUIActionSimulator sim;
    sim.MouseMove(panel->GetList()->GetScreenRect().GetPosition() + wxPoint(60, 12));
    testutil::Settle();
    sim.MouseClick();
    testutil::Settle();
    EmailEditViewPanel* view = panel->GetViewPanel();
    ASSERT_EQ(view->GetEmailId(), mail);
    wxWebView* web = view->GetWebView();
    ASSERT_NE(web, nullptr);
    // The share of the view's area that shows the mail's green.
    const auto green = [&] { return testutil::ShareOfColourOnScreen(web->GetScreenRect(), 0x13, 0xa7, 0x5c); };
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return green() > 0.5; }, 60000)) << "the mail never showed";

    // The real message about the run, closed with Return as the user does.
    SetNoticeHandler(nullptr);
    int boxes = 0;
    testutil::DialogAnswer closeBox([&](wxDialog*) {
        ++boxes;
        return static_cast<int>(wxID_NONE);
    });
    // The box is the toolkit's own: Return, with the pointer over it, is its OK.
    int pressed = 0;
    wxTimer press;
    press.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        if (pressed == boxes)
            return;
        ++pressed;
        wxUIActionSimulator keys;
        keys.MouseMove(app->frame->GetScreenRect().GetPosition() + app->frame->GetSize() / 2);
        keys.Char(WXK_RETURN);
    });
    press.Start(1000);
    {
        ComposerWatcher watcher([&](EmailEditDialog& dialog) {
            dialog.GetEditPanel()->GetReceiversPanel()->GetRow(0)->GetComboBox()->SetValue("good@example.org");
            dialog.GetEditPanel()->GetBodyText()->ChangeValue("Hello");
            Press(&dialog, EmailEditDialog::ID_SAVE_AND_SEND);
        });
        EXPECT_TRUE(panel->Compose(wxString(), "New", wxString(), wxString(), -1, -1));
    }
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return boxes > 0; }, 60000));
    press.Stop();
    testutil::Settle();
    EXPECT_EQ(server.Accepted().size(), 1u) << "the good receiver's mail; the bad one is refused";
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return green() > 0.5; }))
        << "the mail is blank after the message closed: " << green();
}

namespace {

// Whether the middle of the control, as the screen shows it, holds something drawn in a colour
// far from the face's own (the glyph of a text button, the icon of a bitmap button).
bool ShowsAFace(wxWindow* control)
{
    const wxRect r = control->GetScreenRect();
    const wxImage shot = platform::GrabScreen(r);
    if (!shot.IsOk() || r.width < 4 || r.height < 4)
        return false;
    // The face's colour: the one most often seen in the middle.
    std::map<unsigned long, int> seen;
    const wxRect middle(r.width / 4, r.height / 4, r.width / 2, r.height / 2);
    const auto rgb = [&](int x, int y) {
        return (unsigned long)shot.GetRed(x, y) << 16 | (unsigned long)shot.GetGreen(x, y) << 8 | shot.GetBlue(x, y);
    };
    for (int y = middle.y; y < middle.GetBottom(); ++y)
        for (int x = middle.x; x < middle.GetRight(); ++x)
            ++seen[rgb(x, y)];
    const unsigned long face =
        std::max_element(seen.begin(), seen.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    const auto distance = [&](unsigned long c) {
        return std::abs(int(c >> 16 & 255) - int(face >> 16 & 255)) + std::abs(int(c >> 8 & 255) - int(face >> 8 & 255)) +
               std::abs(int(c & 255) - int(face & 255));
    };
    int ink = 0;
    for (const auto& [colour, count] : seen)
        if (distance(colour) > 150)
            ink += count;
    return ink >= 4;
}

void CollectButtons(wxWindow* window, std::vector<wxWindow*>& found)
{
    for (wxWindow* child : window->GetChildren())
    {
        if (!child->IsShownOnScreen())
            continue;
        if (dynamic_cast<bitmapButton*>(child) || dynamic_cast<wxAnyButton*>(child))
            found.push_back(child);
        CollectButtons(child, found);
    }
}

} // namespace

// Every button of the composer shows its face whole: the receivers' "+" and "-" too, which
// are smaller than the toolkit's own frame and padding around a glyph.
TEST_F(Composer, EveryButtonShowsItsFace)
{
    EmailEditDialog dialog(app->frame, "compose", NewOutboxRow("Dear Anna"), false);
    EmailReceiversPanel* receivers = dialog.GetEditPanel()->GetReceiversPanel();
    RunModal(dialog, [&] {
        Press(receivers->GetRow(0)->GetButton(), EmailReceiversPanel::ID_ADD_ROW); // a row with "-"
        dialog.Layout();
        ASSERT_TRUE(testutil::WaitUntilPlaced(receivers->GetRow(1)->GetButton()));
        testutil::RunEventsUntil([] { return false; }, 300);
        std::vector<wxWindow*> buttons;
        CollectButtons(&dialog, buttons);
        ASSERT_GE(buttons.size(), 5u);
        const wxRect inside(dialog.ClientToScreen(wxPoint(0, 0)), dialog.GetClientSize());
        for (wxWindow* b : buttons)
        {
            const wxString name = b->GetLabel().empty() ? b->GetToolTipText() : b->GetLabel();
            EXPECT_TRUE(inside.Contains(b->GetScreenRect())) << name << " is cut off";
            EXPECT_GE(b->GetSize().x, b->GetBestSize().x) << name;
            EXPECT_GE(b->GetSize().y, b->GetBestSize().y) << name;
            EXPECT_TRUE(testutil::RunEventsUntil([&] { return ShowsAFace(b); })) << name << " shows a blank face";
        }
        testutil::SaveScreen("email_composer_buttons.png");
    });
}
