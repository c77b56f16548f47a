#pragma once
// Shared helpers for displays, windows, fonts, drawing, file types and the system's own
// stores (special folders, registry values, shortcuts), over the seams of src/platform.
#include <vector>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

class wxDC;
class wxTopLevelWindow;
class wxWindow;

// Displays and windows (GUI thread).
int GetScreenDpi();
// A length given at 96 DPI on a screen of dpi: v * dpi / 96 + 0.5, cut to a whole pixel. A
// negative length is not scaled, only rounded toward zero after adding 0.5 (-1 gives 0).
int ScaleAtDpi(int v, int dpi);
int GetMonitorWidthMm();
// The usable area of the display showing window (the first display when none does).
wxRect DisplayAreaOf(const wxWindow* window);
void KeepFrameOnDisplay(wxTopLevelWindow* window);
// Where a window of rect must move to lie inside area: right and bottom edges first, then
// top and left, so a window larger than the area ends at its top-left corner.
wxPoint KeepRectInArea(const wxRect& rect, const wxRect& area);
// A stored window size made to fit the area: a length of 0 or less takes the fallback's,
// and neither length exceeds the area's (an area of 0 limits nothing).
wxSize ClampSizeToArea(const wxSize& size, const wxRect& area, const wxSize& fallback);
// The smallest rectangle that holds every display (empty list: empty rectangle).
wxRect UnionOfDisplays(const std::vector<wxRect>& displays);
// True when the top-left corner and the bottom-right pixel of rect each lie on some display.
bool IsRectOnDisplays(const wxRect& rect, const std::vector<wxRect>& displays);
// The full rectangles of all displays, in display order.
std::vector<wxRect> GetDisplayRects();
wxColour GetInheritedBackgroundColour(wxWindow* window);
// Replaces one ";"-separated field of the font's native description when it has exactly 15
// fields; GTK describes fonts differently, so there it leaves the font alone and says false.
bool SetFontNativeInfoField(wxFont& font, int field, int value);

// Drawing. Flags: 2 centre horizontally, 4 right-aligned (x from the right edge), 0x10 centre
// vertically, 0x20 bottom-aligned (y from the bottom edge).
enum
{
    kAlignCenterH = 0x02,
    kAlignRight = 0x04,
    kAlignCenterV = 0x10,
    kAlignBottom = 0x20,
};
void DrawBitmapAligned(wxDC& dc, const wxBitmap& bitmap, int x, int y, int flags);
void DrawTextAligned(wxDC& dc, const wxString& text, const wxFont& font, int x, int y, int flags, bool shadow,
                     int shadowOffset);
// The top-left position of an item of itemSize in an area of areaSize by the flags above.
wxPoint AlignedPosition(const wxSize& areaSize, const wxSize& itemSize, int x, int y, int flags);
// Positions of the lines of DrawTextAligned for the given line sizes.
std::vector<wxPoint> AlignedLinePositions(const wxSize& areaSize, const std::vector<wxSize>& lines, int x, int y,
                                          int flags);

// File types.
wxString GetOpenCommand(const wxString& fileName);
// The default program's argument vector for the file (platform::DefaultOpenArguments).
std::vector<wxString> GetOpenArguments(const wxString& fileName);
wxBitmap GetFileIcon(const wxString& path, int size, bool* hasOpenCommand);

// Special folders by their Windows shell ids; the ones with a counterpart here map to the
// XDG folders, the others give an empty text.
enum SpecialFolderId
{
    kFolderPersonal = 0x05,     // Documents
    kFolderMyMusic = 0x0d,
    kFolderMyVideo = 0x0e,
    kFolderLocalAppData = 0x1c,
    kFolderCommonAppData = 0x23,
    kFolderMyPictures = 0x27,
};
wxString GetSpecialFolderPath(int id);

// There is no registry here: every value reads as absent and gives the default. The system
// proxy comes from the desktop's proxy settings instead.
int ReadRegistryInt(const wxString& keyPath, const wxString& valueName, int defaultValue);
wxString ReadRegistryString(const wxString& keyPath, const wxString& valueName, const wxString& defaultValue);

// A launcher for target as an XDG .desktop file at shortcutPath.
bool CreateShortcut(const wxString& target, const wxString& shortcutPath, const wxString& description);
