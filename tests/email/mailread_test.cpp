// The mail reader's decoders on small messages: base64 as real senders cut it, dates as they
// write them, and the charset of text that declares none.
#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/strconv.h>

#include "email/mailread.h"

namespace {

ReceivedMail ReadOne(const std::string& raw)
{
    ReceivedMail mail;
    EXPECT_TRUE(ReadMail(raw.data(), raw.size(), "uid", mail));
    return mail;
}

// The text in a legacy charset, as a sender's mail program wrote it.
std::string InCharset(const char* utf8, const char* charset)
{
    const wxString text = wxString::FromUTF8(utf8);
    const wxCharBuffer bytes = text.mb_str(wxCSConv(charset));
    EXPECT_GT(bytes.length(), 0u) << charset;
    return std::string(bytes.data(), bytes.length());
}

// The user's language for one scope: the reader asks GLib, which reads LANGUAGE first.
class UserLanguage
{
public:
    explicit UserLanguage(const char* language)
    {
        if (const char* before = getenv("LANGUAGE"))
            m_saved = before, m_had = true;
        setenv("LANGUAGE", language, 1);
    }
    ~UserLanguage()
    {
        if (m_had)
            setenv("LANGUAGE", m_saved.c_str(), 1);
        else
            unsetenv("LANGUAGE");
    }
    UserLanguage(const UserLanguage&) = delete;
    UserLanguage& operator=(const UserLanguage&) = delete;

private:
    std::string m_saved;
    bool m_had = false;
};

} // namespace

TEST(MailBase64, GroupsCutShortStrayCharactersAndJoinedPiecesGiveEveryByte)
{
    const struct
    {
        const char* encoded;
        const char* bytes;
    } cases[] = {
        {"dmk=", "vi"},
        {"dmk", "vi"},                 // padding left out
        {"QUJDRA", "ABCD"},            // two characters of the last group
        {"QUJDREU", "ABCDE"},          // three
        {"QUJDR", "ABC"},              // one alone carries no whole byte
        {"QUJDREVGR0hJSktM!TU5PUFFSU1RVVldYWVo", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"}, // a stray sign
        {"QQ==Qg==", "AB"},            // two pieces put together
        {"QUJD\r\nREVG\r\n", "ABCDEF"}, // lines
        // Stray signs inside a group of four, among enough base64 to be read as base64.
        {"QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVowMTIzQU!JDREVG", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123ABCDEF"},
        {"QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVowMTIzQU\xc3\xa9JDREVG", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123ABCDEF"}, // bytes beyond ASCII
        {"QUJ\r\nDREVG", "ABCDEF"},      // a line break inside a group
        {"QUI=QUJDREVG", "ABABCDEF"},    // padding inside a group, whole groups after it
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.encoded);
        const ReceivedMail body = ReadOne(std::string("Subject: s\r\nContent-Transfer-Encoding: base64\r\n\r\n") +
                                          c.encoded + "\r\n");
        EXPECT_EQ(body.text, c.bytes);
        const ReceivedMail file =
            ReadOne(std::string("Subject: s\r\nContent-Type: application/octet-stream; name=f.bin\r\n"
                                "Content-Transfer-Encoding: base64\r\n\r\n") +
                    c.encoded + "\r\n");
        ASSERT_EQ(file.attachments.size(), 1u);
        EXPECT_EQ(file.attachments[0].data, c.bytes);
        const ReceivedMail word = ReadOne(std::string("Subject: =?UTF-8?B?") + c.encoded + "?=\r\n\r\nx\r\n");
        if (!strpbrk(c.encoded, "\r\n")) // a line end ends an encoded word
        {
            EXPECT_EQ(word.subject, c.bytes);
        }
    }
}

TEST(MailDate, ThreeDigitYearsAndTwelveHourTimesAreTheTimeTheSenderMeant)
{
    const struct
    {
        const char* header;
        time_t when;
    } cases[] = {
        {"Mon, 1 Jan 2001 13:30:00 +0000", 978355800},
        {"Mon, 1 Jan 101 13:30:00 +0000", 978355800},
        {"Mon, 1 Jan 2001 1:30:00 PM +0000", 978355800},
        {"Mon, 1 Jan 2001 01:30:00PM +0000", 978355800},
        {"Mon, 1 Jan 2001 1:30 pm +0000", 978355800},
        {"Mon, 1 Jan 2001 12:05:00 AM +0000", 978307500},
        {"Mon, 1 Jan 2001 12:05:00 PM +0000", 978350700},
        {"Mon, 1 Jan 2001 11:05:00 AM -0200", 978354300},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.header);
        const ReceivedMail mail = ReadOne(std::string("Subject: s\r\nDate: ") + c.header + "\r\n\r\nx\r\n");
        EXPECT_EQ(mail.date.GetTicks(), c.when);
    }
}

// Text without a charset reads in the charset its bytes are written in, whatever the user's
// language, and a Latin text is not taken for another script.
TEST(MailCharsetGuess, UnlabelledTextReadsInTheCharsetItsBytesAreWrittenIn)
{
    const struct
    {
        const char* name;
        const char* language;
        std::string raw;
        const char* subject;
        const char* text;
    } cases[] = {
        // EUC-JP without a label, to a user who is not Japanese: Japanese, not Chinese or Cyrillic.
        {"euc-jp unlabelled", "ru_RU",
         "Subject: x\r\n\r\n" + InCharset("メールを配達できませんでした。", "EUC-JP") + "\r\n", "x",
         "メールを配達できませんでした。"},
        // Still Chinese where the bytes read as Chinese, and Latin-1 where they read as neither.
        {"gb2312 unlabelled", "de_DE", "Subject: " + InCharset("会议通知", "GB2312") + "\r\n\r\nx\r\n", "会议通知", "x"},
        {"latin-1 unlabelled", "en_US", "Subject: Gr\xfc\xdf" "e aus K\xf6ln\r\n\r\n\xe0 bient\xf4t\r\n",
         "Grüße aus Köln", "à bientôt"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const UserLanguage user(c.language);
        ReceivedMail mail = ReadOne(c.raw);
        EXPECT_EQ(mail.subject, wxString::FromUTF8(c.subject));
        EXPECT_EQ(mail.text.Trim(), wxString::FromUTF8(c.text));
    }
}
