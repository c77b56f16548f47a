/*
 * Shows the given title in a label at twice the font size, centred both ways on white, and uses it
 * as the window's name too.
 */
#include "ui/placeholderpanel.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

PlaceholderPanel::PlaceholderPanel(wxWindow* parent, const wxString& title)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, title)
{
    SetBackgroundColour(*wxWHITE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* label = new wxStaticText(this, wxID_ANY, title);
    label->SetFont(label->GetFont().Scaled(2.0));
    sizer->AddStretchSpacer();
    sizer->Add(label, 0, wxALIGN_CENTER);
    sizer->AddStretchSpacer();
    SetSizer(sizer);
}
