// The mail passwords in the real password store: the private gnome-keyring that scripts/test
// starts in the test session.
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/passwords.h"
#include "support/testutil.h"

TEST(PasswordsKeyring, RoundTripThroughTheKeyring)
{
    std::string why;
    ASSERT_TRUE(testutil::KeyringIsUnlocked(&why)) << "this test needs an unlocked keyring: " << why;
    const wxString code = wxString::Format("T%d", static_cast<int>(getpid() % 10000));
    for (const wxString& password : {wxString::FromUTF8("Pässwörd€"), wxString("plain"),
                                     wxString::FromUTF8("mit Leerzeichen und \"Zeichen\" \\ ; = 漢字"), wxString()})
    {
        SCOPED_TRACE(std::string(password.utf8_str()));
        ASSERT_TRUE(WriteCredential(code, "email_pop3_password", password)) << "is the test keyring running?";
        wxString read = "stale";
        EXPECT_TRUE(ReadCredential(code, "email_pop3_password", read));
        EXPECT_EQ(read, password);
    }
    // Replacing keeps one entry; another product's entry is separate.
    ASSERT_TRUE(WriteCredential(code, "email_smtp_password", "first"));
    ASSERT_TRUE(WriteCredential(code, "email_smtp_password", "second"));
    ASSERT_TRUE(WriteCredential(code + "X", "email_smtp_password", "other"));
    wxString read;
    EXPECT_TRUE(ReadCredential(code, "email_smtp_password", read));
    EXPECT_EQ(read, "second");

    // Stored empty, with the older shared password present: the getter takes the older one.
    ASSERT_TRUE(WriteCredential(code, "email_password", "shared"));
    EXPECT_TRUE(ReadMailPassword(code, false, read));
    EXPECT_EQ(read, "shared");
    EXPECT_TRUE(ReadCredential(code, "never_stored", read));
    EXPECT_TRUE(read.empty());
}
