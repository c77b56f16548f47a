// Real mail that senders get wrong, delivered to a real Dovecot and received by the real run:
// what is stored is what the sender wrote, every byte and every letter, for users of three
// languages.
#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/base64.h>
#include <wx/strconv.h>

#include "app/datetexts.h"
#include "data/mailtables.h"
#include "data/private/statements.h"
#include "data/tablefixture.h"
#include "email/emailreceive.h"
#include "support/dovecot.h"
#include "support/mailrun.h"

namespace {

// The text in a legacy charset, as a sender's mail program wrote it.
std::string Legacy(const char* utf8, const char* charset)
{
    // If the charset is unknown or lacks a letter, the conversion yields an empty buffer. The
    // check below reports that, as the mail would otherwise be tested without its text.
    const wxCharBuffer bytes = wxString::FromUTF8(utf8).mb_str(wxCSConv(charset));
    EXPECT_GT(bytes.length(), 0u) << charset;
    return std::string(bytes.data(), bytes.length());
}

// Base64 as some senders write it: without the padding at its end.
std::string Unpadded(const std::string& bytes)
{
    // The encoder fills the last group of four with "=". The PDF below has 41 bytes, so its 56
    // characters end in one "=", and 55 are left.
    std::string encoded(wxBase64Encode(bytes.data(), bytes.size()).utf8_str());
    while (!encoded.empty() && encoded.back() == '=')
        encoded.pop_back();
    return encoded;
}

// The bytes above 0x7f would change if the file were ever passed through a charset conversion.
const std::string kPdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj << >> endobj\n%%EOF"; // 2 bytes past a group

// One message and what must be stored for it. The uid is the name it is delivered under and the
// key by which its row is found again.
struct SentMail
{
    const char* uid;
    std::string raw;
    const char* sender;
    const char* subject;
    const char* text; // line ends as "\n", blanks around trimmed
    const char* html;
    std::vector<std::pair<std::string, std::string>> attachments; // name, bytes
    time_t date = 0;                                                 // 0: not looked at
};

std::vector<SentMail> SentMails()
{
    // Header lines end in CRLF as on the wire, and a row goes on with its own headers directly
    // after these.
    const std::string from = "From: Anna <anna@example.org>\r\nTo: bert@example.org\r\n";
    const std::string date = "Date: Tue, 03 Mar 2026 10:20:30 +0000\r\n";
    const char* anna = "Anna <anna@example.org>";
    // String literals are split after "\xdf" because the "e" behind it would be read as another
    // hex digit. In "split-name" the folds between the encoded words add no blanks; those in the
    // result come from inside the words. In "empty-html" a page with nothing but a hard space
    // counts as no HTML, so the text part has to be stored alone. The last two rows name one
    // moment: year 101 counts from 1900 and gives 2001, and 1:30 PM is 13:30, both 978355800.
    std::vector<SentMail> mails = {
        // Base64 without its padding, in a body and in a file.
        {"unpadded-body", from + "Subject: Unpadded\r\nContent-Transfer-Encoding: base64\r\n\r\ndmk\r\n", anna,
         "Unpadded", "vi", "", {}},
        {"unpadded-file",
         from + "Subject: Report\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
                "Content-Type: text/plain\r\n\r\nSee attached\r\n--b\r\nContent-Type: application/pdf\r\n"
                "Content-Disposition: attachment; filename=\"report.pdf\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
             Unpadded(kPdf) + "\r\n--b--\r\n",
         anna, "Report", "See attached", "", {{"report.pdf", kPdf}}},
        // Cyrillic without a charset, in the sender's name, the subject and the body.
        {"koi8-r",
         "From: " + Legacy("Иван Петров", "KOI8-R") + " <ivan@example.ru>\r\nSubject: " +
             Legacy("Встреча в пятницу", "KOI8-R") + "\r\n\r\n" + Legacy("Привет, Анна! Приходи завтра.", "KOI8-R") +
             "\r\n",
         "Иван Петров <ivan@example.ru>", "Встреча в пятницу", "Привет, Анна! Приходи завтра.", "", {}},
        {"windows-1251",
         "From: " + Legacy("Иван Петров", "WINDOWS-1251") + " <ivan@example.ru>\r\nSubject: " +
             Legacy("Встреча в пятницу", "WINDOWS-1251") + "\r\n\r\n" +
             Legacy("Привет, Анна! Приходи завтра.", "WINDOWS-1251") + "\r\n",
         "Иван Петров <ivan@example.ru>", "Встреча в пятницу", "Привет, Анна! Приходи завтра.", "", {}},
        // Raw UTF-8 in the subject of a message whose body is Latin-1.
        {"utf8-subject",
         from + "Subject: Caf\xc3\xa9 \xf0\x9f\x98\x80 c\xc3\xb4te\r\nContent-Type: text/plain; charset=ISO-8859-1\r\n\r\n"
                "Gr\xfc\xdf" "e\r\n",
         anna, "Café 😀 côte", "Grüße", "", {}},
        // EUC-JP labelled ISO-2022-JP, as bounces come.
        {"euc-jp",
         "From: MAILER-DAEMON@example.jp\r\nSubject: " + Legacy("配達の失敗", "EUC-JP") +
             "\r\nContent-Type: text/plain; charset=ISO-2022-JP\r\n\r\n" +
             Legacy("メールを配達できませんでした。", "EUC-JP") + "\r\n",
         "MAILER-DAEMON@example.jp", "配達の失敗", "メールを配達できませんでした。", "", {}},
        // A display name over encoded words on four lines, and one without its base64 padding.
        {"split-name",
         "From: \"=?UTF-8?B?TXlTdXJ2ZXkuY29t?=\r\n =?UTF-8?B?ICYg?=\r\n =?UTF-8?B?Q2Fyb2w=?=\r\n"
         " =?UTF-8?B?IEFkYW1z?=\" <survey@example.com>\r\nSubject: Survey\r\n\r\nBody\r\n",
         "MySurvey.com & Carol Adams <survey@example.com>", "Survey", "Body", "", {}},
        {"unpadded-name", "From: =?UTF-8?B?eHB0bw?= <xpto@example.pt>\r\nSubject: =?UTF-8?B?eHB0bw?=\r\n\r\nBody\r\n",
         "xpto <xpto@example.pt>", "xpto", "Body", "", {}},
        // Damaged structure.
        {"base64-text",
         from + "Subject: Not base64\r\nContent-Type: text/plain\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                "Hello Bert, this is plain text.\r\n",
         anna, "Not base64", "Hello Bert, this is plain text.", "", {}},
        {"html-type", from + "Subject: Odd type\r\nContent-Type: <html>\r\n\r\nHello <b>Bert</b>\r\n", anna, "Odd type",
         "Hello <b>Bert</b>", "", {}},
        {"two-types",
         from + "Subject: Two types\r\nContent-Type: multipart/alternative; boundary=\"b\"\r\n"
                "Content-Type: text/plain\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\nThe text\r\n--b--\r\n",
         anna, "Two types", "The text", "", {}},
        {"unindented-boundary",
         from + "Subject: Unindented\r\nContent-Type: multipart/alternative;\r\nboundary=\"b\"\r\n\r\n--b\r\n"
                "Content-Type: text/plain\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\nA long line=\r\n"
                " folded\r\n--b--\r\n",
         anna, "Unindented", "A long line folded", "", {}},
        {"empty-html",
         from + "Subject: Empty HTML\r\nContent-Type: multipart/alternative; boundary=\"b\"\r\n\r\n--b\r\n"
                "Content-Type: text/plain\r\n\r\nThe whole text\r\n--b\r\nContent-Type: text/html\r\n\r\n"
                "<html><head><title>Note</title></head><body>&nbsp;</body></html>\r\n--b--\r\n",
         anna, "Empty HTML", "The whole text", "", {}},
        // An empty inline text that its mail program named is nothing; an empty file sent as one is.
        {"empty-parts",
         from + "Subject: Empty parts\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
                "Content-Type: text/plain\r\n\r\nBody\r\n--b\r\nContent-Type: text/html; name=\"file.html\"\r\n"
                "Content-Disposition: inline; filename=\"file.html\"\r\n\r\n\r\n--b\r\n"
                "Content-Type: application/octet-stream; name=\"empty.dat\"\r\n"
                "Content-Disposition: attachment; filename=\"empty.dat\"\r\n\r\n\r\n--b--\r\n",
         anna, "Empty parts", "Body", "", {{"empty.dat", ""}}},
        // Dates.
        {"year-101", from + "Subject: Old\r\nDate: Mon, 1 Jan 101 13:30:00 +0000\r\n\r\nBody\r\n", anna, "Old", "Body",
         "", {}, 978355800},
        {"pm", from + "Subject: Afternoon\r\nDate: Mon, 1 Jan 2001 1:30:00 PM +0000\r\n\r\nBody\r\n", anna, "Afternoon",
         "Body", "", {}, 978355800},
    };
    // Gives the fixed date to the mails that bring none of their own. The search wants a line end
    // before "Date:", so a row's own date must not be its very first header. Putting the line in
    // front is fine because the order of these headers carries no meaning.
    for (SentMail& mail : mails)
        if (mail.raw.find("\r\nDate:") == std::string::npos)
            mail.raw = date + mail.raw;
    return mails;
}

// Adds nothing to TableFixture and only gives the test a suite name of its own.
struct MailAsSent : TableFixture
{
};

} // namespace

// The expected values are the same for all three languages: the user's language may help in
// guessing a charset, but it must not change what is read.
TEST_F(MailAsSent, EveryByteAndLetterIsStoredAsTheSenderWroteItForEveryLanguage)
{
    const std::vector<SentMail> mails = SentMails();
    testutil::Dovecot server(false);
    ASSERT_TRUE(server.Running()) << server.Log();
    // Delivered once for all the languages. Each pass must find every mail again, so a run has to
    // leave them on the server.
    for (const SentMail& mail : mails)
        server.Deliver(mail.uid, mail.raw, false);
    server.Own();
    // Taken after the server is up, since it needs the port, and used unchanged by all three runs.
    const Pop3Snapshot snapshot = testutil::DovecotSnapshot(server.Port(), dir.File("spool"));

    const char* before = getenv("LANGUAGE");
    // Copied because setenv() may invalidate the pointer that getenv() returned. Later on the
    // pointer is only tested for null, to tell an unset variable from an empty one.
    const std::string saved = before ? before : "";
    for (const char* language : {"ru_RU", "de_DE", "en_US"})
    {
        SCOPED_TRACE(language);
        // With the tables emptied, the next run takes the same uids for new mail. Attachments go
        // first, as they refer to the mails through email_id.
        ASSERT_TRUE(Sql(db)->Run("DELETE FROM attachments"));
        ASSERT_TRUE(Sql(db)->Run("DELETE FROM emails"));
        // Set before the receive thread starts: changing the environment while another thread
        // reads it is not allowed.
        setenv("LANGUAGE", language, 1);
        // A new status for each language, so the count checked below belongs to this run alone.
        EmailThreadStatus status;
        ASSERT_EQ(testutil::RunMailThread<EmailReceiveThread>(status, snapshot, "EmailReceiveThread"), 2)
            << server.Log();
        // Fails if a mail is left out or if the earlier pass still makes some count as known.
        EXPECT_EQ(status.newMailCount.load(), static_cast<int>(mails.size()));
        for (const SentMail& mail : mails)
        {
            SCOPED_TRACE(mail.uid);
            DBRows rs = Sql(db)->Query("SELECT id, sender, subject, content_text, content_html, created FROM emails WHERE uid=?",
                                       DBValue(mail.uid));
            // Must end the test, because the checks that follow read from this row.
            ASSERT_TRUE(rs.IsOk() && rs.NextRow());
            const int id = rs.GetInt(0);
            EXPECT_EQ(rs.GetAsString(1), wxString::FromUTF8(mail.sender));
            EXPECT_EQ(rs.GetAsString(2), wxString::FromUTF8(mail.subject));
            wxString text = rs.GetAsString(3);
            // The table writes its expected texts with "\n" alone.
            text.Replace("\r\n", "\n");
            // Trim() works on the string itself and returns it, so the calls chain: the first
            // takes the blanks at the end, the second those at the start. The line end closing
            // each body is thus not compared.
            EXPECT_EQ(text.Trim().Trim(false), wxString::FromUTF8(mail.text));
            EXPECT_EQ(rs.GetAsString(4).Trim(), wxString::FromUTF8(mail.html));
            // Only rows with a date of their own are checked. The expected moment goes through the
            // same formatter as the stored text, which keeps the check independent of the
            // machine's time zone.
            if (mail.date)
            {
                EXPECT_EQ(rs.GetAsString(5), FormatDateTime(wxDateTime(mail.date)));
            }
            // The loop below looks only for expected names, so this count is what notices an extra
            // file. For "empty-parts" it must be 1: the empty "file.html" is not stored,
            // "empty.dat" is.
            EXPECT_EQ(Count("SELECT COUNT(*) FROM attachments WHERE email_id=?", DBValue(id)),
                      static_cast<int>(mail.attachments.size()));
            for (const auto& [name, bytes] : mail.attachments)
            {
                DBRows file = Sql(db)->Query("SELECT data FROM attachments WHERE email_id=? AND filename=?", DBValue(id),
                                             DBValue(wxString::FromUTF8(name)));
                // The name is part of the query, so a file stored under a wrongly decoded name
                // fails here.
                ASSERT_TRUE(file.IsOk() && file.NextRow()) << name;
                int length = 0;
                // An empty file may come back as NULL. The blob is then not fetched, and the null
                // pointer is read as an empty string below.
                const unsigned char* data = file.IsNull(0) ? nullptr : file.GetBlob(0, length);
                // Built from pointer and length, because a file's bytes may contain zeros that
                // would end a C string early.
                EXPECT_EQ(data ? std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(length)) : "",
                          bytes)
                    << name;
            }
        }
    }
    // Puts the variable back for the tests that follow in this process. Unset and empty are kept
    // apart, hence the two branches.
    if (before)
        setenv("LANGUAGE", saved.c_str(), 1);
    else
        unsetenv("LANGUAGE");
}
