// The E-mail page in the settings window under Xvfb, on the real settings registry: the account
// through the password store (the private keyring of the test session, or a fake one that
// refuses), autofill from the address, the show-password buttons, the auto-receive choice and
// RESET.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include "app/app.h"
#include "app/signalbus.h"
#include "app/texts.h"
#include "email/emailpanel.h"
#include "settings/emailpresets.h"
#include "settings/settingsemailpanel.h"
#include "settings/settingsframe.h"
#include "support/fakecredentials.h"
#include "support/guiutil.h"
#include "support/runningapp.h"
#include "support/signalrecorder.h"
#include "support/testutil.h"

namespace {

struct Balloon
{
    wxString message;
    wxWindow* target;
    int timeoutMs;
};
std::vector<Balloon> gBalloons;

// Keeps the message, the target and the time shown instead of opening a balloon. The target is
// stored as a bare pointer and is meant for comparing while the page that owns it still exists.
bool RecordBalloon(wxWindow*, wxWindow* target, const wxRect&, const wxString&, const wxString& message, int, int timeoutMs, int)
{
    gBalloons.push_back({message, target, timeoutMs});
    return true;
}

// Entry names of the two passwords as the fake store knows them, used as keys to plant, refuse and
// read back an entry. They hold for the standard variant, the one TearDown selects again.
const std::string kPop3 = "LUMRA/email_pop3_password";
const std::string kSmtp = "LUMRA/email_smtp_password";

struct EmailPage : ::testing::Test
{
    lumoraApp& app = wxGetApp();
    // A test that wants the fake calls emplace() before Make(), so the window meets it from the
    // start. As a member it outlives TearDown, where the window is destroyed.
    std::optional<testutil::FakeCredentialStore> store; // empty: the system's store
    settingsFrame* frame = nullptr;
    std::vector<wxString> notices;
    int answer = wxNO;

    void SetUp() override
    {
        app.Init(gSettingsTable, "/", false);
        gBalloons.clear();
        app.SetBalloonPresenter(&RecordBalloon);
        // Records each notice; a yes/no question gets the answer the test has set, No unless
        // changed, and a plain message gets OK. Tests count the entries, so questions and messages
        // add up in one list.
        SetNoticeHandler([this](const wxString& message, const wxString&, long style, wxWindow*) {
            notices.push_back(message);
            return (style & wxYES_NO) ? answer : static_cast<int>(wxOK);
        });
    }
    void TearDown() override
    {
        // The window goes while the handler and the presenter are still in place, because the
        // handler refers to this fixture. The variant is put back before the settings are set up
        // again.
        if (frame)
            testutil::DestroyAndWait(frame);
        SetNoticeHandler(nullptr);
        app.SetBalloonPresenter(nullptr);
        app.SelectVariant("/x/lumora");
        app.Init(gSettingsTable, "/", false);
    }
    // Builds a fresh window from what is stored and leaves it hidden. Calling it again is how a
    // test proves that a value was saved and not merely left in a field.
    void Make()
    {
        if (frame)
            testutil::DestroyAndWait(frame);
        frame = new settingsFrame(nullptr, 20, 20, -1, -1);
    }
    // Showing the page is more than cosmetic: the passwords are read from the store only once the
    // page is seen.
    void ShowPage()
    {
        frame->Show();
        frame->SelectPage(SETTINGS_PAGE_EMAIL);
    }
    settingsEmailPanel* Page() { return frame->GetEmailPage(); }
    wxTextCtrl* Field(int id) { return dynamic_cast<wxTextCtrl*>(Page()->FindWindow(id)); }
    wxCheckBox* Box(int id) { return dynamic_cast<wxCheckBox*>(Page()->FindWindow(id)); }
    // Looks from the window down, not from the page, since the close and RESET buttons belong to
    // the window.
    void Press(int id) { testutil::SendCommand(frame->FindWindow(id), wxEVT_BUTTON); }
    void Click(wxCheckBox* box)
    {
        // Changing the box from code sends no event, so the handler is called separately with the
        // new state, as after a real click.
        box->SetValue(!box->GetValue());
        testutil::SendCommand(box, wxEVT_CHECKBOX, box->GetValue());
    }
    void Toggle(int id, bool pressed)
    {
        auto* button = dynamic_cast<wxBitmapToggleButton*>(Page()->FindWindow(id));
        ASSERT_NE(button, nullptr);
        button->SetValue(pressed);
        testutil::SendCommand(button, wxEVT_TOGGLEBUTTON, pressed);
    }
    void LeaveAddressField()
    {
        // Hands the focus event straight to the field's handlers, so the autofill can be tested
        // without moving the real keyboard focus, which depends on the window manager.
        wxFocusEvent event(wxEVT_KILL_FOCUS, SETTING_EMAIL_ADDRESS);
        event.SetEventObject(Field(SETTING_EMAIL_ADDRESS));
        Field(SETTING_EMAIL_ADDRESS)->GetEventHandler()->ProcessEvent(event);
    }
    void Choose(int index)
    {
        auto* choice = dynamic_cast<wxChoice*>(Page()->FindWindow(SETTING_EMAIL_AUTORECEIVE));
        ASSERT_NE(choice, nullptr);
        choice->SetSelection(index);
        testutil::SendCommand(choice, wxEVT_CHOICE, index);
    }
};

} // namespace

TEST_F(EmailPage, AccountRoundTripThroughTheKeyringWithoutBlanksAroundHostsAndLogins)
{
    // A variant of its own keeps this test's entries apart from other tests in the keyring.
    app.SelectVariant("/x/solvane");
    ASSERT_EQ(app.GetProductCode(), "SOLVN");
    Make();
    ShowPage();
    // The blanks at both ends are part of the password. Hosts, ports and logins lose theirs on
    // saving, a password must not, and the letters beyond ASCII have to survive the way through
    // the keyring.
    const wxString pop3Password = wxString::FromUTF8(" Pässwörd€ ");
    Field(SETTING_EMAIL_REALNAME)->ChangeValue(wxString::FromUTF8("Jürgen Weiß"));
    Field(SETTING_EMAIL_ADDRESS)->ChangeValue("juergen@example.org");
    Field(SETTING_EMAIL_POP3_LOGIN)->ChangeValue("  juergen\t");
    Field(SETTING_EMAIL_POP3SERVER)->ChangeValue(" pop.example.org ");
    Field(SETTING_EMAIL_POP3PORT)->ChangeValue("995 ");
    Field(6443)->ChangeValue(pop3Password);
    Field(SETTING_EMAIL_SMTP_LOGIN)->ChangeValue("juergen");
    Field(SETTING_EMAIL_SMTPSERVER)->ChangeValue("smtp.example.org");
    Field(SETTING_EMAIL_SMTPPORT)->ChangeValue(" 587");
    Field(6450)->ChangeValue(wxString::FromUTF8("Zwei€"));
    Click(Box(SETTING_EMAIL_POP3SSL));
    Click(Box(SETTING_EMAIL_SMTPSTARTTLS));
    Press(ID_SETTINGS_CLOSE_WINDOW);
    EXPECT_TRUE(notices.empty());

    EXPECT_EQ(app.GetString(SETTING_EMAIL_REALNAME), wxString::FromUTF8("Jürgen Weiß"));
    EXPECT_EQ(app.GetString(SETTING_EMAIL_POP3_LOGIN), "juergen");
    EXPECT_EQ(app.GetString(SETTING_EMAIL_POP3SERVER), "pop.example.org");
    EXPECT_EQ(app.GetString(SETTING_EMAIL_POP3PORT), "995");
    EXPECT_EQ(app.GetString(SETTING_EMAIL_SMTPPORT), "587");
    EXPECT_TRUE(app.GetBool(SETTING_EMAIL_POP3SSL));
    EXPECT_FALSE(app.GetBool(SETTING_EMAIL_POP3STARTTLS));
    EXPECT_TRUE(app.GetBool(SETTING_EMAIL_SMTPSTARTTLS));
    wxString read;
    ASSERT_TRUE(app.GetPop3Password(read)) << "is the test keyring running?";
    EXPECT_EQ(read, pop3Password) << "passwords are kept as typed";
    ASSERT_TRUE(app.GetSmtpPassword(read));
    EXPECT_EQ(read, wxString::FromUTF8("Zwei€"));

    // A new window reads them back, the passwords once the page is seen.
    Make();
    EXPECT_EQ(Field(SETTING_EMAIL_POP3_LOGIN)->GetValue(), "juergen");
    EXPECT_TRUE(Box(SETTING_EMAIL_POP3SSL)->GetValue());
    EXPECT_EQ(Field(6443)->GetValue(), "") << "not read while the window is built";
    ShowPage();
    EXPECT_EQ(Field(6443)->GetValue(), pop3Password);
    EXPECT_EQ(Field(6450)->GetValue(), wxString::FromUTF8("Zwei€"));
}

TEST_F(EmailPage, APasswordIsWrittenOnlyWhenChangedAndARefusalIsToldAndKept)
{
    store.emplace();
    store->secrets[kPop3] = "old-pop";
    store->secrets[kSmtp] = "old-smtp";
    Make();

    // Saved before the page was ever seen: the empty fields overwrite nothing.
    frame->Close();
    EXPECT_EQ(store->secrets[kPop3], "old-pop");
    EXPECT_EQ(store->secrets[kSmtp], "old-smtp");

    ShowPage();
    ASSERT_EQ(Field(6443)->GetValue(), "old-pop");
    Field(6443)->ChangeValue("new-pop");
    // From here the fake store turns down writes to this one entry while the other stays writable,
    // which tells a refused write apart from one that was not tried.
    store->refused.insert(kPop3);
    Press(ID_SETTINGS_CLOSE_WINDOW);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], TextOf("EMAIL_PASSWORD_NOT_STORED"));
    EXPECT_EQ(store->secrets[kPop3], "old-pop");
    EXPECT_EQ(store->secrets[kSmtp], "old-smtp") << "the untouched one is not written";
    EXPECT_EQ(Field(6443)->GetValue(), "new-pop") << "the typed password stays for another try";

    store->refused.clear();
    ShowPage();
    // The field still holds "new-pop" and the store "old-pop", so this press counts as a change
    // again and writes it. The notice count stays at 1 because nothing was refused this time.
    Press(ID_SETTINGS_CLOSE_WINDOW);
    EXPECT_EQ(store->secrets[kPop3], "new-pop");
    EXPECT_EQ(notices.size(), 1u);

    // A store that cannot be read at all: the empty fields are not written back either.
    store->secrets[kPop3] = "kept";
    // Set before the window is built, so the read on showing the page already fails. The empty
    // field then means unknown, not deleted, and saving has to leave the entry alone.
    store->unavailable = true;
    Make();
    ShowPage();
    EXPECT_EQ(Field(6443)->GetValue(), "");
    Press(ID_SETTINGS_CLOSE_WINDOW);
    EXPECT_EQ(notices.size(), 1u);
    store->unavailable = false;
    EXPECT_EQ(store->secrets[kPop3], "kept");
}

TEST_F(EmailPage, AddressFillsTheServersOnlyWhileBothAreEmpty)
{
    store.emplace();
    const int row = FindEmailPreset("x@gmx.de");
    ASSERT_GE(row, 0);
    const EmailProviderPreset& gmx = gEmailPresets[row];
    // One filled server is enough to stop the autofill: only the first row, with both fields
    // empty, is filled from the preset.
    const struct
    {
        const char* pop3;
        const char* smtp;
        bool fills;
    } cases[] = {{"", "", true}, {"pop.mine.example", "", false}, {"", "smtp.mine.example", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.pop3) + "|" + c.smtp);
        Make();
        ShowPage();
        gBalloons.clear();
        Field(SETTING_EMAIL_POP3SERVER)->ChangeValue(c.pop3);
        Field(SETTING_EMAIL_SMTPSERVER)->ChangeValue(c.smtp);
        Field(SETTING_EMAIL_POP3_LOGIN)->ChangeValue("login");
        // Written in capitals while the row was looked up with gmx.de, so the domain has to match
        // whatever its case.
        Field(SETTING_EMAIL_ADDRESS)->ChangeValue("Anna@GMX.DE");
        // ChangeValue alone starts nothing; the servers are filled in when the address field loses
        // the focus.
        LeaveAddressField();
        if (c.fills)
        {
            EXPECT_EQ(Field(SETTING_EMAIL_POP3SERVER)->GetValue(), gmx.pop3Host);
            EXPECT_EQ(Field(SETTING_EMAIL_POP3PORT)->GetValue(), wxString::Format("%d", gmx.pop3Port));
            EXPECT_EQ(Box(SETTING_EMAIL_POP3SSL)->GetValue(), gmx.pop3Ssl);
            EXPECT_EQ(Field(SETTING_EMAIL_SMTPSERVER)->GetValue(), gmx.smtpHost);
            EXPECT_EQ(Field(SETTING_EMAIL_SMTPPORT)->GetValue(), wxString::Format("%d", gmx.smtpPort));
            EXPECT_EQ(Box(SETTING_EMAIL_SMTPSSL)->GetValue(), gmx.smtpSsl);
            EXPECT_EQ(Box(SETTING_EMAIL_SMTPSTARTTLS)->GetValue(), gmx.smtpStartTls);
            ASSERT_EQ(gBalloons.size(), 1u);
            EXPECT_EQ(gBalloons[0].message, TextOf("EMAIL_SETTINGS_AUTOFILLED"));
            EXPECT_EQ(gBalloons[0].target, Field(SETTING_EMAIL_SMTPSERVER));
            EXPECT_EQ(gBalloons[0].timeoutMs, 6000);
        }
        else
        {
            EXPECT_EQ(Field(SETTING_EMAIL_POP3SERVER)->GetValue(), c.pop3);
            EXPECT_EQ(Field(SETTING_EMAIL_SMTPSERVER)->GetValue(), c.smtp);
            // The port keeps 110, the value a page starts with when no other is stored, so a
            // refused autofill leaves no half-filled account behind.
            EXPECT_EQ(Field(SETTING_EMAIL_POP3PORT)->GetValue(), "110");
            EXPECT_TRUE(gBalloons.empty());
        }
        EXPECT_EQ(Field(SETTING_EMAIL_POP3_LOGIN)->GetValue(), "login") << "logins are never touched";
    }
}

TEST_F(EmailPage, ShownPasswordKeepsItsTextSaveReadsTheFieldInPlaceAndHidingMasksIt)
{
    store.emplace();
    Make();
    ShowPage();
    Field(6443)->ChangeValue("abc");
    // Kept only to be compared by address. Showing the password puts another control in this one's
    // place, so the old pointer must not be used after the toggle.
    wxTextCtrl* masked = Page()->GetPop3Password();
    ASSERT_TRUE(masked->HasFlag(wxTE_PASSWORD));
    Toggle(ID_EMAIL_SHOW_POP3_PASSWORD, true);
    wxTextCtrl* shown = Page()->GetPop3Password();
    EXPECT_NE(shown, masked);
    EXPECT_FALSE(shown->HasFlag(wxTE_PASSWORD));
    EXPECT_EQ(shown->GetValue(), "abc");
    // The new control takes over the id, so looking the field up by 6443 still finds the one in
    // use.
    EXPECT_EQ(shown->GetId(), 6443);
    EXPECT_TRUE(Page()->GetSmtpPassword()->HasFlag(wxTE_PASSWORD)) << "the other one stays masked";
    shown->ChangeValue("abcd");

    Press(ID_SETTINGS_CLOSE_WINDOW);
    EXPECT_EQ(store->secrets[kPop3], "abcd");
    // The page is asked for the field again because hiding the window exchanges the control a
    // second time; the text "abcd" has to move across once more.
    EXPECT_TRUE(Page()->GetPop3Password()->HasFlag(wxTE_PASSWORD)) << "masked again when the window hides";
    EXPECT_EQ(Page()->GetPop3Password()->GetValue(), "abcd");
    auto* toggle = dynamic_cast<wxBitmapToggleButton*>(Page()->FindWindow(ID_EMAIL_SHOW_POP3_PASSWORD));
    EXPECT_FALSE(toggle->GetValue());
}

TEST_F(EmailPage, SslAndStartTlsExcludeEachOtherPerServer)
{
    store.emplace();
    Make();
    ShowPage();
    Click(Box(SETTING_EMAIL_POP3STARTTLS));
    Click(Box(SETTING_EMAIL_SMTPSSL));
    // POP3 goes from STARTTLS to SSL with this click, while the SMTP box ticked just before has to
    // stay as it is.
    Click(Box(SETTING_EMAIL_POP3SSL));
    EXPECT_TRUE(Box(SETTING_EMAIL_POP3SSL)->GetValue());
    EXPECT_FALSE(Box(SETTING_EMAIL_POP3STARTTLS)->GetValue());
    EXPECT_TRUE(Box(SETTING_EMAIL_SMTPSSL)->GetValue()) << "the SMTP pair is its own";
    Click(Box(SETTING_EMAIL_SMTPSTARTTLS));
    EXPECT_FALSE(Box(SETTING_EMAIL_SMTPSSL)->GetValue());
    EXPECT_TRUE(Box(SETTING_EMAIL_SMTPSTARTTLS)->GetValue());
    EXPECT_TRUE(Box(SETTING_EMAIL_POP3SSL)->GetValue());
    Click(Box(SETTING_EMAIL_SMTPSTARTTLS));
    EXPECT_FALSE(Box(SETTING_EMAIL_SMTPSSL)->GetValue()) << "unticking ticks nothing";
    EXPECT_FALSE(app.GetBool(SETTING_EMAIL_POP3SSL)) << "stored only by Save";
}

TEST_F(EmailPage, AutoReceiveIsStoredAtOnceAndResetKeepsItWhileDroppingEdits)
{
    store.emplace();
    app.SetString(SETTING_EMAIL_REALNAME, "Stored", false);
    Make();
    ShowPage();
    testutil::SignalRecorder receiver;
    // Connected only after the page is shown, so signals from building it are not counted. One
    // comes from the choice and one from the overlay box, and the total must still be 2 at the
    // end.
    SignalBus::Get().Connect(SIGNAL_EMAIL_OPTIONS_CHANGED, &receiver);
    Choose(3);
    EXPECT_EQ(app.GetInt(SETTING_EMAIL_AUTORECEIVE), 3);
    EXPECT_EQ(receiver.ids, std::vector<int>{-1});
    Click(Box(SETTING_EMAIL_SHOW_BUTTON_OVERLAYS));
    EXPECT_TRUE(app.GetBool(SETTING_EMAIL_SHOW_BUTTON_OVERLAYS));
    EXPECT_EQ(receiver.ids.size(), 2u);
    EXPECT_EQ(Field(SETTING_EMAIL_POP3PORT)->GetValue(), "110");

    Field(SETTING_EMAIL_REALNAME)->ChangeValue("Edited");
    answer = wxNO;
    Press(ID_SETTINGS_RESET);
    EXPECT_EQ(Field(SETTING_EMAIL_REALNAME)->GetValue(), "Edited");
    answer = wxYES;
    // Yes loads the page from the stored settings, so "Edited" gives way to "Stored". The
    // auto-receive choice was stored when it was made, so the same reload brings back 3.
    Press(ID_SETTINGS_RESET);
    EXPECT_EQ(notices.size(), 2u);
    EXPECT_EQ(Field(SETTING_EMAIL_REALNAME)->GetValue(), "Stored");
    EXPECT_EQ(app.GetInt(SETTING_EMAIL_AUTORECEIVE), 3);
    EXPECT_EQ(dynamic_cast<wxChoice*>(Page()->FindWindow(SETTING_EMAIL_AUTORECEIVE))->GetSelection(), 3);
    EXPECT_EQ(receiver.ids.size(), 2u) << "saving and RESET announce nothing";
}

TEST(EmailPageInTheProgram, EveryFifteenMinutesRearmsTheEmailScreensTimer)
{
    testutil::FakeCredentialStore store;
    // Starts the whole program with this configuration, after the fake store is in place, so the
    // e-mail screen and the settings window are the real ones joined by the real signal.
    testutil::RunningApp running("topic_id=6301\n");
    ASSERT_TRUE(running.started);
    auto* email = dynamic_cast<emailPanel*>(running.frame->GetPage(6301));
    ASSERT_NE(email, nullptr);
    EXPECT_FALSE(email->GetReceiveTimer().IsRunning());
    settingsFrame* settings = running.frame->GetSettingsWindow();
    ASSERT_NE(settings, nullptr);
    // Pins the size of the preset table; adding or removing a provider means changing this number
    // too.
    EXPECT_EQ(gEmailPresetCount, 21);

    auto* choice = dynamic_cast<wxChoice*>(settings->GetEmailPage()->FindWindow(SETTING_EMAIL_AUTORECEIVE));
    ASSERT_NE(choice, nullptr);
    ASSERT_EQ(choice->GetCount(), 5u);
    EXPECT_EQ(choice->GetString(1), wxString::Format(TextOf("EMAIL_SETTINGS_AUTORECEIVE_PERIOD"), 15));
    // Entry 1 is the 15 minute period, as the text check above makes sure. Selecting it sends no
    // event, so the next line does.
    choice->SetSelection(1);
    testutil::SendCommand(choice, wxEVT_CHOICE, 1);
    EXPECT_TRUE(email->GetReceiveTimer().IsRunning());
    // The timer counts in milliseconds: 15 * 60 * 1000 is 900000.
    EXPECT_EQ(email->GetReceiveTimer().GetInterval(), 15 * 60 * 1000);
}
