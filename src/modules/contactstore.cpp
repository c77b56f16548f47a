#include "modules/contactstore.h"

#include <memory>

#include <wx/log.h>

#include "app/stringoutput.h"
#include "data/blobs.h"
#include "ui/imagefit.h"

namespace {

// Empty when the image is invalid or could not be written.
wxMemoryBuffer PngBytes(const wxImage& image)
{
    wxMemoryBuffer bytes;
    if (!image.IsOk())
        return bytes;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxLogNull quiet;
    StringOutputStream out;
    if (image.SaveFile(out, wxBITMAP_TYPE_PNG) && !out.Bytes().empty())
        bytes.AppendData(out.Bytes().data(), out.Bytes().size());
    return bytes;
}

wxImage Decode(const wxMemoryBuffer& bytes)
{
    if (bytes.IsEmpty())
        return wxImage();
    std::unique_ptr<wxImage> image = ImageFromBlob(bytes.GetData(), static_cast<int>(bytes.GetDataLen()));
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
    StoredContact stored;
    if (!ReadContactRow(db, id, stored))
        return false;
    row.fields = stored.fields;
    row.photo = Decode(stored.photo);
    row.thumb = row.photo.IsOk() ? Decode(stored.thumb) : wxImage();
    if (row.photo.IsOk() && !row.thumb.IsOk())
    {
        row.thumb = row.photo.Copy();
        ScaleImageToFit(row.thumb, kContactThumbSize, kContactThumbSize, false);
    }
    return true;
}

bool SaveContactRow(DB& db, int id, const ContactFields& fields, const wxImage* photo, const wxImage* thumb)
{
    // The pair is stored whole or not at all: a photo without its thumbnail would show the
    // person icon in the list while the form shows the photo.
    wxMemoryBuffer photoPng, thumbPng;
    if (photo && thumb)
    {
        photoPng = PngBytes(*photo);
        thumbPng = PngBytes(*thumb);
    }
    return WriteContactRow(db, id, fields, photoPng, thumbPng);
}
