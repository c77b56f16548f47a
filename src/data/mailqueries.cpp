/*
 * Reads and changes the stored e-mails with SQL on the calling thread's connection. The list
 * functions run nothing themselves: they hand back a RowListQuery, and MailListRowOf later turns a
 * row read for it into the texts shown. Single mails, their parts and the counts go through
 * ForEachRow, which gives each row to a lambda and folds a closed database, a failed query and an
 * unreadable row into one false. Simple changes go through RunOne; SetMailsDeleted needs a
 * transaction and SaveComposedMail the number of changed rows, so those two use the connection
 * directly.
 */
#include "data/mailqueries.h"

#include <wx/wxsqlite3.h>

#include "app/datetexts.h"
#include "data/db.h"
#include "data/mailtables.h"
#include "data/private/statements.h"
#include "data/tablesupport.h"
#include "data/transaction.h"

namespace {

// The columns MailListRowOf reads, by position.
const char* const kListRow = "SELECT id,folder_id,read,sender,receiver,subject,created FROM emails";

// The id query picks the mails and owns the bound values, while kListRow reads the columns, so a
// new list needs only another id query.
RowListQuery MailRows(const wxString& idQuery, std::vector<DBValue> params)
{
    RowListQuery rows;
    rows.table = "emails";
    rows.idQuery = idQuery;
    rows.params = std::move(params);
    // The id decides between mails of the same moment, so that the end can be read backwards.
    rows.orderBy = "created DESC, id DESC";
    // The exact reverse of orderBy; a change to one order has to be made in the other too.
    rows.endOrderBy = "created, id";
    rows.rowQuery = kListRow;
    return rows;
}

// Calls take(row) for each row of the query on the calling thread's connection; a row that
// cannot be read ends the rows there (the connection records and reports it). False when the
// database is not open, the query failed or a row could not be read.
template <typename Take>
bool ForEachRow(const char* sql, const DBValue& v1, Take take)
{
    DB* db = OpenCurrentDB();
    if (!db)
        return false;
    DBRows rs = Sql(db)->Query(sql, v1);
    while (rs.NextRow())
        take(rs);
    // An empty result and a failed query can both end without a call of take, so the answer comes
    // from the error states.
    return !rs.Failed() && !db->LastStatementFailed();
}

// The count the query gives, or -1.
int CountOf(const char* sql, const DBValue& v1 = DBValue())
{
    int count = -1;
    // A failure outranks a count the lambda has already stored; if no row came at all, the initial
    // -1 stays.
    if (!ForEachRow(sql, v1, [&](DBRows& rs) { count = rs.GetInt(0, 0); }))
        return -1;
    return count;
}

// Runs one statement on the calling thread's connection.
bool RunOne(const char* sql, const DBValue& v1 = DBValue(), const DBValue& v2 = DBValue())
{
    DB* db = OpenCurrentDB();
    return db && Sql(db)->Run(sql, v1, v2);
}

} // namespace

// ---- the list ----

RowListQuery MailFolderRows(int folderId)
{
    return MailRows("SELECT id FROM emails WHERE folder_id=? AND deleted=0", {DBValue(folderId)});
}

// The folder_id of a deleted mail is kept, so clearing the flag with SetMailsDeleted brings it
// back into the folder it came from.
RowListQuery MailTrashRows()
{
    return MailRows("SELECT id FROM emails WHERE deleted=1", {});
}

RowListQuery MailSearchRows(int folderId, const wxString& phrase)
{
    // INSTR takes the phrase literally: a % or _ in it is an ordinary character, which LIKE would
    // treat as a wildcard.
    return MailRows("SELECT id FROM emails WHERE folder_id=? AND deleted=0 AND "
                    "INSTR(sender || receiver || subject || content_text || content_html, ?)>0",
                    {DBValue(folderId), DBValue(phrase)});
}

MailListRow MailListRowOf(const ListedRow& listed)
{
    // The positions below follow the column order of kListRow and must change with it. Column 0,
    // the id, is passed over because MailListRow has no field for it.
    DBRows& rs = ColumnsOf(listed);
    MailListRow row;
    row.folderId = rs.GetInt(1, 0);
    row.read = rs.GetInt(2, 0);
    row.sender = rs.GetString(3, wxString());
    row.receiver = rs.GetString(4, wxString());
    row.subject = rs.GetString(5, wxString());
    row.created = rs.GetString(6, wxString());
    return row;
}

// ---- one e-mail ----

std::optional<MailContent> ReadMail(int id)
{
    // Stays empty unless the lambda runs, which is how a missing row and a failed read both reach
    // the caller; the result of ForEachRow is therefore not needed.
    std::optional<MailContent> mail;
    ForEachRow("SELECT sender, receiver, subject, content_text, content_html FROM emails WHERE id=?",
               DBValue(id), [&](DBRows& rs) {
                   mail = MailContent{rs.GetAsString(0), rs.GetAsString(1), rs.GetAsString(2), rs.GetAsString(3),
                                      rs.GetAsString(4)};
               });
    return mail;
}

std::optional<MailContent> ReadMail(int id, std::string& htmlUtf8)
{
    std::optional<MailContent> mail;
    // Cleared before the query, so a mail that is not found cannot leave the HTML of an earlier
    // call in the caller's string.
    htmlUtf8.clear();
    ForEachRow("SELECT sender, receiver, subject, content_text, content_html FROM emails WHERE id=?",
               DBValue(id), [&](DBRows& rs) {
                   mail = MailContent{rs.GetAsString(0), rs.GetAsString(1), rs.GetAsString(2), rs.GetAsString(3),
                                      wxString()};
                   htmlUtf8 = TextUtf8(rs, 4);
               });
    return mail;
}

// The statement has no ORDER BY, so callers must find a part by its id, name or content id and not
// by its position.
std::vector<MailRelatedItem> MailRelatedItems(int emailId)
{
    std::vector<MailRelatedItem> items;
    ForEachRow("SELECT id, filename, cid FROM related_items WHERE email_id=?", DBValue(emailId),
               [&](DBRows& rs) {
                   items.push_back({rs.GetInt(0), rs.GetString(1, wxString()), rs.GetString(2, wxString())});
               });
    return items;
}

std::vector<MailAttachmentName> MailAttachmentNames(int emailId)
{
    std::vector<MailAttachmentName> names;
    ForEachRow("SELECT id, filename FROM attachments WHERE email_id=? ORDER BY id",
               DBValue(emailId),
               [&](DBRows& rs) { names.push_back({rs.GetInt(0), rs.GetString(1, wxString())}); });
    return names;
}

// Attachments without data are skipped, so positions need not match those of MailAttachmentNames:
// of three attachments whose second is empty, that function lists three and this one gives two.
// After false, files may still hold those read before the failure.
bool MailAttachmentContents(int emailId, std::vector<MailAttachmentData>& files)
{
    files.clear();
    return ForEachRow("SELECT filename, data FROM attachments WHERE email_id=? ORDER BY id",
               DBValue(emailId), [&](DBRows& rs) {
                   int length = 0;
                   const unsigned char* bytes = rs.GetBlob(1, length);
                   if (!bytes || length <= 0)
                       return;
                   // Built from pointer and length, so zero bytes inside the file are kept and do
                   // not end the string.
                   files.push_back({rs.GetAsString(0),
                                    std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length))});
               });
}

// ---- counts ----

int UnreadInboxCount()
{
    return CountOf("SELECT COUNT(*) FROM emails WHERE folder_id=? AND read=0 AND deleted=0",
                   DBValue(EMAIL_FOLDER_INBOX));
}

int OutboxCount()
{
    return CountOf("SELECT COUNT(*) FROM emails WHERE folder_id=? AND deleted=0",
                   DBValue(EMAIL_FOLDER_OUTBOX));
}

int TrashCount()
{
    return CountOf("SELECT COUNT(*) FROM emails WHERE deleted=1");
}

int TombstoneCount()
{
    return CountOf("SELECT COUNT(*) FROM email_tombstones");
}

// The ids are a snapshot taken before the caller acts on them, so moving a mail out of the outbox
// does not disturb the walk through the list.
std::vector<int> OutboxMailIds()
{
    std::vector<int> ids;
    ForEachRow("SELECT id FROM emails WHERE folder_id=? AND deleted=0 ORDER BY id",
               DBValue(EMAIL_FOLDER_OUTBOX), [&](DBRows& rs) { ids.push_back(rs.GetInt(0)); });
    return ids;
}

// ---- changes ----

bool MarkMailRead(int id)
{
    // A read mail is not written again: the row is written whole, pictures and all.
    return RunOne("UPDATE emails SET read=1 WHERE id=? AND read IS NOT 1", DBValue(id));
}

// Deleted mails of the folder are marked as well; one taken out of the trash later comes back as
// read.
bool MarkFolderRead(int folderId)
{
    return RunOne("UPDATE emails SET read=1 WHERE folder_id=?", DBValue(folderId));
}

bool SetMailsDeleted(const std::vector<int>& ids, bool deleted)
{
    DB* db = OpenCurrentDB();
    if (!db)
        return false;
    DBTransaction transaction(db);
    bool ok = transaction.Active();
    // The first failing update ends the loop and Commit is then not reached. An empty list runs no
    // update and gives the result of Commit.
    for (size_t i = 0; ok && i < ids.size(); ++i)
        ok = Sql(db)->Run("UPDATE emails SET deleted=? WHERE id=?", DBValue(deleted ? 1 : 0), DBValue(ids[i]));
    return ok && transaction.Commit();
}

bool MoveMailToSent(int id)
{
    // Changing folder_id is enough to take the mail out of OutboxMailIds and OutboxCount, which
    // select by folder.
    return RunOne("UPDATE emails SET folder_id=? WHERE id=?", DBValue(EMAIL_FOLDER_SENT), DBValue(id));
}

bool SaveComposedMail(int id, const wxString& sender, const wxString& receiver, const wxString& subject,
                      const wxString& text, const wxDateTime& created)
{
    DB* db = OpenCurrentDB();
    if (!db)
        return false;
    // The row count is needed because an UPDATE whose id matches nothing is no SQL error: it
    // changes 0 rows, and the composer must learn that its text was not stored.
    const int changed =
        Sql(db)->Update("UPDATE emails SET sender=?, receiver=?, subject=?, content_text=?, created=? WHERE id=?",
                        DBValue(sender), DBValue(receiver), DBValue(subject), DBValue(text),
                        DBValue(FormatDateTime(created)), DBValue(id));
    return changed == 1 && !db->LastStatementFailed();
}

// With the attachments deleted first, a stop between the two statements leaves a mail without
// files, not files whose mail is gone.
void DeleteUnsavedMail(int id)
{
    RunOne("DELETE FROM attachments WHERE email_id=?", DBValue(id));
    RunOne("DELETE FROM emails WHERE id=?", DBValue(id));
}

bool DeleteAttachment(int attachmentId)
{
    return RunOne("DELETE FROM attachments WHERE id=?", DBValue(attachmentId));
}
