#pragma once
// The composer's receiver field: up to five rows, each an address box with the suggestions
// (receivers used before, then the contacts) and a button beside it: "+" on the first row
// shows the next hidden row, "-" on the others empties and hides its row. Receivers travel as
// one text, the addresses separated by ";". A list of more than five keeps the rest in the
// fifth row, so nothing is lost on the way through the panel.
#include <wx/arrstr.h>
#include <wx/panel.h>

class wxButton;
class wxComboBox;

class EmailReceiverControl : public wxPanel
{
public:
    EmailReceiverControl(wxWindow* parent, const wxArrayString& suggestions, bool firstRow);

    wxComboBox* GetComboBox() const { return m_comboBox; }
    wxButton* GetButton() const { return m_button; }

private:
    wxComboBox* m_comboBox = nullptr;
    wxButton* m_button = nullptr;
};

class EmailReceiversPanel : public wxPanel
{
public:
    enum { ID_ADD_ROW = 7149, ID_REMOVE_ROW = 7150, ROW_COUNT = 5 };

    explicit EmailReceiversPanel(wxWindow* parent);

    // The shown rows' entries in row order; a row holding several addresses gives each, an
    // empty row gives one empty entry.
    wxArrayString GetReceiverList() const;
    // The shown rows' texts joined with ";" (an empty row still gets its separator).
    wxString GetReceivers() const;
    // Fills the rows from a ";"-separated text, empty parts dropped; rows past the parts stay
    // as they are. Past the fifth, the parts go into the fifth row.
    void SetReceivers(const wxString& text);
    void SetReceiverList(const wxArrayString& receivers);
    // Empties and hides the row that control (its box or button) belongs to.
    void RemoveRow(wxWindow* control);

    EmailReceiverControl* GetRow(int index) const { return m_rows[index]; }
    int GetShownRowCount() const;

private:
    void OnAddRow(wxCommandEvent& event);
    void OnRemoveRow(wxCommandEvent& event);
    void Relayout();

    EmailReceiverControl* m_rows[ROW_COUNT] = {};

    wxDECLARE_EVENT_TABLE();
};
