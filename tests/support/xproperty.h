#pragma once
// Reads a window's list property (atoms, windows, cardinals) over Xlib: header-only, so the
// tests' small X programs share it without the support library.
#include <X11/Xlib.h>

#include <vector>

namespace testutil {

// The items of the property, of the given type; none where the window has no such property.
inline std::vector<unsigned long> ListProperty(Display* d, Window w, const char* name, Atom kind)
{
    std::vector<unsigned long> list;
    Atom type;
    int format;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 4096, False, kind, &type, &format, &count, &after,
                           &data) == Success &&
        data)
    {
        // Xlib hands 32-bit items as longs.
        const auto* items = reinterpret_cast<unsigned long*>(data);
        list.assign(items, items + count);
        XFree(data);
    }
    return list;
}

} // namespace testutil
