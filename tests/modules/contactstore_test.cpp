// A contact's row without windows: every field in its own column, the photo and thumbnail
// stored together or not at all, and what counts as an empty contact.
#include <gtest/gtest.h>

#include "data/tablefixture.h"
#include "modules/contactstore.h"

namespace {

using ContactStore = TableFixture;

// Puts both the column's name and its index into the value, so two swapped columns can't compare
// equal. A column zip at index 4 would give: zip O'Brien "4" Grüße. The apostrophe and the double
// quotes would break SQL joined together from text, and the umlauts check the way through UTF-8.
ContactFields Distinct()
{
    ContactFields fields;
    for (int i = 0; i < kContactFieldCount; ++i)
        fields[i] = wxString::Format("%s O'Brien \"%d\" ", kContactColumns[i], i) + wxString::FromUTF8("Grüße");
    return fields;
}

wxImage Solid(int w, int h, unsigned char r, unsigned char g, unsigned char b)
{
    wxImage image(w, h);
    image.SetRGB(wxRect(0, 0, w, h), r, g, b);
    return image;
}

TEST_F(ContactStore, EachFieldLandsInItsOwnColumn)
{
    const int id = AddContactRow(*db);
    ASSERT_GT(id, 0);
    const ContactFields fields = Distinct();
    ASSERT_TRUE(SaveContactRow(*db, id, fields, nullptr, nullptr));
    // Spelled out instead of read from kContactColumns: Distinct() takes its names from that
    // table, so a wrong order there would otherwise agree with itself.
    const char* const expectedColumns[kContactFieldCount] = {"firstname", "lastname", "street1", "street2",
                                                             "zip",       "city",     "country", "phone",
                                                             "mobile",    "email",    "www",     "notes"};
    for (int i = 0; i < kContactFieldCount; ++i)
        EXPECT_EQ(Text(wxString::Format("SELECT %s FROM contacts WHERE id=?", expectedColumns[i]), id), fields[i]);
    EXPECT_EQ(Text("SELECT birthday || fax FROM contacts WHERE id=?", id), "") << "columns the form does not show";

    ContactRow row;
    ASSERT_TRUE(LoadContactRow(*db, id, row));
    EXPECT_EQ(row.fields, fields);
    EXPECT_FALSE(row.photo.IsOk());
}

TEST_F(ContactStore, PhotoAndThumbAreStoredTogetherOrBothNull)
{
    const int id = AddContactRow(*db);
    const ContactPictures pictures = MakeContactPictures(Solid(200, 100, 200, 0, 0));
    ASSERT_TRUE(SaveContactRow(*db, id, {}, &pictures.photo, &pictures.thumb));
    ContactRow row;
    ASSERT_TRUE(LoadContactRow(*db, id, row));
    ASSERT_TRUE(row.photo.IsOk());
    EXPECT_EQ(row.photo.GetSize(), wxSize(96, 96));
    EXPECT_EQ(row.thumb.GetSize(), wxSize(64, 32));
    EXPECT_FALSE(IsStoredContactEmpty(*db, id)) << "a photo alone is something to lose";

    // Null pointers clear the stored pictures and do not mean "leave as they are". The row held
    // both until here.
    ASSERT_TRUE(SaveContactRow(*db, id, {}, nullptr, nullptr)); // the photo was reset
    EXPECT_EQ(Bytes("SELECT picture FROM contacts WHERE id=?", id), "<null>");
    EXPECT_EQ(Bytes("SELECT thumb FROM contacts WHERE id=?", id), "<null>");
    EXPECT_TRUE(IsStoredContactEmpty(*db, id));

    // A default wxImage is not valid, so this thumbnail is a non-null pointer to nothing usable.
    // The save still succeeds but must drop the good photo too.
    const wxImage broken;
    ASSERT_TRUE(SaveContactRow(*db, id, {}, &pictures.photo, &broken));
    EXPECT_EQ(Bytes("SELECT picture FROM contacts WHERE id=?", id), "<null>") << "no photo without its thumbnail";
}

TEST_F(ContactStore, AWidePictureIsCentredOnWhite)
{
    const ContactPictures pictures = MakeContactPictures(Solid(200, 100, 0, 0, 200));
    ASSERT_EQ(pictures.photo.GetSize(), wxSize(96, 96));
    ASSERT_EQ(pictures.thumb.GetSize(), wxSize(64, 32));
    // Reads the pixel of row y in the middle column, x = 48 of 96.
    auto colour = [&](int y) {
        const wxImage& p = pictures.photo;
        return wxColour(p.GetRed(48, y), p.GetGreen(48, y), p.GetBlue(48, y));
    };
    // 200 x 100 scaled to a width of 96 is 96 x 48, which leaves (96 - 48) / 2 = 24 white rows
    // above and below. Rows 23 and 72 are the last white ones beside the picture, 24 and 71 its
    // own first and last, so a shift by one row fails.
    for (int y : {0, 23, 72, 95})
        EXPECT_EQ(colour(y), *wxWHITE) << y;
    for (int y : {24, 48, 71})
        EXPECT_EQ(colour(y), wxColour(0, 0, 200)) << y;
    EXPECT_FALSE(MakeContactPictures(wxImage()).photo.IsOk());
}

TEST_F(ContactStore, EmptyMeansNothingStored)
{
    const int id = AddContactRow(*db);
    EXPECT_TRUE(IsStoredContactEmpty(*db, id));
    for (int i = 0; i < kContactFieldCount; ++i)
    {
        // Made anew in each round, so one field alone is set and the save blanks the field of the
        // round before.
        ContactFields fields;
        fields[i] = "x";
        ASSERT_TRUE(SaveContactRow(*db, id, fields, nullptr, nullptr));
        EXPECT_FALSE(IsStoredContactEmpty(*db, id)) << kContactColumns[i];
    }
    ASSERT_TRUE(DeleteContactRow(*db, id));
    EXPECT_EQ(Count("SELECT count(*) FROM contacts"), 0);
    // A save to a deleted id has to report failure and not bring the row back.
    EXPECT_FALSE(SaveContactRow(*db, id, Distinct(), nullptr, nullptr)) << "the row is gone";
}

TEST_F(ContactStore, AClosedDatabaseChangesNothingAndSaysSo)
{
    UseClosedDatabase();
    EXPECT_EQ(AddContactRow(*db), -1);
    EXPECT_FALSE(SaveContactRow(*db, 1, Distinct(), nullptr, nullptr));
    EXPECT_FALSE(DeleteContactRow(*db, 1));
    EXPECT_FALSE(IsStoredContactEmpty(*db, 1)) << "unknown counts as something to ask about";
    ContactRow row;
    EXPECT_FALSE(LoadContactRow(*db, 1, row));
}

} // namespace
