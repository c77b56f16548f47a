/*
 * Adjusts the GTK widgets behind wxWidgets windows: what assistive technology reads from them, how
 * scroll bars and check marks are drawn, and when their first drawing happens. The functions start
 * from the window's native handle and do nothing when it, or the GTK type they need, is absent.
 * Most act at once and keep nothing, but the check mark style is installed a single time per
 * process. A first-draw wait is owned by its signal connection, and a leaving-pages guard changes
 * the notebook on construction and restores it on destruction.
 */
#include "platform/widgets.h"

#include <gtk/gtk.h>
#include <string>
#include <wx/app.h>
#include <wx/window.h>

namespace platform {

namespace {

AtkObject* AccessibleOf(GtkWidget* widget)
{
    return widget ? gtk_widget_get_accessible(widget) : nullptr;
}

// The widget a user types into or presses: the entry of an editable combo box, the text view
// of a multi-line field (wxWidgets hands out the scrolled window around it).
GtkWidget* InnerWidget(GtkWidget* widget)
{
    if (GTK_IS_COMBO_BOX(widget) && gtk_combo_box_get_has_entry(GTK_COMBO_BOX(widget)))
        return gtk_bin_get_child(GTK_BIN(widget));
    if (GTK_IS_SCROLLED_WINDOW(widget))
        return gtk_bin_get_child(GTK_BIN(widget));
    return nullptr;
}

// Links both directions, so a reader can go from field to label and back. Without a label nothing
// is linked.
void Relate(AtkObject* field, AtkObject* label)
{
    if (!field || !label)
        return;
    if (!atk_object_add_relationship(field, ATK_RELATION_LABELLED_BY, label))
        return; // already so
    atk_object_add_relationship(label, ATK_RELATION_LABEL_FOR, field);
}

} // namespace

void KeepScrollBarsDrawn(wxWindow* window)
{
    GtkWidget* widget = window ? window->GetHandle() : nullptr;
    if (widget && GTK_IS_SCROLLED_WINDOW(widget))
        gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(widget), FALSE);
}

void SetAccessibleName(wxWindow* window, const wxString& name, AccessibleRole role)
{
    GtkWidget* widget = window ? window->GetHandle() : nullptr;
    AtkObject* accessible = AccessibleOf(widget);
    if (!accessible)
        return;
    // Unlike the overload taking a label, this one also writes an empty name.
    atk_object_set_name(accessible, name.utf8_str());
    switch (role)
    {
    case AccessibleRole::PushButton: atk_object_set_role(accessible, ATK_ROLE_PUSH_BUTTON); break;
    case AccessibleRole::ToggleButton: atk_object_set_role(accessible, ATK_ROLE_TOGGLE_BUTTON); break;
    case AccessibleRole::RadioButton: atk_object_set_role(accessible, ATK_ROLE_RADIO_BUTTON); break;
    }
}

void SetAccessibleName(wxWindow* window, const wxString& name, wxWindow* label)
{
    GtkWidget* widget = window ? window->GetHandle() : nullptr;
    // An empty name ends the call here, so a label passed with it is not related either.
    if (!widget || name.empty())
        return;
    AtkObject* labelAccessible = AccessibleOf(label ? label->GetHandle() : nullptr);
    // Both the outer widget and the inner one get the name, since focus may land on either. A
    // plain field has no inner widget, and its null is skipped by AccessibleOf.
    for (GtkWidget* part : {widget, InnerWidget(widget)})
        if (AtkObject* accessible = AccessibleOf(part))
        {
            atk_object_set_name(accessible, name.utf8_str());
            Relate(accessible, labelAccessible);
        }
}

void ScaleCheckMarks(double factor)
{
    static bool done = false;
    GdkScreen* screen = gdk_screen_get_default();
    if (done || factor <= 1.0 || !screen)
        return;
    // Set only after the checks, so a call made without a screen or with a factor of 1 does not
    // use up the single run.
    done = true;
    const int side = static_cast<int>(14 * factor + 0.5); // the themes' 14 pixels
    // Written without the locale's decimal comma, which CSS does not read.
    const int hundredths = static_cast<int>(factor * 100 + 0.5);
    // The two decimals are written digit by digit to keep a leading zero: a factor of 1.07 gives a
    // side of 15 and hundredths of 107, hence "1.07" and not "1.7".
    const std::string css = "check, radio { min-width: " + std::to_string(side) + "px; min-height: " +
                            std::to_string(side) + "px; -gtk-icon-transform: scale(" +
                            std::to_string(hundredths / 100) + "." + std::to_string(hundredths % 100 / 10) +
                            std::to_string(hundredths % 10) + "); }";
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
    gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    // The screen holds its own reference to the provider, so the style outlives this one.
    g_object_unref(provider);
}

namespace {

struct FirstDrawWait
{
    std::function<void()> then;
    gulong handler = 0;
};

gboolean OnFirstDraw(GtkWidget* widget, cairo_t*, gpointer data)
{
    auto* wait = static_cast<FirstDrawWait*>(data);
    // Moved out before the disconnect, because wait belongs to the handler and must not be used
    // afterwards.
    std::function<void()> then = std::move(wait->then);
    g_signal_handler_disconnect(widget, wait->handler); // deletes wait
    // Queued behind the drawing under way, which the event loop finishes first.
    if (wxTheApp)
        wxTheApp->CallAfter(std::move(then));
    // FALSE lets the widget's normal drawing go on.
    return FALSE;
}

} // namespace

void WhenFirstDrawn(wxWindow* window, std::function<void()> then)
{
    GtkWidget* widget = window ? window->GetHandle() : nullptr;
    if (!widget || !then)
        return;
    // A window that was drawn earlier waits for its next drawing.
    auto* wait = new FirstDrawWait{std::move(then)};
    // The wait goes with the handler: disconnected once drawn, or with the widget.
    wait->handler = g_signal_connect_data(
        widget, "draw", G_CALLBACK(OnFirstDraw), wait,
        [](gpointer data, GClosure*) { delete static_cast<FirstDrawWait*>(data); }, GConnectFlags(0));
}

NotebookPagesLeaving::NotebookPagesLeaving(wxWindow* notebook, bool notebookGoes)
{
    GtkWidget* widget = notebook ? notebook->GetHandle() : nullptr;
    // Tabs already hidden, by the program or by an outer guard, leave m_notebook null, so this
    // guard will not show them.
    if (!widget || !GTK_IS_NOTEBOOK(widget) || !gtk_notebook_get_show_tabs(GTK_NOTEBOOK(widget)))
        return;
    // Hiding the tabs also takes the notebook's focus flag: it is given back as it was.
    m_canFocus = gtk_widget_get_can_focus(widget);
    gtk_notebook_set_show_tabs(GTK_NOTEBOOK(widget), FALSE);
    // The pointer is kept only for a notebook that stays; it must then outlive this object, whose
    // destructor uses it.
    if (!notebookGoes)
        m_notebook = notebook;
}

NotebookPagesLeaving::~NotebookPagesLeaving()
{
    GtkWidget* widget = m_notebook ? m_notebook->GetHandle() : nullptr;
    if (!widget)
        return;
    gtk_notebook_set_show_tabs(GTK_NOTEBOOK(widget), TRUE);
    // Comes after the tabs are shown, since showing them changes the focus flag too.
    gtk_widget_set_can_focus(widget, m_canFocus);
}

wxString GetAccessibleName(wxWindow* window)
{
    AtkObject* accessible = AccessibleOf(window ? window->GetHandle() : nullptr);
    const char* name = accessible ? atk_object_get_name(accessible) : nullptr;
    // The text belongs to the accessible object, so a copy is returned.
    return name ? wxString::FromUTF8(name) : wxString();
}

} // namespace platform
