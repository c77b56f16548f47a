#pragma once
// What the Email screen, its composer and its send and delete runs read and write of the stored
// e-mails: the rows its list shows, one e-mail's texts and files, and the small changes (read,
// deleted, sent) the user makes. Every operation works on the calling thread's connection
// (CurrentDB()); the list's rows are read on the GUI thread.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

#include "data/rowlist.h"

// ---- the list ----

// The rows of the e-mail list, newest first: a folder's e-mails that are not deleted, the
// deleted ones of every folder (the trash), and those of a folder whose sender, receiver,
// subject, text and HTML joined together hold the phrase (letter case counts). The phrase is a
// bound value, never part of the statement.
RowListQuery MailFolderRows(int folderId);
RowListQuery MailTrashRows();
RowListQuery MailSearchRows(int folderId, const wxString& phrase);

// What one row of the list shows.
struct MailListRow
{
    int folderId = 0;
    int read = 0; // only 1 counts as read
    wxString sender;
    wxString receiver;
    wxString subject;
    wxString created;
};
// The row a list of these queries has read (ReadListedRow).
MailListRow MailListRowOf(const ListedRow& row);

// ---- one e-mail ----

struct MailContent
{
    wxString sender, receiver, subject, text, html;
};
// The e-mail's addresses, subject, text and HTML; none when it has no row or cannot be read.
// The lists below end at a row that cannot be read.
std::optional<MailContent> ReadMail(int id);
// The same with the HTML left in UTF-8 as stored, in htmlUtf8 (the content's html stays empty):
// a page that carries pictures of megabytes is not converted whole.
std::optional<MailContent> ReadMail(int id, std::string& htmlUtf8);

// The inline parts of an HTML e-mail ("related_items" rows); only their names, not their data.
struct MailRelatedItem
{
    int id = -1;
    wxString fileName;
    wxString contentId; // as stored; "<...>" around it is ignored
};
std::vector<MailRelatedItem> MailRelatedItems(int emailId);

// The attachments of an e-mail in the order they were added, by id and name.
struct MailAttachmentName
{
    int id = -1;
    wxString fileName;
};
std::vector<MailAttachmentName> MailAttachmentNames(int emailId);

// The attachments that hold data, with their bytes, in the order they were added. False when
// they could not all be read.
struct MailAttachmentData
{
    wxString fileName;
    std::string data;
};
bool MailAttachmentContents(int emailId, std::vector<MailAttachmentData>& files);

// ---- counts ----

// -1 when the count cannot be read.
int UnreadInboxCount();
int OutboxCount();
int TrashCount();
int TombstoneCount();

// The outbox's e-mails that are not deleted, oldest first; a failing read keeps those read
// before it.
std::vector<int> OutboxMailIds();

// ---- changes ----

bool MarkMailRead(int id);
// Every e-mail of the folder.
bool MarkFolderRead(int folderId);
// Moves the e-mails into the trash or out of it, all or none.
bool SetMailsDeleted(const std::vector<int>& ids, bool deleted);
// Committed at once, so that a crash after the send cannot send it again.
bool MoveMailToSent(int id);
// Stores what the composer shows into the e-mail's row; false unless exactly that row changed.
bool SaveComposedMail(int id, const wxString& sender, const wxString& receiver, const wxString& subject,
                      const wxString& text, const wxDateTime& created);
// Removes an e-mail that was never saved, its attachments first.
void DeleteUnsavedMail(int id);
bool DeleteAttachment(int attachmentId);
