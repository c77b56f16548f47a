#pragma once
// The e-mail tables: received and written e-mails, their attachments and inline parts, and the
// receiver addresses used before. Every operation works on the calling thread's connection
// (CurrentDB()); the receive thread wraps one run in a transaction of its own.
#include <cstdint>
#include <vector>

#include <wx/arrstr.h>
#include <wx/datetime.h>
#include <wx/string.h>

enum EmailFolder
{
    EMAIL_FOLDER_INBOX = 1,
    EMAIL_FOLDER_OUTBOX = 2,
    EMAIL_FOLDER_SENT = 3,
};

// The account an e-mail was received through: a number that stays the same for the same
// server (any letter case) and login, never 0. 0 in emails.account_id marks e-mails written
// here and those received before accounts were recorded.
int EmailAccountId(const wxString& server, const wxString& login);

// Stores an e-mail (received now, unread); the new row's id, or -1 when nothing was stored.
// A non-empty uid that the account already has is refused, so a message is fetched once; an
// e-mail stored without an account counts for every account, and accountId 0 checks the uid
// against all e-mails.
int AddEmail(int folderId, const wxString& uid, const wxString& sender, const wxString& receiver,
             const wxString& subject, const wxString& contentText, const wxString& contentHtml,
             const wxDateTime& created, int accountId = 0);
// Whether the uid is known in the same sense; false for an empty uid or a failed look-up.
bool EmailExistsByUid(const wxString& uid, int accountId = 0);

// Removed uids (tombstones): emptying the trash keeps the uid of every received e-mail it
// removes, so that no later receive stores it again. Matched per account as above.
bool EmailTombstoned(const wxString& uid, int accountId);
// Forgets the account's tombstones whose uid is not in listed (the server's whole list): the
// server no longer holds those messages.
void ForgetUnlistedTombstones(int accountId, const wxArrayString& listed);
void ForgetTombstone(const wxString& uid, int accountId);
// Removes every e-mail in the trash with its attachments and inline parts, keeping a
// tombstone for each non-empty uid: one transaction on the calling thread's connection.
// False when it failed (then nothing is removed).
bool EmptyEmailTrash();

// The largest attachment the database takes; 0 when it is not open.
int64_t MaxAttachmentSize();

// Stores bytes as an attachment (a null pointer stores NULL data); the new row's id, or -1.
// Data larger than MaxAttachmentSize() is refused whole, never cut.
int AddAttachment(int emailId, const wxString& fileName, const void* data, int64_t length, bool visible,
                  bool received);
// Reads the whole location (a path or any virtual-file-system location) and stores it under
// its file name; -1 when it cannot be read or is too large (on the GUI thread the user is told
// that the file is too big).
int AddAttachmentFromFile(int emailId, const wxString& location, bool visible, bool received);
// Forwarding: copies every attachment of one e-mail that holds data to another, as visible
// and not received. Nothing happens when both are the same e-mail. False when it failed.
bool CopyAttachments(int sourceEmailId, int targetEmailId);
// An attachment as the file lists show it: its row, file name, checksum ("" while it is still
// to be filled in) and when it was stored.
struct ListedAttachment
{
    int id;
    wxString fileName;
    wxString crc;
    wxDateTime created;
};
// The visible attachments, newest first; a read that fails midway gives those read before.
std::vector<ListedAttachment> ListVisibleAttachments();
// Stores an inline part of an HTML e-mail; the new row's id, or -1.
int AddRelatedItem(int emailId, const wxString& fileName, const wxString& contentId, const void* data,
                   int64_t length);

// The subjects of sent e-mails, newest first, duplicates kept; a prefix keeps those that begin
// with it, letter case ignored in any script ("är" finds "Ärger"; "%" and "_" are plain
// characters). False and an empty list when the database is not open or the query fails.
bool ListSubjects(wxArrayString& subjects, const wxString& prefix);
// Receiver addresses used before (with a prefix: those that begin with it, matched as in
// ListSubjects), most recent first, then every contact with an address as "First Last
// <address>" unless that form or the bare address is listed already. Always true.
bool ListReceiverAddresses(wxArrayString& addresses, const wxString& prefix);
// Marks a receiver address as used now (exact text), adding it when new. Always true.
bool TouchEmailReceiver(const wxString& address);
