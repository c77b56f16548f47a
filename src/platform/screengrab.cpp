/*
 * Copies pixels into a wxImage, either from the X root window or from a widget made to draw itself
 * into memory, and reports when a window has drawn. Both copies go row by row, because source rows
 * may be padded to a stride while wxImage packs three bytes per pixel. When nothing can be copied,
 * the caller gets a default, invalid image.
 */
#include "platform/screengrab.h"

#include <cstdint>
#include <cstring>

#include <gtk/gtk.h>
#include <wx/window.h>

namespace platform {

bool IsCompositing()
{
    GdkScreen* screen = gdk_screen_get_default();
    return screen && gdk_screen_is_composited(screen);
}

wxImage GrabScreen(const wxRect& rect)
{
    GdkWindow* root = gdk_get_default_root_window();
    if (!root)
        return wxImage();
    const wxRect screen(0, 0, gdk_window_get_width(root), gdk_window_get_height(root));
    const wxRect r = rect.Intersect(screen);
    if (r.IsEmpty())
        return wxImage();
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(root, r.x, r.y, r.width, r.height);
    if (!pixbuf)
        return wxImage();
    // Parts of rect off the screen stay black.
    wxImage image(rect.width, rect.height, true);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* src = gdk_pixbuf_get_pixels(pixbuf);
    unsigned char* dst = image.GetData();
    // Where the visible part starts within the result: rect.x = -10 gives r.x = 0 and dx = 10, so
    // ten columns on the left stay black. Intersecting never moves the corner up or left, so
    // neither offset is negative.
    const size_t dx = static_cast<size_t>(r.x - rect.x), dy = static_cast<size_t>(r.y - rect.y);
    for (int y = 0; y < r.height; ++y)
    {
        const guchar* row = src + static_cast<size_t>(y) * stride;
        unsigned char* out = dst + ((dy + y) * rect.width + dx) * 3;
        // Steps by channels but copies three bytes, which leaves out an alpha byte where there is
        // one.
        for (int x = 0; x < r.width; ++x)
            std::memcpy(out + x * 3, row + x * channels, 3);
    }
    g_object_unref(pixbuf);
    return image;
}

wxImage DrawWindowInside(wxWindow* window)
{
    GtkWidget* inside = window ? window->GetConnectWidget() : nullptr;
    // An unmapped widget draws nothing: the picture would be black.
    if (!inside || !gtk_widget_get_realized(inside) || !gtk_widget_is_drawable(inside))
        return wxImage();
    const int width = gtk_widget_get_allocated_width(inside), height = gtk_widget_get_allocated_height(inside);
    if (width <= 0 || height <= 0)
        return wxImage();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(inside, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    wxImage image;
    // Cairo returns an error surface rather than null, so one check after drawing also covers a
    // failed creation.
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS)
    {
        image.Create(width, height, false);
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* src = cairo_image_surface_get_data(surface);
        unsigned char* dst = image.GetData();
        for (int y = 0; y < height; ++y)
        {
            const auto* row = reinterpret_cast<const uint32_t*>(src + static_cast<size_t>(y) * stride);
            for (int x = 0; x < width; ++x, dst += 3)
            {
                // Each pixel is a 32-bit word in native byte order, hence shifts instead of byte
                // copies: 0x00112233 gives 0x11, 0x22, 0x33.
                dst[0] = static_cast<unsigned char>(row[x] >> 16);
                dst[1] = static_cast<unsigned char>(row[x] >> 8);
                dst[2] = static_cast<unsigned char>(row[x]);
            }
        }
    }
    cairo_surface_destroy(surface);
    return image;
}

PaintWatch::PaintWatch(wxWindow* topLevel, std::function<void()> painted)
{
    GtkWidget* widget = topLevel ? topLevel->GetHandle() : nullptr;
    if (!widget)
        return;
    // Every part of a top-level window is drawn through its own draw signal, whatever lies over it
    // on the screen: the toolkit paints an invalidated part whether or not it can be seen.
    using Painted = std::function<void()>;
    // The connection owns the heap copy of the callback and deletes it when the handler goes away.
    m_handler = g_signal_connect_data(
        widget, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer data) -> gboolean {
            (*static_cast<Painted*>(data))();
            // FALSE lets the signal's emission carry on.
            return FALSE;
        }),
        new Painted(std::move(painted)), [](gpointer data, GClosure*) { delete static_cast<Painted*>(data); },
        G_CONNECT_AFTER);
    // The reference keeps the widget valid for the disconnect in the destructor.
    m_widget = g_object_ref(widget);
}

PaintWatch::~PaintWatch()
{
    if (!m_widget)
        return;
    g_signal_handler_disconnect(m_widget, m_handler);
    g_object_unref(m_widget);
}

} // namespace platform
