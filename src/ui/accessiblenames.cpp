/*
 * Gives fields and sign buttons the names a screen reader reads. An event filter, installed once,
 * sees each top-level window as it shows and walks its children, pairing a label with the field
 * right behind it among its siblings. The toolkit's print preview gets its own walk first. Names
 * found in place are kept, so a window shown again, or named by hand before, is not renamed.
 */
#include "ui/accessiblenames.h"

#include <wx/anybutton.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/control.h>
#include <wx/eventfilter.h>
#include <wx/pickerbase.h>
#include <wx/print.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include "platform/widgets.h"

wxString AccessibleNameOfLabel(const wxString& labelText)
{
    // "&Port :" becomes "Port :", then "Port " and at last "Port"; trimming inside the loop also
    // gets rid of a second colon behind a space.
    wxString name = wxControl::RemoveMnemonics(labelText);
    name.Trim(true).Trim(false);
    while (name.EndsWith(":"))
    {
        name.RemoveLast();
        name.Trim(true);
    }
    return name;
}

// Empty text counts as signs too, so a button without text takes its tooltip; a single letter or
// digit is enough to make it false.
bool IsSignOnly(const wxString& text)
{
    for (const wxUniChar c : text)
        if (wxIsalnum(c))
            return false;
    return true;
}

void NameField(wxWindow* field, const wxString& name, wxWindow* label)
{
    if (auto* picker = dynamic_cast<wxPickerBase*>(field))
    {
        // The typed path is the field; the picker's button keeps its own text.
        if (picker->GetTextCtrl())
            platform::SetAccessibleName(picker->GetTextCtrl(), name, label);
        return;
    }
    platform::SetAccessibleName(field, name, label);
}

namespace {

// A check box without text of its own ("SSL:" stands before it) counts as a field.
bool IsField(const wxWindow* window)
{
    if (auto* box = dynamic_cast<const wxCheckBox*>(window))
        return box->GetLabelText().empty();
    return dynamic_cast<const wxTextCtrl*>(window) || dynamic_cast<const wxComboBox*>(window) ||
           dynamic_cast<const wxChoice*>(window) || dynamic_cast<const wxSpinCtrl*>(window) ||
           dynamic_cast<const wxPickerBase*>(window);
}

// A choice box without a name of its own reads as its shown item: that is no name.
bool HasName(wxWindow* field)
{
    if (auto* picker = dynamic_cast<wxPickerBase*>(field))
        field = picker->GetTextCtrl();
    // A picker without a text control has nothing to name, and NameField leaves it alone as well.
    if (!field)
        return false;
    const wxString name = platform::GetAccessibleName(field);
    if (auto* choice = dynamic_cast<wxChoice*>(field); choice && name == choice->GetStringSelection())
        return false;
    return !name.empty();
}

} // namespace

void NameFieldsAfterLabels(wxWindow* root)
{
    if (!root)
        return;
    // The sibling directly before the child: of two text fields after one label, the first alone
    // takes the label's text.
    wxWindow* before = nullptr;
    for (wxWindow* child : root->GetChildren())
    {
        auto* label = dynamic_cast<wxStaticText*>(before);
        if (label && IsField(child) && !HasName(child))
            NameField(child, AccessibleNameOfLabel(label->GetLabelText()), label);
        else if (auto* button = dynamic_cast<wxAnyButton*>(child);
                 button && IsSignOnly(button->GetLabelText()) && !button->GetToolTipText().empty())
            platform::SetAccessibleName(button, button->GetToolTipText());
        // Fields and buttons are not entered, so the inner windows of a picker or combo box are
        // not named on their own.
        if (!IsField(child) && !dynamic_cast<wxAnyButton*>(child))
            NameFieldsAfterLabels(child);
        before = child;
    }
}

namespace {

// The page field's name comes from the translated "Page %d": formatted as "Page 0", cut before the
// 0 and trimmed, it leaves "Page".
void NamePreviewBar(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren())
    {
        // The page number field and the zoom box; the bar's buttons carry tooltips.
        if (dynamic_cast<wxTextCtrl*>(child) && !HasName(child))
            platform::SetAccessibleName(child, wxString::Format(wxGetTranslation("Page %d"), 0).BeforeFirst('0').Trim());
        else if (dynamic_cast<wxChoice*>(child) && !HasName(child))
            platform::SetAccessibleName(child, wxGetTranslation("Zoom"));
        else
            NamePreviewBar(child);
    }
}

class NameOnShow : public wxEventFilter
{
public:
    int FilterEvent(wxEvent& event) override
    {
        // The filter is handed the events of the whole program; the type test must come first, as
        // it makes the cast to wxShowEvent valid.
        if (event.GetEventType() == wxEVT_SHOW && static_cast<wxShowEvent&>(event).IsShown())
            if (auto* window = dynamic_cast<wxWindow*>(event.GetEventObject()); window && window->IsTopLevel())
            {
                if (dynamic_cast<wxPreviewFrame*>(window))
                    NamePreviewBar(window);
                NameFieldsAfterLabels(window);
            }
        // The event goes on to its usual handlers.
        return Event_Skip;
    }
};

} // namespace

void NameFieldsOfEveryWindowShown()
{
    static NameOnShow* filter = nullptr;
    if (filter)
        return;
    // wxWidgets keeps just the pointer, so the filter has to live as long as events are handled.
    filter = new NameOnShow;
    wxEvtHandler::AddFilter(filter);
}
