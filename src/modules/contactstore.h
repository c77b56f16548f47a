#pragma once
// A contact's row in the contacts table, without windows: the twelve text fields the form
// edits, and the photo and its thumbnail, which are stored together or not at all.
#include <array>

#include <wx/image.h>
#include <wx/string.h>

class DB;

constexpr int kContactFieldCount = 12;
// The form's text columns in the order they are written.
extern const char* const kContactColumns[kContactFieldCount];
using ContactFields = std::array<wxString, kContactFieldCount>;

constexpr int kContactPhotoSize = 96;
constexpr int kContactThumbSize = 64;

struct ContactPictures
{
    wxImage photo; // 96 x 96, the picture centred on white
    wxImage thumb; // at most 64 x 64, the picture's own shape
};
// Both invalid when the source is.
ContactPictures MakeContactPictures(const wxImage& source);

struct ContactRow
{
    ContactFields fields;
    wxImage photo; // invalid when the contact has none
    wxImage thumb; // made from the photo when the stored one does not decode
};
// False when there is no such row (or the database is not open).
bool LoadContactRow(DB& db, int id, ContactRow& row);
// Writes the fields, and the pictures as PNG (both NULL without a photo); false when the
// database is closed, the statement failed or the row is gone.
bool SaveContactRow(DB& db, int id, const ContactFields& fields, const wxImage* photo, const wxImage* thumb);
// The new row's id; -1 when none could be added.
int AddContactRow(DB& db);
bool DeleteContactRow(DB& db, int id);
// No text in any column the form shows and no photo; a missing row counts as empty.
bool IsStoredContactEmpty(DB& db, int id);
