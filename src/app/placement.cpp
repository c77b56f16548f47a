// Window placement of the application object: dialog sizes from the main panel or the
// display, centring, and the layout of the displays.
#include <wx/display.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include "app/app.h"
#include "app/debuglog.h"
#include "app/sysutils.h"
#include "platform/windowfront.h"

int lumoraApp::ScaleByDisplayDpi(int value) const
{
    const int dpi = GetScreenDpi();
    return dpi > 96 ? value * dpi / 96 : value;
}

wxSize lumoraApp::ComputeSize(int refWidth, int refHeight, double widthSpec, double heightSpec, int maxWidth,
                              int maxHeight) const
{
    const int maxW = maxWidth > 0 ? ScaleLength(maxWidth) : 0;
    const int maxH = maxHeight > 0 ? ScaleLength(maxHeight) : 0;
    auto one = [this](int ref, double wanted) {
        if (wanted > 0 && wanted <= 1)
            return static_cast<int>(ref * wanted);
        return ScaleLength(static_cast<int>(wanted));
    };
    int w = one(refWidth, widthSpec);
    int h = one(refHeight, heightSpec);
    if (maxW > 0 && w > maxW)
        w = maxW;
    if (maxH > 0 && h > maxH)
        h = maxH;
    return wxSize(w, h);
}

wxSize lumoraApp::GetSizeOnMainPanel(double widthSpec, double heightSpec, int maxWidth, int maxHeight) const
{
    if (!m_mainPanel)
        return wxSize(100, 100);
    const wxSize ref = m_mainPanel->GetSize();
    return ComputeSize(ref.x, ref.y, widthSpec, heightSpec, maxWidth, maxHeight);
}

wxSize lumoraApp::GetSizeOnDisplay(double widthSpec, double heightSpec, int maxWidth, int maxHeight) const
{
    wxWindow* main = GetMainWindow();
    const int index = main ? wxDisplay::GetFromWindow(main) : wxNOT_FOUND;
    if (index == wxNOT_FOUND)
        return wxSize(640, 480);
    const wxRect ref = wxDisplay(static_cast<unsigned>(index)).GetGeometry();
    return ComputeSize(ref.width, ref.height, widthSpec, heightSpec, maxWidth, maxHeight);
}

void lumoraApp::SizeAndCenterOnMainPanel(wxWindow* window, double widthSpec, double heightSpec, int maxWidth,
                                         int maxHeight) const
{
    if (!window)
        return;
    window->SetSize(GetSizeOnMainPanel(widthSpec, heightSpec, maxWidth, maxHeight));
    CenterOnMainPanel(window);
}

void lumoraApp::CenterOnMainPanel(wxWindow* window) const
{
    if (!window || !m_mainPanel)
        return;
    const wxPoint origin = m_mainPanel->GetScreenPosition();
    const wxSize panel = m_mainPanel->GetSize();
    const wxSize size = window->GetSize();
    window->Move(origin.x + (panel.x - size.x) / 2, origin.y + (panel.y - size.y) / 2);
    // The size above is the toolkit's guess at the window manager's frame; once the window maps
    // it is centred again by the frame it got.
    if (auto* tlw = dynamic_cast<wxTopLevelWindow*>(window))
        platform::CentreOnAreaWhenMapped(tlw);
}

bool lumoraApp::IsWindowOnScreen(wxWindow* window) const
{
    if (!window)
        return false;
    // Each corner on a display of its own, not merely inside their union: with displays of
    // unequal height the union holds areas that no display shows.
    return IsRectOnDisplays(wxRect(window->GetScreenPosition(), window->GetSize()), GetDisplayRects());
}

void lumoraApp::LogDisplays()
{
    const std::vector<wxRect> displays = GetDisplayRects();
    for (size_t i = 0; i < displays.size(); ++i)
    {
        const wxRect& d = displays[i];
        DLOG("Display %d: (%d, %d) (%d, %d)", static_cast<int>(i), d.x, d.y, d.width, d.height);
    }
    const wxRect rect = displays.empty() ? wxRect(wxPoint(0, 0), wxGetDisplaySize()) : UnionOfDisplays(displays);
    m_displayRect = rect;
    DLOG("Screen: (%d, %d) (%d, %d)", rect.x, rect.y, rect.width, rect.height);
}
