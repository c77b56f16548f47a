// What the Email screen reads and changes of the stored e-mails: the counts its buttons show,
// the trash moves all or none, and a closed database answers each call with its "nothing".
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/mailqueries.h"
#include "data/mailtables.h"
#include "data/private/statements.h"
#include "data/tablefixture.h"

namespace {

using MailQueries = TableFixture;

struct Row
{
    int folder;
    int read;
    int deleted;
};

int Add(DB& db, const Row& row)
{
    const int id = AddEmail(row.folder, "", "a@x.org", "b@y.org", "S", "T", "", wxDateTime::Now());
    EXPECT_GT(id, 0);
    EXPECT_TRUE(Sql(db).Run("UPDATE emails SET read=?, deleted=? WHERE id=?", row.read, row.deleted, id));
    return id;
}

std::vector<int> DeletedFlags(DB& db, const std::vector<int>& ids)
{
    std::vector<int> flags;
    for (int id : ids)
    {
        DBRows rs = Sql(db).Query("SELECT deleted FROM emails WHERE id=?", id);
        flags.push_back(rs.NextRow() ? rs.GetInt(0) : -1);
    }
    return flags;
}

} // namespace

TEST_F(MailQueries, CountsTakeOnlyTheirRows)
{
    // Each row differs from a counted one in one column only.
    const std::vector<Row> rows = {
        {EMAIL_FOLDER_INBOX, 0, 0},  // unread inbox
        {EMAIL_FOLDER_INBOX, 0, 0},  // unread inbox
        {EMAIL_FOLDER_INBOX, 1, 0},  // read
        {EMAIL_FOLDER_INBOX, 0, 1},  // unread but in the trash
        {EMAIL_FOLDER_SENT, 0, 0},   // unread, other folder
        {EMAIL_FOLDER_OUTBOX, 0, 0}, // outbox
        {EMAIL_FOLDER_OUTBOX, 1, 0}, // outbox, read
        {EMAIL_FOLDER_OUTBOX, 0, 1}, // outbox row in the trash
    };
    std::vector<int> ids;
    for (const Row& row : rows)
        ids.push_back(Add(*db, row));
    EXPECT_EQ(UnreadInboxCount(), 2);
    EXPECT_EQ(OutboxCount(), 2);
    EXPECT_EQ(TrashCount(), 2);
    EXPECT_EQ(OutboxMailIds(), (std::vector<int>{ids[5], ids[6]}));

    // Marking the inbox read leaves the other folders' rows unread.
    EXPECT_TRUE(MarkFolderRead(EMAIL_FOLDER_INBOX));
    EXPECT_EQ(UnreadInboxCount(), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM emails WHERE read=0 AND folder_id<>?", DBValue(EMAIL_FOLDER_INBOX)), 3);

    EXPECT_TRUE(MoveMailToSent(ids[5]));
    EXPECT_EQ(OutboxMailIds(), (std::vector<int>{ids[6]}));
}

TEST_F(MailQueries, TheTrashTakesAllSelectedMailsOrNone)
{
    std::vector<int> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(Add(*db, {EMAIL_FOLDER_INBOX, 0, 0}));
    // The last row refuses: the two before it must not stay moved.
    ASSERT_TRUE(Sql(db)->Run(wxString::Format("CREATE TRIGGER refuse BEFORE UPDATE OF deleted ON emails WHEN NEW.id=%d "
                                              "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                                              ids[2])));
    EXPECT_FALSE(SetMailsDeleted(ids, true));
    EXPECT_EQ(DeletedFlags(*db, ids), (std::vector<int>{0, 0, 0}));

    ASSERT_TRUE(Sql(db)->Run("DROP TRIGGER refuse"));
    EXPECT_TRUE(SetMailsDeleted(ids, true));
    EXPECT_EQ(DeletedFlags(*db, ids), (std::vector<int>{1, 1, 1}));
    EXPECT_TRUE(SetMailsDeleted({ids[1]}, false));
    EXPECT_EQ(DeletedFlags(*db, ids), (std::vector<int>{1, 0, 1}));
}

TEST_F(MailQueries, OneMailsTextsAndFilesComeBackAsStored)
{
    const int mail = AddEmail(EMAIL_FOLDER_INBOX, "", "Ann <a@x.org>", "b@y.org", wxString::FromUTF8("Grüße"), "text",
                              "<p>html</p>", wxDateTime::Now());
    const std::string bytes("\0PDF\xff", 5);
    const int first = AddAttachment(mail, "a.pdf", bytes.data(), static_cast<int64_t>(bytes.size()), true, true);
    const int empty = AddAttachment(mail, "empty.txt", "", 0, true, true);
    ASSERT_GT(empty, first);

    const std::optional<MailContent> stored = ReadMail(mail);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->sender, "Ann <a@x.org>");
    EXPECT_EQ(stored->subject, wxString::FromUTF8("Grüße"));
    EXPECT_EQ(stored->html, "<p>html</p>");
    EXPECT_FALSE(ReadMail(mail + 1));

    const std::vector<MailAttachmentName> names = MailAttachmentNames(mail);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].id, first);
    EXPECT_EQ(names[1].fileName, "empty.txt");
    // Only files with data go out, byte for byte.
    std::vector<MailAttachmentData> files;
    EXPECT_TRUE(MailAttachmentContents(mail, files));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].data, bytes);

    // A saved composer writes exactly its row; a row gone meanwhile is no saved e-mail.
    EXPECT_TRUE(SaveComposedMail(mail, "me@x.org", "you@y.org", "New", "Body", wxDateTime::Now()));
    EXPECT_EQ(ReadMail(mail)->subject, "New");
    DeleteUnsavedMail(mail);
    EXPECT_FALSE(ReadMail(mail));
    EXPECT_TRUE(MailAttachmentNames(mail).empty());
    EXPECT_FALSE(SaveComposedMail(mail, "me@x.org", "you@y.org", "New", "Body", wxDateTime::Now()));
}

// A page at the end is read backwards before the other ids: it must be exactly the end of the
// list, also among mails of the same moment, for every view whose query reads it so.
TEST_F(MailQueries, EachListsEndReadBackwardsIsTheEndOfItsOrder)
{
    const wxDateTime early(1, wxDateTime::Mar, 2024, 9, 0, 0), late(2, wxDateTime::Mar, 2024, 9, 0, 0);
    // Inbox and trash with runs of equal moments, their ids not in the order of the moments.
    const struct
    {
        int folder;
        int deleted;
        wxDateTime created;
    } mails[] = {{EMAIL_FOLDER_INBOX, 0, late},  {EMAIL_FOLDER_INBOX, 0, early}, {EMAIL_FOLDER_INBOX, 0, late},
                 {EMAIL_FOLDER_INBOX, 0, early}, {EMAIL_FOLDER_INBOX, 1, early}, {EMAIL_FOLDER_SENT, 1, late},
                 {EMAIL_FOLDER_INBOX, 0, late},  {EMAIL_FOLDER_INBOX, 1, late},  {EMAIL_FOLDER_INBOX, 1, early}};
    for (const auto& m : mails)
    {
        const int id = AddEmail(m.folder, "", "a@x.org", "b@y.org", "S", "Text", "", m.created);
        ASSERT_GT(id, 0);
        ASSERT_TRUE(Sql(*db).Run("UPDATE emails SET deleted=? WHERE id=?", m.deleted, id));
    }
    const struct
    {
        const char* name;
        RowListQuery rows;
        size_t listed;
    } views[] = {{"inbox", MailFolderRows(EMAIL_FOLDER_INBOX), 5},
                 {"trash", MailTrashRows(), 4},
                 {"search", MailSearchRows(EMAIL_FOLDER_INBOX, "Text"), 5}};
    for (const auto& v : views)
    {
        SCOPED_TRACE(v.name);
        const std::vector<int> all = ListedRowIds(v.rows, 0);
        ASSERT_EQ(all.size(), v.listed);
        for (size_t n = 1; n <= all.size() + 1; ++n)
        {
            const size_t last = std::min(n, all.size());
            EXPECT_EQ(LastListedRowIds(v.rows, n), std::vector<int>(all.end() - static_cast<long>(last), all.end()))
                << "the last " << n;
        }
    }
}

TEST_F(MailQueries, AClosedDatabaseGivesNothing)
{
    UseClosedDatabase();
    EXPECT_EQ(UnreadInboxCount(), -1);
    EXPECT_EQ(OutboxCount(), -1);
    EXPECT_EQ(TrashCount(), -1);
    EXPECT_EQ(TombstoneCount(), -1);
    EXPECT_TRUE(OutboxMailIds().empty());
    EXPECT_FALSE(ReadMail(1));
    EXPECT_TRUE(MailAttachmentNames(1).empty());
    std::vector<MailAttachmentData> files;
    EXPECT_FALSE(MailAttachmentContents(1, files));
    EXPECT_TRUE(MailRelatedItems(1).empty());
    EXPECT_FALSE(MarkMailRead(1));
    EXPECT_FALSE(SetMailsDeleted({1}, true));
    EXPECT_FALSE(SaveComposedMail(1, "", "", "", "", wxDateTime::Now()));
    EXPECT_FALSE(DeleteAttachment(1));
}
