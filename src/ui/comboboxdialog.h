#pragma once
// Asks for one value: a message above an editable combo box of choices, with OK and Cancel.
// The owner shows it modally; wxID_CANCEL means no value, otherwise the combo box's text is the
// answer (it may be typed and not among the choices).
#include <wx/arrstr.h>
#include <wx/dialog.h>

class wxComboBox;

class SingleComboboxDialog : public wxDialog
{
public:
    // The combo box starts with defaultValue, else the first choice, else empty.
    SingleComboboxDialog(wxWindow* parent, const wxString& title, const wxArrayString& choices,
                         const wxString& message, const wxString& defaultValue);

    wxString GetValue() const;

    wxComboBox* m_comboBox = nullptr;
};
