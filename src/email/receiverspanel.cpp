/*
 * Shows a fixed set of receiver rows and turns their texts into a list or one joined text and
 * back. The rows are all created at the start and live as long as the panel; adding or removing
 * one only shows or hides it. The sizer's shown flag is the sole record of which rows count, and
 * the readers skip a row by it. When a row is shown or hidden later on, Relayout follows so that
 * the windows around the panel take up the new height.
 */
#include "email/receiverspanel.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>

#include "app/app.h"
#include "app/textconv.h"
#include "app/texts.h"
#include "ui/accessiblenames.h"
#include "data/mailtables.h"

wxBEGIN_EVENT_TABLE(EmailReceiversPanel, wxPanel)
    EVT_BUTTON(EmailReceiversPanel::ID_ADD_ROW, EmailReceiversPanel::OnAddRow)
    EVT_BUTTON(EmailReceiversPanel::ID_REMOVE_ROW, EmailReceiversPanel::OnRemoveRow)
wxEND_EVENT_TABLE()

EmailReceiverControl::EmailReceiverControl(wxWindow* parent, const wxArrayString& suggestions, bool firstRow)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel")
{
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    m_comboBox = new wxComboBox(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(100, -1), suggestions,
                                wxCB_DROPDOWN | wxTE_PROCESS_ENTER | wxWANTS_CHARS, wxDefaultValidator, "comboBox");
    sizer->Add(m_comboBox, 1, wxRIGHT, 4);
    // Its label stands beside the panel of rows, not beside the box.
    NameField(m_comboBox, AccessibleNameOfLabel(TextOf("EMAIL_RECEIVER")));
    // The "-" buttons share one id, so OnRemoveRow tells them apart by the event's object.
    m_button = new wxButton(this, firstRow ? EmailReceiversPanel::ID_ADD_ROW : EmailReceiversPanel::ID_REMOVE_ROW,
                            firstRow ? "+" : "-", wxDefaultPosition, wxGetApp().ScaleSize(wxSize(32, 24)), wxBU_EXACTFIT,
                            wxDefaultValidator, "button");
    // The theme's frame and padding around the glyph can need more than 32 x 24: a smaller
    // button draws no glyph at all. Exact fit: the size the theme needs, not a stock button's.
    const wxSize small = wxGetApp().ScaleSize(wxSize(32, 24));
    // Width and height are judged separately: unscaled, a best size of 36 x 22 gives a button of
    // 36 x 24.
    const wxSize needed = m_button->GetBestSize();
    m_button->SetMinSize(wxSize(std::max(small.x, needed.x), std::max(small.y, needed.y)));
    m_button->SetSize(m_button->GetMinSize());
    m_button->SetToolTip(TextOf(firstRow ? "EMAIL_RECEIVERS_ADD" : "EMAIL_RECEIVERS_REMOVE"));
    sizer->Add(m_button, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 2);
    SetSizer(sizer);
}

EmailReceiversPanel::EmailReceiversPanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel")
{
    // Read once: typing in a box runs no query.
    wxArrayString suggestions;
    ListReceiverAddresses(suggestions, wxString());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    for (int i = 0; i < ROW_COUNT; ++i)
    {
        m_rows[i] = new EmailReceiverControl(this, suggestions, i == 0);
        sizer->Add(m_rows[i], 0, wxEXPAND | wxBOTTOM, 2);
        if (i > 0)
            sizer->Show(m_rows[i], false);
    }
    SetSizer(sizer);
}

int EmailReceiversPanel::GetShownRowCount() const
{
    int n = 0;
    for (EmailReceiverControl* row : m_rows)
        n += GetSizer()->IsShown(row);
    return n;
}

wxArrayString EmailReceiversPanel::GetReceiverList() const
{
    wxArrayString list;
    for (EmailReceiverControl* row : m_rows)
    {
        if (!GetSizer()->IsShown(row))
            continue;
        const wxString text = row->GetComboBox()->GetValue();
        wxArrayString parts;
        // Without any parts the text itself is added, so rows holding "a;b" and nothing give three
        // entries: "a", "b" and an empty one.
        if (SplitString(text, parts, ';') == 0)
            list.Add(text);
        for (const wxString& part : parts)
            list.Add(part);
    }
    return list;
}

wxString EmailReceiversPanel::GetReceivers() const
{
    wxString joined;
    // A flag, because testing joined for emptiness would lose the separator after an empty first
    // row: "" and "b" must give ";b".
    bool first = true;
    for (EmailReceiverControl* row : m_rows)
    {
        if (!GetSizer()->IsShown(row))
            continue;
        if (!first)
            joined += ";";
        joined += row->GetComboBox()->GetValue();
        first = false;
    }
    return joined;
}

void EmailReceiversPanel::SetReceivers(const wxString& text)
{
    wxArrayString parts;
    SplitString(text, parts, ';');
    SetReceiverList(parts);
}

void EmailReceiversPanel::SetReceiverList(const wxArrayString& receivers)
{
    // Empty entries are dropped before rows are handed out, so that they use up no row: "a", "",
    // "b" fill the first two rows.
    wxArrayString parts;
    for (const wxString& receiver : receivers)
        if (!receiver.empty())
            parts.Add(receiver);
    for (size_t i = 0; i < parts.size() && i < ROW_COUNT; ++i)
    {
        // With seven receivers a to g, the first four rows get one each and the fifth gets
        // "e;f;g". GetReceiverList splits that text again.
        wxString text = parts[i];
        // The last row takes the rest: a longer list must not lose receivers.
        if (i + 1 == ROW_COUNT)
            for (size_t rest = i + 1; rest < parts.size(); ++rest)
                text += ";" + parts[rest];
        m_rows[i]->GetComboBox()->SetValue(text);
        GetSizer()->Show(m_rows[i], true);
    }
    Relayout();
}

// Finds the row by comparing pointers; a control that belongs to no row changes nothing.
void EmailReceiversPanel::RemoveRow(wxWindow* control)
{
    for (EmailReceiverControl* row : m_rows)
    {
        if (control != row->GetComboBox() && control != row->GetButton())
            continue;
        // Emptied as well as hidden, because OnAddRow shows the same row again later and it must
        // then come up blank.
        row->GetComboBox()->SetValue(wxString());
        GetSizer()->Show(row, false);
        Relayout();
        return;
    }
}

void EmailReceiversPanel::OnAddRow(wxCommandEvent&)
{
    // The first hidden row is taken, which may lie between shown ones: with rows 0 and 2 shown,
    // row 1 comes back. When all are shown, nothing happens.
    for (EmailReceiverControl* row : m_rows)
        if (!GetSizer()->IsShown(row))
        {
            GetSizer()->Show(row, true);
            Relayout();
            return;
        }
}

void EmailReceiversPanel::OnRemoveRow(wxCommandEvent& event)
{
    if (auto* button = dynamic_cast<wxButton*>(event.GetEventObject()))
        RemoveRow(button);
}

// Works from the panel outwards and includes the top-level window, where it stops, so an owner
// window behind the dialog is not laid out.
void EmailReceiversPanel::Relayout()
{
    // The header around the panel grows or shrinks with it, up to the dialog.
    for (wxWindow* window = this; window; window = window->GetParent())
    {
        window->Layout();
        if (window->IsTopLevel())
            break;
    }
}
