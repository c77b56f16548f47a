// The mail passwords over a password store that the test controls: the fallback to the older
// shared password, a store that cannot be read, refused writes and the move out of the ini file.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include <wx/fileconf.h>
#include <wx/sstream.h>

#include "app/passwords.h"
#include "app/threads.h"
#include "platform/credentials.h"
#include "support/fakecredentials.h"
#include "support/testutil.h"

namespace {

using FakeStore = testutil::FakeCredentialStore;

// Parses the text into a config object in memory. The stream may be a local variable because
// wxFileConfig reads it to the end in its constructor.
std::unique_ptr<wxFileConfig> IniWith(const wxString& text)
{
    wxStringInputStream in(text);
    return std::make_unique<wxFileConfig>(in);
}

} // namespace

// The product code and the key are joined with a slash to form the target name, so the same key
// under two codes gives two entries. Both are written before either is read, so a shared entry
// would show up as "two" in both reads.
TEST(Passwords, TargetNamesArePerProduct)
{
    EXPECT_EQ(MakeCredentialTarget("LUMRA", "email_pop3_password"), "LUMRA/email_pop3_password");
    FakeStore store;
    EXPECT_TRUE(WriteCredential("LUMRA", "email_pop3_password", "one"));
    EXPECT_TRUE(WriteCredential("CELTX", "email_pop3_password", "two"));
    wxString a, b;
    EXPECT_TRUE(ReadMailPassword("LUMRA", false, a));
    EXPECT_TRUE(ReadMailPassword("CELTX", false, b));
    EXPECT_EQ(a, "one");
    EXPECT_EQ(b, "two");
}

// Each row sets the POP3 password and the older shared one, then reads both the POP3 and the SMTP
// password through the same getter. The reads succeed even when nothing is stored: the result is
// then an empty password, not an error.
TEST(Passwords, GettersFallBackToTheOlderSharedPassword)
{
    struct Case
    {
        const char* pop3; // null: not stored
        const char* old;
        const char* expected;
    } cases[] = {
        {"p", "o", "p"},
        {"", "o", "o"},     // stored empty: the older one counts
        {nullptr, "o", "o"},
        {nullptr, nullptr, ""},
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        // A new store for each row keeps a password from the row before from filling a null one.
        FakeStore store;
        if (c.pop3)
            store.secrets["LUMRA/email_pop3_password"] = c.pop3;
        if (c.old)
            store.secrets["LUMRA/email_password"] = c.old;
        // The SMTP variable starts with text, so a getter that left its output alone when it finds
        // nothing would fail the comparison below.
        wxString pop3, smtp = "stale";
        EXPECT_TRUE(ReadMailPassword("LUMRA", false, pop3));
        EXPECT_EQ(pop3, c.expected);
        EXPECT_TRUE(ReadMailPassword("LUMRA", true, smtp));
        // No row stores an SMTP password, so the older one decides alone: the first row reads "p"
        // for POP3 but "o" for SMTP.
        EXPECT_EQ(smtp, c.old ? c.old : "") << "no SMTP password of its own";
    }
}

// A failed read returns false and also clears the output, so a caller that ignores the result does
// not go on with an earlier password.
TEST(Passwords, UnreadableStoreIsAnErrorNotAnEmptyPassword)
{
    FakeStore store;
    store.secrets["LUMRA/email_pop3_password"] = "p";
    store.unavailable = true;
    wxString password = "stale";
    EXPECT_FALSE(ReadMailPassword("LUMRA", false, password));
    EXPECT_TRUE(password.empty());
    EXPECT_FALSE(WriteCredential("LUMRA", "email_pop3_password", "new"));
    store.unavailable = false;
    EXPECT_EQ(store.secrets["LUMRA/email_pop3_password"], "p") << "a refused write keeps the old password";

    // Bytes that are not UTF-8 are no password either.
    store.secrets["LUMRA/email_pop3_password"] = "\xff\xfe";
    // The byte 0xff occurs in no valid UTF-8 text. The store is available again by now, so this
    // failure comes from the stored bytes alone.
    EXPECT_FALSE(ReadMailPassword("LUMRA", false, password));
}

// The ini entry is the only copy of the password until both writes have succeeded. Each of the two
// targets is refused in turn, so a move that looked at just one of the results would lose the
// entry in one of the rounds.
TEST(Passwords, OldIniPasswordMovesOnlyWhenTheStoreTookBoth)
{
    const wxString pw = wxString::FromUTF8("Pässwörd€");
    for (const char* refuse : {"", "LUMRA/email_pop3_password", "LUMRA/email_smtp_password"})
    {
        SCOPED_TRACE(refuse);
        FakeStore store;
        store.refused.insert(refuse);
        // The language entry is there to show that the move deletes its own key and leaves the
        // rest of the file.
        auto ini = IniWith("email_password=" + pw + "\nlanguage=de\n");
        const bool accepted = *refuse == 0;
        EXPECT_EQ(MoveIniPassword(ini.get(), "LUMRA"), accepted);
        EXPECT_EQ(ini->HasEntry("/email_password"), !accepted) << "kept while the store does not hold it";
        EXPECT_TRUE(ini->HasEntry("/language"));
        if (accepted)
        {
            // The store holds UTF-8 bytes, so the text with umlauts and the euro sign is compared
            // in that form.
            EXPECT_EQ(store.secrets["LUMRA/email_pop3_password"], "Pässwörd€");
            EXPECT_EQ(store.secrets["LUMRA/email_smtp_password"], "Pässwörd€");
        }
    }
    FakeStore store;
    store.unavailable = true;
    auto ini = IniWith("email_password=x\n");
    EXPECT_FALSE(MoveIniPassword(ini.get(), "LUMRA"));
    EXPECT_TRUE(ini->HasEntry("/email_password"));
}

// MoveIniPassword returns false here because there is nothing to move, so false does not by itself
// mean that a write failed.
TEST(Passwords, TheIniHalfAsksTheStoreOnlyForAPasswordInTheFileAndTheStoredHalfMovesTheRest)
{
    FakeStore store;
    store.secrets["LUMRA/email_password"] = "old";
    auto ini = IniWith("language=de\n");
    EXPECT_FALSE(MoveIniPassword(ini.get(), "LUMRA"));
    // The count has to be checked before MoveStoredOldPassword runs, since that one does use the
    // store.
    EXPECT_EQ(store.calls.load(), 0) << "start-up does not wait for the store when the file holds no password";
    EXPECT_EQ(store.secrets["LUMRA/email_password"], "old");
    MoveStoredOldPassword("LUMRA");
    EXPECT_EQ(store.secrets["LUMRA/email_pop3_password"], "old");
    EXPECT_EQ(store.secrets["LUMRA/email_smtp_password"], "old");
    EXPECT_EQ(store.secrets["LUMRA/email_password"], "");
}

// The start-up's move runs on a thread of its own: the file's password reaches the store, and the
// older shared one fills no field it already holds.
TEST(Passwords, TheBackgroundMoveStoresTheFilesPasswordAndBlanksTheOlderOne)
{
    FakeStore store;
    store.secrets["LUMRA/email_password"] = "old";
    ASSERT_TRUE(MoveOldPasswordsInBackground("new", "LUMRA", [](const wxString&) {}));
    // The store is a local that the thread writes to, so the test waits for the thread to end
    // before it reads the entries or lets the store go.
    ASSERT_TRUE(testutil::PollUntil([] { return !ThreadManager::Get().IsRunning("PasswordMoveThread"); }, 60000));
    EXPECT_EQ(store.secrets["LUMRA/email_pop3_password"], "new");
    EXPECT_EQ(store.secrets["LUMRA/email_smtp_password"], "new");
    EXPECT_EQ(store.secrets["LUMRA/email_password"], "");
}

// Each block has a store of its own, which is gone before the next one is made.
TEST(Passwords, OldStoredPasswordFillsOnlyEmptyOnesAndIsThenBlanked)
{
    {
        FakeStore store;
        store.secrets["LUMRA/email_password"] = "old";
        store.secrets["LUMRA/email_pop3_password"] = "mine";
        MoveStoredOldPassword("LUMRA");
        EXPECT_EQ(store.secrets["LUMRA/email_pop3_password"], "mine");
        EXPECT_EQ(store.secrets["LUMRA/email_smtp_password"], "old");
        EXPECT_EQ(store.secrets["LUMRA/email_password"], "");
    }
    {
        // The SMTP password cannot be written: the old one stays, so the getter still finds it.
        FakeStore store;
        store.secrets["LUMRA/email_password"] = "old";
        store.refused.insert("LUMRA/email_smtp_password");
        MoveStoredOldPassword("LUMRA");
        EXPECT_EQ(store.secrets["LUMRA/email_password"], "old");
        wxString smtp;
        // The getter finds no SMTP entry and goes on to the shared one, which is why that one may
        // be blanked only after every write has succeeded.
        EXPECT_TRUE(ReadMailPassword("LUMRA", true, smtp));
        EXPECT_EQ(smtp, "old");
    }
}
