// The update's reply rules, its signature check and the installation identifier; the address
// rules of the remote support.
#include <gtest/gtest.h>

#include "app/autoupdate.h"
#include "app/remotesupport.h"
#include "support/signer.h"
#include "support/testutil.h"

TEST(UpdateReply, TheReplyTableDecidesTheOffer)
{
    const wxString base = "02020601";
    struct Case
    {
        // A std::string and not a char pointer, because one reply contains a zero byte. It is
        // built with its length of 15: ten characters, the zero and "junk".
        std::string reply;
        bool answered;
        UpdateOffer offer;
        bool updatePackage;
    };
    // A reply counts as answered when it has eight digits and two more characters, counted up to a
    // zero byte. The offer then depends on the version alone, and the package flag on an
    // upper-case M in the tenth place.
    const Case cases[] = {
        {"02020602 M", true, UpdateOffer::Newer, true},
        {"02020602 m", true, UpdateOffer::Newer, false}, // only an upper-case M is an update package
        {"02020602  ", true, UpdateOffer::Newer, false},
        {"02020601 M", true, UpdateOffer::None, true},   // equal is not newer
        {"02020600 M", true, UpdateOffer::None, true},   // older
        {"09090909 M", true, UpdateOffer::NoneSent, true},
        {"09090909xx", true, UpdateOffer::NoneSent, false},
        {"02020602 ", false, {}, false},                 // 9 characters
        {"02020602 M\n", false, {}, false},              // 11: a trailing line break
        {"ZZZZZZZZ M", false, {}, false},                // not digits, although "newer" as text
        {"0202060a M", false, {}, false},
        {"+2020602 M", false, {}, false},
        {std::string("02020602 M\0junk", 15), true, UpdateOffer::Newer, true}, // read up to the zero byte
        {"", false, {}, false},
        {std::string(2000, '1'), false, {}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reply.substr(0, 20));
        // A value that no reply contains, so that an output written before the reply was refused
        // would show.
        wxString version = "unchanged";
        bool updatePackage = false;
        ASSERT_EQ(ParseUpdateReply(c.reply, version, updatePackage), c.answered);
        if (!c.answered)
        {
            EXPECT_EQ(version, "unchanged") << "a failed reply leaves the outputs alone";
            continue;
        }
        EXPECT_EQ(version, wxString(c.reply.substr(0, 8)));
        EXPECT_EQ(updatePackage, c.updatePackage);
        EXPECT_EQ(EvaluateUpdateReply(version, base, false), c.offer);
    }
}

TEST(UpdateReply, BaseVersionPortableModeAndSetupName)
{
    EXPECT_EQ(UpdateBaseVersion("", "02020601"), "02020601");
    EXPECT_EQ(UpdateBaseVersion("02030000", "02020601"), "02030000") << "a last known version above the built-in";
    EXPECT_EQ(UpdateBaseVersion("02000000", "02020601"), "02020601");
    // 02020700 is above the built-in 02020601 but below the last known 02030000. The higher of the
    // two is the base, so nothing is offered.
    EXPECT_EQ(EvaluateUpdateReply("02020700", UpdateBaseVersion("02030000", "02020601"), false), UpdateOffer::None);
    EXPECT_EQ(EvaluateUpdateReply("02020700", "02020601", true), UpdateOffer::None) << "never offered when portable";
    EXPECT_EQ(UpdateSetupFileName("lumora", true), "lumora-setup-update");
    EXPECT_EQ(UpdateSetupFileName("celtrix-reha", false), "celtrix-reha-setup");
    // The blank in the identifier becomes "+" in the query.
    EXPECT_EQ(UpdateQueryUrl({"upd.example:8443", ""}, "ab cd"),
              "https://upd.example:8443/autoupdate_lumora.php?mode=1&mc=1&sessionid=ab+cd");
}

TEST(UpdateSignature, OnlyTheKeysOwnSignatureOverTheWholeFileIsAccepted)
{
    TestSigner key, other;
    const std::string setup = "#!/bin/sh\necho installing\n";
    const std::string signature = key.Sign(setup);
    EXPECT_TRUE(VerifyUpdateSignature(setup, signature, wxString(key.PublicHex())));
    // Blanks around the key and the case of its digits do not matter, so a key copied into the
    // settings with a line break still works.
    EXPECT_TRUE(VerifyUpdateSignature(setup, signature, " " + wxString(key.PublicHex()).Upper() + "\n"));

    std::string tampered = setup;
    tampered[3] ^= 1;
    EXPECT_FALSE(VerifyUpdateSignature(tampered, signature, wxString(key.PublicHex())));
    EXPECT_FALSE(VerifyUpdateSignature(setup + "x", signature, wxString(key.PublicHex())));
    EXPECT_FALSE(VerifyUpdateSignature(setup, other.Sign(setup), wxString(key.PublicHex()))) << "another key's signature";
    // The malformed inputs start here: a signature of 63 bytes instead of 64, a key two digits
    // short, one of full length ending in letters that are not hexadecimal, and no key at all.
    // Each has to be refused like a wrong signature.
    EXPECT_FALSE(VerifyUpdateSignature(setup, signature.substr(0, 63), wxString(key.PublicHex())));
    EXPECT_FALSE(VerifyUpdateSignature(setup, std::string(64, '\0'), wxString(key.PublicHex())));
    EXPECT_FALSE(VerifyUpdateSignature(setup, signature, wxString(key.PublicHex()).Left(62)));
    EXPECT_FALSE(VerifyUpdateSignature(setup, signature, wxString(key.PublicHex()).Left(62) + "zz"));
    EXPECT_FALSE(VerifyUpdateSignature(setup, signature, ""));

    testutil::TempDir dir;
    ASSERT_TRUE(testutil::WriteFile(dir.File("setup"), setup));
    ASSERT_TRUE(testutil::WriteFile(dir.File("setup.sig"), signature));
    EXPECT_TRUE(VerifySetupFile(dir.File("setup"), dir.File("setup.sig"), wxString(key.PublicHex())));
    EXPECT_FALSE(VerifySetupFile(dir.File("setup"), dir.File("missing.sig"), wxString(key.PublicHex())));
    ASSERT_EQ(symlink(dir.File("setup").fn_str(), dir.File("link").fn_str()), 0);
    // The link leads to the very file that was accepted above with the same signature, so the
    // refusal can only come from its being a link.
    EXPECT_FALSE(VerifySetupFile(dir.File("link"), dir.File("setup.sig"), wxString(key.PublicHex()))) << "links are not taken";
}

TEST(UpdateIdentifier, RandomPerInstallation)
{
    const wxString a = MakeInstallationId(), b = MakeInstallationId();
    EXPECT_TRUE(IsInstallationId(a)) << a;
    EXPECT_TRUE(IsInstallationId(b)) << b;
    EXPECT_NE(a, b);
    // An identifier is exactly 32 lower-case hexadecimal digits. The list breaks this in turn:
    // empty, 4 digits, a "g" at the end, upper case, 33 digits.
    for (const char* bad : {"", "0123", "0123456789abcdef0123456789abcdeg", "0123456789ABCDEF0123456789ABCDEF",
                            "0123456789abcdef0123456789abcdef0"})
        EXPECT_FALSE(IsInstallationId(bad)) << bad;
}

TEST(RemoteSupportAddress, HostAndPortOrNothing)
{
    struct Case
    {
        const char* address;
        bool ok;
        const char* host;
        int port;
    };
    // Both "::" and ":" separate the port, blanks around the address are dropped, and a missing
    // port becomes 5500. Ports outside 1 to 65535, or with anything but digits, refuse the whole
    // address.
    const Case cases[] = {
        {"remote.lumora-desktop.example::5500", true, "remote.lumora-desktop.example", 5500},
        {"127.0.0.1::40001", true, "127.0.0.1", 40001},
        {"helper.example:5900", true, "helper.example", 5900},
        {" helper.example ", true, "helper.example", 5500},
        {"", false, "", 0},
        {"::5500", false, "", 0},
        {"host::0", false, "", 0},
        {"host::65536", false, "", 0},
        {"host::-1", false, "", 0},
        {"host::55x", false, "", 0},
        {"-shared", false, "", 0},          // an option, not a host
        {"/tmp/hosts", false, "", 0},       // x11vnc would read a file
        {"a.example,b.example", false, "", 0}, // a list
        {"pre=x+host:5500", false, "", 0},  // a repeater prefix
        {"host name::5500", false, "", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.address);
        wxString host;
        int port = 0;
        ASSERT_EQ(ParseSupportAddress(c.address, host, port), c.ok);
        // Host and port are compared only for accepted addresses; the empty host and the 0 in the
        // refused rows are fillers and say nothing about the outputs.
        if (c.ok)
        {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        }
    }
}
