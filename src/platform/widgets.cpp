#include "platform/widgets.h"

#include <gtk/gtk.h>
#include <wx/window.h>

namespace platform {

void SetAccessibleName(wxWindow* window, const wxString& name, AccessibleRole role)
{
    GtkWidget* widget = window ? window->GetHandle() : nullptr;
    if (!widget)
        return;
    AtkObject* accessible = gtk_widget_get_accessible(widget);
    if (!accessible)
        return;
    atk_object_set_name(accessible, name.utf8_str());
    switch (role)
    {
    case AccessibleRole::PushButton: atk_object_set_role(accessible, ATK_ROLE_PUSH_BUTTON); break;
    case AccessibleRole::ToggleButton: atk_object_set_role(accessible, ATK_ROLE_TOGGLE_BUTTON); break;
    case AccessibleRole::RadioButton: atk_object_set_role(accessible, ATK_ROLE_RADIO_BUTTON); break;
    }
}

} // namespace platform
