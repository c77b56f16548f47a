#pragma once
// The control kit's access to the built-in resources (resources/manifest.txt), by name,
// ignoring case.
#include <wx/image.h>
#include <wx/string.h>

namespace kit {

// Decoded picture of a built-in resource; an invalid image when there is none.
wxImage ResourceImage(const wxString& name);
// A built-in resource read as UTF-8 text; empty when there is none.
wxString ResourceText(const wxString& name);

} // namespace kit
