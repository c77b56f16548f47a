// The e-mail tables: storing and forwarding e-mails with their files, the uid check per
// account, attachment sizes and the completions.
#include <gtest/gtest.h>

#include <string>

#include "app/texts.h"
#include "data/mailtables.h"
#include "data/private/statements.h"
#include "data/tablefixture.h"

namespace {

using MailTables = TableFixture;

// The day and hour fix the order of the stored rows, since all test moments lie in March 2024 with
// minutes and seconds left at 0. Moment(5, 9) is 5 March 2024, 09:00:00. Keep day within 1 to 31
// and hour within 0 to 23, as wxDateTime takes no others.
wxDateTime Moment(int day, int hour)
{
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day), wxDateTime::Mar, 2024,
                      static_cast<wxDateTime::wxDateTime_t>(hour));
}

// Goes in with an empty uid, so the duplicate check does not apply and the same subject can be
// stored twice. The subject is converted from UTF-8 because the completion test passes umlauts.
// Returns the id from AddEmail, which the caller has to check.
int StoreSent(const char* subject, int day)
{
    return AddEmail(EMAIL_FOLDER_SENT, "", "me@x.org", "you@y.org", wxString::FromUTF8(subject), "", "",
                    Moment(day, 12));
}

// ---------------------------------------------------------------------------------------------
TEST_F(MailTables, StoresForwardsAndReadsBackByteForByte)
{
    // Every byte value, zero bytes first, so nothing is cut at a NUL or mangled as text.
    std::string binary;
    for (int i = 0; i < 256; ++i)
        binary += static_cast<char>(i);
    // The explicit length is needed: built from the bare literal, the string would end at the
    // first NUL and be empty. 2 zero bytes, 3 letters and \xff make 6.
    const std::string second = std::string("\0\0PDF\xff", 6);
    const std::string inlinePart("\x89PNG\r\n\x1a\n\0\0", 10);

    const int mail = AddEmail(EMAIL_FOLDER_INBOX, "uid-1", "a@x.org", "b@y.org", "Bilder", "text", "<p>html</p>",
                              Moment(5, 9), EmailAccountId("pop.x.org", "b"));
    ASSERT_GT(mail, 0);
    const int a1 = AddAttachment(mail, "bytes.bin", binary.data(), static_cast<int64_t>(binary.size()), true, true);
    const int a2 = AddAttachment(mail, wxString::FromUTF8("Grüße.pdf"), second.data(),
                                 static_cast<int64_t>(second.size()), true, true);
    const int empty = AddAttachment(mail, "nothing", nullptr, 0, false, true);
    const int part =
        AddRelatedItem(mail, "logo.png", "logo@mail", inlinePart.data(), static_cast<int64_t>(inlinePart.size()));
    // Rising ids matter for the read below, which orders the copies by id and expects bytes.bin
    // before the PDF. The related item lives in its own table, so its id is only checked to be
    // positive.
    ASSERT_TRUE(a1 > 0 && a2 > a1 && empty > a2 && part > 0);
    // A null pointer with size 0 is stored as SQL NULL, not as an empty blob. This is the row that
    // CopyAttachments passes over.
    EXPECT_EQ(Bytes("SELECT data FROM attachments WHERE id=?", DBValue(empty)), "<null>");
    // A date of 10 characters, a space and a time of 8 make 19. Only the length is checked here,
    // not the moment itself.
    EXPECT_EQ(Text("SELECT received FROM emails WHERE id=?", DBValue(mail)).length(), 19u);

    const int forward = AddEmail(EMAIL_FOLDER_OUTBOX, "", "b@y.org", "c@z.org", "Fwd: Bilder", "", "", Moment(6, 9));
    ASSERT_GT(forward, mail);
    EXPECT_TRUE(CopyAttachments(mail, forward));

    // The row without data is not copied; the others come back whole, visible and not received.
    DBRows rs = Sql(db)->Query(
        "SELECT filename, data, visible, received FROM attachments WHERE email_id=? ORDER BY id", DBValue(forward));
    std::vector<std::pair<wxString, std::string>> copies;
    while (rs.NextRow())
    {
        int length = 0;
        const unsigned char* p = rs.GetBlob(1, length);
        // The blob is copied at once with its length: SQLite's pointer lasts only until the next
        // step of the statement, and without the length the copy would end at the first zero byte.
        copies.emplace_back(rs.GetAsString(0), std::string(reinterpret_cast<const char*>(p), length));
        EXPECT_EQ(rs.GetInt(2), 1);
        EXPECT_EQ(rs.GetInt(3), 0);
    }
    rs.Finalize();
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(copies[0].first, "bytes.bin");
    EXPECT_EQ(copies[0].second, binary);
    EXPECT_EQ(copies[1].first, wxString::FromUTF8("Grüße.pdf"));
    EXPECT_EQ(copies[1].second, second);
    // Forwarding copies and does not move: the source keeps all three rows, the one without data
    // included.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM attachments WHERE email_id=?", DBValue(mail)), 3);

    EXPECT_EQ(Bytes("SELECT data FROM related_items WHERE cid='logo@mail'"), inlinePart);

    // Forwarding an e-mail onto itself must not double its attachments.
    EXPECT_TRUE(CopyAttachments(forward, forward));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM attachments WHERE email_id=?", DBValue(forward)), 2);
}

// The checksum goes in with the row (added later, it would rewrite the blob); a copy takes the
// source's, also one filled in beside an older row.
TEST_F(MailTables, AttachmentsCarryTheirChecksumAndFlagsFromTheStart)
{
    const int mail = AddEmail(EMAIL_FOLDER_INBOX, "uid-c", "a@x.org", "b@y.org", "s", "t", "", Moment(5, 9));
    ASSERT_GT(mail, 0);
    for (const bool visible : {false, true})
        for (const bool received : {false, true})
        {
            const int id = AddAttachment(mail, "nine", "123456789", 9, visible, received);
            ASSERT_GT(id, 0);
            // All four rows hold the same nine bytes, so only the flags may differ. cbf43926 is
            // the well-known CRC-32 of "123456789", written as eight lower-case hex digits.
            EXPECT_EQ(Text("SELECT crc || '/' || visible || '/' || received FROM attachments WHERE id=?", DBValue(id)),
                      wxString::Format("cbf43926/%d/%d", static_cast<int>(visible), static_cast<int>(received)));
        }
    // The CRC-32 of no bytes is 0. It is stored as eight zeros rather than left NULL, so this row
    // does not count as one whose checksum is missing.
    EXPECT_EQ(Text("SELECT crc FROM attachments WHERE id=?",
                   DBValue(AddAttachment(mail, "none", nullptr, 0, true, true))), "00000000");

    // A row of an earlier version, its checksum filled in beside it.
    ASSERT_TRUE(Sql(db)->Run("INSERT INTO attachments (id, email_id, filename, data) VALUES(900, ?, 'old', X'61');",
                             DBValue(mail)));
    // Exactly one row is filled: the five stored through AddAttachment have their checksum
    // already, and only row 900 was inserted without one.
    EXPECT_EQ(db->FillMissingAttachmentCrcs([] { return false; }), 1);
    const int forward = AddEmail(EMAIL_FOLDER_OUTBOX, "", "b@y.org", "c@z.org", "Fwd", "", "", Moment(6, 9));
    EXPECT_TRUE(CopyAttachments(mail, forward));
    // group_concat also checks the number of copies, since a second 'old' row would add a comma
    // and another checksum. e8b7be43 is the CRC-32 of the single byte 0x61, the letter a.
    EXPECT_EQ(Text("SELECT group_concat(crc) FROM attachments WHERE email_id=? AND filename='old'", DBValue(forward)),
              "e8b7be43");
}

// POP3 uids are unique within one mailbox only: a new provider may reuse an old uid.
TEST_F(MailTables, UidIsKnownPerAccount)
{
    // Both accounts share the user name and differ only in the server, so the cases below fail if
    // the id were made from the user alone.
    const int oldProvider = EmailAccountId("pop.old.example", "jo");
    const int newProvider = EmailAccountId("pop.new.example", "jo");
    ASSERT_NE(oldProvider, newProvider);
    ASSERT_GT(AddEmail(EMAIL_FOLDER_INBOX, "17", "", "", "old 17", "", "", Moment(1, 1), oldProvider), 0);
    // A row from before accounts were recorded.
    ASSERT_EQ(Sql(db)->Update("INSERT INTO emails (folder_id, uid, account_id) VALUES(1, 'legacy', 0)"), 1);

    struct Case
    {
        const char* uid;
        int account;
        bool known;
    } cases[] = {
        {"17", oldProvider, true},
        {"17", newProvider, false},
        {"17", 0, true},               // no account given: any e-mail counts
        {"legacy", newProvider, true}, // stored without an account: counts for every account
        {"18", oldProvider, false},
        {"", oldProvider, false},
    };
    // The empty uid is never known, even though e-mails without one may be stored. Otherwise the
    // first written e-mail would block all later ones.
    for (const Case& c : cases)
        EXPECT_EQ(EmailExistsByUid(c.uid, c.account), c.known) << c.uid << " " << c.account;

    // AddEmail applies the same rule as EmailExistsByUid and answers a known uid with -1. "legacy"
    // is refused for the new provider as well, because its row has account 0.
    EXPECT_EQ(AddEmail(EMAIL_FOLDER_INBOX, "17", "", "", "again", "", "", Moment(2, 1), oldProvider), -1);
    EXPECT_EQ(AddEmail(EMAIL_FOLDER_INBOX, "legacy", "", "", "again", "", "", Moment(2, 1), newProvider), -1);
    const int fresh = AddEmail(EMAIL_FOLDER_INBOX, "17", "", "", "new 17", "", "", Moment(2, 1), newProvider);
    ASSERT_GT(fresh, 0);
    EXPECT_EQ(Int("SELECT account_id FROM emails WHERE id=?", DBValue(fresh)), newProvider);
    EXPECT_EQ(AddEmail(EMAIL_FOLDER_INBOX, "17", "", "", "3rd", "", "", Moment(2, 1), newProvider), -1);
    // Written e-mails have no uid and are never refused.
    EXPECT_GT(StoreSent("one", 1), 0);
    EXPECT_GT(StoreSent("one", 1), 0);
    // The five are "old 17", the legacy row, "new 17" and the two written e-mails. The three
    // refused calls left no row behind.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails"), 5);

    // The same account whatever the server's letter case; never the "no account" value.
    EXPECT_EQ(EmailAccountId("POP.Old.Example", "jo"), oldProvider);
    // Only the server's letter case is ignored. The user name counts exactly, so "Jo" and "jo" on
    // one server are two accounts.
    EXPECT_NE(EmailAccountId("pop.old.example", "Jo"), oldProvider);
    EXPECT_NE(EmailAccountId("", ""), 0);
}

TEST_F(MailTables, TooLargeAttachmentIsRefusedWhole)
{
    // A small blob limit stands for SQLite's real one.
    Sql(db)->GetConnection()->SetLimit(WXSQLITE_LIMIT_LENGTH, 64 * 1024 + 100);
    // SQLite's length limit covers a whole row, not just the blob, so 64 KiB of it are kept back
    // for the other columns: 65636 - 65536 = 100 bytes for the file.
    ASSERT_EQ(MaxAttachmentSize(), 100);
    const int mail = StoreSent("files", 1);
    const std::string fits(100, 'a');
    const std::string over(101, 'b');
    EXPECT_GT(AddAttachment(mail, "fits", fits.data(), 100, true, false), 0);
    EXPECT_EQ(AddAttachment(mail, "over", over.data(), 101, true, false), -1);
    // A size beyond 32 bits must not wrap to a small or negative length (the bytes are never read).
    EXPECT_EQ(AddAttachment(mail, "huge", over.data(), (int64_t{1} << 32) + 5, true, false), -1);
    EXPECT_EQ(AddAttachment(mail, "negative", over.data(), -1, true, false), -1);
    // Inline parts obey the same limit as attachments: 101 bytes are one too many.
    EXPECT_EQ(AddRelatedItem(mail, "part", "cid", over.data(), 101), -1);

    ASSERT_TRUE(testutil::WriteFile(dir.File("big.bin"), over));
    ASSERT_TRUE(testutil::WriteFile(dir.File("small.txt"), fits));
    EXPECT_EQ(AddAttachmentFromFile(mail, dir.File("big.bin"), true, false), -1);
    // Exactly one notice shows that the refusals above were silent. Only the way through a file
    // tells the user, so code calling AddAttachment directly has to look at the -1 itself.
    ASSERT_EQ(notices.messages.size(), 1u);
    EXPECT_EQ(notices.messages[0], TextOf("EMAIL_ATTACHMENT_TOO_BIG_ERROR"));
    const int small = AddAttachmentFromFile(mail, dir.File("small.txt"), true, false);
    ASSERT_GT(small, 0);
    // The row takes the bare file name, without the directory it was read from.
    EXPECT_EQ(Text("SELECT filename FROM attachments WHERE id=?", DBValue(small)), "small.txt");
    EXPECT_EQ(AddAttachmentFromFile(mail, dir.File("missing.txt"), true, false), -1);
    // Only "fits" and "small.txt" got in. A refused file leaves no row at all, not even one
    // without data.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM attachments"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM attachments WHERE length(data) > 100"), 0);
}

TEST_F(MailTables, SubjectCompletionFoldsCaseAndTakesWildcardsLiterally)
{
    // Stored oldest first; completions list the newest first.
    const char* sent[] = {"Hello re", "RE: Hello", "Ärger im Büro", "100 Punkte", "100% sicher",
                          "axb",      "a_b",       "Re: x",         "ärgerlich"};
    // sent[i] gets day i + 1, so "Hello re" is from 1 March and "ärgerlich" from 9 March. Distinct
    // days leave no ties in the newest-first order. The bound 9 must follow the length of the
    // array.
    for (int i = 0; i < 9; ++i)
        ASSERT_GT(StoreSent(sent[i], i + 1), 0);
    // This e-mail is the newest and begins with "Re:", so it would head the list for "re" if
    // received subjects were offered too.
    ASSERT_GT(AddEmail(EMAIL_FOLDER_INBOX, "u", "", "", "Re: received", "", "", Moment(20, 1)), 0);

    struct Case
    {
        const char* prefix;
        wxArrayString expected;
    } cases[] = {
        {"re", Strings({"Re: x", "RE: Hello"})},
        {"är", Strings({"ärgerlich", "Ärger im Büro"})},
        {"ÄRGER ", Strings({"Ärger im Büro"})},
        {"100%", Strings({"100% sicher"})},
        {"a_", Strings({"a_b"})},
        {"%", Strings({})},
        {"x", Strings({})},
        {"", Strings({"ärgerlich", "Re: x", "a_b", "axb", "100% sicher", "100 Punkte", "Ärger im Büro", "RE: Hello",
                      "Hello re"})},
    };
    for (const Case& c : cases)
    {
        wxArrayString out;
        // The leftover entry shows that ListSubjects empties the list before filling it, also when
        // nothing matches.
        out.Add("stale");
        EXPECT_TRUE(ListSubjects(out, wxString::FromUTF8(c.prefix)));
        EXPECT_EQ(out, c.expected) << c.prefix;
    }

    // On failure the list is emptied as well, so a caller that ignores the result shows no old
    // suggestions.
    UseClosedDatabase();
    wxArrayString out;
    out.Add("stale");
    EXPECT_FALSE(ListSubjects(out, "re"));
    EXPECT_TRUE(out.empty());
}

TEST_F(MailTables, ReceiverCompletionAddsContactsOnce)
{
    // lastused orders the list: a%b@x.de is the most recent.
    Sql(db)->Update("INSERT INTO email_receivers (email, lastused) VALUES('x@berg.de', '2024-01-01 00:00.00')");
    Sql(db)->Update(wxString::FromUTF8("INSERT INTO email_receivers (email, lastused) VALUES('Änne <aenne@x.de>', "
                                       "'2024-02-01 00:00.00')"));
    Sql(db)->Update("INSERT INTO email_receivers (email, lastused) VALUES('a%b@x.de', '2024-03-01 00:00.00')");
    // With the latest date of all, this row would head the list for the empty prefix if blank
    // addresses were not skipped.
    Sql(db)->Update("INSERT INTO email_receivers (email, lastused) VALUES('', '2030-01-01 00:00.00')");
    Sql(db)->Update("INSERT INTO contacts (firstname, lastname, email) VALUES('Anna', 'Berg', 'x@berg.de')");
    Sql(db)->Update("INSERT INTO contacts (firstname, lastname, email) VALUES('Carl', 'Dorn', 'carl@dorn.de')");
    // Without a name the contact is listed by its bare address, with no angle brackets.
    Sql(db)->Update("INSERT INTO contacts (firstname, lastname, email) VALUES('', '', 'solo@x.de')");
    Sql(db)->Update("INSERT INTO contacts (firstname, lastname, email) VALUES('No', 'Address', '')");

    struct Case
    {
        const char* prefix;
        wxArrayString expected;
    } cases[] = {
        // Contacts follow whatever the prefix; Anna Berg is listed by her bare address already.
        {"", Strings({"a%b@x.de", "Änne <aenne@x.de>", "x@berg.de", "Carl Dorn <carl@dorn.de>", "solo@x.de"})},
        {"än", Strings({"Änne <aenne@x.de>", "Anna Berg <x@berg.de>", "Carl Dorn <carl@dorn.de>", "solo@x.de"})},
        {"a%", Strings({"a%b@x.de", "Anna Berg <x@berg.de>", "Carl Dorn <carl@dorn.de>", "solo@x.de"})},
    };
    for (const Case& c : cases)
    {
        wxArrayString out;
        EXPECT_TRUE(ListReceiverAddresses(out, wxString::FromUTF8(c.prefix)));
        EXPECT_EQ(out, c.expected) << c.prefix;
    }
}

TEST_F(MailTables, TouchingAReceiverRefreshesOnlyTheExactText)
{
    ASSERT_TRUE(TouchEmailReceiver("jo@x.org"));
    // Set far back so that the next touch is visible: two touches within one second could leave
    // the same text.
    Sql(db)->Update("UPDATE email_receivers SET lastused='2000-01-01 00:00.00'");
    ASSERT_TRUE(TouchEmailReceiver("jo@x.org"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM email_receivers"), 1);
    // Comparing as text works because the stored time begins with the year.
    EXPECT_GT(Text("SELECT lastused FROM email_receivers"), "2020");
    // Letter case makes a new row here, although the completions ignore case.
    ASSERT_TRUE(TouchEmailReceiver("Jo@X.org"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM email_receivers"), 2);
}

TEST_F(MailTables, ClosedDatabaseStoresNothing)
{
    UseClosedDatabase();
    // A real byte with a valid size, so the -1 below comes from the closed database and not from
    // empty input.
    const char byte = 1;
    EXPECT_EQ(AddEmail(EMAIL_FOLDER_SENT, "", "", "", "s", "", "", Moment(1, 1)), -1);
    EXPECT_FALSE(EmailExistsByUid("1"));
    EXPECT_EQ(AddAttachment(1, "a", &byte, 1, true, false), -1);
    EXPECT_EQ(AddRelatedItem(1, "a", "c", &byte, 1), -1);
    EXPECT_EQ(AddAttachmentFromFile(1, "/etc/hostname", true, false), -1);
    wxArrayString out;
    // Unlike ListSubjects, this call returns true on a closed database, so the empty list is the
    // only sign.
    EXPECT_TRUE(ListReceiverAddresses(out, ""));
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(TouchEmailReceiver("a@b.c"));
}

} // namespace
