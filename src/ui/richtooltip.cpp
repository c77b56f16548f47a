/*
 * Builds a shaped balloon, puts its tip on a screen point and times its showing and its end.
 * ShowRichToolTip works out the point; the frame's constructor picks the tip's corner, lays out
 * the text and uses one path both to shape the window and to paint its background. The anchor
 * found there is subtracted from the point to place the frame. StartTiming has to follow, as the
 * constructor does not show the frame. One timer serves first the delay and then the timeout, and
 * m_delayPhase tells which is running.
 */
#include "ui/richtooltip.h"

#include <wx/artprov.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/graphics.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/tokenzr.h>

#include "platform/windowfront.h"

namespace {

constexpr int TIP_HEIGHT = 15;
constexpr double CORNER_RADIUS = 5.0;

wxRect DisplayAreaAt(const wxPoint& point)
{
    int index = wxDisplay::GetFromPoint(point);
    // A point outside every display is treated as lying on the first one.
    if (index == wxNOT_FOUND)
        index = 0;
    if (wxDisplay::GetCount() == 0)
        return wxRect(0, 0, 1024, 768);
    return wxDisplay(static_cast<unsigned>(index)).GetClientArea();
}

} // namespace

TipKind ChooseTipKind(const wxPoint& point, const wxRect& area)
{
    // Taking off the area's origin makes this work on a display that does not start at 0,0. A
    // point exactly in the middle counts as top or left. On a 1920 x 1080 area at 0,0, the point
    // 1500,200 gives TopRight.
    const bool bottom = point.y - area.y > area.height / 2;
    const bool right = point.x - area.x > area.width / 2;
    if (bottom)
        return right ? TipKind::BottomRight : TipKind::BottomLeft;
    return right ? TipKind::TopRight : TipKind::TopLeft;
}

// The middle point of each triangle is the apex and equals the anchor. For a body of 200 x 80,
// BottomRight gives 185,80, 185,95 and 170,80 with the body at the top; TopLeft gives 15,15, 15,0
// and 30,15 with the body pushed down by 15. Auto falls in with TopLeft, so there is a geometry
// for every kind.
TipGeometry ComputeTipGeometry(TipKind kind, int w, int h)
{
    const int t = TIP_HEIGHT;
    switch (kind)
    {
    case TipKind::TopRight: return {{{w - 2 * t, t}, {w - t, 0}, {w - t, t}}, {w - t, 0}, t};
    case TipKind::BottomLeft: return {{{2 * t, h}, {t, h + t}, {t, h}}, {t, h + t}, 0};
    case TipKind::BottomRight: return {{{w - t, h}, {w - t, h + t}, {w - 2 * t, h}}, {w - t, h + t}, 0};
    case TipKind::TopLeft:
    case TipKind::Auto:
    default: return {{{t, t}, {t, 0}, {2 * t, t}}, {t, 0}, t};
    }
}

wxRichToolTipFrame::wxRichToolTipFrame(wxWindow* parent, const wxString& title, const wxString& message,
                                       int iconFlags, TipKind kind, const wxFont& titleFont, const wxPoint& tipPoint)
    : m_message(message)
{
    // The custom background base is made in two steps, hence Create in the body. SetShape below
    // needs wxFRAME_SHAPED.
    Create(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxSTAY_ON_TOP | wxFRAME_SHAPED,
           "frame");
    // It stands over whatever window of ours is in front, but leaves the focus where it is.
    platform::MarkAsNotice(this);
    m_timer.SetOwner(this);
    Bind(wxEVT_TIMER, &wxRichToolTipFrame::OnTimer, this);

    // Other flags leave m_icon invalid, and the title row then has no icon.
    if (iconFlags == wxICON_WARNING || iconFlags == wxICON_ERROR || iconFlags == wxICON_INFORMATION)
        m_icon = wxArtProvider::GetIcon(wxArtProvider::GetMessageBoxIconId(iconFlags), wxART_LIST);

    auto* titleRow = new wxBoxSizer(wxHORIZONTAL);
    if (m_icon.IsOk())
        titleRow->Add(new wxStaticBitmap(this, wxID_ANY, m_icon, wxDefaultPosition, wxDefaultSize, 0, "staticBitmap"),
                      wxSizerFlags().Centre().Border(wxRIGHT));
    auto* titleText = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "staticText");
    // SetLabelText shows an ampersand as it is; a label given to the constructor would take it as
    // a mnemonic mark.
    titleText->SetLabelText(title);
    titleText->SetFont(titleFont.IsOk() ? titleFont : titleText->GetFont().Bold());
    // Fixed like the background it stands on. The balloon never takes the focus, and the toolkit
    // draws the text of a window that is not active in grey (under managers that say so).
    titleText->SetForegroundColour(m_textColour);
    titleRow->Add(titleText, wxSizerFlags().Centre());

    auto* body = new wxBoxSizer(wxVERTICAL);
    body->Add(titleRow, wxSizerFlags().DoubleBorder(wxLEFT | wxRIGHT | wxTOP));
    body->AddSpacer(wxSizerFlags::GetDefaultBorder());
    auto* lines = new wxBoxSizer(wxVERTICAL);
    // Empty tokens are kept so that blank lines survive: "a\n\nb" makes three labels.
    wxStringTokenizer tokens(message, "\n", wxTOKEN_RET_EMPTY_ALL);
    while (tokens.HasMoreTokens())
    {
        auto* line = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "staticText");
        line->SetLabelText(tokens.GetNextToken());
        line->SetForegroundColour(m_textColour);
        lines->Add(line);
    }
    body->Add(lines, wxSizerFlags().DoubleBorder(wxLEFT | wxRIGHT | wxBOTTOM).Centre());

    // Shape: the content's best size, plus the tip above or below it.
    const wxSize best = body->GetMinSize();
    const int w = best.x, h = best.y;
    if (kind == TipKind::Auto)
        kind = ChooseTipKind(tipPoint, DisplayAreaAt(tipPoint));
    // Stores the corner after Auto has been resolved.
    m_kind = kind;
    const TipGeometry geometry = ComputeTipGeometry(kind, w, h);
    m_anchor = geometry.anchor;
    auto* outer = new wxBoxSizer(wxVERTICAL);
    if (geometry.contentOffset)
        outer->AddSpacer(geometry.contentOffset);
    outer->Add(body, wxSizerFlags(1).Expand());
    SetSizer(outer);
    // The tip's height is added for every kind. With a tip on top the spacer uses it up; with one
    // below, the body's rows do not stretch, so the last 15 pixels stay free for the tip.
    SetSize(wxSize(w, h + TIP_HEIGHT));

    const wxRect box(0, geometry.contentOffset, w, h);
    wxGraphicsPath path = wxGraphicsRenderer::GetDefaultRenderer()->CreatePath();
    path.MoveToPoint(geometry.tip[0]);
    path.AddLineToPoint(geometry.tip[1]);
    path.AddLineToPoint(geometry.tip[2]);
    path.CloseSubpath();
    // One pixel less each way keeps the right and bottom outline inside the window.
    path.AddRoundedRectangle(box.x, box.y, box.width - 1, box.height - 1, CORNER_RADIUS);
    SetShape(path);

    m_background = wxBitmap(GetClientSize());
    {
        // The inner block destroys both DCs, which finishes the drawing and releases the bitmap
        // before it is set as background.
        wxMemoryDC mem(m_background);
        mem.SetBackground(*wxWHITE_BRUSH);
        mem.Clear();
        wxGCDC dc(mem);
        wxGraphicsContext* gc = dc.GetGraphicsContext();
        gc->SetPen(wxPen(*wxBLACK, 1));
        gc->SetBrush(gc->CreateLinearGradientBrush(0, 0, 0, GetClientSize().y, m_gradientStart, m_gradientEnd));
        gc->DrawPath(path);
    }
    SetBackgroundBitmap(m_background);

    // Goes with the owner; the binding goes with this frame if it goes first.
    if (parent)
    {
        m_ownerId = parent->GetId();
        parent->Bind(wxEVT_DESTROY, &wxRichToolTipFrame::OnOwnerDestroyed, this, m_ownerId);
    }
    Layout();
}

void wxRichToolTipFrame::OnOwnerDestroyed(wxWindowDestroyEvent& event)
{
    event.Skip();
    // Destroy events propagate upwards like command events, so one from a child of the owner must
    // not end the balloon.
    if (event.GetEventObject() == GetParent())
    {
        m_timer.Stop();
        Hide();
        Destroy();
    }
}

void wxRichToolTipFrame::StartTiming(unsigned timeoutMs, unsigned delayMs)
{
    // With neither time set no timer runs, and the balloon stays until its owner goes.
    if (timeoutMs == 0 && delayMs == 0)
    {
        ShowWithoutActivating();
        return;
    }
    m_timeout = timeoutMs;
    m_delayPhase = delayMs != 0;
    if (!m_delayPhase)
        ShowWithoutActivating();
    // With a delay of 1000 and a timeout of 5000, the balloon shows after 1000 ms and goes 5000 ms
    // later.
    m_timer.StartOnce(static_cast<int>(m_delayPhase ? delayMs : timeoutMs));
}

void wxRichToolTipFrame::OnTimer(wxTimerEvent&)
{
    if (m_delayPhase)
    {
        // Cleared first, so that the next timer event takes the path that destroys the frame. With
        // a timeout of 0 there is no next event.
        m_delayPhase = false;
        if (m_timeout)
            m_timer.StartOnce(static_cast<int>(m_timeout));
        ShowWithoutActivating();
        return;
    }
    m_timer.Stop();
    Destroy();
}

bool ShowRichToolTip(wxWindow* mainWindow, wxWindow* target, const wxRect& area, const wxString& title,
                     const wxString& message, int iconFlags, int timeoutMs, int delayMs)
{
    if (!target || !mainWindow)
        return false;
    const wxRect targetRect =
        area.IsEmpty() ? target->GetScreenRect() : wxRect(target->ClientToScreen(area.GetPosition()), area.GetSize());
    const wxRect mainRect = mainWindow->GetScreenRect();
    // A target without a size has no centre to point at, so the main window's centre serves. A
    // target at 100,200 of 40 x 20 gives 120,210.
    const wxPoint point = targetRect.width > 0 && targetRect.height > 0
                              ? targetRect.GetPosition() + targetRect.GetSize() / 2
                              : mainRect.GetPosition() + mainRect.GetSize() / 2;
    auto* frame = new wxRichToolTipFrame(mainWindow, title, message, iconFlags, TipKind::Auto, wxNullFont, point);
    // Moves the frame so that the apex, not its corner, lands on the point: 120,210 with an anchor
    // of 15,0 puts the frame at 105,210.
    frame->Move(point - frame->GetAnchor(), wxSIZE_NO_ADJUSTMENTS);
    // The window manager may place it by its own rules or cut it to a size of its own choosing.
    platform::KeepPlaced(frame, point - frame->GetAnchor());
    // Negative times become 0, since the cast alone would turn them into huge ones. The frame
    // destroys itself, so no pointer to it is kept.
    frame->StartTiming(static_cast<unsigned>(timeoutMs < 0 ? 0 : timeoutMs),
                       static_cast<unsigned>(delayMs < 0 ? 0 : delayMs));
    return true;
}
