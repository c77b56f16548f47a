/*
 * Stacks three rows in one vertical sizer and leaves them without buttons, for callers to fill
 * through the getters.
 */
#include "shell/navigationpanel.h"

#include <wx/sizer.h>
#include <wx/wrapsizer.h>

navigationPanel::navigationPanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE, "panel")
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_firstRow = new wxWrapSizer(wxHORIZONTAL, wxEXTEND_LAST_ON_EACH_LINE | wxREMOVE_LEADING_SPACES);
    sizer->Add(m_firstRow, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 16);
    // This spacer and the one after the second row share the spare height equally, which pushes
    // the last row to the bottom.
    sizer->AddStretchSpacer(1);
    m_secondRow = new wxWrapSizer(wxHORIZONTAL, wxEXTEND_LAST_ON_EACH_LINE | wxREMOVE_LEADING_SPACES);
    sizer->Add(m_secondRow, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 16);
    sizer->AddStretchSpacer(1);
    m_bottomRow = new wxBoxSizer(wxHORIZONTAL);
    m_bottomRow->AddStretchSpacer(1);
    sizer->Add(m_bottomRow, 0, wxALL | wxALIGN_RIGHT, 16);
    SetSizer(sizer);
}
