#pragma once
// The screen's logical DPI and the monitor's physical size, as this X session reports them.
#include <cstddef>
#include <string>
#include <wx/string.h>

namespace platform {

// Readies the toolkit's ground before it starts; call first thing in main. Video embedding,
// the key grab and screen copies need X11 (XWayland under Wayland), and libvlc draws from
// its own threads, so Xlib must be thread-safe.
void PrepareToolkit();

// Starts reading the font configuration and its caches, which the text library does on a thread
// of its own, so that it overlaps the start-up instead of holding up the first font. Nothing
// waits here; call it on the GUI thread, whose font map it makes.
void StartFontSetUp();

// Horizontal pixels per logical inch, in the toolkit's logical pixels: the desktop's
// Xft/DPI setting when a settings daemon runs, else the "Xft.dpi" X resource, else the X
// screen's own resolution, each divided by the toolkit's scale factor; 96 without a display.
int ScreenDpi();

// "Xft.dpi" from an X resource string ("Xft.dpi:\t144\n..."); 0 when absent or unusable.
int ParseXftDpi(const std::string& resources);

// Width and height in mm of the first detailed timing block of an EDID (bytes 66 to 68).
bool ParseEdidImageSize(const unsigned char* edid, size_t length, int& widthMm, int& heightMm);

// The image size from the EDID of the first connected monitor under drmDir
// (/sys/class/drm in normal use).
bool ReadEdidImageSize(const wxString& drmDir, int& widthMm, int& heightMm);

// The monitor width to use: the EDID width when at least 100 mm, else the display's
// reported width when at least 100 mm, else 400.
int ChooseMonitorWidthMm(int edidWidthMm, int displayWidthMm);

} // namespace platform

namespace platform {

// Whether the X display named by $DISPLAY accepts a connection (tried and closed again).
bool CanOpenDisplay();

} // namespace platform
