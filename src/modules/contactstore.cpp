#include "modules/contactstore.h"

#include <wx/log.h>
#include <wx/mstream.h>

#include "app/debuglog.h"
#include "data/blobs.h"
#include "data/db.h"
#include "ui/imagefit.h"

const char* const kContactColumns[kContactFieldCount] = {"firstname", "lastname", "street1", "street2",
                                                         "zip",       "city",     "country", "phone",
                                                         "mobile",    "email",    "www",     "notes"};

namespace {

bool PngBytes(const wxImage& image, wxMemoryOutputStream& out)
{
    if (!image.IsOk())
        return false;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxLogNull quiet;
    return image.SaveFile(out, wxBITMAP_TYPE_PNG) && out.GetSize() > 0;
}

wxImage DecodeBlob(wxSQLite3ResultSet& rs, const char* column)
{
    if (rs.IsNull(column))
        return wxImage();
    int length = 0;
    const unsigned char* bytes = rs.GetBlob(column, length);
    if (!bytes || length <= 0)
        return wxImage();
    std::unique_ptr<wxImage> image = ImageFromBlob(bytes, length);
    return image ? *image : wxImage();
}

} // namespace

ContactPictures MakeContactPictures(const wxImage& source)
{
    ContactPictures result;
    if (!source.IsOk())
        return result;
    result.photo = source.Copy();
    ScaleImageToFit(result.photo, kContactPhotoSize, kContactPhotoSize, true);
    result.thumb = source.Copy();
    ScaleImageToFit(result.thumb, kContactThumbSize, kContactThumbSize, false);
    return result;
}

bool LoadContactRow(DB& db, int id, ContactRow& row)
{
    if (!db.IsOpen())
        return false;
    wxSQLite3ResultSet rs = db.Query("SELECT * FROM contacts WHERE id=?", id);
    if (!rs.IsOk() || !rs.NextRow())
        return false;
    for (int i = 0; i < kContactFieldCount; ++i)
        row.fields[i] = rs.GetAsString(kContactColumns[i]);
    row.photo = DecodeBlob(rs, "picture");
    row.thumb = row.photo.IsOk() ? DecodeBlob(rs, "thumb") : wxImage();
    if (row.photo.IsOk() && !row.thumb.IsOk())
    {
        row.thumb = row.photo.Copy();
        ScaleImageToFit(row.thumb, kContactThumbSize, kContactThumbSize, false);
    }
    return true;
}

bool SaveContactRow(DB& db, int id, const ContactFields& fields, const wxImage* photo, const wxImage* thumb)
{
    wxSQLite3Database* connection = db.GetConnection();
    if (!connection)
        return false;
    // The pair is stored whole or not at all: a photo without its thumbnail would show the
    // person icon in the list while the form shows the photo.
    wxMemoryOutputStream photoPng, thumbPng;
    const bool pictures = photo && thumb && PngBytes(*photo, photoPng) && PngBytes(*thumb, thumbPng);
    try
    {
        wxSQLite3Statement statement = connection->PrepareStatement(
            "UPDATE contacts SET firstname=?, lastname=?, street1=?, street2=?, zip=?, city=?, country=?, phone=?, "
            "mobile=?, email=?, www=?, notes=?, picture=?, thumb=? WHERE id=?;");
        for (int i = 0; i < kContactFieldCount; ++i)
            statement.Bind(i + 1, fields[i]);
        if (pictures)
        {
            statement.Bind(13, static_cast<const unsigned char*>(photoPng.GetOutputStreamBuffer()->GetBufferStart()),
                           static_cast<int>(photoPng.GetSize()));
            statement.Bind(14, static_cast<const unsigned char*>(thumbPng.GetOutputStreamBuffer()->GetBufferStart()),
                           static_cast<int>(thumbPng.GetSize()));
        }
        else
        {
            statement.BindNull(13);
            statement.BindNull(14);
        }
        statement.Bind(15, id);
        return statement.ExecuteUpdate() == 1;
    }
    catch (const wxSQLite3Exception& e)
    {
        DLOG("SaveContactRow: %s", e.GetMessage());
        return false;
    }
}

int AddContactRow(DB& db)
{
    if (db.Update("INSERT INTO contacts DEFAULT VALUES") != 1)
        return -1;
    return static_cast<int>(db.GetLastRowId());
}

bool DeleteContactRow(DB& db, int id)
{
    return db.Update("DELETE FROM contacts WHERE id=?", id) >= 0 && !db.LastStatementFailed();
}

bool IsStoredContactEmpty(DB& db, int id)
{
    if (!db.IsOpen())
        return false;
    // A picture counts even when it does not decode: it is still the user's.
    wxString sql = "SELECT count(*) FROM contacts WHERE id=? AND (length(picture)>0 OR length(thumb)>0";
    for (const char* column : kContactColumns)
        sql += wxString::Format(" OR %s<>''", column);
    wxSQLite3ResultSet rs = db.Query(sql + ")", id);
    return rs.IsOk() && rs.NextRow() && rs.GetInt(0) == 0;
}
