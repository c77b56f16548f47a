/*
 * Draws a volume wedge with a speaker icon and turns mouse presses and drags on it into volume and
 * mute changes. One geometry, recomputed on resize and on paint, serves both drawing and hit
 * testing, so a press lands on what is seen. Changes are stored in the volume and mute fields
 * first, then a repaint is requested and an event is queued to the parent. The volume is kept
 * while muted, so unmuting brings back the old level.
 */
#include "ui/volumecontrol.h"

#include <algorithm>

#include <wx/dcbuffer.h>
#include <wx/dcgraph.h>

#include "app/app.h"
#include "app/appaccess.h"
#include "ui/bitmapcache.h"

wxDEFINE_EVENT(EVT_VOLUME_CHANGED, wxCommandEvent);

namespace {

constexpr int ICON_VOLUME_ON = 6402;
constexpr int ICON_VOLUME_MUTED = 6403;

int Clamp(int volume)
{
    return std::clamp(volume, 0, 100);
}

} // namespace

// For a client 128 wide and an icon of 48, the wedge runs from 4 to 68 and the icon starts at 72,
// which leaves 8 pixels free on its right.
VolumeGeometry ComputeVolumeGeometry(int clientWidth, int iconWidth)
{
    VolumeGeometry g;
    g.sliderStart = 4;
    g.sliderEnd = clientWidth - iconWidth - 12;
    g.speakerX = g.sliderEnd + 4;
    return g;
}

int VolumeAtX(int x, const VolumeGeometry& g)
{
    // A very narrow control gives a zero or negative span; 1 avoids dividing by zero. With a wedge
    // from 4 to 68, x = 36 gives 32 * 100 / 64 = 50.
    const int span = std::max(1, g.sliderEnd - g.sliderStart);
    return Clamp((x - g.sliderStart) * 100 / span);
}

VolumeControl::VolumeControl(wxWindow* parent, int id, const wxSize& size, bool sliderEnabled)
    : wxPanel(parent, id, wxDefaultPosition, size, wxFULL_REPAINT_ON_RESIZE, "panel"), m_sliderEnabled(sliderEnabled)
{
    // wxAutoBufferedPaintDC requires this style. OnPaint fills the whole client area itself, so
    // the empty erase handler loses nothing.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &VolumeControl::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    Bind(wxEVT_LEFT_DOWN, &VolumeControl::OnLeftDown, this);
    // The second press of a quick pair arrives as a double click; without this binding it would
    // not switch mute back.
    Bind(wxEVT_LEFT_DCLICK, &VolumeControl::OnLeftDown, this);
    Bind(wxEVT_MOTION, &VolumeControl::OnMotion, this);
    // The parts move with the width, so a press before the first paint lands right too.
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        UpdateGeometry();
        event.Skip();
    });
    UpdateGeometry();
}

int VolumeControl::IconWidth() const
{
    // The width comes from the unmuted icon in either state, so the wedge does not move when mute
    // changes.
    wxBitmap* icon = gIcons48 ? gIcons48->GetBitmap(ICON_VOLUME_ON) : nullptr;
    return icon && icon->IsOk() ? icon->GetWidth() : 48;
}

void VolumeControl::UpdateGeometry()
{
    m_geometry = ComputeVolumeGeometry(GetClientSize().x, IconWidth());
}

void VolumeControl::SetVolume(int volume, bool muted)
{
    volume = Clamp(volume);
    if (volume == m_volume && muted == m_muted)
        return;
    m_volume = volume;
    m_muted = muted;
    Refresh();
    SendVolumeEvent();
}

void VolumeControl::StepVolume(int delta)
{
    const int volume = Clamp(m_volume + delta);
    // Compared after clamping: at 100, a step up does nothing unless the control is muted, and
    // then it only unmutes.
    if (volume == m_volume && !m_muted)
        return;
    m_volume = volume;
    m_muted = false;
    Refresh();
    SendVolumeEvent();
}

void VolumeControl::VolumeDown(int step)
{
    StepVolume(-step);
}

void VolumeControl::VolumeUp(int step)
{
    StepVolume(step);
}

void VolumeControl::SendVolumeEvent()
{
    if (!GetParent())
        return;
    wxCommandEvent event(EVT_VOLUME_CHANGED, GetId());
    event.SetEventObject(this);
    event.SetInt(m_volume);
    // Handled later by the event loop, so a parent that reads the mute state gets the one current
    // at that time.
    GetParent()->GetEventHandler()->AddPendingEvent(event);
}

void VolumeControl::OnLeftDown(wxMouseEvent& event)
{
    const int x = event.GetX();
    if (x > m_geometry.speakerX)
    {
        m_muted = !m_muted;
        SendVolumeEvent();
        Refresh();
    }
    else if (m_sliderEnabled)
        SetVolume(VolumeAtX(x, m_geometry), false);
    event.Skip();
}

void VolumeControl::OnMotion(wxMouseEvent& event)
{
    const int x = event.GetX();
    // A drag may overshoot the wedge by up to 9 pixels, which makes 100 easy to reach because
    // VolumeAtX clamps.
    if (event.LeftIsDown() && m_sliderEnabled && x >= m_geometry.sliderStart && x < m_geometry.sliderEnd + 10)
        SetVolume(VolumeAtX(x, m_geometry), false);
    event.Skip();
}

void VolumeControl::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC paintDc(this);
    wxGCDC dc(paintDc);
    const wxSize size = GetClientSize();
    const int w = size.x, h = size.y, iw = IconWidth();
    const lumoraApp* app = RunningApp();
    const EditionInfo* edition = app ? app->GetEdition() : nullptr;
    const wxColour background = edition ? edition->BackgroundColour() : GetBackgroundColour();
    const wxPen backgroundPen(background, 1, wxPENSTYLE_SOLID);
    dc.SetPen(backgroundPen);
    dc.SetBrush(wxBrush(background, wxBRUSHSTYLE_SOLID));
    dc.DrawRectangle(0, 0, w, h);

    m_geometry = ComputeVolumeGeometry(w, iw);
    const int d = 3 * h / 5;
    const int top = (h - d) / 2 + 4;
    const int bottom = top + d;
    // The same span as in VolumeAtX, so the fill ends under the pointer: at 128 wide and volume
    // 50, 64 * 50 / 100 + 4 = 36.
    const int level = (w - iw - 16) * m_volume / 100 + 4;
    const wxPoint filled[] = {{4, bottom}, {level, top + (100 - m_volume) * d / 100}, {level, bottom}, {4, bottom}};
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawPolygon(4, filled, 0, 0, wxODDEVEN_RULE);
    const wxPoint outline[] = {{4, bottom}, {m_geometry.sliderEnd, top}, {m_geometry.sliderEnd, bottom}, {4, bottom}};
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawPolygon(4, outline);

    wxBitmap* icon = gIcons48 ? gIcons48->GetBitmap(m_muted ? ICON_VOLUME_MUTED : ICON_VOLUME_ON) : nullptr;
    if (icon && icon->IsOk())
        dc.DrawBitmap(*icon, m_geometry.speakerX, 4, true);
}
