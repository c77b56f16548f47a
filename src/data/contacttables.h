#pragma once
// The contacts table: the twelve text fields the form edits, and the photo and its thumbnail as
// PNG bytes, which are stored together or not at all. Pictures are made and decoded by the
// Contacts screen (modules/contactstore.h).
#include <array>

#include <wx/buffer.h>
#include <wx/string.h>

#include "data/rowlist.h"

class DB;

constexpr int kContactFieldCount = 12;
// The form's text columns in the order they are written.
extern const char* const kContactColumns[kContactFieldCount];
using ContactFields = std::array<wxString, kContactFieldCount>;

// The contact list, in the user's order and then by name.
RowListQuery ContactRows();
// What one row of the contact list shows: "First Last" and the thumbnail's PNG bytes (empty:
// none).
struct ContactListRow
{
    wxString label;
    wxMemoryBuffer thumb;
};
// The row a list of ContactRows has read (ReadListedRow).
ContactListRow ContactListRowOf(const ListedRow& row);

struct StoredContact
{
    ContactFields fields;
    wxMemoryBuffer photo; // empty: none
    wxMemoryBuffer thumb; // empty: none
};
// False when there is no such row (or the database is not open).
bool ReadContactRow(DB& db, int id, StoredContact& contact);
// Writes the fields, and the pictures when both hold bytes (else both NULL); false when the
// database is closed, the statement failed or the row is gone.
bool WriteContactRow(DB& db, int id, const ContactFields& fields, const wxMemoryBuffer& photo,
                     const wxMemoryBuffer& thumb);
// The stored thumbnail of the contact; empty when it has none or there is no such row.
wxMemoryBuffer ReadContactThumb(int id);
// The new row's id; -1 when none could be added.
int AddContactRow(DB& db);
bool DeleteContactRow(DB& db, int id);
// No text in any column the form shows and no picture bytes (decodable or not); a missing row
// counts as empty.
bool IsStoredContactEmpty(DB& db, int id);
