#pragma once
// Handing a window's area to another drawing client (libvlc's video output) on X11.
#include <cstdint>
#include <functional>

class wxWindow;

namespace platform {

// Calls onReady with the X window id of the window's own drawing area as soon as it exists:
// at once when the window is realised, else when it is (a hidden window may never be; an id
// taken before that would make libvlc open a top-level window of its own). Every later
// realisation calls it again. Nothing happens on a display that is not X11. GUI thread.
void WhenNativeWindowReady(wxWindow* window, std::function<void(uint32_t xid)> onReady);

// No double buffering: libvlc draws into a child window of its own, which the toolkit's
// off-screen copies would paint over.
void PrepareForForeignDrawing(wxWindow* window);

} // namespace platform
