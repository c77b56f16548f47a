/*
 * Builds a dialog around a list that a registered maker creates, and lets two arrow buttons move
 * its selected row. Makers are kept by name and looked up in the constructor, so registration has
 * to come before the dialog is made. Events of the buttons and the list travel up to handlers
 * bound on the dialog; a move or a new selection makes UpdateButtons work out the arrows again.
 * The order is stored only when APPLY calls SaveSortOrder.
 */
#include "ui/rearrangedialog.h"

#include <map>

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/app.h"
#include "app/texts.h"
#include "ui/bitmapbutton.h"
#include "ui/bitmapcache.h"
#include "ui/editionicon.h"
#include "ui/dbvlist.h"

namespace {

// Built on first use, so a registration made during static initialisation of another source file
// finds the map ready.
std::map<wxString, RearrangeListMaker>& Makers()
{
    static std::map<wxString, RearrangeListMaker> makers;
    return makers;
}

constexpr int kIconUp = 6366;
constexpr int kIconDown = 6367;

} // namespace

void RegisterRearrangeList(const wxString& listName, RearrangeListMaker maker)
{
    // A second maker under the same name replaces the first; an empty one removes the entry.
    if (maker)
        Makers()[listName] = std::move(maker);
    else
        Makers().erase(listName);
}

RearrangeDbTableDialog::RearrangeDbTableDialog(wxWindow* parent, const wxString& listName)
    : wxDialog(parent, wxID_ANY, wxGetApp().GetDisplayName(), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER)
{
    lumoraApp& app = wxGetApp();
    SetEditionIcon(this);
    if (app.m_smallFont.IsOk())
        SetFont(app.m_smallFont);

    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE);
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* title = new wxStaticText(panel, wxID_ANY, TextOf("CHANGE_ORDER"));
    if (app.m_largeFont.IsOk())
        title->SetFont(app.m_largeFont);
    top->Add(title, 0, wxALIGN_CENTER_VERTICAL | wxALL, 4);
    top->AddStretchSpacer();
    // Without the icon cache the buttons are handed a null bitmap.
    wxBitmap* up = gIcons32 ? gIcons32->GetBitmap(kIconUp) : nullptr;
    wxBitmap* down = gIcons32 ? gIcons32->GetBitmap(kIconDown) : nullptr;
    m_upButton = new bitmapButton(panel, wxID_UP, up, wxString(), TextOf("SORT_ITEM_UP_HELP"), 48, 48, BB_LABEL_RIGHT);
    m_downButton =
        new bitmapButton(panel, wxID_DOWN, down, wxString(), TextOf("SORT_ITEM_DOWN_HELP"), 48, 48, BB_LABEL_RIGHT);
    top->Add(m_upButton, 0, wxEXPAND | wxALL, 4);
    top->Add(m_downButton, 0, wxEXPAND | wxALL, 4);
    column->Add(top, 0, wxEXPAND);

    auto it = Makers().find(listName);
    // m_list stays null for an unknown name, and the code below copes with that.
    if (it != Makers().end())
        m_list = it->second(panel);
    // The spacer takes the list's place, which keeps CANCEL and APPLY at the bottom.
    if (m_list)
        column->Add(m_list, 1, wxEXPAND);
    else
        column->AddStretchSpacer();

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    bottom->AddStretchSpacer();
    bottom->Add(new wxButton(panel, wxID_CANCEL, TextOf("CANCEL")), 0, wxEXPAND | wxALL, 4);
    bottom->Add(new wxButton(panel, wxID_OK, TextOf("APPLY")), 0, wxEXPAND | wxALL, 4);
    column->Add(bottom, 0, wxEXPAND);
    panel->SetSizer(column);

    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(panel, 1, wxEXPAND);
    SetSizer(outer);
    SetSize(350, 550);
    wxGetApp().CenterOnMainPanel(this);

    Bind(wxEVT_BUTTON, &RearrangeDbTableDialog::OnButton, this);
    Bind(wxEVT_LISTBOX, &RearrangeDbTableDialog::OnListSelect, this);
    // Sets the arrows' first state; it needs m_list and both buttons in place.
    UpdateButtons();
}

void RearrangeDbTableDialog::OnButton(wxCommandEvent& event)
{
    switch (event.GetId())
    {
    // The dialog closes either way; wxID_OK is returned only after SaveSortOrder gave true.
    case wxID_OK:
        // Without a list there is nothing to store: the caller must not reload for nothing.
        if (m_list && m_list->SaveSortOrder())
            EndModal(wxID_OK);
        else
            EndModal(wxID_CANCEL);
        break;
    case wxID_CANCEL:
        EndModal(wxID_CANCEL);
        break;
    case wxID_UP:
        if (m_list)
            m_list->MoveSelectedUp(true);
        // The selected row may have reached an end of the list, where one arrow has to go grey.
        UpdateButtons();
        break;
    case wxID_DOWN:
        if (m_list)
            m_list->MoveSelectedDown(true);
        UpdateButtons();
        break;
    default:
        break;
    }
}

void RearrangeDbTableDialog::OnListSelect(wxCommandEvent& event)
{
    UpdateButtons();
    // Lets other handlers of the selection event run as well.
    event.Skip();
}

void RearrangeDbTableDialog::UpdateButtons()
{
    // No list counts as no selection and no rows, so both arrows are disabled. With 3 rows,
    // selection 0 allows only down, 1 allows both, and 2 only up, because 2 + 1 < 3 fails.
    const int s = m_list ? m_list->GetFirstSelection() : -1;
    const int count = m_list ? static_cast<int>(m_list->GetItemCount()) : 0;
    m_upButton->Enable(s > 0);
    m_downButton->Enable(s >= 0 && s + 1 < count);
}
