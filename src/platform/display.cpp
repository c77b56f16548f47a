/*
 * Prepares GTK for X11 and works out the screen's logical DPI and the monitor's physical width.
 * PrepareToolkit has to run before anything opens a display, whereas ScreenDpi needs GDK's default
 * display and falls back to 96 without it. The physical size takes a separate path:
 * ReadEdidImageSize walks the connector folders and has ParseEdidImageSize decode the first usable
 * block, and ChooseMonitorWidthMm settles on a plausible width. No state is kept between calls.
 */
#include "platform/display.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#include <pango/pangocairo.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <wx/dir.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>

namespace platform {

void PrepareToolkit()
{
    // The 1 overwrites a value from the user's environment. GDK reads the variable when it opens
    // its display, so setting it later has no effect.
    setenv("GDK_BACKEND", "x11", 1);
    XInitThreads();
}

void StartFontSetUp()
{
    // The default font map is per thread: this is the one the toolkit's widgets use later.
    pango_cairo_font_map_get_default();
}

// The primary monitor's scale, or the first monitor's where none is marked primary; at least 1,
// because ScreenDpi divides by it.
static int ScaleFactor(GdkDisplay* display)
{
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    const int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
    return scale > 0 ? scale : 1;
}

int ScreenDpi()
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display))
        return 96;
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    const int scale = ScaleFactor(display);

    // A settings daemon hands GTK the desktop's Xft/DPI; GDK already divides it by the scale.
    char selection[32];
    // The settings daemon of an X screen owns this selection, so an owner means that a daemon is
    // running.
    snprintf(selection, sizeof selection, "_XSETTINGS_S%d", DefaultScreen(x));
    if (XGetSelectionOwner(x, XInternAtom(x, selection, False)) != None)
    {
        const double res = gdk_screen_get_resolution(gdk_display_get_default_screen(display));
        if (res > 0)
            return static_cast<int>(std::lround(res));
    }
    if (const char* rm = XResourceManagerString(x))
        if (int dpi = ParseXftDpi(rm); dpi > 0)
            return std::max(1, dpi / scale);
    Screen* screen = DefaultScreenOfDisplay(x);
    if (screen && WidthMMOfScreen(screen) > 0)
    {
        // 25.4 mm make an inch: 1920 pixels over 508 mm give 96.
        const int dpi = static_cast<int>(std::lround(WidthOfScreen(screen) * 25.4 / WidthMMOfScreen(screen)));
        if (dpi > 0)
            return std::max(1, dpi / scale);
    }
    return 96;
}

int ParseXftDpi(const std::string& resources)
{
    size_t pos = 0;
    while (pos < resources.size())
    {
        size_t end = resources.find('\n', pos);
        if (end == std::string::npos)
            end = resources.size();
        std::string line = resources.substr(pos, end - pos);
        pos = end + 1;
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string key = line.substr(0, colon);
        key.erase(std::remove_if(key.begin(), key.end(), [](char c) { return c == ' ' || c == '\t'; }), key.end());
        // The first matching key decides: an unusable value returns 0 and later lines are not
        // tried.
        if (key != "Xft.dpi" && key != "*dpi" && key != "Xft*dpi")
            continue;
        // strtod skips the blanks after the colon and yields 0 for text that is no number, which
        // the range test rejects.
        const double v = std::strtod(line.c_str() + colon + 1, nullptr);
        if (v >= 24 && v <= 2000)
            return static_cast<int>(std::lround(v));
        return 0;
    }
    return 0;
}

bool ParseEdidImageSize(const unsigned char* edid, size_t length, int& widthMm, int& heightMm)
{
    static const unsigned char header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    if (!edid || length < 128 || !std::equal(header, header + 8, edid))
        return false;
    // Byte 68 holds the upper four bits of both sizes, width in the high half. With 0x21 there, 88
    // in byte 66 and 80 in byte 67, the size is 600 by 336 mm.
    widthMm = (edid[68] >> 4) * 256 + edid[66];
    heightMm = (edid[68] & 15) * 256 + edid[67];
    return true;
}

static wxString ReadSmallFile(const wxString& path)
{
    wxFFile f(path, "rb");
    wxString text;
    if (f.IsOpened())
        f.ReadAll(&text, wxConvUTF8);
    // sysfs ends its values with a newline, which would spoil the comparison with "connected".
    return text.Trim();
}

bool ReadEdidImageSize(const wxString& drmDir, int& widthMm, int& heightMm)
{
    // Connectors may vanish or lack these files; wxWidgets would otherwise log each failed open.
    wxLogNull quiet;
    wxDir dir;
    if (!wxDir::Exists(drmDir) || !dir.Open(drmDir))
        return false;
    std::vector<wxString> connectors;
    wxString name;
    for (bool more = dir.GetFirst(&name); more; more = dir.GetNext(&name))
        connectors.push_back(name);
    std::sort(connectors.begin(), connectors.end()); // card0-DP-1 before card0-HDMI-A-1, stable per run
    for (const wxString& c : connectors)
    {
        const wxString base = drmDir + "/" + c + "/";
        if (ReadSmallFile(base + "status") != "connected")
            continue;
        wxFFile f(base + "edid", "rb");
        if (!f.IsOpened())
            continue;
        unsigned char block[128];
        // The first 128 bytes are the EDID's base block; a shorter read moves on to the next
        // connector.
        if (f.Read(block, sizeof block) != sizeof block)
            continue;
        if (ParseEdidImageSize(block, sizeof block, widthMm, heightMm))
            return true;
    }
    return false;
}

int ChooseMonitorWidthMm(int edidWidthMm, int displayWidthMm)
{
    if (edidWidthMm >= 100)
        return edidWidthMm;
    if (displayWidthMm >= 100)
        return displayWidthMm;
    return 400;
}

} // namespace platform

namespace platform {

bool CanOpenDisplay()
{
    // Uses Xlib alone, so it needs no GDK display to be open yet.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XCloseDisplay(display);
    return true;
}

} // namespace platform
