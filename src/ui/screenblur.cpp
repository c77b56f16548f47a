#include "ui/screenblur.h"

#include <wx/dcclient.h>
#include <wx/panel.h>

#include "app/app.h"
#include "platform/screengrab.h"
#include "ui/imageroutines.h"
#include "ui/mainwindow_access.h"

wxImage MakeCoverPicture(const wxImage& screen, bool veil)
{
    if (!screen.IsOk())
        return wxImage();
    if (veil)
    {
        // What black at 192 of 255 over the window gives: a quarter of its light.
        wxImage dark = screen.Copy();
        unsigned char* p = dark.GetData();
        const size_t n = static_cast<size_t>(dark.GetWidth()) * dark.GetHeight() * 3;
        for (size_t i = 0; i < n; ++i)
            p[i] = static_cast<unsigned char>((p[i] * (255 - 192) + 127) / 255);
        return dark;
    }
    return ParallelBlur(screen, 2).ConvertToDisabled(127);
}

ScreenBlurFrame::ScreenBlurFrame(wxWindow* window)
    : wxFrame(window, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxSTAY_ON_TOP, "frame")
{
    // The inside of the window, which is what the user sees of it: a top-level window's own
    // rectangle includes the window manager's frame (or its guess at one, for a full-screen
    // window that has none), and a cover laid there would be off by it.
    const wxRect rect(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize());
    const bool veil = wxGetApp().GetBool(SETTING_FADE_BACKGROUND_ALT);
    if (veil && platform::IsCompositing() && CanSetTransparent())
    {
        SetBackgroundColour(*wxBLACK);
        m_hasCover = SetTransparent(192);
    }
    if (!m_hasCover)
    {
        // The picture is what the screen shows: a menu or dialog closed just before must be
        // painted over first, or the cover keeps it.
        window->Refresh();
        window->Update();
        const wxImage picture = MakeCoverPicture(platform::GrabScreen(rect), veil);
        if (picture.IsOk())
        {
            m_picture = wxBitmap(picture);
            m_panel = new wxPanel(this, wxID_ANY, wxPoint(0, 0), rect.GetSize(), wxTAB_TRAVERSAL | wxBORDER_NONE,
                                  "panel");
            m_panel->SetBackgroundStyle(wxBG_STYLE_PAINT);
            m_panel->Bind(wxEVT_PAINT, &ScreenBlurFrame::OnPaint, this);
            m_hasCover = true;
        }
    }
    if (!m_hasCover)
        return;
    SetSize(rect);
    Show();
}

void ScreenBlurFrame::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(m_panel);
    dc.DrawBitmap(m_picture, 0, 0, false);
}

ScreenBlurScope::ScreenBlurScope()
{
    m_parent = wxGetApp().GetMainWindow();
    if (!m_parent || !m_parent->IsShown() || !wxGetApp().GetBool(SETTING_FADE_BACKGROUND))
        return;
    if (auto* access = dynamic_cast<MainWindowAccess*>(m_parent); access && access->IsKeyboardShown())
        return;
    m_cover = new ScreenBlurFrame(m_parent);
    if (!m_cover->HasCover())
    {
        delete m_cover;
        m_cover = nullptr;
        return;
    }
    m_parent = m_cover;
}

ScreenBlurScope::~ScreenBlurScope()
{
    delete m_cover;
}
