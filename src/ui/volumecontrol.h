#pragma once
// The media players' volume slider: a wedge that fills from left to right with the volume
// (0 to 100) and a speaker icon at its right end that switches mute. Every change is queued to
// the parent as EVT_VOLUME_CHANGED (integer: the volume; the mute state is read from the control).
#include <wx/event.h>
#include <wx/panel.h>

wxDECLARE_EVENT(EVT_VOLUME_CHANGED, wxCommandEvent);

// Where the parts lie for a client width and the speaker icon's width.
struct VolumeGeometry
{
    int sliderStart;
    int sliderEnd;
    int speakerX;
};
VolumeGeometry ComputeVolumeGeometry(int clientWidth, int iconWidth);
// The volume (0 to 100) that a press at x chooses. However narrow the control, the wedge
// counts as at least one pixel wide.
int VolumeAtX(int x, const VolumeGeometry& geometry);

class VolumeControl : public wxPanel
{
public:
    VolumeControl(wxWindow* parent, int id, const wxSize& size, bool sliderEnabled = true);

    static wxSize GetDefaultSize() { return wxSize(128, 56); }

    // Clamped to 0..100; sends nothing when both are as they were.
    void SetVolume(int volume, bool muted);
    // Step the volume and unmute; nothing when neither the volume nor the mute state changes.
    void VolumeDown(int step);
    void VolumeUp(int step);
    int GetVolume() const { return m_volume; }
    bool IsMuted() const { return m_muted; }
    const VolumeGeometry& GetGeometry() const { return m_geometry; }

    // Queues EVT_VOLUME_CHANGED on the parent; the control itself does not see it.
    void SendVolumeEvent();

private:
    void StepVolume(int delta);
    void UpdateGeometry();
    int IconWidth() const;
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);

    bool m_muted = false;
    bool m_sliderEnabled;
    int m_volume = 100;
    VolumeGeometry m_geometry{1000, 1100, 1000};
};
