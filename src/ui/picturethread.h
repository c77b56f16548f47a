#pragma once
// Pictures the user opens (the viewer, mail attachments, a contact's photo) are decoded on a
// thread of their own ("PictureDecode"), so the window answers while a costly one decodes.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/string.h>

// Raised to cancel a decode: the result is then never delivered, and a JPEG or PNG decode in
// work ends between its rows or scans.
using PictureDecodeCancel = std::shared_ptr<std::atomic<bool>>;

// Decodes the location for a box (LoadImageFromLocationForBox: every limit of DecodePicture
// holds) and hands the picture to done on the GUI thread; an invalid picture when it was
// refused. Null when the thread could not start. The shut-down's stop of the program's threads
// ends it too.
PictureDecodeCancel DecodePictureInBackground(const wxString& location, wxSize box,
                                              std::function<void(const wxImage& image)> done);

// Decodes the picture in data under the limits for pictures from outside (the formats of web
// pictures, at most kMaxUnscaledPixels, an animation's first frame) and hands it to done on the
// GUI thread encoded as PNG; empty when it was refused. For pages whose engine would decode the
// original itself, without these limits. Null when the thread could not start.
PictureDecodeCancel EncodePictureAsPngInBackground(std::string data, std::function<void(std::string png)> done);

// As above under the given budget, for pictures the program draws itself from a document (a
// letter's pictures): one larger than maxShownPixels is scaled down on the thread to fit, so that
// the PNG the GUI thread reads again at each layout stays cheap.
struct PictureBudget;
PictureDecodeCancel EncodePictureAsPngInBackground(std::string data, const PictureBudget& budget,
                                                   long long maxShownPixels,
                                                   std::function<void(std::string png)> done);

inline void CancelPictureDecode(PictureDecodeCancel& cancel)
{
    if (cancel)
        cancel->store(true);
    cancel.reset();
}
