#include "shell/headerpanel.h"

#include <wx/dcbuffer.h>

#include "app/app.h"
#include "app/resources.h"
#include "app/texts.h"
#include "shell/navigation.h"
#include "ui/bitmapbutton.h"
#include "ui/bitmapcache.h"
#include "ui/imageroutines.h"

headerPanel::headerPanel(wxWindow* parent, wxSize size, bool menuButton)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, size, wxFULL_REPAINT_ON_RESIZE, "panel")
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetMinSize(size);
    const EditionInfo* edition = wxGetApp().GetEdition();
    m_background = LoadResourceBitmap(edition ? edition->headerBackground : "header_background");
    if (menuButton)
    {
        const lumoraApp& app = wxGetApp();
        m_menuButton = new bitmapButton(this, NAV_HOME, gIcons48 ? gIcons48->GetBitmap(6364) : nullptr,
                                        TextOf("MENU"), wxString(), size.y, size.y - 8, BB_LABEL_RIGHT);
        m_menuButton->SetFont(app.m_largeFont);
        m_menuButton->SetSize(wxRect(wxPoint(4, 4), m_menuButton->GetBestSize()));
    }
    Bind(wxEVT_PAINT, &headerPanel::OnPaint, this);
    Bind(wxEVT_SIZE, &headerPanel::OnSize, this);
}

void headerPanel::SetTitle(const wxString& title)
{
    m_title = title;
    Refresh();
}

void headerPanel::SetIcon(wxBitmap* icon)
{
    m_icon = icon;
    Refresh();
}

void headerPanel::OnSize(wxSizeEvent& event)
{
    event.Skip();
}

void headerPanel::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    const EditionInfo* edition = wxGetApp().GetEdition();
    if (m_background.IsOk())
    {
        wxImage scaled =
            ParallelScale(m_background.ConvertToImage(), size.x > 0 ? size.x : 1, size.y > 0 ? size.y : 1);
        dc.DrawBitmap(wxBitmap(scaled), 0, 0);
    }
    else
    {
        dc.SetBrush(wxBrush(wxColour(40, 90, 160)));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(wxPoint(0, 0), size);
    }
    const int margin = wxGetApp().ScaleLength(8);
    // The module's icon and title stand at the right, clear of the MENU button at the left.
    int x = m_menuButton ? m_menuButton->GetSize().x + 8 + margin : margin;
    if (m_icon && m_icon->IsOk())
    {
        dc.DrawBitmap(*m_icon, x, (size.y - m_icon->GetHeight()) / 2, true);
        x += m_icon->GetWidth() + margin;
    }
    if (!m_title.empty())
    {
        wxFont font = wxGetApp().m_largeFont.IsOk() ? wxGetApp().m_largeFont : GetFont();
        font.SetPointSize(font.GetPointSize() * 3 / 2);
        font.SetWeight(wxFONTWEIGHT_BOLD);
        dc.SetFont(font);
        const wxSize text = dc.GetTextExtent(m_title);
        const int y = (size.y - text.y) / 2;
        if (edition && edition->headerTextShadow)
        {
            dc.SetTextForeground(*wxBLACK);
            dc.DrawText(m_title, x + 2, y + 2);
        }
        dc.SetTextForeground(edition ? edition->HeaderTextColour() : *wxWHITE);
        dc.DrawText(m_title, x, y);
    }
}
