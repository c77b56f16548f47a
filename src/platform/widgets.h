#pragma once
// What wxWidgets does not pass on to the toolkit's own widgets on GTK: the name and role that a
// screen reader announces for a control the program draws itself.
#include <wx/string.h>

class wxWindow;

namespace platform {

enum class AccessibleRole
{
    PushButton,
    ToggleButton,
    RadioButton,
};

// Names the window's widget for assistive technology (ATK, read over AT-SPI).
void SetAccessibleName(wxWindow* window, const wxString& name, AccessibleRole role);

} // namespace platform
