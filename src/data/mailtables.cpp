/*
 * Stores received and composed e-mails with their attachments and inline parts, and supplies
 * completions for subjects and receivers. A message is recognised by its uid together with an
 * account number from EmailAccountId. EmptyEmailTrash turns deleted mails into tombstones, which
 * EmailTombstoned looks up by the same rule as stored mails, until ForgetTombstone or
 * ForgetUnlistedTombstones removes them. AddEmail itself tests only the stored mails, so a caller
 * that must not bring back a removed one has to ask for the tombstone first. Data for a blob
 * column passes BlobThatFits before it is bound, and inserts report their new id through NewRowId.
 */
#include "data/mailtables.h"

#include <set>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/thread.h>

#include "app/addresses.h"
#include "app/checksum.h"
#include "app/datetexts.h"
#include "app/debuglog.h"
#include "app/fileutils.h"
#include "app/notice.h"
#include "app/texts.h"
#include "data/db.h"
#include "data/private/statements.h"
#include "data/tablesupport.h"
#include "data/transaction.h"

namespace {

// The row also holds the file name and a few short columns; they must fit beside the data.
constexpr int64_t kRowReserve = 64 * 1024;

// Uids of the account, and those stored without one, count as known.
const char* const kUidKnown = "uid=?1 AND (?2=0 OR account_id=?2 OR account_id=0)";

// The bytes as a blob parameter (NULL for a null pointer); an empty parameter when they do
// not fit into a row, or the length is negative.
DBValue BlobThatFits(const wxString& name, const void* data, int64_t length)
{
    // Tested before the length, so a null pointer is accepted whatever length comes with it.
    if (!data)
        return DBValue(nullptr, 0);
    if (length < 0 || length > MaxAttachmentSize())
    {
        DLOG("%s refused: %lld bytes do not fit into the database", name, static_cast<long long>(length));
        // The kind of this empty value is not Blob, which is how AddAttachment and AddRelatedItem
        // notice the refusal.
        return DBValue();
    }
    // The cast relies on the check above: the length is not negative and not over the limit, which
    // itself must fit an int.
    return DBValue(data, static_cast<int>(length));
}

// SQLite row ids have 64 bits. An id of 2147483648 gives -1 here, where a plain cast would yield a
// wrong number.
int RowIdAsInt(long long id)
{
    return id > 0 && id <= INT32_MAX ? static_cast<int>(id) : -1;
}

// The id of the row an Update just inserted on this connection, or -1.
int NewRowId(DB& db, int changed)
{
    // The count is tested first because SQLite keeps the id of the previous insert: after a
    // statement that inserted nothing, GetLastRowId would name some older row.
    return changed > 0 && !db.LastStatementFailed() ? RowIdAsInt(db.GetLastRowId()) : -1;
}

// The statement must hold exactly one placeholder when prefix is not empty, and none otherwise.
// failed is written only on failure, so the caller sets it to false beforehand. Rows added before
// a failure stay in out, and the caller decides whether to keep them.
void AddCompletions(DB& db, const wxString& sql, const wxString& prefix, wxArrayString& out, bool skipEmpty,
                    bool* failed)
{
    // The prefix is folded here and the column by FOLDCASE in the statement, so both sides compare
    // without regard to letter case. The % added after escaping is the one meant as a wildcard.
    DBRows rs =
        prefix.empty() ? Sql(db).Query(sql) : Sql(db).Query(sql, DBValue(LikeEscape(FoldCase(prefix)) + "%"));
    if (!rs.IsOk())
    {
        *failed = db.LastStatementFailed();
        return;
    }
    while (rs.NextRow())
    {
        const wxString text = rs.GetAsString(0);
        if (!skipEmpty || !text.empty())
            out.Add(text);
    }
    if (rs.Failed())
        *failed = true;
}

// Rows of table (a fixed name of ours) that know the uid; 0 when the look-up fails.
int CountOf(DB& db, const char* table, const wxString& uid, int accountId)
{
    // A table name cannot be bound, so it is formatted in, while the uid stays a bound value. With
    // accountId 7, rows of account 7 and of account 0 match; with accountId 0, the rows of every
    // account do.
    DBRows rs = Sql(db).Query(wxString::Format("SELECT COUNT(*) FROM %s WHERE ", table) + kUidKnown,
                              DBValue(uid), DBValue(accountId));
    return rs.IsOk() && rs.NextRow() ? rs.GetInt(0, 0) : 0;
}

} // namespace

// The number is stored in the account_id of mails and tombstones, so a change to how it is made
// would stop known uids from being recognised. The newline keeps the two parts apart: without it,
// "ab" with "c" and "a" with "bc" would give the same key.
int EmailAccountId(const wxString& server, const wxString& login)
{
    // Host names ignore letter case; logins need not.
    const wxString key = FoldCase(server) + "\n" + login;
    const wxScopedCharBuffer text = key.utf8_str();
    // The mask keeps the number within a positive int. The value 0 is reserved for "no account" in
    // kUidKnown, so a checksum of 0x80000000, masked to 0, becomes 1.
    const uint32_t crc = UpdateCrc32(text.data(), text.length(), 0) & 0x7fffffffu;
    return crc == 0 ? 1 : static_cast<int>(crc);
}

// Gives the new id, or -1 both for a failure and for a uid that is already stored. A mail with an
// empty uid is inserted without that test, as it has nothing to be recognised by.
int AddEmail(int folderId, const wxString& uid, const wxString& sender, const wxString& receiver,
             const wxString& subject, const wxString& contentText, const wxString& contentHtml,
             const wxDateTime& created, int accountId)
{
    DB* db = OpenCurrentDB();
    if (!db)
        return -1;
    // The uid test and the insert are one statement, so no other connection's insert of the
    // same message can come between them; the id is this connection's own last insert.
    static const std::string insert =
        std::string("INSERT INTO emails (uid, account_id, folder_id, sender, receiver, subject, content_text, "
                    "content_html, created, received) SELECT ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10 "
                    "WHERE ?1='' OR NOT EXISTS (SELECT 1 FROM emails WHERE ") +
        kUidKnown + ");";
    // The values are bound by position to ?1 to ?10. The uid and the account must stay the first
    // two, because kUidKnown refers to them as ?1 and ?2.
    const int changed = Sql(db)->UpdateValues(
        insert.c_str(),
        {uid, accountId, folderId, sender, receiver, subject, contentText, contentHtml, FormatDateTime(created),
         FormatNowDateTime()});
    return NewRowId(*db, changed);
}

// A look-up that fails answers false, the same as an unknown uid. AddEmail repeats the test within
// its insert, so this answer alone does not lead to a second copy.
bool EmailExistsByUid(const wxString& uid, int accountId)
{
    DB* db = OpenCurrentDB();
    if (!db || uid.empty())
        return false;
    return CountOf(*db, "emails", uid, accountId) > 0;
}

bool EmailTombstoned(const wxString& uid, int accountId)
{
    DB* db = OpenCurrentDB();
    if (!db || uid.empty())
        return false;
    return CountOf(*db, "email_tombstones", uid, accountId) > 0;
}

// The list must be the account's complete one: each tombstone of the account, or without an
// account, whose uid is not in it is dropped. An empty list therefore drops them all.
void ForgetUnlistedTombstones(int accountId, const wxArrayString& listed)
{
    DB* db = OpenCurrentDB();
    if (!db)
        return;
    std::set<wxString> onServer(listed.begin(), listed.end());
    // The ids are collected first and deleted after the loop, so the table is not changed while
    // the query is still reading it.
    std::vector<int> gone;
    DBRows rs = Sql(db)->Query("SELECT id, uid FROM email_tombstones WHERE account_id=? OR account_id=0",
                               DBValue(accountId));
    while (rs.IsOk() && rs.NextRow())
        if (!onServer.count(rs.GetAsString(1)))
            gone.push_back(rs.GetInt(0));
    for (int id : gone)
        Sql(db)->Update("DELETE FROM email_tombstones WHERE id=?", DBValue(id));
}

// Uses the same rule as the look-up, so the tombstones removed are those EmailTombstoned would
// have found, including ones stored without an account.
void ForgetTombstone(const wxString& uid, int accountId)
{
    if (DB* db = OpenCurrentDB())
        Sql(db)->Update(wxString("DELETE FROM email_tombstones WHERE ") + kUidKnown, DBValue(uid), DBValue(accountId));
}

bool EmptyEmailTrash()
{
    DB* db = OpenCurrentDB();
    DBTransaction transaction(db);
    // The order matters: tombstones are copied from the deleted mails, and attachments and inline
    // parts are found through them, so the mails go last. Any failing step ends the chain before
    // Commit. Mails without a uid leave no tombstone, since EmailTombstoned never finds an empty
    // uid.
    return transaction.Active() &&
           Sql(db)->Run("INSERT INTO email_tombstones (account_id, uid, created) SELECT account_id, uid, ? FROM emails "
                        "WHERE deleted=1 AND uid<>''",
                        DBValue(FormatNowDateTime())) &&
           Sql(db)->Run("DELETE FROM attachments WHERE email_id IN (SELECT id FROM emails WHERE deleted=1)") &&
           Sql(db)->Run("DELETE FROM related_items WHERE email_id IN (SELECT id FROM emails WHERE deleted=1)") &&
           Sql(db)->Run("DELETE FROM emails WHERE deleted=1") && transaction.Commit();
}

int64_t MaxAttachmentSize()
{
    DB* db = OpenCurrentDB();
    if (!db)
        return 0;
    const int64_t limit = db->GetValueLengthLimit();
    // With a limit of 1000000000 bytes, 999934464 remain for the data. A limit of 65536 or less
    // gives 0, and then only empty data passes.
    return limit > kRowReserve ? limit - kRowReserve : 0;
}

// A null pointer stores NULL and is no refusal. The flags travel as one number: received but not
// visible gives 2, from which the statement takes 2 & 1 = 0 for visible and (2 >> 1) & 1 = 1 for
// received.
int AddAttachment(int emailId, const wxString& fileName, const void* data, int64_t length, bool visible,
                  bool received)
{
    DB* db = OpenCurrentDB();
    if (!db)
        return -1;
    const DBValue bytes = BlobThatFits(fileName, data, length);
    if (bytes.kind != DBValue::Blob)
        return -1;
    // The checksum goes in with the row: added later, it would make SQLite rewrite the blob.
    const uint32_t crc = data && length > 0 ? UpdateCrc32(data, static_cast<size_t>(length), 0) : 0;
    // visible and received share one parameter (bits 0 and 1): Update binds at most six.
    const int changed = Sql(db)->Update("INSERT INTO attachments (email_id, filename, data, crc, visible, received, created) "
                                        "VALUES(?1, ?2, ?3, ?4, ?5 & 1, (?5 >> 1) & 1, ?6);",
                                        DBValue(emailId), DBValue(fileName), bytes,
                                        DBValue(wxString::Format("%08x", static_cast<unsigned>(crc))),
                                        DBValue((visible ? 1 : 0) | (received ? 2 : 0)), DBValue(FormatNowDateTime()));
    return NewRowId(*db, changed);
}

int AddAttachmentFromFile(int emailId, const wxString& location, bool visible, bool received)
{
    // Checked here because MaxAttachmentSize gives 0 without a database, and any file with content
    // would then be reported as too large.
    if (!OpenCurrentDB())
        return -1;
    const int64_t max = MaxAttachmentSize();
    auto refuse = [&location]() {
        DLOG("AddAttachmentFromFile: %s is too large", location);
        // The console base class: a test or tool may run without a GUI application object.
        if (wxAppConsole* app = wxAppConsole::GetInstance(); app && wxThread::IsMain())
            ShowNotice(TextOf("EMAIL_ATTACHMENT_TOO_BIG_ERROR"), app->GetAppDisplayName(), wxOK | wxICON_ERROR);
        return -1;
    };
    // Asked before reading, so a huge file is not read into memory only to be refused.
    if (GetLocationSize(location) > max)
        return refuse();
    wxMemoryBuffer buffer;
    if (!ReadLocationData(location, buffer))
        return -1;
    // The bytes actually read are measured again, since a file can grow between the size query and
    // the reading.
    if (static_cast<int64_t>(buffer.GetDataLen()) > max)
        return refuse();
    // An empty file stores empty data, not NULL.
    static const char kNothing = 0;
    // BlobThatFits turns a null pointer into NULL, so an empty buffer is replaced by the address
    // of a real byte; with a length of 0 that byte is not stored.
    const void* data = buffer.GetDataLen() ? buffer.GetData() : &kNothing;
    return AddAttachment(emailId, GetFileNameOfPath(location), data, static_cast<int64_t>(buffer.GetDataLen()),
                         visible, received);
}

// The copies become visible and not received, whatever the source rows were. Attachments without
// data are left out.
bool CopyAttachments(int sourceEmailId, int targetEmailId)
{
    DB* db = OpenCurrentDB();
    if (!db)
        return false;
    // Without this, copying a mail onto itself would double its attachments.
    if (sourceEmailId == targetEmailId)
        return true;
    // One statement: the blobs are copied inside the database, and the checksum goes along.
    Sql(db)->Update("INSERT INTO attachments (email_id, filename, data, crc, visible, received, created) "
                    "SELECT ?, filename, data, " ATTACHMENT_CRC_OF_A ", 1, 0, ? FROM attachments a "
                    "WHERE email_id=? AND data IS NOT NULL AND length(data)>0 ORDER BY id;",
                    DBValue(targetEmailId), DBValue(FormatNowDateTime()), DBValue(sourceEmailId));
    // The number of copied rows is not looked at: a source mail without attachments is a success.
    return !db->LastStatementFailed();
}

// Covers the attachments of all mails, newest first. A failed query gives an empty list, the same
// as having no attachments.
std::vector<ListedAttachment> ListVisibleAttachments()
{
    std::vector<ListedAttachment> attachments;
    DB* db = OpenCurrentDB();
    if (!db)
        return attachments;
    DBRows rs = Sql(db)->Query("SELECT id,filename," ATTACHMENT_CRC_OF_A
                               ",created FROM attachments a WHERE visible=1 ORDER BY created DESC");
    while (rs.IsOk() && rs.NextRow())
        attachments.push_back({rs.GetInt(0, -1), rs.GetString(1, wxString()), rs.GetString(2, wxString()),
                               ParseDateTime(rs.GetString(3, ""))});
    return attachments;
}

int AddRelatedItem(int emailId, const wxString& fileName, const wxString& contentId, const void* data,
                   int64_t length)
{
    DB* db = OpenCurrentDB();
    if (!db)
        return -1;
    const DBValue bytes = BlobThatFits(fileName, data, length);
    // Only data that does not fit is turned away; a null pointer counts as a blob and stores NULL.
    if (bytes.kind != DBValue::Blob)
        return -1;
    const int changed = Sql(db)->Update(
        "INSERT INTO related_items (email_id, filename, cid, data, created) VALUES(?, ?, ?, ?, ?);", DBValue(emailId),
        DBValue(fileName), DBValue(contentId), bytes,
        DBValue(FormatNowDateTime()));
    return NewRowId(*db, changed);
}

// Offers the subjects of the sent folder, newest first. Repeated and empty subjects stay in, as
// the statement has no DISTINCT and skipEmpty is false.
bool ListSubjects(wxArrayString& subjects, const wxString& prefix)
{
    subjects.clear();
    DB* db = OpenCurrentDB();
    if (!db)
        return false;
    bool failed = false;
    // The placeholder is added only with a prefix, matching the binding in AddCompletions.
    AddCompletions(*db,
                   wxString::Format("SELECT subject FROM emails WHERE folder_id=%d%s ORDER BY created DESC",
                                    static_cast<int>(EMAIL_FOLDER_SENT),
                                    prefix.empty() ? "" : " AND FOLDCASE(subject) LIKE ? ESCAPE '\\'"),
                   prefix, subjects, false, &failed);
    // Subjects read before the failure are dropped, so false always comes with an empty list.
    if (failed)
        subjects.clear();
    return !failed;
}

// Earlier receivers come first, the last used at the top, followed by contacts not yet listed.
bool ListReceiverAddresses(wxArrayString& addresses, const wxString& prefix)
{
    addresses.clear();
    DB* db = OpenCurrentDB();
    if (!db)
        return true;
    bool failed = false;
    AddCompletions(*db,
                   wxString("SELECT email FROM email_receivers") +
                       (prefix.empty() ? "" : " WHERE FOLDCASE(email) LIKE ? ESCAPE '\\'") + " ORDER BY lastused DESC",
                   prefix, addresses, true, &failed);

    DBRows rs = Sql(db)->Query("SELECT email, firstname, lastname FROM contacts");
    while (rs.IsOk() && rs.NextRow())
    {
        const wxString address = rs.GetAsString(0);
        if (address.empty())
            continue;
        const wxString form = FormatEmailAddress(address, rs.GetAsString(1), rs.GetAsString(2));
        // An earlier entry may be the bare address or the form with the name, so both are looked
        // up. The comparison respects letter case: an address that differs only in case is added
        // again.
        if (addresses.Index(address, true) == wxNOT_FOUND && addresses.Index(form, true) == wxNOT_FOUND)
            addresses.Add(form);
    }
    return true;
}

// Works on the table from which ListReceiverAddresses takes its first entries, sorted there by
// lastused.
bool TouchEmailReceiver(const wxString& address)
{
    if (DB* db = OpenCurrentDB())
        TouchLastUsed(*db, "email_receivers", "email", address);
    return true;
}
