#pragma once
// A module screen that is not built yet: a plain panel that names its module.
#include <wx/panel.h>

class PlaceholderPanel : public wxPanel
{
public:
    PlaceholderPanel(wxWindow* parent, const wxString& title);
};
