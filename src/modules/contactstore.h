#pragma once
// A contact as the Contacts screen edits it, without windows: the twelve text fields of its row
// (data/contacttables.h), and the photo and its thumbnail as pictures.
#include <wx/image.h>
#include <wx/string.h>

#include "data/contacttables.h"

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
