#pragma once
// What the X session can show: whether a compositor blends translucent windows, and a copy of
// a rectangle of the screen as it is now.
#include <functional>

#include <wx/gdicmn.h>
#include <wx/image.h>

class wxWindow;

namespace platform {

// True when a compositing manager runs, so that a window's own transparency is shown as such;
// without one a translucent window is drawn opaque.
bool IsCompositing();

// The screen's pixels in rect (screen coordinates) as an image of rect's size, black where
// rect leaves the screen; an invalid image without an X display or when rect misses the screen.
wxImage GrabScreen(const wxRect& rect);

// The inside of window as it draws itself now, whatever lies over it on the screen or lay there
// a moment ago; an invalid image when it cannot draw (not shown, no size).
wxImage DrawWindowInside(wxWindow* window);

// Calls painted after each time the top-level window has drawn some of itself (also where other
// windows lie over it), until the watch is dropped; the window must outlive the watch.
class PaintWatch
{
public:
    PaintWatch(wxWindow* topLevel, std::function<void()> painted);
    ~PaintWatch();
    PaintWatch(const PaintWatch&) = delete;
    PaintWatch& operator=(const PaintWatch&) = delete;

private:
    void* m_widget = nullptr;
    unsigned long m_handler = 0;
};

} // namespace platform
