#include "platform/screengrab.h"

#include <cstring>

#include <gdk/gdk.h>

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
    const size_t dx = static_cast<size_t>(r.x - rect.x), dy = static_cast<size_t>(r.y - rect.y);
    for (int y = 0; y < r.height; ++y)
    {
        const guchar* row = src + static_cast<size_t>(y) * stride;
        unsigned char* out = dst + ((dy + y) * rect.width + dx) * 3;
        for (int x = 0; x < r.width; ++x)
            std::memcpy(out + x * 3, row + x * channels, 3);
    }
    g_object_unref(pixbuf);
    return image;
}

} // namespace platform
