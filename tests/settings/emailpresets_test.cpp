// The mail provider table: which row an address picks, that every row uses TLS in the way its
// ports mean, and the SSL/StartTLS boxes that exclude each other.
#include <gtest/gtest.h>

#include <set>

#include "settings/emailpresets.h"

// These tests check the lookup from a mail address to a provider row, the consistency of the
// built-in table, and the state of two exclusive checkboxes after a click. The lookup takes the
// built-in table by default or one passed in, and answers with a row index or -1. Both tables end
// with a row whose display name is null.
TEST(EmailPresets, AddressPicksTheFirstRowWhoseDomainEndsIt)
{
    // The index is looked up rather than written down, so the cases below hold wherever the row
    // stands; the suffix check proves it is the right one.
    const int webde = FindEmailPreset("x@web.de");
    ASSERT_GE(webde, 0);
    EXPECT_STREQ(gEmailPresets[webde].suffix, "@web.de");

    const struct
    {
        const char* address;
        int row; // -1: none
    } cases[] = {
        {"anna@web.de", webde},
        {"ANNA@WEB.DE", webde},
        {"Anna@Web.De", webde},
        {"anna@xweb.de", -1},      // a longer domain that merely ends the same way
        {"anna@web.de.evil.example", -1},
        {"", -1},
        {"###", -1},               // the rows without a domain are only in the menu
        {"anna@###", -1},
        {"anna@webmail.de", FindEmailPreset("x@webmail.de")},
        {"anna@mail.de", FindEmailPreset("x@mail.de")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindEmailPreset(c.address), c.row) << c.address;
    // Were both domains missing, both lookups would give -1 and the two cases above would still
    // pass; this fails then, and also if one row answered for both.
    EXPECT_NE(FindEmailPreset("x@webmail.de"), FindEmailPreset("x@mail.de"));

    // Two rows that both fit: the earlier one wins.
    const EmailProviderPreset table[] = {
        {L"first", "@a.example", "p1", 995, true, false, "s1", 465, true, false},
        {L"second", "@a.example", "p2", 995, true, false, "s2", 465, true, false},
        {L"third", "@b.example", "p3", 995, true, false, "s3", 465, true, false},
        {nullptr, "", "", 0, false, false, "", 0, false, false},
    };
    EXPECT_EQ(FindEmailPreset("me@a.example", table), 0);
    EXPECT_EQ(FindEmailPreset("me@b.example", table), 2);
    // The closing null row isn't counted: four entries give 3.
    EXPECT_EQ(CountEmailPresets(table), 3);
}

TEST(EmailPresets, EveryRowIsCompleteAndUsesTlsAsItsPortsMean)
{
    // Adding or removing a row changes this count and the index of the closing row checked at the
    // end.
    ASSERT_EQ(CountEmailPresets(), 21);
    std::set<std::string> suffixes;
    for (int i = 0; i < CountEmailPresets(); ++i)
    {
        const EmailProviderPreset& row = gEmailPresets[i];
        SCOPED_TRACE(wxString(row.displayName).ToStdString());
        EXPECT_STRNE(row.pop3Host, "");
        EXPECT_STRNE(row.smtpHost, "");
        const std::string suffix = row.suffix;
        EXPECT_TRUE(suffix == "###" || (suffix.size() > 3 && suffix[0] == '@')) << suffix;
        if (suffix != "###")
        {
            // Since the first fitting row wins, a second row with the same suffix could never be
            // picked by address. Rows with "###" may repeat, as no address picks them.
            EXPECT_TRUE(suffixes.insert(suffix).second) << "suffix twice: " << suffix;
        }
        const struct
        {
            int port;
            bool ssl, startTls;
        } servers[] = {{row.pop3Port, row.pop3Ssl, row.pop3StartTls}, {row.smtpPort, row.smtpSsl, row.smtpStartTls}};
        for (const auto& s : servers)
        {
            // On 995 and 465 TLS starts with the connection. The other ports begin in plain text
            // and switch to TLS by StartTLS, so exactly one flag must be set in either case.
            if (s.port == 995 || s.port == 465)
            {
                EXPECT_TRUE(s.ssl && !s.startTls) << s.port << " is a TLS port";
            }
            else
            {
                EXPECT_TRUE(s.port == 587 || s.port == 110 || s.port == 25) << s.port;
                EXPECT_TRUE(s.startTls && !s.ssl) << s.port << " needs StartTLS";
            }
        }
    }
    EXPECT_STREQ(gEmailPresets[0].suffix, "###");
    // This position is fixed, so a row put in before it moves it and needs a change here.
    EXPECT_STREQ(gEmailPresets[14].suffix, "###");
    EXPECT_EQ(gEmailPresets[21].displayName, nullptr);
}

TEST(EmailPresets, SslAndStartTlsNeverBothTicked)
{
    const struct
    {
        TlsChoice before;
        // True when the click was on the SSL box, false when on StartTLS; ticked is the state the
        // click gave that box.
        bool sslBox;
        bool ticked;
        TlsChoice after;
    } cases[] = {
        {{false, false}, true, true, {true, false}},
        {{false, true}, true, true, {true, false}},   // SSL unticks StartTLS
        {{true, false}, false, true, {false, true}},  // and the other way round
        {{true, false}, true, false, {false, false}}, // unticking ticks nothing
        {{false, true}, false, false, {false, false}},
        {{false, false}, false, true, {false, true}},
    };
    for (const auto& c : cases)
    {
        const TlsChoice after = AfterTlsClick(c.before, c.sslBox, c.ticked);
        EXPECT_EQ(after.ssl, c.after.ssl);
        EXPECT_EQ(after.startTls, c.after.startTls);
    }
}
