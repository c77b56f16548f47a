/*
 * Shows a message wrapped to the panel's own width. The constructor, a new label and each size
 * event go through UpdateDisplayText, which rebuilds the wrapped copy from the full text; painting
 * and the best-size query read just that copy, so both agree on the line breaks.
 */
#include "ui/statictext.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>

#include "app/sysutils.h"
#include "app/textwrap.h"

qxStaticText::qxStaticText(wxWindow* parent, int id, const wxString& text, const wxPoint& pos, const wxSize& size)
    : wxPanel(parent, id, pos, size, wxFULL_REPAINT_ON_RESIZE, "panel"), m_fullText(text)
{
    // wxAutoBufferedPaintDC requires this style; OnPaint then fills the whole background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    UpdateDisplayText();
    Bind(wxEVT_PAINT, &qxStaticText::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    Bind(wxEVT_SIZE, &qxStaticText::OnSize, this);
}

void qxStaticText::SetLabel(const wxString& text)
{
    m_fullText = text;
    UpdateDisplayText();
    Refresh();
}

void qxStaticText::UpdateDisplayText()
{
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    // A minimum width wider than the present size wins: at size 20 and minimum 300 the text wraps
    // at 300.
    const int width = std::max(GetSize().x, GetMinSize().x);
    m_displayText = WrapParagraphsToWidth(dc, m_fullText, width);
    // The toolkit caches the best size, so sizers would otherwise keep the old line count's
    // height.
    InvalidateBestSize();
}

wxSize qxStaticText::DoGetBestClientSize() const
{
    wxClientDC dc(const_cast<qxStaticText*>(this));
    dc.SetFont(GetFont());
    return dc.GetMultiLineTextExtent(m_displayText);
}

void qxStaticText::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetFont(GetFont());
    const wxColour background = GetInheritedBackgroundColour(this);
    dc.SetPen(wxPen(background, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(background, wxBRUSHSTYLE_SOLID));
    const wxSize size = GetClientSize();
    dc.DrawRectangle(0, 0, size.x, size.y);
    dc.SetTextForeground(GetForegroundColour());
    dc.DrawLabel(m_displayText, wxRect(0, 0, size.x, size.y), wxALIGN_LEFT | wxALIGN_TOP);
}

void qxStaticText::OnSize(wxSizeEvent& event)
{
    UpdateDisplayText();
    event.Skip();
}
