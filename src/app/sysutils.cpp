/*
 * Places windows, text and bitmaps by arithmetic on rectangles, and passes questions about the
 * screen, file types and folders on to the platform layer. The geometry has two levels: functions
 * that take just sizes and rectangles do the sums, while callers such as KeepFrameOnDisplay and
 * DrawTextAligned read the live window or device context, run those sums and act on the result.
 * Nothing is remembered between calls.
 */
#include "app/sysutils.h"

#include <algorithm>
#include <cstdint>

#include <wx/dc.h>
#include <wx/display.h>
#include <wx/log.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "app/debuglog.h"
#include "app/fileutils.h"
#include "platform/display.h"
#include "platform/filetypes.h"
#include "platform/paths.h"

int GetScreenDpi()
{
    return platform::ScreenDpi();
}

int ScaleAtDpi(int v, int dpi)
{
    // 96 DPI is the unscaled case; adding 0.5 before the cut rounds to the nearest pixel: 5 at 144
    // DPI gives 7.5 + 0.5 = 8.
    if (v >= 0)
        return static_cast<int>(static_cast<double>(v) * dpi / 96.0 + 0.5);
    return static_cast<int>(v + 0.5);
}

int GetMonitorWidthMm()
{
    int edidW = 0, edidH = 0;
    // A failed read may leave anything in edidW, so it is set back to 0, which also opens the
    // second source below.
    if (!platform::ReadEdidImageSize("/sys/class/drm", edidW, edidH))
        edidW = 0;
    int displayW = 0, displayH = 0;
    // An EDID width under 100 mm is taken as unusable and wxWidgets is asked as well; otherwise
    // displayW stays 0. ChooseMonitorWidthMm settles on one of them.
    if (edidW < 100)
        wxDisplaySizeMM(&displayW, &displayH);
    return platform::ChooseMonitorWidthMm(edidW, displayW);
}

wxPoint KeepRectInArea(const wxRect& rect, const wxRect& area)
{
    // In 64 bits: a stored position near the int limit must not wrap around in the sums.
    int64_t x = rect.x, y = rect.y;
    const int64_t right = int64_t(area.x) + area.width - 1;
    const int64_t bottom = int64_t(area.y) + area.height - 1;
    if (x + rect.width > right)
        x = right - rect.width;
    if (y + rect.height > bottom)
        y = bottom - rect.height;
    // These two tests come last so that the title bar of an oversized window stays reachable. With
    // an area from 0 to 999 and a width of 1200, x first becomes 999 - 1200 = -201 and is then
    // raised to 0.
    if (y < area.y)
        y = area.y;
    if (x < area.x)
        x = area.x;
    return wxPoint(static_cast<int>(x), static_cast<int>(y));
}

wxSize ClampSizeToArea(const wxSize& size, const wxRect& area, const wxSize& fallback)
{
    auto one = [](int wanted, int limit, int otherwise) {
        // The fallback is put in before the limit is applied, so it is cut as well: wanted 0,
        // fallback 800 and limit 600 give 600.
        if (wanted <= 0)
            wanted = otherwise;
        return limit > 0 ? std::min(wanted, limit) : wanted;
    };
    return wxSize(one(size.x, area.width, fallback.x), one(size.y, area.height, fallback.y));
}

wxRect DisplayAreaOf(const wxWindow* window)
{
    // GetFromWindow gives wxNOT_FOUND for a window that lies on no display; index 0 then stands
    // in, so at least one display must exist.
    int index = window ? wxDisplay::GetFromWindow(window) : wxNOT_FOUND;
    if (index == wxNOT_FOUND)
        index = 0;
    return wxDisplay(static_cast<unsigned>(index)).GetClientArea();
}

void KeepFrameOnDisplay(wxTopLevelWindow* window)
{
    // Without a display DisplayAreaOf would have no index to fall back on, so this test has to
    // come first.
    if (!window || wxDisplay::GetCount() == 0)
        return;
    const wxRect area = DisplayAreaOf(window);
    const wxRect rect(window->GetPosition(), window->GetSize());
    const wxPoint pos = KeepRectInArea(rect, area);
    // Move is called just for a real change, so a window already inside gets no needless move.
    if (pos != rect.GetPosition())
        window->Move(pos);
}

wxRect UnionOfDisplays(const std::vector<wxRect>& displays)
{
    wxRect all;
    // The first rectangle starts the union, so the default rectangle at 0,0 takes no part in it.
    for (size_t i = 0; i < displays.size(); ++i)
        all = i == 0 ? displays[i] : all.Union(displays[i]);
    return all;
}

bool IsRectOnDisplays(const wxRect& rect, const std::vector<wxRect>& displays)
{
    auto onSome = [&](const wxPoint& p) {
        for (const wxRect& d : displays)
            if (d.Contains(p))
                return true;
        return false;
    };
    // The two corners may lie on different displays. With displays at 0-1919 and 1920-3839, a
    // window at x 1800 and 300 wide ends at pixel 2099 and passes.
    return onSome(rect.GetTopLeft()) && onSome(wxPoint(rect.x + rect.width - 1, rect.y + rect.height - 1));
}

std::vector<wxRect> GetDisplayRects()
{
    std::vector<wxRect> rects;
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i)
        rects.push_back(wxDisplay(i).GetGeometry());
    return rects;
}

wxColour GetInheritedBackgroundColour(wxWindow* window)
{
    if (!window)
        return wxNullColour;
    // Walks up from the window itself to the nearest one that had a background colour set. A plain
    // wxFrame is passed over by its class name; if nobody qualifies, the window's own current
    // colour is the answer.
    for (wxWindow* w = window; w; w = w->GetParent())
        if (w->UseBgCol() && wxString(w->GetClassInfo()->GetClassName()) != "wxFrame")
            return w->GetBackgroundColour();
    return window->GetBackgroundColour();
}

bool SetFontNativeInfoField(wxFont& font, int field, int value)
{
    if (!font.IsOk())
        return false;
    // The escape character 0 turns off escaping in wxSplit and wxJoin, so a backslash in a field
    // comes through unchanged. The font is not touched before SetNativeFontInfo.
    wxArrayString fields = wxSplit(font.GetNativeFontInfoDesc(), ';', 0);
    if (fields.size() != 15 || field < 0 || field >= 15)
        return false;
    fields[field] = wxString::Format("%d", value);
    return font.SetNativeFontInfo(wxJoin(fields, ';', 0));
}

// ---- drawing ----

static int AlignOne(int area, int item, int v, bool centre, bool far)
{
    // v is the distance from the near edge, or from the far edge when far is set; centre wins over
    // far and ignores v. For an area of 100 and an item of 30, centre gives 35, and far with v 10
    // gives 60. An item that is too large starts at 0 and is not pushed out of the near side.
    int p = v;
    if (centre)
        p = (area - item) / 2;
    else if (far)
        p = area - item - v;
    return p < 0 ? 0 : p;
}

wxPoint AlignedPosition(const wxSize& areaSize, const wxSize& itemSize, int x, int y, int flags)
{
    // A negative coordinate counts back from the far edge: -20 in an area of 100 becomes 80.
    if (x < 0)
        x += areaSize.x;
    if (y < 0)
        y += areaSize.y;
    return wxPoint(AlignOne(areaSize.x, itemSize.x, x, flags & kAlignCenterH, flags & kAlignRight),
                   AlignOne(areaSize.y, itemSize.y, y, flags & kAlignCenterV, flags & kAlignBottom));
}

std::vector<wxPoint> AlignedLinePositions(const wxSize& areaSize, const std::vector<wxSize>& lines, int x, int y,
                                          int flags)
{
    if (x < 0)
        x += areaSize.x;
    int running = y < 0 ? y + areaSize.y : y;
    std::vector<wxPoint> out;
    for (const wxSize& line : lines)
    {
        out.emplace_back(AlignOne(areaSize.x, line.x, x, flags & kAlignCenterH, flags & kAlignRight),
                         AlignOne(areaSize.y, line.y, running, flags & kAlignCenterV, flags & kAlignBottom));
        running += line.y;
    }
    return out;
}

void DrawBitmapAligned(wxDC& dc, const wxBitmap& bitmap, int x, int y, int flags)
{
    if (!bitmap.IsOk())
        return;
    const wxPoint p = AlignedPosition(dc.GetSize(), bitmap.GetSize(), x, y, flags);
    dc.DrawBitmap(bitmap, p, true);
}

void DrawTextAligned(wxDC& dc, const wxString& text, const wxFont& font, int x, int y, int flags, bool shadow,
                     int shadowOffset)
{
    // The font must be set before GetTextExtent, which measures with the font of the device
    // context.
    dc.SetFont(font);
    std::vector<wxString> lines;
    std::vector<wxSize> sizes;
    for (const wxString& line : wxSplit(text, '\n', 0))
    {
        // Empty lines are left out altogether, so they take up no height. lines and sizes are
        // filled together and share their indexes with pos.
        if (line.empty())
            continue;
        lines.push_back(line);
        sizes.push_back(dc.GetTextExtent(line));
    }
    const std::vector<wxPoint> pos = AlignedLinePositions(dc.GetSize(), sizes, x, y, flags);
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (shadow)
        {
            // The white copy goes down first so that the black text covers it. With a shadow the
            // text is black and the context stays black afterwards; without one the caller's
            // foreground colour is used.
            dc.SetTextForeground(*wxWHITE);
            dc.DrawText(lines[i], pos[i].x + shadowOffset, pos[i].y + shadowOffset);
            dc.SetTextForeground(*wxBLACK);
        }
        dc.DrawText(lines[i], pos[i]);
    }
}

// ---- file types ----

wxString GetOpenCommand(const wxString& fileName)
{
    return platform::DefaultOpenCommand(fileName);
}

std::vector<wxString> GetOpenArguments(const wxString& fileName)
{
    return platform::DefaultOpenArguments(fileName);
}

wxBitmap GetFileIcon(const wxString& path, int size, bool* hasOpenCommand)
{
    // Keeps wxWidgets log messages quiet until the function returns.
    wxLogNull quiet;
    DLOGF("-------------------------------------");
    const wxString name = GetFileNameOfPath(path);
    // Programs of other systems carry no icon we could read: they get their type's icon too.
    wxBitmap icon = platform::ContentTypeIcon(name, size);
    DLOGF("icon for '%s' -> %d", path, icon.IsOk() ? 1 : 0);
    // The flag is only ever raised here, never cleared, so the caller must set it to false
    // beforehand. For an executable extension no command is looked up.
    if (hasOpenCommand && !IsExecutableExtension(GetFileExtension(path)))
    {
        const wxString command = GetOpenCommand(name);
        DLOGF("open command for '%s' => '%s'", name, command);
        if (!command.empty())
            *hasOpenCommand = true;
    }
    return icon;
}

// ---- system stores ----

wxString GetSpecialFolderPath(int id)
{
    switch (id)
    {
    case kFolderPersonal: return platform::UserFolderPath(platform::UserFolder::Documents);
    case kFolderMyMusic: return platform::UserFolderPath(platform::UserFolder::Music);
    case kFolderMyVideo: return platform::UserFolderPath(platform::UserFolder::Videos);
    case kFolderMyPictures: return platform::UserFolderPath(platform::UserFolder::Pictures);
    case kFolderLocalAppData: return platform::UserDataHome();
    case kFolderCommonAppData: return platform::UserStateHome();
    default: return wxString();
    }
}

int ReadRegistryInt(const wxString& keyPath, const wxString& valueName, int defaultValue)
{
    return defaultValue;
}

wxString ReadRegistryString(const wxString& keyPath, const wxString& valueName, const wxString& defaultValue)
{
    return defaultValue;
}

bool CreateShortcut(const wxString& target, const wxString& shortcutPath, const wxString& description)
{
    if (target.empty() || shortcutPath.empty())
        return false;
    // The launcher needs a name even without a description, so the target's file name steps in;
    // the description itself is still passed on empty.
    const wxString name = description.empty() ? GetFileNameOfPath(target) : description;
    return platform::WriteDesktopFile(target, shortcutPath, name, description);
}
