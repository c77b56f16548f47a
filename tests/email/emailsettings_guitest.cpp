// The account check of the Email screen: each of its seven values missing in turn, and a
// password store that cannot be read.
#include <gtest/gtest.h>

#include <map>

#include "app/app.h"
#include "app/svmanager.h"
#include "app/texts.h"
#include "email/emailpanel.h"
#include "support/fakecredentials.h"
#include "support/fakemainwindow.h"
#include "support/testutil.h"

namespace {


struct EmailSettings : ::testing::Test
{
    lumoraApp& app = wxGetApp();
    testutil::FakeCredentialStore store;
    testutil::NoticeCatcher notices;
    testutil::FakeMainWindow owner;

    void SetUp() override
    {
        app.Init(gSettingsTable, "/", false);
        FillAll();
    }
    // The app object outlives the test, so the five settings are emptied for whatever test runs
    // next.
    void TearDown() override
    {
        for (int id : {SETTING_EMAIL_ADDRESS, SETTING_EMAIL_POP3_LOGIN, SETTING_EMAIL_POP3SERVER,
                       SETTING_EMAIL_SMTP_LOGIN, SETTING_EMAIL_SMTPSERVER})
            app.SetString(id, "", false);
    }

    // Makes the account complete again, so each case starts with a single value missing. An ASSERT
    // in here leaves only this function, not the test that called it.
    void FillAll()
    {
        app.SetString(SETTING_EMAIL_ADDRESS, "me@x.org", false);
        app.SetString(SETTING_EMAIL_POP3_LOGIN, "me", false);
        app.SetString(SETTING_EMAIL_POP3SERVER, "pop.x.org", false);
        app.SetString(SETTING_EMAIL_SMTP_LOGIN, "me", false);
        app.SetString(SETTING_EMAIL_SMTPSERVER, "smtp.x.org", false);
        ASSERT_TRUE(app.SetPop3Password("p1"));
        ASSERT_TRUE(app.SetSmtpPassword("p2"));
    }
};

TEST_F(EmailSettings, EachMissingValueAsksOnceAndOpensTheEmailPage)
{
    // The counter check: with all seven values present there is neither a notice nor a call to the
    // window.
    EXPECT_TRUE(CheckEmailSettings(&owner, true));
    EXPECT_TRUE(notices.messages.empty());
    EXPECT_TRUE(owner.calls.empty());

    // Each clear function takes away one thing. The last one leaves all values in place and makes
    // the store unreadable, which has to count as incomplete too.
    struct Case
    {
        const char* what;
        std::function<void()> clear;
    } cases[] = {
        {"address", [&] { app.SetString(SETTING_EMAIL_ADDRESS, "", false); }},
        {"POP3 login", [&] { app.SetString(SETTING_EMAIL_POP3_LOGIN, "", false); }},
        {"POP3 password", [&] { app.SetPop3Password(""); }},
        {"POP3 server", [&] { app.SetString(SETTING_EMAIL_POP3SERVER, "", false); }},
        {"SMTP login", [&] { app.SetString(SETTING_EMAIL_SMTP_LOGIN, "", false); }},
        {"SMTP password", [&] { app.SetSmtpPassword(""); }},
        {"SMTP server", [&] { app.SetString(SETTING_EMAIL_SMTPSERVER, "", false); }},
        {"unreadable password store", [&] { store.unavailable = true; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        FillAll();
        // FillAll writes the passwords before this reset. The case that sets the flag is the last
        // in the table, so no FillAll of this loop meets an unavailable store.
        store.unavailable = false;
        c.clear();
        notices.messages.clear();
        owner.calls.clear();
        // With false the check only reports its result: no notice and no settings page.
        EXPECT_FALSE(CheckEmailSettings(&owner, false));
        EXPECT_TRUE(notices.messages.empty());
        EXPECT_TRUE(owner.calls.empty());
        EXPECT_FALSE(CheckEmailSettings(&owner, true));
        // Has to be an ASSERT, as the next check reads the first element.
        ASSERT_EQ(notices.messages.size(), 1u);
        EXPECT_EQ(notices.messages[0], TextOf("EMAIL_SETTINGS_INCOMPLETE"));
        EXPECT_EQ(owner.calls, std::vector<std::string>{"ShowSettings(true, 2)"});
    }
}

} // namespace
