/*
 * Builds the strip of playback controls and ties it to a player in both directions. Buttons and
 * slider movements become calls on the player, while the player's events and a periodic tick set
 * the slider and the time. Slider seeks are deferred: a movement only stores the target and starts
 * a short timer, and the tick stays off the slider until that timer has done the seek. The free
 * functions at the top hold the slider and time rules and keep no state.
 */
#include "media/player/mediacontrols.h"

#include <wx/mediactrl.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/datetime.h>

#include "app/app.h"
#include "app/sysutils.h"
#include "app/texts.h"
#include "media/player/vlcbackend.h"
#include "ui/accessiblenames.h"
#include "ui/bitmapbutton.h"
#include "ui/bitmapcache.h"
#include "ui/toolbar.h"
#include "ui/volumecontrol.h"

bool SeekOfScroll(wxEventType scroll, int sliderValue, int64_t& position, int& mode)
{
    struct Step
    {
        wxEventType type;
        int64_t position;
        int mode;
    };
    // Offsets in milliseconds: a line step moves 1 second and a page step 60 seconds from the
    // current place, while top and bottom are distance 0 from the start and from the end.
    const Step steps[] = {
        {wxEVT_SCROLL_TOP, 0, wxFromStart},          {wxEVT_SCROLL_BOTTOM, 0, wxFromEnd},
        {wxEVT_SCROLL_LINEUP, -1000, wxFromCurrent}, {wxEVT_SCROLL_LINEDOWN, 1000, wxFromCurrent},
        {wxEVT_SCROLL_PAGEUP, -60000, wxFromCurrent}, {wxEVT_SCROLL_PAGEDOWN, 60000, wxFromCurrent},
    };
    for (const Step& s : steps)
        if (s.type == scroll)
        {
            position = s.position;
            mode = s.mode;
            return true;
        }
    if (scroll == wxEVT_SCROLL_THUMBTRACK)
    {
        // The slider counts seconds, so a thumb at 95 asks for 95000 ms. Widening before the
        // multiplication keeps a very long range from overflowing int.
        position = static_cast<int64_t>(sliderValue) * 1000;
        mode = wxFromStart;
        return true;
    }
    // position and mode are left as they were, so a caller's earlier target survives a movement
    // that asks for no seek.
    return false;
}

wxString PlayTimeText(int64_t positionMs, int64_t lengthMs)
{
    // Fractions of a second are dropped: 83500 ms reads "00:01.23", that is hours, colon, minutes,
    // dot, seconds.
    const auto format = [](int64_t ms) { return wxTimeSpan::Milliseconds(wxLongLong(ms)).Format("%H:%M.%S"); };
    return format(positionMs) + " / " + format(lengthMs);
}

bool FollowLength(wxSlider* slider, int64_t lengthMs)
{
    if (lengthMs > 0)
    {
        slider->Enable();
        // Whole seconds, so 90500 ms gives the range 0 to 90; the cap keeps an enormous length
        // from wrapping in the cast to int.
        slider->SetRange(0, static_cast<int>(std::min<int64_t>(lengthMs / 1000, INT32_MAX)));
        return true;
    }
    slider->SetValue(0);
    slider->Disable();
    return false;
}

namespace {

std::vector<wxEventTypeTag<wxMediaEvent>> MediaEvents()
{
    return {wxEVT_MEDIA_LOADED, wxEVT_MEDIA_STOP, wxEVT_MEDIA_FINISHED, wxEVT_MEDIA_STATECHANGED, wxEVT_MEDIA_PLAY,
            wxEVT_MEDIA_PAUSE};
}

} // namespace

wxBEGIN_EVENT_TABLE(MediaControlsPanel, wxPanel)
    EVT_BUTTON(wxID_ANY, MediaControlsPanel::OnButton)
    EVT_COMMAND(wxID_ANY, EVT_VOLUME_CHANGED, MediaControlsPanel::OnVolumeChanged)
    EVT_TIMER(ID_MCP_POSITION_TIMER, MediaControlsPanel::OnPositionTimer)
    EVT_TIMER(ID_MCP_SEEK_TIMER, MediaControlsPanel::OnSeekTimer)
    EVT_COMMAND_SCROLL(wxID_ANY, MediaControlsPanel::OnSliderScroll)
wxEND_EVENT_TABLE()

MediaControlsPanel::MediaControlsPanel(wxWindow* parent, wxMediaCtrl* media, int flags)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
      m_flags(flags), m_media(media), m_seekTimer(this, ID_MCP_SEEK_TIMER),
      m_positionTimer(this, ID_MCP_POSITION_TIMER)
{
    lumoraApp& app = wxGetApp();
    const bool large = (flags & MCP_LARGE) != 0;
    const int button = app.ScaleLength(large ? 40 : 20);
    SetBackgroundColour(GetInheritedBackgroundColour(parent));
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);

    m_toolbar = new Toolbar(this, button, button);
    const wxFont symbols(wxFontInfo(large ? 20 : 10).Family(wxFONTFAMILY_DEFAULT).FaceName(mediasymbols::kFace));
    m_toolbar->SetFont(symbols);
    const struct
    {
        int id;
        const wchar_t* label;
        const char* help;
    } buttons[] = {{ID_MCP_PLAY, mediasymbols::kPlay, "MEDIA_PLAY_HELP"},
                   {ID_MCP_PAUSE, mediasymbols::kPause, "MEDIA_PAUSE_HELP"},
                   {ID_MCP_REW, mediasymbols::kRewind, "MEDIA_REW_HELP"},
                   {ID_MCP_FF, mediasymbols::kForward, "MEDIA_FF_HELP"}};
    for (const auto& b : buttons)
    {
        // The gap parts play and pause from the two jump buttons.
        if (b.id == ID_MCP_REW)
            m_toolbar->AddSpacer(6);
        m_toolbar->AddButton(b.id, b.label, nullptr, TextOf(b.help), BB_LABEL_BELOW)->SetFont(symbols);
    }
    sizer->Add(m_toolbar, 0, 0);

    m_slider = new wxSlider(this, wxID_ANY, 0, 0, 100, wxDefaultPosition, wxDefaultSize, wxSL_HORIZONTAL, wxDefaultValidator,
                            "slider");
    // Read out by its value alone otherwise; the toolkit's own word, in the user's language.
    NameField(m_slider, wxGetTranslation("Position"));
    sizer->Add(m_slider, 1, wxALIGN_CENTER_VERTICAL);
    sizer->AddSpacer(10);
    m_timeLabel = new wxStaticText(this, wxID_ANY, "00:00.00 / 00:00.00", wxDefaultPosition, wxDefaultSize, 0,
                                   "staticText");
    if (large && app.m_largeFont.IsOk())
        m_timeLabel->SetFont(app.m_largeFont);
    sizer->Add(m_timeLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    if (flags & MCP_FULLSCREEN_BUTTON)
        sizer->Add(new bitmapButton(this, 6411, gIcons32->GetBitmap(6411), TextOf("TM_EMPTY"),
                                    TextOf("ID_ZOOM_BIG_HELP"), button, button, 0),
                   0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 6);
    sizer->Add(new bitmapButton(this, wxID_CANCEL, gIcons32->GetBitmap(6365), TextOf("BACK"), TextOf("TM_EMPTY"),
                                button, button, BB_LABEL_LEFT),
               0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 6);
    SetSizer(sizer);

    // A slow tick to begin with; the player's play event restarts it at 200 ms, or stops it when
    // the length is unknown.
    m_positionTimer.Start(1000);
    if (m_media)
        for (const auto& type : MediaEvents())
            m_media->Bind(type, &MediaControlsPanel::OnMediaEvent, this);
}

MediaControlsPanel::~MediaControlsPanel()
{
    m_positionTimer.Stop();
    m_seekTimer.Stop();
    // The bindings on the player go by themselves: wx drops a handler's bindings when it goes,
    // and the player may already be gone (it is the dialog's earlier child).
}

void MediaControlsPanel::OnButton(wxCommandEvent& event)
{
    if (!m_media)
    {
        event.Skip();
        return;
    }
    switch (event.GetId())
    {
    case ID_MCP_PLAY: m_media->Play(); break;
    case ID_MCP_PAUSE:
        // Pausing is a toggle on the player's own state; when it is stopped, neither branch
        // applies and the button does nothing.
        if (m_media->GetState() == wxMEDIASTATE_PAUSED)
            m_media->Play();
        else if (m_media->GetState() == wxMEDIASTATE_PLAYING)
            m_media->Pause();
        break;
    case ID_MCP_REW: m_media->Seek(-5000, wxFromCurrent); break;
    case ID_MCP_FF: m_media->Seek(5000, wxFromCurrent); break;
    default: event.Skip(); break; // full screen and back belong to the dialog
    }
}

void MediaControlsPanel::OnMediaEvent(wxMediaEvent& event)
{
    event.Skip(); // the dialog's own handlers see it too
    if (!m_media)
        return;
    if (event.GetEventType() == wxEVT_MEDIA_FINISHED)
    {
        // A file libvlc could not read ends as if played: it is not started again and again.
        if (auto* vlc = dynamic_cast<wxMediaCtrlVLC*>(m_media); vlc && vlc->PlayedNothing())
            return;
        // The strip repeats its file: an ended one is stopped, started and set back to the
        // beginning.
        m_media->Stop();
        m_media->Play();
        m_media->Seek(0, wxFromStart);
    }
    else if (event.GetEventType() == wxEVT_MEDIA_PLAY)
    {
        if (FollowLength(m_slider, m_media->Length()))
            m_positionTimer.Start(200);
        else
            m_positionTimer.Stop();
    }
}

void MediaControlsPanel::OnPositionTimer(wxTimerEvent&)
{
    // While a seek waits, the player still tells the old place, and showing it would pull the
    // thumb back under the user's hand.
    if (m_seeking || !m_media || m_media->GetState() != wxMEDIASTATE_PLAYING)
        return;
    const int64_t position = m_media->Tell();
    m_slider->SetValue(static_cast<int>(position / 1000));
    m_timeLabel->SetLabel(PlayTimeText(position, m_media->Length()));
}

void MediaControlsPanel::OnSliderScroll(wxScrollEvent& event)
{
    // The slider test comes first, so a scroll event of another control never reaches SeekOfScroll
    // and cannot overwrite the stored target.
    if (event.GetEventObject() != m_slider || !SeekOfScroll(event.GetEventType(), m_slider->GetValue(), m_seekPosition,
                                                             m_seekMode))
        return;
    m_seeking = true;
    // Starting a running timer restarts it: movements at 0, 100 and 200 ms give one seek at about
    // 450 ms, to the last target.
    m_seekTimer.StartOnce(250);
}

void MediaControlsPanel::OnSeekTimer(wxTimerEvent&)
{
    if (m_media)
        m_media->Seek(m_seekPosition, static_cast<wxSeekMode>(m_seekMode));
    // Cleared only after the seek, so the next tick reads the new place.
    m_seeking = false;
}
