/*
 * Gets the X window id of a wxWindow's GTK widget to a callback, now if the widget is realised and
 * again at each later "realize" signal. A second function turns off GTK's double buffering for the
 * same widget.
 */
#include "platform/videowindow.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/window.h>

namespace platform {

namespace {

GtkWidget* DrawingWidget(wxWindow* window)
{
    return window->m_wxwindow ? window->m_wxwindow : window->m_widget;
}

uint32_t XidOf(GtkWidget* widget)
{
    GdkWindow* gdk = gtk_widget_get_window(widget);
    if (!gdk || !GDK_IS_X11_WINDOW(gdk))
        return 0;
    return static_cast<uint32_t>(gdk_x11_window_get_xid(gdk)); // also makes it native
}

void OnRealize(GtkWidget* widget, gpointer data)
{
    if (const uint32_t xid = XidOf(widget))
        (*static_cast<std::function<void(uint32_t)>*>(data))(xid);
}

void DeleteCallback(gpointer data, GClosure*)
{
    delete static_cast<std::function<void(uint32_t)>*>(data);
}

} // namespace

void WhenNativeWindowReady(wxWindow* window, std::function<void(uint32_t xid)> onReady)
{
    GtkWidget* widget = DrawingWidget(window);
    if (!widget)
        return;
    // The signal does not fire for a realisation that has already happened, so that case is served
    // directly.
    if (gtk_widget_get_realized(widget))
        if (const uint32_t xid = XidOf(widget))
            onReady(xid);
    // The signal connection owns the heap copy and DeleteCallback frees it when the handler goes,
    // so whatever onReady captures must stay valid until then.
    g_signal_connect_data(widget, "realize", G_CALLBACK(OnRealize),
                          new std::function<void(uint32_t)>(std::move(onReady)), DeleteCallback, GConnectFlags(0));
}

void PrepareForForeignDrawing(wxWindow* window)
{
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    if (GtkWidget* widget = DrawingWidget(window))
        gtk_widget_set_double_buffered(widget, FALSE);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

} // namespace platform
