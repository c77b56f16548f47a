// The account as the E-mail page stores it lets the receive thread log in to a real Dovecot on
// loopback: POP3 over TLS on its own port, and POP3 with STARTTLS.
#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include "app/app.h"
#include "data/tablefixture.h"
#include "email/emailreceive.h"
#include "settings/settingsemailpanel.h"
#include "settings/settingsframe.h"
#include "support/dovecot.h"
#include "support/fakecredentials.h"
#include "support/guiutil.h"
#include "support/mailrun.h"

namespace {

// Adds a fake password store to the table fixture, so the password typed below goes neither into
// nor out of the system's keyring. Settings are set up again on both sides of a test because the
// application object is shared.
struct StoredAccount : TableFixture
{
    lumoraApp& app = wxGetApp();
    testutil::FakeCredentialStore store;

    void SetUp() override
    {
        TableFixture::SetUp();
        app.Init(gSettingsTable, "/", false);
    }
    void TearDown() override { app.Init(gSettingsTable, "/", false); }
};

} // namespace

TEST_F(StoredAccount, LetsTheReceiveThreadLogInOverTls)
{
    testutil::Dovecot server(true);
    ASSERT_TRUE(server.Running()) << server.Log();
    const struct
    {
        const char* name;
        int port;
        int box; // the TLS box the user ticks
    } cases[] = {
        {"pop3s", server.TlsPort(), SETTING_EMAIL_POP3SSL},
        {"STARTTLS", server.Port(), SETTING_EMAIL_POP3STARTTLS},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // One new message for each login.
        server.Deliver(c.name, std::string("From: a@example.org\r\nTo: bert@example.org\r\nSubject: ") + c.name +
                                   "\r\n\r\nBody\r\n");
        auto* frame = new settingsFrame(nullptr, 0, 0, -1, -1);
        frame->Show();
        frame->SelectPage(SETTINGS_PAGE_EMAIL);
        settingsEmailPanel* page = frame->GetEmailPage();
        const auto field = [&](int id) { return dynamic_cast<wxTextCtrl*>(page->FindWindow(id)); };
        // The blanks around host, port and login are deliberate: the receive thread can connect
        // only if the page strips them before storing.
        field(SETTING_EMAIL_POP3SERVER)->ChangeValue(" 127.0.0.1 ");
        field(SETTING_EMAIL_POP3PORT)->ChangeValue(wxString::Format("%d ", c.port));
        field(SETTING_EMAIL_POP3_LOGIN)->ChangeValue("bert ");
        field(6443)->ChangeValue("secret");
        auto* box = dynamic_cast<wxCheckBox*>(page->FindWindow(c.box));
        box->SetValue(true);
        // SetValue sends no event, so the page is told separately. In the second round the SSL
        // tick stored by the first is loaded again, and it is this event that makes the page clear
        // it in favour of STARTTLS.
        testutil::SendCommand(box, wxEVT_CHECKBOX, 1);
        testutil::SendCommand(frame->FindWindow(ID_SETTINGS_CLOSE_WINDOW), wxEVT_BUTTON);
        // With the window gone, the snapshot below can take the account only from what was stored
        // on closing.
        testutil::DestroyAndWait(frame);

        Pop3Snapshot snapshot = TakePop3Snapshot("EMAIL_RECEIVE_PROGRESS");
        snapshot.account.caFile = server.CaFile(); // the run's own test CA
        snapshot.spoolDir = dir.File("spool");
        EXPECT_EQ(snapshot.account.implicitTls, c.box == SETTING_EMAIL_POP3SSL);
        EXPECT_EQ(snapshot.account.startTls, c.box == SETTING_EMAIL_POP3STARTTLS);
        EmailThreadStatus status;
        ASSERT_EQ(testutil::RunMailThread<EmailReceiveThread>(status, snapshot, "EmailReceiveThread", 60000), 2)
            << server.Log();
        // Stays 1 in the second round too: the status is new for each case, and one more message
        // was delivered before each login.
        EXPECT_EQ(status.newMailCount.load(), 1);
    }
}
