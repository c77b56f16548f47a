#pragma once
// The Media module screen: pictures, music and films from the media folders, radio and TV
// stations. One panel serves the Media, TV and Radio navigation buttons and shows one topic
// at a time. It hosts the file browser, the picture viewer with its tool bar, the volume
// control and the player box; the player back end and the station lists plug in where the
// members say so.
#include <wx/panel.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdint>
#include <set>

#include "app/configwriter.h"
#include "app/signalbus.h"
#include "media/mediascreen.h"

class FileCtrl;
class ImagePanel;
class MainWindowAccess;
class MediaTVChannelList;
class RadioStreamStationsPanel;
class Toolbar;
class VolumeControl;
class qxStaticText;
class wxSlider;
class wxStaticBoxSizer;
class wxFileCtrlEvent;
class wxMediaCtrl;
class wxMediaCtrlVLC;
class wxMediaEvent;
class wxScrollEvent;

enum
{
    ID_MEDIA_FILES = 7363,
    ID_MEDIA_RADIO_LIST = 7361,
    ID_MEDIA_TV_LIST = 7362,
    ID_MEDIA_VLC = 7356,
    ID_MEDIA_HTML = 7357,
    ID_MEDIA_POSITION_TIMER = 7359,
    ID_MEDIA_SEEK_TIMER = 7360,
    ID_MEDIA_PLAY = 6395,
    ID_MEDIA_STOP = 6396,
    ID_MEDIA_PAUSE = 6397,
    ID_MEDIA_REW = 6398,
    ID_MEDIA_FF = 6399,
    ID_MEDIA_PREV = 6400,
    ID_MEDIA_NEXT = 6401,
    ID_MEDIA_VOLUME_DOWN = 6404,
    ID_MEDIA_VOLUME_UP = 6405,
    ID_MEDIA_ROTATE_LEFT = 6406,
    ID_MEDIA_ROTATE_RIGHT = 6407,
    ID_MEDIA_ZOOM_IN = 6408,
    ID_MEDIA_ZOOM_OUT = 6409,
    ID_MEDIA_ZOOM_FIT = 6410,
    ID_MEDIA_FULLSCREEN = 6411,
    ID_MEDIA_SEND_EMAIL = 7064,
    ID_MEDIA_PRINT = 6353,
    ID_MEDIA_DELETE = 6354,
    ID_RADIO_FILTER_FIRST = 6330, // favourites
    ID_RADIO_FILTER_LAST = 6338,
};

// Which parts a topic shows.
struct MediaTopicParts
{
    bool fileBrowser = false;
    bool radioFilter = false;
    bool tvBox = false;
    bool playerBox = false;
    bool volume = false;
    bool pictureViewer = false;
    bool radioPanel = false;
    bool vlcControl = false;
    bool htmlControl = false;
    // Inside the player box: previous, rewind, pause, forward, next, slider and time.
    bool fileTransport = false;
    bool fullScreenButton = false;
};
MediaTopicParts PartsOfTopic(int topic, bool favoritesOnly, bool hasHtmlControl);

// A stored topic outside 7350..7354 gives pictures; a stored radio filter outside 6330..6338
// gives favourites.
int ValidMediaTopic(long stored);
int ValidRadioFilter(long stored);
// A stored folder that is empty, missing or outside the media folders gives the fallback.
wxString ValidMediaFolder(const wxString& stored, const wxString& fallback);

class mediaPanel : public wxPanel, public ConfigWriter, public SignalReceiver, public MediaScreen
{
public:
    mediaPanel(MainWindowAccess* owner, wxWindow* parent);
    ~mediaPanel() override;

    void SetTopic(int mediaTopic, const wxString& folder) override;
    int GetTopic() const { return m_topic; }
    void StopPositionTimer() override;
    bool WriteConfig(wxConfigBase* config) override;
    bool OnSignal(const int& code, int id, const wxString& text) override;
    // Plays a radio (kind 0) or TV (kind 1) station.
    void playChannelById(int kind, int id);
    // How long a station may take to play before it is told as failed (ms); tests shorten it.
    static void SetStationStartLimit(int ms);
    // The control the play, pause, stop and seek buttons drive: the HTML control in the TV
    // topic when it exists, else the libvlc control.
    wxMediaCtrl* GetMediaCtrl();
    wxMediaCtrlVLC* GetVlcCtrl() const { return m_vlcCtrl; }
    wxSlider* GetSlider() const { return m_slider; }
    qxStaticText* GetTimeLabel() const { return m_timeLabel; }
    const wxString& GetCurrentMediaFile() const { return m_currentMediaFile; }
    const wxString& GetCurrentStreamUrl() const { return m_currentStreamUrl; }
    RadioStreamStationsPanel* GetRadioPanel() const { return m_radioPanel; }
    MediaTVChannelList* GetTvList() const { return m_tvList; }
    wxMediaCtrl* GetHtmlCtrl() const { return m_htmlCtrl; }

    FileCtrl* GetFileCtrl() const { return m_fileCtrl; }
    ImagePanel* GetImagePanel() const { return m_imagePanel; }
    Toolbar* GetPictureToolbar() const { return m_pictureTools; }
    Toolbar* GetPlayerToolbar() const { return m_playerTools; }
    Toolbar* GetTopicToolbar() const { return m_topicTools; }
    VolumeControl* GetVolumeControl() const { return m_volume; }
    wxString GetFolderOfTopic(int topic) const;
    int GetRadioFilter() const { return m_radioFilter; }
    // What the current topic shows, read back from the windows.
    MediaTopicParts GetShownParts() const;

private:
    void BuildTopicToolbar();
    // A box of player controls under the right-hand side, with its tool bar.
    Toolbar* AddToolBox(wxSizer* right, wxStaticBoxSizer*& box);
    void BuildPlayerBox(wxSizer* right);
    void BuildPictureTools(wxSizer* right);
    void BuildVlcCtrl(wxSizer* right);
    wxStaticBoxSizer* BuildRadioFilterBox();
    // The remembered folder of the pictures, music or movies topic; null for the others.
    wxString* TopicFolder(int topic);
    void ApplyTopic();
    void SetRadioFilter(int id, bool check);
    // A button's command: the picture tools', the player's, or a topic or radio filter; false
    // from a step when the id is not one of its own.
    void OnCommand(wxCommandEvent& event);
    bool OnPictureCommand(int id);
    bool OnPlayerCommand(int id);
    void TogglePause();
    bool OnTopicOrFilter(int id);
    void OnListBox(wxCommandEvent& event);
    void OnFolderChanged(wxFileCtrlEvent& event);
    void OnVolumeChanged(wxCommandEvent& event);
    void OnPositionTimer(wxTimerEvent& event);
    void OnSeekTimer(wxTimerEvent& event);
    void OnSliderScroll(wxScrollEvent& event);
    void OnMediaEvent(wxMediaEvent& event);
    void OnMediaDoubleClick(wxMouseEvent& event);
    void OnFullScreenRequest(wxCommandEvent& event);
    void UpdateSlider();
    // A local file that cannot be played: the user is told once, at its row, and the
    // play-through goes on unless a whole round played nothing.
    void OnFileFailed(const wxString& path);
    void TellFileFailed(const wxString& path);
    // The next file of the folder, the first after the last, while a play-through runs.
    void PlayNextFile();
    void EndPlayThrough();
    // Something of the current medium was really played (its time went on, it ended having played).
    void NotePlayed();
    void OnFileSelected();
    // A station that could not be played: its mark goes and the user is told.
    void OnStationFailed();
    // The station just loaded into the libvlc control is watched until it plays: libvlc reads
    // a stream of random bytes for ever without a word.
    void WatchStationStart();
    void OnStationWatch(wxTimerEvent& event);
    // Nothing plays: slider and time go back to the start.
    void ResetPlayPosition();
    void DeleteSelectedPicture();
    void ShowFullScreen();
    // The selected path when it is a disk file inside the media folders, else empty.
    wxString SelectedDiskFile() const;

    MainWindowAccess* m_owner;
    int m_topic = MEDIA_TOPIC_PICTURES;
    bool m_seeking = false;
    Toolbar* m_topicTools = nullptr;
    Toolbar* m_playerTools = nullptr;
    Toolbar* m_pictureTools = nullptr;
    wxSizer* m_mainSizer = nullptr;
    wxSizer* m_rightSizer = nullptr;
    wxStaticBoxSizer* m_radioFilterBox = nullptr;
    wxStaticBoxSizer* m_tvBox = nullptr;
    wxStaticBoxSizer* m_playerBox = nullptr;
    wxStaticBoxSizer* m_pictureBox = nullptr;
    wxSlider* m_slider = nullptr;
    qxStaticText* m_timeLabel = nullptr;
    wxMediaCtrlVLC* m_vlcCtrl = nullptr;
    // The HTML video player: null unless configured and the web engine is there.
    wxMediaCtrl* m_htmlCtrl = nullptr;
    // That player always reports "stopped", so the screen keeps its pause state itself.
    bool m_htmlPaused = false;
    RadioStreamStationsPanel* m_radioPanel = nullptr;
    MediaTVChannelList* m_tvList = nullptr;
    FileCtrl* m_fileCtrl = nullptr;
    VolumeControl* m_volume = nullptr;
    ImagePanel* m_imagePanel = nullptr;
    wxString m_currentMediaFile;
    wxString m_currentStreamUrl;
    wxString m_currentStationLabel; // of the station m_currentStreamUrl belongs to
    bool m_currentStationIsTv = false;
    wxString m_pictureFolder, m_movieFolder, m_musicFolder;
    int m_radioFilter = ID_RADIO_FILTER_FIRST;
    int64_t m_seekPosition = 0;
    int m_seekMode = 0;
    // Music or films play one after the other: set by a chosen file and by Play, ended by Stop,
    // by leaving the screen and by a round of the folder that played nothing.
    bool m_playingThrough = false;
    // The next file is chosen by the play-through, not by the user.
    bool m_advancing = false;
    // The medium loaded last has already ended or failed: a second report of it says nothing.
    bool m_loadEnded = false;
    // The files that failed since something last played: meeting one again ends the round.
    std::set<wxString> m_failedSincePlayed;
    // The files told as unplayable in this play-through: each is told once, later only skipped.
    std::set<wxString> m_toldFailures;
    wxTimer m_seekTimer;
    wxTimer m_positionTimer;
    wxTimer m_stationWatch;
    wxString m_watchedStreamUrl; // the station the watch is for
    std::chrono::steady_clock::time_point m_watchStarted;
    wxDECLARE_EVENT_TABLE();
};
