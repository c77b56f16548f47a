/*
 * Finds the GtkTextView inside a multi-line control's scrolled window and sets its four margins.
 */
#include "platform/textmargins.h"

#include <gtk/gtk.h>
#include <wx/window.h>

namespace platform {

bool SetMultiLineTextMargins(wxWindow* textCtrl, int horizontal, int vertical)
{
    // A multi-line control is a scrolled window around its text view.
    GtkWidget* outer = textCtrl ? textCtrl->GetHandle() : nullptr;
    // The type check comes before GTK_BIN, which fits only a container of that kind; a null
    // control or another widget ends as false.
    GtkWidget* view = outer && GTK_IS_SCROLLED_WINDOW(outer) ? gtk_bin_get_child(GTK_BIN(outer)) : nullptr;
    if (!view || !GTK_IS_TEXT_VIEW(view))
        return false;
    GtkTextView* text = GTK_TEXT_VIEW(view);
    gtk_text_view_set_left_margin(text, horizontal);
    gtk_text_view_set_right_margin(text, horizontal);
    gtk_text_view_set_top_margin(text, vertical);
    gtk_text_view_set_bottom_margin(text, vertical);
    return true;
}

} // namespace platform
