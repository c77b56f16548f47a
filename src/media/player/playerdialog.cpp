/*
 * Runs the two modal player dialogs, one on the libvlc control and one on the HTML video back end.
 * The first loads its medium in the constructor and then lives from events: the loaded event
 * starts playback, later ones retry the seek to the start position, and the end or an error leads
 * to a replay or a failure notice. Keys, clicks and buttons act directly on the control. Both
 * dialogs keep the last chosen channel for the caller, and the libvlc one also stores its position
 * when it ends.
 */
#include "media/player/playerdialog.h"

#include <algorithm>
#include <cmath>

#include <wx/sizer.h>
#include <wx/uri.h>

#include "app/app.h"
#include "app/debuglog.h"
#include "app/filekinds.h"
#include "app/fileutils.h"
#include "app/texts.h"
#include "data/mediatables.h"
#include "media/channeloverlay.h"
#include "media/player/htmlvideo.h"
#include "media/stationrules.h"
#include "media/player/mediacontrols.h"
#include "media/player/vlcbackend.h"

namespace {

const unsigned kYellow = 0xFFFF00;
// Resizable: window managers refuse full screen to a window whose size is fixed, and the toolkit
// then keeps the dialog at its first size.
constexpr long kFullScreenStyle = wxBORDER_NONE | wxRESIZE_BORDER | wxSTAY_ON_TOP;

} // namespace

wxString VolumeMarqueeText(double volume)
{
    // Rounded and not cut off: 0.29 * 100 is slightly below 29 in floating point and would
    // otherwise show as 28.
    return wxString::Format("%s: %d", TextOf("MP_VOLUME"), static_cast<int>(std::lround(volume * 100)));
}

wxString KeyboardHelpText(bool seekable)
{
    wxString text = TextOf("MP_KEYBOARD_COMMANDS") + "\n\n";
    if (seekable)
    {
        text += wxString::FromUTF8("\u2190 = ") + TextOf("MP_KEYBOARD_REWIND") + "\n";
        text += wxString::FromUTF8("\u2192 = ") + TextOf("MP_KEYBOARD_FORWARD") + "\n";
    }
    text += wxString::FromUTF8("\u2191 = ") + TextOf("MEDIA_VOLUME_UP") + "\n";
    text += wxString::FromUTF8("\u2193 = ") + TextOf("MEDIA_VOLUME_DOWN") + "\n\n";
    text += TextOf("KEY_SPACE") + " = " + TextOf("MP_KEYBOARD_PAUSE") + "\n\n";
    text += TextOf("KEY_ESC") + " = " + TextOf("MP_KEYBOARD_LEAVE_FULLSCREEN") + "\n";
    return text;
}

int KeyboardHelpFontSize(int clientHeight, const wxString& text)
{
    // Lines are counted by their "\n", so each line must end in one. With 10 of them a height of
    // 600 gives 600 / 40 = 15, and 2160 gives 54, cut to 48. A text without a line end takes 48,
    // which also avoids dividing by zero.
    const int lines = static_cast<int>(text.Freq('\n'));
    const int size = lines > 0 ? clientHeight / (lines * 4) : 48;
    return std::clamp(size, 6, 48);
}

void TellFileCannotBePlayed(const wxString& name, wxWindow* target, const wxRect& area)
{
    wxGetApp().ShowBalloonTipAt(wxGetApp().GetDisplayName(), wxString::Format(TextOf("MEDIA_FILE_FAILED"), name),
                                target, area);
}

wxBEGIN_EVENT_TABLE(MediaPlayerDialog, wxDialog)
    EVT_BUTTON(wxID_ANY, MediaPlayerDialog::OnButton)
    EVT_MEDIA_LOADED(wxID_ANY, MediaPlayerDialog::OnMediaEvent)
    EVT_MEDIA_FINISHED(wxID_ANY, MediaPlayerDialog::OnMediaEvent)
    EVT_MEDIA_PLAY(wxID_ANY, MediaPlayerDialog::OnMediaEvent)
    EVT_MEDIA_STATECHANGED(wxID_ANY, MediaPlayerDialog::OnMediaEvent)
    EVT_CHAR_HOOK(MediaPlayerDialog::OnKey)
wxEND_EVENT_TABLE()

MediaPlayerDialog::MediaPlayerDialog(wxWindow* parent, const wxString& location, bool isUrl, int64_t startMs,
                                     int flags)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
               (flags & MPD_FULLSCREEN) ? kFullScreenStyle : (wxCAPTION | wxCLOSE_BOX | wxRESIZE_BORDER | wxSTAY_ON_TOP),
               "dialog"),
      m_flags(flags), m_isUrl(isUrl), m_tvMode(isUrl && (flags & MPD_FULLSCREEN)), m_position(std::max<int64_t>(startMs, 0)),
      m_location(location)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_media = new wxMediaCtrlVLC();
    m_media->Create(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, PlayerBackendName(),
                    wxDefaultValidator, "mediaCtrl");
    m_media->SetBackgroundColour(*wxBLACK);
    sizer->Add(m_media, 1, wxEXPAND);
    // The medium starts where the caller left it; seeking once loaded would come too early,
    // since libvlc cannot seek before the medium is open.
    if (m_position > 0)
    {
        m_media->SetStartTime(m_position);
        // The seek stays pending besides the start time, until TryResume gets one accepted or the
        // medium ends or fails.
        m_resumePending = true;
    }
    if (m_isUrl)
        m_media->Load(wxURI(m_location));
    else
        m_media->Load(m_location);
    // Binding after Load loses nothing with the libvlc back end: it queues its events, so they are
    // handled only when the event loop runs again.
    m_media->Bind(EVT_VLC_ERROR, &MediaPlayerDialog::OnMediaEvent, this);
    m_media->Bind(wxEVT_LEFT_DCLICK, &MediaPlayerDialog::OnVideoDoubleClick, this);
    m_media->Bind(wxEVT_LEFT_DOWN, &MediaPlayerDialog::OnVideoLeftDown, this);

    if (flags & MPD_CONTROLS)
    {
        int controlFlags = MCP_LARGE;
        // Only a local video gets the full-screen button; streams and sound files do without it.
        if (!m_isUrl && GetFileKind(m_location) == FILEKIND_VIDEO)
            controlFlags |= MCP_FULLSCREEN_BUTTON;
        m_controls = new MediaControlsPanel(this, m_media, controlFlags);
        sizer->Add(m_controls, 0, wxEXPAND | wxALL, 4);
    }
    SetSizer(sizer);
    SetTitle(wxString::Format("%s: %s", TextOf("MEDIA_PLAYER_TITLE"), GetFileNameOfPath(m_location)));
    if (wxTopLevelWindow* top = dynamic_cast<wxTopLevelWindow*>(wxGetApp().GetMainWindow()))
        SetIcons(top->GetIcons());

    if (flags & MPD_FULLSCREEN)
    {
        m_fullScreen = true;
        ShowFullScreen(true, wxFULLSCREEN_ALL);
    }
    else
    {
        SetSize(800, 600);
        Centre(wxBOTH);
    }
}

// The position is read while the control still exists, so the caller can fetch it after the modal
// run. A negative one means there is nothing to tell, and the earlier value, at first the start
// position, is kept. The base class is called only during a modal run, as wxDialog does not accept
// EndModal outside one.
void MediaPlayerDialog::EndModal(int code)
{
    const wxFileOffset position = m_media->Tell();
    if (position >= 0)
        m_position = position;
    if (IsModal())
        wxDialog::EndModal(code);
}

// Called again on each event that may mean the medium has become seekable. A refused seek returns
// wxInvalidOffset and leaves the flag set for the next event; the first accepted one clears it, so
// later events do not pull playback back.
void MediaPlayerDialog::TryResume()
{
    if (m_resumePending && m_media->Seek(m_position, wxFromStart) != wxInvalidOffset)
        m_resumePending = false;
}

void MediaPlayerDialog::OnMediaEvent(wxMediaEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MEDIA_LOADED)
    {
        // This also starts a stream loaded by ChooseChannel, since each load raises the loaded
        // event.
        m_media->Play();
        TryResume();
    }
    else if (type == EVT_VLC_ERROR)
    {
        // A stream's error is passed over here: no notice appears and the dialog stays open, so
        // another channel can still be chosen in TV mode.
        if (!m_isUrl)
            OnFileFailed();
    }
    else if (type == wxEVT_MEDIA_FINISHED)
    {
        // Dropped before the replay below, whose play event would otherwise make TryResume jump to
        // the old start position.
        m_resumePending = false;
        // libvlc ends a file it cannot read as if it had played it.
        if (!m_isUrl && m_media->PlayedNothing())
            OnFileFailed();
        else if (!m_controls) // with the strip, the strip starts it again
        {
            // The medium repeats from its beginning. libvlc does not play an ended medium again on
            // Play alone, so it is stopped first.
            m_media->Stop();
            m_media->Play();
            m_media->Seek(0, wxFromStart);
        }
    }
    else
        TryResume(); // playing or a known length: now the medium can seek
}

// One bad file can be reported both by an error and by its end. m_failed is never cleared, so the
// second report neither stops the control nor shows the balloon again.
void MediaPlayerDialog::OnFileFailed()
{
    if (m_failed)
        return;
    m_failed = true;
    m_resumePending = false;
    m_media->Stop();
    TellFileCannotBePlayed(GetFileNameOfPath(m_location), m_media);
}

// The table sends every button here, whatever its id. The close box arrives as well, because
// wxDialog turns closing into a wxID_CANCEL button event.
void MediaPlayerDialog::OnButton(wxCommandEvent& event)
{
    switch (event.GetId())
    {
    case wxID_OK:
    case wxID_CANCEL: EndModal(event.GetId()); break;
    // The value of ID_MEDIA_FULLSCREEN in mediapanel.h, which is not included here; the two must
    // stay equal.
    case 6411:
        m_fullScreen = !m_fullScreen;
        ShowFullScreen(m_fullScreen, wxFULLSCREEN_ALL);
        break;
    default: break;
    }
}

// Acts only on a playing or paused medium. One that is still opening or has ended counts as
// stopped, so Space leaves it alone.
void MediaPlayerDialog::TogglePause()
{
    if (m_media->GetState() == wxMEDIASTATE_PAUSED)
        m_media->Play();
    else if (m_media->GetState() == wxMEDIASTATE_PLAYING)
        m_media->Pause();
}

// Unlike TogglePause, a click also starts a stopped medium. The first press of a double click
// comes through here too, so playback has already been toggled when OnVideoDoubleClick ends the
// dialog.
void MediaPlayerDialog::OnVideoLeftDown(wxMouseEvent& event)
{
    if (m_media->GetState() == wxMEDIASTATE_PLAYING)
        m_media->Pause();
    else
        m_media->Play();
    event.Skip();
}

void MediaPlayerDialog::OnVideoDoubleClick(wxMouseEvent&)
{
    EndModal(wxID_CANCEL);
}

// The overlay lives in an inner block, so it is destroyed before the new stream is looked up and
// loaded. The id is stored only once an address is known; a cancelled choice leaves id, location
// and stream as they were.
void MediaPlayerDialog::ChooseChannel()
{
    int chosen = -1;
    {
        MediaTVChannelOverlayDialog overlay(this, wxID_ANY);
        if (overlay.ShowModal() == wxID_OK)
            chosen = overlay.GetChosenId();
    }
    if (chosen < 0)
        return;
    const wxString address = GetTvStreamRealUrl(chosen);
    DLOG("MediaPlayerDialog::ChooseChannel: %d", chosen);
    if (address.empty())
        return; // nothing to play: the current stream stays
    m_chosenChannelId = chosen;
    m_location = address;
    m_media->Load(wxURI(address));
}

// The char hook sees a key before the focused child does, and nothing is skipped here, so the
// controls in the dialog get no keys of their own. Every key without a case toggles the help.
void MediaPlayerDialog::OnKey(wxKeyEvent& event)
{
    switch (event.GetKeyCode())
    {
    case WXK_ESCAPE: EndModal(wxID_CANCEL); break;
    case WXK_SPACE:
        if (m_tvMode)
            ChooseChannel();
        else
            TogglePause();
        break;
    // Steps of 5000 ms. Near the start the target can be negative, for example 2000 - 5000 =
    // -3000; the back end passes it through ClampSeek.
    case WXK_LEFT: m_media->Seek(-5000, wxFromCurrent); break;
    case WXK_RIGHT: m_media->Seek(5000, wxFromCurrent); break;
    case WXK_UP:
    case WXK_DOWN:
    {
        const double step = event.GetKeyCode() == WXK_UP ? 0.05 : -0.05;
        // The clamp keeps the last step inside the range: 0.98 + 0.05 becomes 1.0.
        m_media->SetVolume(std::clamp(m_media->GetVolume() + step, 0.0, 1.0));
        ShowVolumeMarquee();
        break;
    }
    default: ToggleKeyboardHelp(); break;
    }
}

void MediaPlayerDialog::ShowVolumeMarquee()
{
    m_media->SetMarquee(VolumeMarqueeText(m_media->GetVolume()), 2000, 20, 4, kYellow, 0, 10);
}

void MediaPlayerDialog::ToggleKeyboardHelp()
{
    m_keyboardHelpShown = !m_keyboardHelpShown;
    if (!m_keyboardHelpShown)
    {
        // An empty text switches the marquee off; the other arguments are then ignored.
        m_media->SetMarquee(wxString(), 0, 24, 1, kYellow, 40, 0);
        return;
    }
    const wxString text = KeyboardHelpText(m_media->IsSeekable());
    // A timeout of 0 leaves the text standing, where the volume text goes after 2000 ms. The size
    // is worked out at each showing, so it follows the current window height.
    m_media->SetMarquee(text, 0, KeyboardHelpFontSize(m_media->GetClientSize().GetHeight(), text), 1, kYellow, 40, 0);
}

wxBEGIN_EVENT_TABLE(MediaPlayerBrowserDialog, wxDialog)
    EVT_BUTTON(wxID_ANY, MediaPlayerBrowserDialog::OnButton)
    EVT_CHAR_HOOK(MediaPlayerBrowserDialog::OnKey)
    EVT_COMMAND(wxID_ANY, EVT_HTML_VIDEO_FULLSCREEN_EXIT, MediaPlayerBrowserDialog::OnFullScreenExit)
wxEND_EVENT_TABLE()

MediaPlayerBrowserDialog::MediaPlayerBrowserDialog(wxWindow* parent, const wxString& location)
    : wxDialog(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, kFullScreenStyle, "dialog")
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_media = new wxMediaCtrl();
    m_media->Create(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxBORDER_NONE,
                    "wxHtmlVideoMediaBackend", wxDefaultValidator, "mediaCtrl");
    sizer->Add(m_media, 1, wxEXPAND);
    SetSizer(sizer);
    // The flag is joined to the address with "&", as it is again in OnKey when another channel is
    // loaded.
    m_media->Load(wxURI(location + "&fullscreen=1"));
    ShowFullScreen(true, wxFULLSCREEN_ALL);
}

void MediaPlayerBrowserDialog::OnButton(wxCommandEvent& event)
{
    if (event.GetId() == wxID_OK || event.GetId() == wxID_CANCEL)
        EndModal(event.GetId());
}

void MediaPlayerBrowserDialog::OnFullScreenExit(wxCommandEvent&)
{
    // The page's event can arrive outside the modal run, for instance after Escape has already
    // ended it.
    if (IsModal())
        EndModal(wxID_CANCEL);
}

// Works like the other dialog's handler, but Space offers the channels in every case, volume
// changes show no text, and other keys do nothing.
void MediaPlayerBrowserDialog::OnKey(wxKeyEvent& event)
{
    switch (event.GetKeyCode())
    {
    case WXK_ESCAPE: EndModal(wxID_CANCEL); break;
    case WXK_UP:
    case WXK_DOWN:
    {
        const double step = event.GetKeyCode() == WXK_UP ? 0.05 : -0.05;
        m_media->SetVolume(std::clamp(m_media->GetVolume() + step, 0.0, 1.0));
        break;
    }
    case WXK_LEFT: m_media->Seek(-5000, wxFromCurrent); break;
    case WXK_RIGHT: m_media->Seek(5000, wxFromCurrent); break;
    case WXK_SPACE:
    {
        int chosen = -1;
        {
            MediaTVChannelOverlayDialog overlay(this, wxID_ANY);
            if (overlay.ShowModal() == wxID_OK)
                chosen = overlay.GetChosenId();
        }
        // A cancelled choice becomes an empty address, so a single check covers both that and a
        // station without a playable one. The id is stored after it, so the caller never gets a
        // channel that was not loaded.
        const wxString address = chosen < 0 ? wxString() : GetTvStreamRealUrl(chosen);
        if (!IsPlayableStreamUrl(address))
            break; // nothing to play: the current stream stays
        m_chosenChannelId = chosen;
        m_media->Load(wxURI(address + "&fullscreen=1"));
        break;
    }
    default: break;
    }
}
