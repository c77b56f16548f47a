#pragma once
// The player dialogs: MediaPlayerDialog plays one file or stream over libvlc, either full screen
// (movies and TV from the Media screen: keys, clicks and text over the picture) or as an
// 800 x 600 window with the controls strip (audio and video attachments of e-mails). The
// caller reads where playback ended and the TV channel chosen after the modal run.
#include <cstdint>

#include <wx/dialog.h>

class MediaControlsPanel;
class wxMediaCtrl;
class wxMediaCtrlVLC;
class wxMediaEvent;

enum
{
    MPD_FULLSCREEN = 1,
    MPD_CONTROLS = 2,
};

// "Volume: 45": the volume in percent, rounded as the player sets it.
wxString VolumeMarqueeText(double volume);
// The keyboard help, one line each ending in "\n"; the seek lines only for a seekable medium.
wxString KeyboardHelpText(bool seekable);
// The help's font size for a picture of that height: height / (lines * 4), within 6..48.
int KeyboardHelpFontSize(int clientHeight, const wxString& text);
// "This file cannot be played: <name>" in a balloon at target, or at area of it (client
// coordinates) when that is not empty, which nobody has to answer.
void TellFileCannotBePlayed(const wxString& name, wxWindow* target, const wxRect& area = wxRect());

class MediaPlayerDialog : public wxDialog
{
public:
    MediaPlayerDialog(wxWindow* parent, const wxString& location, bool isUrl, int64_t startMs, int flags);

    // Remembers where playback was, then ends the dialog.
    void EndModal(int code) override;

    int64_t GetPosition() const { return m_position; }
    int GetChosenChannelId() const { return m_chosenChannelId; }
    wxMediaCtrlVLC* GetMediaCtrl() const { return m_media; }
    MediaControlsPanel* GetControls() const { return m_controls; }
    bool IsKeyboardHelpShown() const { return m_keyboardHelpShown; }
    bool IsTvMode() const { return m_tvMode; }

private:
    void OnMediaEvent(wxMediaEvent& event);
    void OnButton(wxCommandEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnVideoLeftDown(wxMouseEvent& event);
    void OnVideoDoubleClick(wxMouseEvent& event);
    void TogglePause();
    void ChooseChannel();
    void ShowVolumeMarquee();
    void ToggleKeyboardHelp();
    void TryResume();
    // A file libvlc could not play: told once, and not started again.
    void OnFileFailed();

    int m_flags;
    bool m_fullScreen = false;
    bool m_isUrl;
    bool m_keyboardHelpShown = false;
    bool m_tvMode;
    int m_chosenChannelId = -1;
    int64_t m_position;
    bool m_resumePending = false;
    bool m_failed = false;
    wxString m_location;
    wxMediaCtrlVLC* m_media = nullptr;
    MediaControlsPanel* m_controls = nullptr;
    wxDECLARE_EVENT_TABLE();
};

// The full-screen TV player on the HTML video page: the page shows its own full-screen mode,
// Escape or the page leaving full screen ends the dialog, Space picks another channel for as
// long as the dialog is open, Up and Down change the volume.
class MediaPlayerBrowserDialog : public wxDialog
{
public:
    MediaPlayerBrowserDialog(wxWindow* parent, const wxString& location);

    int GetChosenChannelId() const { return m_chosenChannelId; }
    wxMediaCtrl* GetMediaCtrl() const { return m_media; }

private:
    void OnButton(wxCommandEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnFullScreenExit(wxCommandEvent& event);

    int m_chosenChannelId = -1;
    wxMediaCtrl* m_media = nullptr;
    wxDECLARE_EVENT_TABLE();
};
