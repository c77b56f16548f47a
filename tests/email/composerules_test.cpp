// What the composer starts a reply or a forward with, and what the user is told after a send.
#include <gtest/gtest.h>

#include "app/texts.h"
#include "email/composerules.h"
#include "email/emailsend.h"

namespace {

MailContent Mail(const char* sender, const char* receiver, const char* subject, const char* text, const char* html)
{
    return {wxString::FromUTF8(sender), wxString::FromUTF8(receiver), wxString::FromUTF8(subject),
            wxString::FromUTF8(text), wxString::FromUTF8(html)};
}

} // namespace

TEST(ComposeRules, ReplyAndForwardFields)
{
    const struct
    {
        const char* name;
        bool reply;
        MailContent source;
        const char* receiver;
        const char* subject;
        const char* quoted; // what the body holds after the intro
    } cases[] = {
        {"reply", true, Mail("Anna <anna@x.de>", "me@x.de; boss@x.de", "Hi", "Line", ""), "Anna <anna@x.de>",
         "Re: Hi", "> Line"},
        // Prefixed again, as the subject stands.
        {"reply to a reply", true, Mail("anna@x.de", "me@x.de", "Re: Hi", "T", ""), "anna@x.de", "Re: Re: Hi", "> T"},
        {"reply to HTML only", true, Mail("anna@x.de", "me@x.de", "S", "", "<html><body><p>Hallo</p></body></html>"),
         "anna@x.de", "Re: S", "> Hallo"},
        // The source's sender and receiver play no part in a forward.
        {"forward", false, Mail("anna@x.de", "me@x.de", "Report", "Body", ""), "keep@x.de", "Fw: Report", "Body"},
        {"forward of HTML only", false, Mail("anna@x.de", "me@x.de", "S", "", "<html><body>Only <b>html</b></body></html>"),
         "keep@x.de", "Fw: S", "Only html"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ComposeFields fields{"Me <me@x.de>", "keep@x.de", "", ""};
        if (c.reply)
            ApplyReply(c.source, fields);
        else
            ApplyForward(c.source, fields);
        // The sender stays the account's, never the source's receiver.
        EXPECT_EQ(fields.sender, "Me <me@x.de>");
        EXPECT_EQ(fields.receiver, c.receiver);
        EXPECT_EQ(fields.subject, c.subject);
        const wxString intro = TextOf(c.reply ? "EMAIL_REPLY_INTRO" : "EMAIL_FORWARD_INTRO");
        EXPECT_TRUE(fields.body.StartsWith(intro)) << fields.body;
        EXPECT_TRUE(fields.body.Mid(intro.length()).Contains(wxString::FromUTF8(c.quoted))) << fields.body;
    }
    // A source row that could not be read changes nothing.
    ComposeFields fields{"Me <me@x.de>", "keep@x.de", "S", "B"};
    ApplyReply(std::nullopt, fields);
    ApplyForward(std::nullopt, fields);
    EXPECT_EQ(fields.receiver, "keep@x.de");
    EXPECT_EQ(fields.subject, "S");
}

TEST(ComposeRules, ReplyQuotesEveryWrappedLine)
{
    const wxString body = MakeReplyText(wxString('w', 100) + " end\nsecond");
    const wxString quoted = body.Mid(TextOf("EMAIL_REPLY_INTRO").length());
    // Every line ends in CR LF, the last one too.
    ASSERT_TRUE(quoted.EndsWith("\r\n"));
    wxArrayString lines = wxSplit(quoted.Left(quoted.length() - 2), '\n', '\0');
    ASSERT_GE(lines.size(), 3u); // the long word, "end" and "second
    for (const wxString& line : lines)
        EXPECT_TRUE(line.StartsWith("> ")) << line;
}

TEST(ComposeRules, SuccessOnlyWhenEverythingWentOut)
{
    const wxString prefix = TextOf("EMAIL_SEND_ERROR_PREFIX") + "\n\n";
    const struct
    {
        const char* name;
        int status, error, sent, failed, total;
        wxString message;
    } cases[] = {
        {"all sent", 2, 0, 2, 0, 2, ""},
        {"1 of 2 failed", 2, 2, 1, 1, 2,
         prefix + wxString::Format(TextOf("EMAIL_SEND_NUMBER_OF_SUCCEEDED"), 1) + "\n" +
             wxString::Format(TextOf("EMAIL_SEND_NUMBER_OF_FAILED"), 1) + "\n\n"},
        {"all receivers bad", 2, 2, 0, 2, 2, prefix + TextOf("EMAIL_SEND_ERROR_RECEIPIENTS")},
        {"login", 2, 4, 0, 0, 1, prefix + TextOf("EMAIL_SEND_ERROR_LOGIN")},
        {"TLS", 2, 6, 0, 0, 1, prefix + TextOf("EMAIL_SEND_ERROR_SSL")},
        // Failed without an error code: never reported as success.
        {"status 3, code 0", 3, 0, 0, 0, 0, prefix + TextOf("EMAIL_SEND_ERROR_GENERIC")},
        {"code 0, one failed", 2, 0, 1, 1, 2,
         prefix + wxString::Format(TextOf("EMAIL_SEND_NUMBER_OF_SUCCEEDED"), 1) + "\n" +
             wxString::Format(TextOf("EMAIL_SEND_NUMBER_OF_FAILED"), 1) + "\n\n"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(SendSucceeded(c.status, c.error, c.sent, c.failed, c.total), c.message.empty()) << c.name;
        EXPECT_EQ(SendResultMessage(c.status, c.error, c.sent, c.failed, c.total), c.message) << c.name;
    }
}
