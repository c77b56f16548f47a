/*
 * Builds the whole dialog in its constructor and keeps no copy of the answer: the combo box holds
 * the text, and GetValue reads it from there. A button click ends the modal loop with the button's
 * id as ShowModal's result.
 */
#include "ui/comboboxdialog.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include "app/app.h"
#include "app/appaccess.h"
#include "app/texts.h"
#include "ui/statictext.h"

SingleComboboxDialog::SingleComboboxDialog(wxWindow* parent, const wxString& title, const wxArrayString& choices,
                                           const wxString& message, const wxString& defaultValue)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER,
               "dialog")
{
    // Set before the children are created, because they take their font from the parent at
    // creation.
    if (wxTheApp && wxGetApp().m_smallFont.IsOk())
        SetFont(wxGetApp().m_smallFont);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE,
                              "panel");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    const int textWidth = ScaledLength(300);
    sizer->Add(new qxStaticText(panel, wxID_ANY, message, wxDefaultPosition, wxSize(textWidth, -1)), 0,
               wxEXPAND | wxALL, 12);
    m_comboBox = new wxComboBox(panel, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, choices, 0,
                                wxDefaultValidator, "comboBox");
    sizer->Add(m_comboBox, 0, wxEXPAND | wxALL, 12);
    // Takes up added height, so the buttons stay at the bottom when the dialog is enlarged.
    sizer->AddStretchSpacer(1);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer(1);
    buttons->Add(new wxButton(panel, wxID_CANCEL, TextOf("CANCEL")), 0, wxEXPAND | wxALL, 4);
    auto* ok = new wxButton(panel, wxID_OK, TextOf("OK"));
    buttons->Add(ok, 0, wxEXPAND | wxALL, 4);
    ok->SetDefault();
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 12);

    // An empty default counts as none: with choices "a" and "b" the box starts with "a", not
    // blank.
    if (!defaultValue.empty())
        m_comboBox->SetValue(defaultValue);
    else if (!choices.empty())
        m_comboBox->SetValue(choices[0]);

    panel->SetSizer(sizer);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(outer);
    SetMinSize(GetSize());

    // Button events are command events and travel up from the panel to the dialog, so one handler
    // serves both buttons.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
        if (event.GetId() == wxID_OK || event.GetId() == wxID_CANCEL)
            EndModal(event.GetId());
    });
}

wxString SingleComboboxDialog::GetValue() const
{
    // Returns the text after Cancel too, so callers must check ShowModal's result first.
    return m_comboBox->GetValue();
}
