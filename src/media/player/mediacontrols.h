#pragma once
// The playback controls: the strip under the windowed player (play, pause, 5-second jumps, a
// position slider with a deferred seek, the time, full screen and back), and what the Media
// screen's own player box shares with it.
#include <cstdint>

#include <wx/panel.h>
#include <wx/timer.h>

class Toolbar;
class wxMediaCtrl;
class wxMediaEvent;
class wxSlider;
class wxStaticText;
class wxScrollEvent;

// The player buttons' symbols in DejaVu Sans.
namespace mediasymbols {
// One sign each, which fits a square button; the face below has no media-control signs of its
// own, so these are the nearest it has.
inline constexpr const char* kFace = "DejaVu Sans";
inline constexpr const wchar_t* kPlay = L"\u25B6";
inline constexpr const wchar_t* kPause = L"\u2016";
inline constexpr const wchar_t* kStop = L"\u25A0";
inline constexpr const wchar_t* kPrevious = L"\u21E4";
inline constexpr const wchar_t* kRewind = L"\u00AB";
inline constexpr const wchar_t* kForward = L"\u00BB";
inline constexpr const wchar_t* kNext = L"\u21E5";
inline constexpr const wchar_t* kAll[] = {kPlay, kPause, kStop, kPrevious, kRewind, kForward, kNext};
} // namespace mediasymbols

// The seek a slider movement asks for: position in ms and wxSeekMode. False for the
// movements that ask for none (thumb release, changed).
bool SeekOfScroll(wxEventType scroll, int sliderValue, int64_t& position, int& mode);
// "position / length", each as "%H:%M.%S" of a wxTimeSpan of milliseconds.
wxString PlayTimeText(int64_t positionMs, int64_t lengthMs);

// A slider that follows a player: enabled with the range 0..length in seconds while the length
// is known, else disabled at 0 (returns whether the length is known).
bool FollowLength(wxSlider* slider, int64_t lengthMs);

enum
{
    MCP_LARGE = 1,
    MCP_FULLSCREEN_BUTTON = 2,
};

enum
{
    ID_MCP_PLAY = 7400,
    ID_MCP_PAUSE = 7402,
    ID_MCP_REW = 7403,
    ID_MCP_FF = 7404,
    ID_MCP_POSITION_TIMER = 7405,
    ID_MCP_SEEK_TIMER = 7406,
};

class MediaControlsPanel : public wxPanel
{
public:
    // media may be null: then the controls do nothing.
    MediaControlsPanel(wxWindow* parent, wxMediaCtrl* media, int flags);
    ~MediaControlsPanel() override;

    Toolbar* GetToolbar() const { return m_toolbar; }
    wxSlider* GetSlider() const { return m_slider; }
    wxStaticText* GetTimeLabel() const { return m_timeLabel; }
    bool IsSeeking() const { return m_seeking; }

private:
    void OnButton(wxCommandEvent& event);
    void OnVolumeChanged(wxCommandEvent&) {} // the strip has no volume of its own: it ends here
    void OnMediaEvent(wxMediaEvent& event);
    void OnPositionTimer(wxTimerEvent& event);
    void OnSliderScroll(wxScrollEvent& event);
    void OnSeekTimer(wxTimerEvent& event);

    int m_flags;
    bool m_seeking = false;
    Toolbar* m_toolbar = nullptr;
    wxSlider* m_slider = nullptr;
    wxStaticText* m_timeLabel = nullptr;
    wxMediaCtrl* m_media;
    int64_t m_seekPosition = 0;
    int m_seekMode = 0;
    wxTimer m_seekTimer;
    wxTimer m_positionTimer;
    wxDECLARE_EVENT_TABLE();
};
