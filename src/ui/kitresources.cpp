/*
 * Both lookups search the embedded table from the start on every call and decode the bytes afresh,
 * since nothing is cached.
 */
#include "ui/kitresources.h"

#include <wx/log.h>
#include <wx/mstream.h>

#include "embedded_resources.h"

namespace kit {

namespace {

const EmbeddedResource* Find(const wxString& name)
{
    for (const EmbeddedResource& r : EmbeddedResources())
        if (name.IsSameAs(wxString::FromUTF8(r.name), false))
            return &r;
    return nullptr;
}

} // namespace

wxImage ResourceImage(const wxString& name)
{
    const EmbeddedResource* r = Find(name);
    if (!r || r->size == 0)
        return wxImage();
    // PNG data loads only once its handler is registered; the check keeps later calls from adding
    // another.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxLogNull quiet; // a broken picture is simply absent
    wxMemoryInputStream in(r->data, r->size);
    wxImage image;
    image.LoadFile(in, wxBITMAP_TYPE_ANY);
    return image;
}

wxString ResourceText(const wxString& name)
{
    const EmbeddedResource* r = Find(name);
    if (!r)
        return wxString();
    // Passing the size means no terminating null is needed; malformed UTF-8 yields an empty
    // string.
    return wxString::FromUTF8(reinterpret_cast<const char*>(r->data), r->size);
}

} // namespace kit
