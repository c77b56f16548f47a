/*
 * Runs the Media screen, where five topics share one set of child windows and ApplyTopic shows
 * those that PartsOfTopic names. A chosen file goes to the picture panel or the player; a chosen
 * station goes through playChannelById to the player or, for TV, to the web control if there is
 * one. The player's events then lead on: loaded starts playback, and a finished or failed file
 * brings the next one. Flags and two sets of failed paths, shared by these handlers, end a round
 * in which nothing plays. Timers refresh the time, delay slider seeks and give up on silent
 * stations.
 */
#include "media/player/mediapanel.h"
#include "app/appaccess.h"

#include <wx/config.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mediactrl.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/uri.h>

#include "app/app.h"
#include "app/configwriter.h"
#include "app/debuglog.h"
#include "app/fileutils.h"
#include "app/notice.h"
#include "app/svmanager.h"
#include "app/sysutils.h"
#include "app/texts.h"
#include "app/virtualroots.h"
#include "data/blobs.h"
#include "data/db.h"
#include "data/stationtables.h"
#include "media/filectrl.h"
#include "media/player/htmlvideo.h"
#include "media/imagepanel.h"
#include "media/player/mediacontrols.h"
#include "media/player/playerdialog.h"
#include "media/stationlists.h"
#include "media/stationrules.h"
#include "media/player/vlcbackend.h"
#include "ui/accessiblenames.h"
#include "ui/bitmapbutton.h"
#include "ui/bitmapcache.h"
#include "ui/mainwindow_access.h"
#include "ui/statictext.h"
#include "ui/toolbar.h"
#include "ui/volumecontrol.h"

namespace {

struct TopicButton
{
    int id;
    int icon;
    const char* label;
    const char* help;
};

const TopicButton kTopics[] = {
    {MEDIA_TOPIC_PICTURES, 6304, "MEDIA_PICTURES", "MEDIA_PICTURES_HELP"},
    {MEDIA_TOPIC_MUSIC, 6305, "MEDIA_AUDIO", "MEDIA_AUDIO_HELP"},
    {MEDIA_TOPIC_MOVIES, 6306, "MEDIA_MOVIES", "MEDIA_MOVIES_HELP"},
    {MEDIA_TOPIC_RADIO, 6308, "MEDIA_RADIO", "MEDIA_RADIO_HELP"},
    {MEDIA_TOPIC_TV, 6307, "MEDIA_TV", "MEDIA_TV_HELP"},
};

// Symbols of the player buttons (the desktop has no symbol font with fixed glyph places).
struct PlayerButton
{
    int id;
    const wchar_t* label;
    const char* help;
};

const PlayerButton kPlayerButtons[] = {
    {ID_MEDIA_PLAY, mediasymbols::kPlay, "MEDIA_PLAY_HELP"},  {ID_MEDIA_PAUSE, mediasymbols::kPause, "MEDIA_PAUSE_HELP"},
    {ID_MEDIA_STOP, mediasymbols::kStop, "MEDIA_STOP_HELP"},  {ID_MEDIA_PREV, mediasymbols::kPrevious, "MEDIA_PREV_HELP"},
    {ID_MEDIA_REW, mediasymbols::kRewind, "MEDIA_REW_HELP"},  {ID_MEDIA_FF, mediasymbols::kForward, "MEDIA_FF_HELP"},
    {ID_MEDIA_NEXT, mediasymbols::kNext, "MEDIA_NEXT_HELP"},
};

// A location with a scheme other than file: a stream, not a file of ours.
bool IsNetworkLocation(const wxString& location)
{
    const int colon = location.Find("://");
    return colon > 0 && !location.Lower().StartsWith("file:");
}

int ProductId()
{
    const ProductVariant* variant = wxGetApp().GetVariant();
    return variant ? variant->productId : 0;
}

// The rehabilitation variants have larger player buttons and a narrower volume control.
bool RehabVariant()
{
    const ProductVariant* variant = wxGetApp().GetVariant();
    return variant && variant->rehabVariant;
}

wxConfigBase* Config()
{
    // Null when there are no config writers; callers must test it and then go on with their
    // defaults.
    return gConfigWriters ? gConfigWriters->GetConfig() : nullptr;
}

} // namespace

// The one place that decides what a topic shows. ApplyTopic carries the result out and
// GetShownParts reads the same flags back from the windows. An unknown topic switches nothing on.
MediaTopicParts PartsOfTopic(int topic, bool favoritesOnly, bool hasHtmlControl)
{
    MediaTopicParts p;
    switch (topic)
    {
    case MEDIA_TOPIC_PICTURES:
        p.fileBrowser = p.pictureViewer = true;
        // These two flags concern single buttons inside the player box. For pictures the box
        // itself is not shown, so they become visible only with a topic that shows it.
        p.fileTransport = p.fullScreenButton = true;
        break;
    case MEDIA_TOPIC_MUSIC:
        p.fileBrowser = p.playerBox = p.volume = p.fileTransport = true;
        break;
    case MEDIA_TOPIC_MOVIES:
        p.fileBrowser = p.playerBox = p.volume = p.vlcControl = p.fileTransport = p.fullScreenButton = true;
        break;
    case MEDIA_TOPIC_RADIO:
        p.radioFilter = !favoritesOnly;
        p.playerBox = p.volume = p.radioPanel = true;
        break;
    case MEDIA_TOPIC_TV:
        p.tvBox = p.playerBox = p.volume = p.fullScreenButton = true;
        // Exactly one of the two TV controls is shown: the web control when it could be made, else
        // the player.
        p.vlcControl = !hasHtmlControl;
        p.htmlControl = hasHtmlControl;
        break;
    default: break;
    }
    return p;
}

int ValidMediaTopic(long stored)
{
    // The topic ids run without a gap from 7350 to 7354, so a range test is enough: 7352 stays, 0
    // or 9999 becomes Pictures. The test is made on the long, before the cast could cut a large
    // value down into the range.
    return stored >= MEDIA_TOPIC_PICTURES && stored <= MEDIA_TOPIC_TV ? static_cast<int>(stored)
                                                                      : MEDIA_TOPIC_PICTURES;
}

int ValidRadioFilter(long stored)
{
    return stored >= ID_RADIO_FILTER_FIRST && stored <= ID_RADIO_FILTER_LAST ? static_cast<int>(stored)
                                                                             : ID_RADIO_FILTER_FIRST;
}

wxString ValidMediaFolder(const wxString& stored, const wxString& fallback)
{
    // The folder may have been removed since it was stored, so every test must hold again at each
    // start. The empty check comes first and keeps the others from being asked about an empty
    // path.
    if (stored.empty() || !wxFileName::DirExists(stored) || !IsInVirtualRoot(stored) ||
        !IsRealPathInMediaFolders(stored))
        return fallback;
    return stored;
}

// Media events are taken from the player's id alone. The web control has an id of its own, and
// what reaches this screen from it is the request for full screen.
wxBEGIN_EVENT_TABLE(mediaPanel, wxPanel)
    EVT_BUTTON(wxID_ANY, mediaPanel::OnCommand)
    EVT_COMMAND(wxID_ANY, EVT_VOLUME_CHANGED, mediaPanel::OnVolumeChanged)
    EVT_FILECTRL_FOLDERCHANGED(wxID_ANY, mediaPanel::OnFolderChanged)
    EVT_TIMER(ID_MEDIA_POSITION_TIMER, mediaPanel::OnPositionTimer)
    EVT_TIMER(ID_MEDIA_SEEK_TIMER, mediaPanel::OnSeekTimer)
    EVT_LISTBOX(ID_MEDIA_RADIO_LIST, mediaPanel::OnListBox)
    EVT_LISTBOX(ID_MEDIA_TV_LIST, mediaPanel::OnListBox)
    EVT_LISTBOX(ID_MEDIA_FILES, mediaPanel::OnListBox)
    EVT_MEDIA_LOADED(ID_MEDIA_VLC, mediaPanel::OnMediaEvent)
    EVT_MEDIA_STOP(ID_MEDIA_VLC, mediaPanel::OnMediaEvent)
    EVT_MEDIA_FINISHED(ID_MEDIA_VLC, mediaPanel::OnMediaEvent)
    EVT_MEDIA_STATECHANGED(ID_MEDIA_VLC, mediaPanel::OnMediaEvent)
    EVT_MEDIA_PLAY(ID_MEDIA_VLC, mediaPanel::OnMediaEvent)
    EVT_MEDIA_PAUSE(ID_MEDIA_VLC, mediaPanel::OnMediaEvent)
    EVT_COMMAND_SCROLL(wxID_ANY, mediaPanel::OnSliderScroll)
    EVT_COMMAND(wxID_ANY, EVT_HTML_VIDEO_FULLSCREEN_ENTER, mediaPanel::OnFullScreenRequest)
wxEND_EVENT_TABLE()

mediaPanel::mediaPanel(MainWindowAccess* owner, wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
      m_owner(owner), m_seekTimer(this, ID_MEDIA_SEEK_TIMER), m_positionTimer(this, ID_MEDIA_POSITION_TIMER)
{
    lumoraApp& app = wxGetApp();
    int volume = 100;
    bool muted = false;
    // The program's own folders hold when there is no configuration; with one, each is replaced by
    // the stored folder if that passes ValidMediaFolder.
    m_pictureFolder = app.m_picturesDir;
    m_musicFolder = app.m_musicDir;
    m_movieFolder = app.m_videosDir;
    if (wxConfigBase* config = Config())
    {
        m_topic = ValidMediaTopic(config->ReadLong("/media_panel_topic", MEDIA_TOPIC_PICTURES));
        // A stored 250 becomes 100 and a stored -5 becomes 0.
        volume = std::clamp(static_cast<int>(config->ReadLong("/media_volume", 100)), 0, 100);
        muted = config->ReadLong("/media_muted", 0) == 1;
        m_pictureFolder = ValidMediaFolder(config->Read("/media_image_dir", wxString()), app.m_picturesDir);
        m_musicFolder = ValidMediaFolder(config->Read("/media_audio_dir", wxString()), app.m_musicDir);
        m_movieFolder = ValidMediaFolder(config->Read("/media_movie_dir", wxString()), app.m_videosDir);
        m_radioFilter = ValidRadioFilter(config->ReadLong("/media_radio_filter", ID_RADIO_FILTER_FIRST));
    }

    m_mainSizer = new wxBoxSizer(wxVERTICAL);
    BuildTopicToolbar();
    // Only possible now: BuildTopicToolbar has just made the volume control.
    m_volume->SetVolume(volume, muted);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_mainSizer->Add(row, 1, wxEXPAND);
    m_fileCtrl = new FileCtrl(this, ID_MEDIA_FILES, TextOf("MEDIA_FILES"), FCF_PATH_ROW | FCF_SOURCE_BUTTONS,
                              app.m_videosDir, m_movieFolder, wxString(), app.m_videoExtensions, wxDefaultPosition,
                              wxSize(ScaledLength(284), -1));
    row->Add(m_fileCtrl, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);

    m_radioFilterBox = BuildRadioFilterBox();
    row->Add(m_radioFilterBox, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);

    m_tvBox = new wxStaticBoxSizer(wxVERTICAL, this, TextOf("MEDIA_STREAM_SELECTOR"));
    m_tvBox->GetStaticBox()->SetBackgroundStyle(wxBG_STYLE_PAINT);
    row->Add(m_tvBox, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
    RegisterStationRearrangeLists();
    m_tvList = new MediaTVChannelList(m_tvBox->GetStaticBox(), ID_MEDIA_TV_LIST, false);
    m_tvBox->Add(m_tvList, 1, wxEXPAND | wxALL, 2);

    m_rightSizer = new wxBoxSizer(wxVERTICAL);
    row->Add(m_rightSizer, 1, wxEXPAND);
    BuildVlcCtrl(m_rightSizer);
    m_radioPanel = new RadioStreamStationsPanel(this, ID_MEDIA_RADIO_LIST);
    // The weight of 1000 against the spacer's 1 gives a shown window practically all the free
    // height. With Music none of these large windows is shown, and the spacer alone takes the
    // height and pushes the player box to the bottom.
    m_rightSizer->Add(m_radioPanel, 1000, wxEXPAND);
    m_rightSizer->AddStretchSpacer(1);
    BuildPlayerBox(m_rightSizer);
    m_imagePanel = new ImagePanel(this);
    m_rightSizer->Add(m_imagePanel, 1000, wxEXPAND | wxTOP, 6);
    BuildPictureTools(m_rightSizer);

    SetSizer(m_mainSizer);
    // ApplyTopic uses the file list, both tool bars, the slider and the picture panel without
    // testing them, so it must come after all the build steps.
    ApplyTopic();
    m_positionTimer.Start(1000);
    // This timer has no id in the event table: it sends its ticks to itself, and the handler is
    // bound there.
    m_stationWatch.Bind(wxEVT_TIMER, &mediaPanel::OnStationWatch, this);
    Bind(EVT_VLC_ERROR, &mediaPanel::OnMediaEvent, this);
    // Connected last, because OnSignal works on the file list and may call ApplyTopic, which need
    // the finished screen.
    SignalBus::Get().Connect(SIGNAL_MEDIA_FILES_CHANGED, this);
    SignalBus::Get().Connect(SIGNAL_SETTING_CHANGED, this);
}

mediaPanel::~mediaPanel()
{
    StopPositionTimer();
    m_seekTimer.Stop();
    // WriteConfig reads the volume control. Child windows live until the base class destructor, so
    // the settings have to be written here, before that.
    WriteNow();
    SignalBus::Get().Disconnect(this);
}

void mediaPanel::BuildTopicToolbar()
{
    m_topicTools = new Toolbar(this, ScaledLength(86), ScaledLength(44));
    // One group number for the five buttons, so that choosing a topic releases the one chosen
    // before and no other radio button.
    const int group = static_cast<int>(wxNewId());
    for (const TopicButton& topic : kTopics)
    {
        // The gap parts the three file topics from the two station topics.
        if (topic.id == MEDIA_TOPIC_RADIO)
            m_topicTools->AddSpacer(10);
        m_topicTools->AddRadioButton(topic.id, group, TextOf(topic.label), gIcons32->GetBitmap(topic.icon),
                                     TextOf(topic.help), BB_LABEL_RIGHT);
    }
    m_topicTools->AddStretchSpacer(1);
    const bool small = RehabVariant();
    m_volume = new VolumeControl(m_topicTools, wxID_ANY, wxGetApp().ScaleSize(VolumeControl::GetDefaultSize()),
                                 !small);
    m_topicTools->AddControl(m_volume, 0, wxALIGN_BOTTOM);
    const int gap = small ? 15 : 0;
    m_topicTools->AddSpacer(gap);
    m_topicTools->AddButton(ID_MEDIA_VOLUME_DOWN, TextOf("EMPTY"), gIcons32->GetBitmap(ID_MEDIA_VOLUME_DOWN),
                            TextOf("MEDIA_VOLUME_DOWN"), 0, ScaledLength(32), -1);
    m_topicTools->AddSpacer(gap);
    m_topicTools->AddButton(ID_MEDIA_VOLUME_UP, TextOf("EMPTY"), gIcons32->GetBitmap(ID_MEDIA_VOLUME_UP),
                            TextOf("MEDIA_VOLUME_UP"), 0, ScaledLength(32), -1);
    m_topicTools->AddSpacer(gap);
    m_mainSizer->Add(m_topicTools, 0, wxEXPAND);
}

wxStaticBoxSizer* mediaPanel::BuildRadioFilterBox()
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, TextOf("MEDIA_STREAM_SELECTOR"));
    box->GetStaticBox()->SetBackgroundStyle(wxBG_STYLE_PAINT);
    const int group = static_cast<int>(wxNewId());
    auto add = [&](int id, int icon, const char* label) {
        box->Add(new bitmapRadioButton(box->GetStaticBox(), id, group, gIcons32->GetBitmap(icon), TextOf(label),
                                       wxString(), ScaledLength(200), ScaledLength(44), BB_LABEL_RIGHT),
                 0, wxEXPAND | wxALL, 2);
    };
    add(6330, 7358, "MEDIA_STREAM_FAVORITES");
    box->AddSpacer(10);
    add(6331, 6331, "LANGUAGE_ALL");
    // Products limited to German stations get favorites and "all" only; a choice of language would
    // have nothing to choose from.
    if (!OffersGermanStationsOnly(ProductId()))
    {
        box->AddSpacer(10);
        add(6332, 6332, "LANGUAGE_DE");
        add(6337, 6337, "LANGUAGE_AT");
        add(6338, 6338, "LANGUAGE_CH");
        add(6333, 6333, "LANGUAGE_EN");
        add(6335, 6335, "LANGUAGE_FR");
        add(6334, 6334, "LANGUAGE_ES");
    }
    return box;
}

// Makes the player and, where allowed, the web control. From here on m_htmlCtrl being null or not
// is what the other methods go by, so a change of the HTML player setting takes effect with the
// next Media screen, not in this one.
void mediaPanel::BuildVlcCtrl(wxSizer* right)
{
    m_vlcCtrl = new wxMediaCtrlVLC();
    m_vlcCtrl->Create(this, ID_MEDIA_VLC, wxString(), wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE,
                      PlayerBackendName(), wxDefaultValidator, "mediaCtrl");
    m_vlcCtrl->SetBackgroundColour(GetInheritedBackgroundColour(this));
    right->Add(m_vlcCtrl, 1000, wxEXPAND | wxTOP, 6);
    m_vlcCtrl->Bind(wxEVT_LEFT_DCLICK, &mediaPanel::OnMediaDoubleClick, this);
    if (!HtmlVideoAvailable())
        return;
    // The back end is found by its class name through the toolkit's run-time class information, so
    // the string below must stay the same as the name of the class.
    m_htmlCtrl = new wxMediaCtrl();
    if (!m_htmlCtrl->Create(this, ID_MEDIA_HTML, wxString(), wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE,
                            "wxHtmlVideoMediaBackend", wxDefaultValidator, "mediaCtrl"))
    {
        // A control that was not created must not stay behind as a child. With the pointer null,
        // TV falls back to the player.
        m_htmlCtrl->Destroy();
        m_htmlCtrl = nullptr;
        return;
    }
    m_htmlCtrl->SetBackgroundColour(GetInheritedBackgroundColour(this));
    right->Add(m_htmlCtrl, 1000, wxEXPAND | wxTOP, 6);
}

// Makes the framed box and hands it back through box, with a tool bar as its child. The bar is not
// yet in the box's sizer: each caller fills it first and then adds it.
Toolbar* mediaPanel::AddToolBox(wxSizer* right, wxStaticBoxSizer*& box)
{
    box = new wxStaticBoxSizer(wxVERTICAL, this, TextOf("MEDIA_PLAYER_CONTROLS"));
    box->GetStaticBox()->SetBackgroundStyle(wxBG_STYLE_PAINT);
    right->Add(box, 0, wxEXPAND);
    const bool large = RehabVariant();
    const int size = ScaledLength(large ? 64 : 40);
    return new Toolbar(box->GetStaticBox(), size, size);
}

void mediaPanel::BuildPlayerBox(wxSizer* right)
{
    m_playerTools = AddToolBox(right, m_playerBox);
    wxWindow* box = m_playerBox->GetStaticBox();
    const bool large = RehabVariant();
    wxFont symbols(wxFontInfo(20).Family(wxFONTFAMILY_DEFAULT).FaceName(mediasymbols::kFace));
    m_playerTools->SetFont(symbols);
    for (const PlayerButton& b : kPlayerButtons)
        m_playerTools->AddButton(b.id, b.label, nullptr, TextOf(b.help), BB_LABEL_CENTRE)->SetFont(symbols);
    m_playerTools->AddStretchSpacer(1);
    m_playerTools->AddButton(ID_MEDIA_FULLSCREEN, TextOf("TM_EMPTY"), gIcons32->GetBitmap(ID_MEDIA_FULLSCREEN),
                             TextOf("ID_ZOOM_BIG_HELP"), 0);
    // The free width is shared 1 to 3, so the full-screen button stands after the first quarter of
    // it; without this spacer it stands at the right edge.
    if (large)
        m_playerTools->AddStretchSpacer(3);
    m_playerBox->Add(m_playerTools, 0, wxEXPAND);
    auto* line = new wxBoxSizer(wxHORIZONTAL);
    m_slider = new wxSlider(box, wxID_ANY, 0, 0, 100, wxDefaultPosition, wxDefaultSize, wxSL_HORIZONTAL);
    // Read out by its value alone otherwise; the toolkit's own word, in the user's language.
    NameField(m_slider, wxGetTranslation("Position"));
    line->Add(m_slider, 1, wxEXPAND);
    line->AddSpacer(10);
    m_timeLabel = new qxStaticText(box, wxID_ANY, "00:00.00 / 00:00.00", wxDefaultPosition, wxSize(ScaledLength(200), -1));
    if (wxGetApp().m_largeFont.IsOk())
        m_timeLabel->SetFont(wxGetApp().m_largeFont);
    // The slider before it has weight 1 and the label 0, so the slider takes all the width the
    // label leaves.
    line->Add(m_timeLabel, 0, wxALIGN_CENTER_VERTICAL);
    m_playerBox->Add(line, 0, wxEXPAND);
}

void mediaPanel::BuildPictureTools(wxSizer* right)
{
    m_pictureTools = AddToolBox(right, m_pictureBox);
    auto add = [&](int id, int icon, const char* help) {
        m_pictureTools->AddButton(id, TextOf("TM_EMPTY"), gIcons32->GetBitmap(icon), TextOf(help), 0);
    };
    add(ID_MEDIA_PREV, 6400, "MEDIA_PREV_IMAGE_HELP");
    add(ID_MEDIA_NEXT, 6401, "MEDIA_NEXT_IMAGE_HELP");
    m_pictureTools->AddSpacer(10);
    add(ID_MEDIA_ROTATE_LEFT, 6406, "ID_ROTATE_LEFT_HELP");
    add(ID_MEDIA_ROTATE_RIGHT, 6407, "ID_ROTATE_RIGHT_HELP");
    m_pictureTools->AddSpacer(10);
    add(ID_MEDIA_ZOOM_FIT, 6410, "ID_ZOOM_FIT_HELP");
    add(ID_MEDIA_ZOOM_OUT, 6409, "ID_ZOOM_OUT_HELP");
    add(ID_MEDIA_ZOOM_IN, 6408, "ID_ZOOM_IN_HELP");
    m_pictureTools->AddStretchSpacer(1);
    add(ID_MEDIA_SEND_EMAIL, 7051, "EMAIL_SEND_FILE");
    add(ID_MEDIA_PRINT, 6353, "PRINT");
    m_pictureTools->AddSpacer(10);
    add(ID_MEDIA_DELETE, 6354, "IMAGE_DELETE_HELP");
    m_pictureBox->Add(m_pictureTools, 0, wxEXPAND);
}

void mediaPanel::SetTopic(int mediaTopic, const wxString& folder)
{
    // An unknown topic becomes Pictures. The folder is taken over only for a topic that has one
    // and only if it exists; otherwise the topic opens where it was last.
    m_topic = ValidMediaTopic(mediaTopic);
    if (wxString* own = TopicFolder(m_topic); own && !folder.empty() && wxFileName::DirExists(folder))
        *own = folder;
    ApplyTopic();
}

// Points at the member itself, so callers can change the folder through it. Null for radio and TV,
// which have none; ApplyTopic takes that as the sign to leave the file list alone.
wxString* mediaPanel::TopicFolder(int topic)
{
    switch (topic)
    {
    case MEDIA_TOPIC_PICTURES: return &m_pictureFolder;
    case MEDIA_TOPIC_MUSIC: return &m_musicFolder;
    case MEDIA_TOPIC_MOVIES: return &m_movieFolder;
    default: return nullptr;
    }
}

wxString mediaPanel::GetFolderOfTopic(int topic) const
{
    // The cast only lets this const method share the switch in TopicFolder; the string is read,
    // never changed.
    const wxString* folder = const_cast<mediaPanel*>(this)->TopicFolder(topic);
    return folder ? *folder : wxString();
}

// Brings all windows in line with m_topic. It never stops the player, so a song started under
// Music goes on while another topic is shown. Called at the end of construction, by SetTopic, by
// the topic buttons and when the favorites setting changes.
void mediaPanel::ApplyTopic()
{
    const bool favoritesOnly = wxGetApp().GetBool(SETTING_SHOW_RADIO_FAVORITES_ONLY);
    const MediaTopicParts parts = PartsOfTopic(m_topic, favoritesOnly, m_htmlCtrl != nullptr);
    // The row's sizer is not kept as a member; it is reached through a window known to be in it.
    wxSizer* row = m_fileCtrl->GetContainingSizer();
    row->Show(m_fileCtrl, parts.fileBrowser);
    row->Show(m_radioFilterBox, parts.radioFilter);
    row->Show(m_tvBox, parts.tvBox);
    m_rightSizer->Show(m_playerBox, parts.playerBox);
    for (auto [window, shown] : {std::pair<wxWindow*, bool>{m_vlcCtrl, parts.vlcControl},
                                 std::pair<wxWindow*, bool>{m_htmlCtrl, parts.htmlControl},
                                 std::pair<wxWindow*, bool>{m_radioPanel, parts.radioPanel}})
        if (window)
            m_rightSizer->Show(window, shown);
    m_rightSizer->Show(m_imagePanel, parts.pictureViewer);
    m_rightSizer->Show(m_pictureBox, parts.pictureViewer);
    m_volume->Show(parts.volume);
    for (int id : {ID_MEDIA_VOLUME_DOWN, ID_MEDIA_VOLUME_UP})
        if (bitmapButton* b = Toolbar::FindButton(m_topicTools, id))
            b->Show(parts.volume);
    // Play and Stop are not in this list, so they stay for radio and TV.
    for (int id : {ID_MEDIA_PREV, ID_MEDIA_REW, ID_MEDIA_PAUSE, ID_MEDIA_FF, ID_MEDIA_NEXT})
        if (bitmapButton* b = Toolbar::FindButton(m_playerTools, id))
            b->Show(parts.fileTransport);
    // The slider and the time lie in the player box's own sizer, and showing that sizer shows
    // every window in it. They must therefore be set after the box was shown above, or they would
    // come back for radio and TV.
    m_slider->Show(parts.fileTransport);
    m_timeLabel->Show(parts.fileTransport);
    if (bitmapButton* b = Toolbar::FindButton(m_playerTools, ID_MEDIA_FULLSCREEN))
        b->Show(parts.fullScreenButton);

    // For radio and TV the file list is left as it is, hidden, with the masks and folder of the
    // last file topic.
    if (wxString* folder = TopicFolder(m_topic))
    {
        lumoraApp& app = wxGetApp();
        const bool pictures = m_topic == MEDIA_TOPIC_PICTURES;
        if (pictures)
            StopPositionTimer();
        FileListBox* list = m_fileCtrl->GetListBox();
        list->m_rowHeight = ScaledLength(44);
        list->UpdateIconSize();
        if (pictures)
            list->m_pictureRowHeight = ScaledLength(92);
        const wxArrayString& masks = pictures ? app.m_imageExtensions
                                     : m_topic == MEDIA_TOPIC_MUSIC ? app.m_audioExtensions
                                                                    : app.m_videoExtensions;
        const wxString& root = pictures ? app.m_picturesDir
                               : m_topic == MEDIA_TOPIC_MUSIC ? app.m_musicDir
                                                              : app.m_videosDir;
        m_fileCtrl->SetMasks(masks, false);
        m_fileCtrl->SetRootAndDirectory(root, *folder, true, false);
    }
    // This screen's own button: with a second screen alive, a program-wide look-up could find
    // the other one's.
    if (bitmapButton* b = Toolbar::FindButton(m_topicTools, m_topic))
        b->SetValue(true, false);
    // The filter buttons are hidden then. m_radioFilter keeps its value, so the user's choice is
    // back when the setting is switched off.
    if (favoritesOnly)
        m_radioPanel->SetFilter(wxString(), true, false);
    else
        SetRadioFilter(m_radioFilter, true);
    // Comes after all showing and hiding. The two tool bars are laid out on their own: a bar whose
    // size stays the same would otherwise not close the gaps of its hidden buttons.
    Layout();
    m_pictureTools->Layout();
    m_playerTools->Layout();
}

// check is true when the program sets the filter and the button has to follow, false when the
// click on the button brought us here. An id outside the filter range changes nothing.
void mediaPanel::SetRadioFilter(int id, bool check)
{
    if (id < ID_RADIO_FILTER_FIRST || id > ID_RADIO_FILTER_LAST)
        return;
    m_radioFilter = id;
    m_radioPanel->SetFilter(LanguageOfRadioFilter(id), id == ID_RADIO_FILTER_FIRST,
                            !wxGetApp().GetBool(SETTING_SHOW_RADIO_FAVORITES_ONLY));
    if (check)
        CheckBitmapButton(m_radioFilterBox->GetStaticBox(), id, false);
}

void mediaPanel::StopPositionTimer()
{
    m_positionTimer.Stop();
}

bool mediaPanel::WriteConfig(wxConfigBase* config)
{
    if (!config)
        return false;
    // The keys must stay the same as those the constructor reads. Muted is written as 1 or 0, and
    // only 1 is read back as muted.
    config->Write("/media_panel_topic", static_cast<long>(m_topic));
    config->Write("/media_volume", static_cast<long>(m_volume->GetVolume()));
    config->Write("/media_muted", static_cast<long>(m_volume->IsMuted() ? 1 : 0));
    config->Write("/media_image_dir", m_pictureFolder);
    config->Write("/media_audio_dir", m_musicFolder);
    config->Write("/media_movie_dir", m_movieFolder);
    config->Write("/media_radio_filter", static_cast<long>(m_radioFilter));
    return true;
}

bool mediaPanel::OnSignal(const int& code, int id, const wxString&)
{
    if (code == SIGNAL_MEDIA_FILES_CHANGED)
        m_fileCtrl->ReadDir(true, true);
    else if (code == SIGNAL_SETTING_CHANGED && id == SETTING_SHOW_RADIO_FAVORITES_ONLY)
        ApplyTopic();
    return true;
}

// kind 1 means TV and any other value radio; id -1 is a list without a selection. Until the
// address has been read and accepted nothing is changed, so a station that cannot be read leaves
// the current playback and its state alone.
void mediaPanel::playChannelById(int kind, int id)
{
    if (id == -1)
        return;
    const bool tv = kind == 1;
    StationStream stream;
    if (!ReadStationStream(tv ? StationKind::Tv : StationKind::Radio, id, stream))
        return;
    // A radio station plays the stream its playlist named; TV plays the address as listed.
    const wxString url = !tv && !stream.realUrl.empty() ? stream.realUrl : stream.url;
    const wxString& label = stream.label;
    DLOG("playChannelById: id=%d url=%s", id, StreamUrlForLog(url));
    // Stored addresses come from downloaded lists and the user: only network streams reach
    // the player, never a local file or another kind of location.
    if (!IsPlayableStreamUrl(url))
        return;
    // Set before loading: WatchStationStart copies the address, and an error event is compared
    // with it to see whether it concerns this station.
    m_currentStreamUrl = url;
    m_currentStationLabel = label;
    m_currentStationIsTv = tv;
    if (tv && m_htmlCtrl)
    {
        // The page starts afresh, so the pause toggle does too. No start watch here, since the
        // page reports no state or position to judge by.
        m_htmlPaused = false;
        m_htmlCtrl->Load(wxURI(url));
    }
    else
    {
        m_vlcCtrl->Load(wxURI(url));
        WatchStationStart();
    }
    SignalBus::Get().Emit(SIGNAL_CHANNEL_PLAYING, id, tv ? kPlayingTv : kPlayingRadio);
}

// The control that the player buttons act on. TV has the web control when there is one; every
// other topic, Pictures included, gets the player.
wxMediaCtrl* mediaPanel::GetMediaCtrl()
{
    return m_topic == MEDIA_TOPIC_TV && m_htmlCtrl ? m_htmlCtrl : m_vlcCtrl;
}

// Asks the windows themselves instead of repeating PartsOfTopic, so the two can be compared.
// IsShown tells a window's own flag and does not ask whether its parents are shown.
MediaTopicParts mediaPanel::GetShownParts() const
{
    MediaTopicParts p;
    p.fileBrowser = m_fileCtrl->IsShown();
    p.radioFilter = m_radioFilterBox->GetStaticBox()->IsShown();
    p.tvBox = m_tvBox->GetStaticBox()->IsShown();
    p.playerBox = m_playerBox->GetStaticBox()->IsShown();
    p.volume = m_volume->IsShown();
    p.pictureViewer = m_imagePanel->IsShown() && m_pictureBox->GetStaticBox()->IsShown();
    p.radioPanel = m_radioPanel && m_radioPanel->IsShown();
    p.vlcControl = m_vlcCtrl && m_vlcCtrl->IsShown();
    p.htmlControl = m_htmlCtrl && m_htmlCtrl->IsShown();
    const bitmapButton* next = Toolbar::FindButton(m_playerTools, ID_MEDIA_NEXT);
    // The Next button and the slider answer for the whole group, as ApplyTopic switches all its
    // members with the same flag.
    p.fileTransport = next && next->IsShown() && m_slider->IsShown();
    const bitmapButton* full = Toolbar::FindButton(m_playerTools, ID_MEDIA_FULLSCREEN);
    p.fullScreenButton = full && full->IsShown();
    return p;
}

// An empty result means that there is nothing on disk that may be touched: no selection, a folder,
// an entry from the database, a file that is gone or one outside the media folders.
wxString mediaPanel::SelectedDiskFile() const
{
    const FileCtrlEntry* entry = m_fileCtrl->GetSelectedEntry();
    if (!entry || entry->fromDatabase || entry->folder || !wxFileName::FileExists(entry->path))
        return wxString();
    // The real path is asked for the folder, not for the file, so a link lying in a media folder
    // is judged by where it lies.
    if (!IsInVirtualRoot(entry->path) || !IsRealPathInMediaFolders(GetDirOfPath(entry->path)))
        return wxString();
    return entry->path;
}

void mediaPanel::OnCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    // The handlers are tried in turn and the first to return true ends the search. Previous and
    // Next have the same ids in both tool boxes, so OnPictureCommand serves them for music and
    // films as well. Ids that nobody claims go on to the parent.
    if (!OnPictureCommand(id) && !OnPlayerCommand(id) && !OnTopicOrFilter(id))
        event.Skip();
}

bool mediaPanel::OnPictureCommand(int id)
{
    const wxString selected = m_fileCtrl->GetSelectedPath();
    switch (id)
    {
    // The buttons pass false here, while PlayNextFile passes true to go round from the last file
    // to the first.
    case ID_MEDIA_PREV: m_fileCtrl->SelectPrevious(false); break;
    case ID_MEDIA_NEXT: m_fileCtrl->SelectNext(false); break;
    case ID_MEDIA_ROTATE_LEFT: m_imagePanel->RotateLeft(); break;
    case ID_MEDIA_ROTATE_RIGHT: m_imagePanel->RotateRight(); break;
    case ID_MEDIA_ZOOM_FIT:
        if (!m_imagePanel->m_fitToWindow)
        {
            m_imagePanel->m_fitToWindow = true;
            m_imagePanel->FitToWindow();
        }
        break;
    case ID_MEDIA_ZOOM_OUT: m_imagePanel->ZoomOut(); break;
    case ID_MEDIA_ZOOM_IN: m_imagePanel->ZoomIn(); break;
    case ID_MEDIA_SEND_EMAIL:
        if (!selected.empty() && m_owner)
            m_owner->ComposeEmail(wxString(), selected);
        break;
    case ID_MEDIA_PRINT:
        if (!selected.empty() && m_owner)
            m_owner->PrintImage(selected);
        break;
    case ID_MEDIA_DELETE: DeleteSelectedPicture(); break;
    default: return false;
    }
    return true;
}

bool mediaPanel::OnPlayerCommand(int id)
{
    switch (id)
    {
    case ID_MEDIA_VOLUME_DOWN: m_volume->VolumeDown(10); break;
    case ID_MEDIA_VOLUME_UP: m_volume->VolumeUp(10); break;
    case ID_MEDIA_FULLSCREEN:
        // Full screen needs something to show: a loaded film or a current station.
        // OnMediaDoubleClick asks the same.
        if ((m_topic == MEDIA_TOPIC_MOVIES && !m_currentMediaFile.empty()) ||
            (m_topic == MEDIA_TOPIC_TV && !m_currentStreamUrl.empty()))
            ShowFullScreen();
        break;
    case ID_MEDIA_STOP:
        // What was playing stays the player's: Play starts it again, and Full screen and the
        // double-click still have it. Nothing goes on to another file any more.
        m_playingThrough = false;
        // Otherwise the watch would find no progress after the limit and report the stopped
        // station as failed.
        m_stationWatch.Stop();
        GetMediaCtrl()->Stop();
        m_htmlPaused = false;
        ResetPlayPosition();
        break;
    case ID_MEDIA_PLAY:
        if ((m_topic == MEDIA_TOPIC_MUSIC || m_topic == MEDIA_TOPIC_MOVIES) && !m_currentMediaFile.empty())
        {
            // The user starts a play-through again: what fails is told again.
            m_playingThrough = true;
            // The same load can now end a second time, and that end has to count again.
            m_loadEnded = false;
            m_failedSincePlayed.clear();
            m_toldFailures.clear();
        }
        GetMediaCtrl()->Play();
        m_htmlPaused = false;
        // Only the player is watched, and only while a station is set: OnStationFailed clears the
        // address, and then there is nothing to wait for.
        if ((m_topic == MEDIA_TOPIC_RADIO || m_topic == MEDIA_TOPIC_TV) && GetMediaCtrl() == m_vlcCtrl &&
            !m_currentStreamUrl.empty())
            WatchStationStart();
        break;
    case ID_MEDIA_PAUSE: TogglePause(); break;
    case ID_MEDIA_REW: GetMediaCtrl()->Seek(-5000, wxFromCurrent); break;
    case ID_MEDIA_FF: GetMediaCtrl()->Seek(5000, wxFromCurrent); break;
    default: return false;
    }
    return true;
}

void mediaPanel::TogglePause()
{
    // Without a web control m_htmlCtrl is null and GetMediaCtrl returns the player, so this branch
    // is not taken.
    if (GetMediaCtrl() == m_htmlCtrl)
    {
        // The page never reports its state: the screen's own toggle decides.
        if (m_htmlPaused)
            m_htmlCtrl->Play();
        else
            m_htmlCtrl->Pause();
        m_htmlPaused = !m_htmlPaused;
    }
    else if (GetMediaCtrl()->GetState() == wxMEDIASTATE_PAUSED)
        GetMediaCtrl()->Play();
    else if (GetMediaCtrl()->GetState() == wxMEDIASTATE_PLAYING)
        GetMediaCtrl()->Pause();
}

bool mediaPanel::OnTopicOrFilter(int id)
{
    if (id >= ID_RADIO_FILTER_FIRST && id <= ID_RADIO_FILTER_LAST)
    {
        // false, because the clicked button already shows itself as chosen.
        SetRadioFilter(id, false);
        SaveSettingsNow();
        return true;
    }
    if (id < MEDIA_TOPIC_PICTURES || id > MEDIA_TOPIC_TV)
        return false;
    m_topic = id;
    ApplyTopic();
    // What the slider showed belonged to the other topic; a film or song that still plays shows
    // its place again.
    ResetPlayPosition();
    if (m_vlcCtrl->GetState() == wxMEDIASTATE_PLAYING)
        UpdateSlider();
    return true;
}

void mediaPanel::OnListBox(wxCommandEvent& event)
{
    switch (event.GetId())
    {
    case ID_MEDIA_FILES: OnFileSelected(); break;
    case ID_MEDIA_RADIO_LIST: playChannelById(0, m_radioPanel->GetSelectedStationId()); break;
    case ID_MEDIA_TV_LIST: playChannelById(1, m_tvList->GetSelectedStationId()); break;
    default: event.Skip(); break;
    }
}

// Reached both by the user's choice and by PlayNextFile, which sets m_advancing around its call.
// Music and films are loaded into the player, pictures into the picture panel.
void mediaPanel::OnFileSelected()
{
    const FileCtrlEntry* entry = m_fileCtrl->GetSelectedEntry();
    if (!entry || entry->folder)
        return;
    const wxString path = entry->path;
    if (m_topic == MEDIA_TOPIC_MUSIC || m_topic == MEDIA_TOPIC_MOVIES)
    {
        // A file the user chose starts a play-through of its own.
        if (!m_advancing)
        {
            m_failedSincePlayed.clear();
            m_toldFailures.clear();
        }
        m_playingThrough = true;
    }
    // An attachment lives in the database under a path of its own, so a look on the disk would
    // wrongly report it as gone.
    const bool attachment = GetAttachmentIdFromPath(path, nullptr);
    if (!attachment && !wxFileName::FileExists(path))
    {
        if (m_topic == MEDIA_TOPIC_MUSIC || m_topic == MEDIA_TOPIC_MOVIES)
            OnFileFailed(path); // gone since the list was read
        return;
    }
    switch (m_topic)
    {
    case MEDIA_TOPIC_PICTURES:
        // Delete works on disk files only, so for an attachment the button is hidden and the bar
        // laid out again.
        if (bitmapButton* b = Toolbar::FindButton(m_pictureTools, ID_MEDIA_DELETE))
            b->Show(!attachment);
        m_pictureTools->Layout();
        m_imagePanel->SetImagePath(path, true);
        break;
    case MEDIA_TOPIC_MUSIC:
    case MEDIA_TOPIC_MOVIES:
    {
        // An attachment plays from a temporary copy; one that could not be written is not loaded.
        const wxString file = attachment ? (gDB ? gDB->ExtractAttachmentToTemp(path) : wxString()) : path;
        // For an attachment this is the temporary copy, not the path in the list. That is why the
        // event handlers report a failure under the selected path first and use this one only when
        // nothing is selected.
        m_currentMediaFile = file;
        m_loadEnded = false;
        // The player is about to hold a file, so the wait for a station is over.
        m_stationWatch.Stop();
        if (file.empty())
            OnFileFailed(path);
        else
            m_vlcCtrl->Load(file); // it starts on its loaded event
        break;
    }
    default: break;
    }
}

void mediaPanel::DeleteSelectedPicture()
{
    // Only a file on disk inside the media folders: never an attachment, never a link's target.
    const wxString path = SelectedDiskFile();
    if (path.empty())
        return;
    wxWindow* parent = m_owner ? m_owner->GetWindow() : nullptr;
    if (!AskYesNo(TextOf("FILE_DELETE_QUESTION"), wxGetApp().GetDisplayName(),
                  gQuestionIcon | wxSTAY_ON_TOP, parent))
        return;
    {
        // Lives to the end of this block and silences the toolkit's own error messages for the
        // removal alone.
        wxLogNull quiet;
        RemoveMediaFile(path);
    }
    // The picture goes first, so the panel does not keep showing the removed file while the list
    // is read again.
    m_imagePanel->Clear();
    m_fileCtrl->ReadDir(true, true);
}

// Two sets with different lives. m_failedSincePlayed is emptied when something plays,
// m_toldFailures when the user starts anew. If a and b both fail, each is told, and the second
// failure of a ends the round. If c between them plays, the first set is emptied, so a may fail in
// every round, but it is told once.
void mediaPanel::OnFileFailed(const wxString& path)
{
    DLOG("mediaPanel::OnFileFailed: %s", path);
    // Stopped meanwhile: a late report of what was stopped neither tells nor goes on.
    if (!m_playingThrough)
        return;
    // A whole round and nothing played: stop here instead of going round for ever. On another
    // screen nobody sees the list: the play-through ends there without a word.
    if (m_failedSincePlayed.count(path) || !IsShownOnScreen())
    {
        EndPlayThrough();
        return;
    }
    m_failedSincePlayed.insert(path);
    if (m_toldFailures.insert(path).second)
        TellFileFailed(path);
    // Deferred, because OnFileSelected calls this for a missing file: a direct call would nest one
    // selection inside the other for each missing file in a row.
    CallAfter([this] { PlayNextFile(); });
}

void mediaPanel::TellFileFailed(const wxString& path)
{
    const wxString name = GetAttachmentIdFromPath(path, nullptr) ? path.AfterLast('/') : GetFileNameOfPath(path);
    // At the file's own row where it shows; a balloon, not a box: nobody has to answer it while
    // the next file plays.
    FileListBox* list = m_fileCtrl->GetListBox();
    const qxFileList& entries = m_fileCtrl->GetEntries();
    for (size_t row = 0; list && row < entries.size(); ++row)
        if (entries[row]->path == path && !entries[row]->folder)
        {
            // Cut to the visible part of the list: a row half scrolled out is pointed at by its
            // visible half. One wholly out of sight gives an empty area, and the balloon goes to
            // the file control instead.
            const wxRect area = list->GetItemRect(row).Intersect(wxRect(list->GetClientSize()));
            if (!area.IsEmpty())
                return TellFileCannotBePlayed(name, list, area);
            break;
        }
    TellFileCannotBePlayed(name, m_fileCtrl);
}

void mediaPanel::PlayNextFile()
{
    // Asked again here, since this may run deferred and the user may have pressed Stop in between.
    if (!m_playingThrough)
        return;
    // Set only for the length of the call: OnFileSelected then keeps the failure sets, which a
    // choice by the user would empty.
    m_advancing = true;
    m_fileCtrl->SelectNext(true); // the first file follows the last one, past the folders
    m_advancing = false;
}

// With m_currentMediaFile empty, late events no longer count as this file's end, Play does not
// begin a new play-through, and full screen has no film. What was told stays noted until the user
// chooses a file.
void mediaPanel::EndPlayThrough()
{
    m_playingThrough = false;
    m_failedSincePlayed.clear();
    m_currentMediaFile.clear();
}

// Real playback breaks the row of failures. m_toldFailures stays, so a bad file is not announced
// again in the next round.
void mediaPanel::NotePlayed()
{
    m_failedSincePlayed.clear();
}

void mediaPanel::OnMediaEvent(wxMediaEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MEDIA_LOADED)
    {
        // Loading alone plays nothing; files and stations alike are started here, from the
        // beginning.
        m_vlcCtrl->Seek(0, wxFromStart);
        m_vlcCtrl->Play();
        Refresh();
    }
    else if (type == wxEVT_MEDIA_FINISHED)
    {
        // A station that ends unread (random bytes, no sound or picture in it) is told as one
        // that failed.
        if ((m_topic == MEDIA_TOPIC_RADIO || m_topic == MEDIA_TOPIC_TV) && !m_currentStreamUrl.empty() &&
            m_vlcCtrl->PlayedNothing())
            OnStationFailed();
        // Only the two file topics go on to a next file. A song that ends while another topic is
        // shown is therefore the last one.
        if (m_topic != MEDIA_TOPIC_MUSIC && m_topic != MEDIA_TOPIC_MOVIES)
            return;
        // One load can report both an error and an end. The first of them sets the flag, so the
        // list moves on by one file, not two.
        if (m_loadEnded)
            return;
        m_loadEnded = true;
        // libvlc ends a file it cannot read (random bytes, text, a cut film) as if it had
        // played it: the user is told as for an error.
        if (!m_currentMediaFile.empty() && m_vlcCtrl->PlayedNothing())
            OnFileFailed(m_fileCtrl->GetSelectedPath().empty() ? m_currentMediaFile : m_fileCtrl->GetSelectedPath());
        else
        {
            // Also counts a file so short that no position tick saw it play.
            NotePlayed();
            PlayNextFile();
        }
    }
    else if (type == wxEVT_MEDIA_STATECHANGED)
        UpdateSlider();
    else if (type == wxEVT_MEDIA_PLAY)
    {
        // libvlc says "playing" also for a file it then ends unread: only time that goes on
        // counts as played.
        m_vlcCtrl->SetVolume(m_volume->IsMuted() ? 0.0 : m_volume->GetVolume() / 100.0);
        UpdateSlider();
    }
    else if (type == EVT_VLC_ERROR)
    {
        // For a stream this can be the address as wxURI rebuilt it, since loading goes through a
        // wxURI. It is therefore compared below with both the stored text and its rebuilt form.
        const wxString location = event.GetString();
        DLOG("mediaPanel::OnMediaEvent: playback failed: %s", IsNetworkLocation(location) ? wxString("(stream)") : location);
        // A station that failed: its address is worked out again from its playlist.
        if (IsNetworkLocation(location) && (m_topic == MEDIA_TOPIC_RADIO || m_topic == MEDIA_TOPIC_TV))
            wxGetApp().StartStreamCheck(true, location);
        // Only the station loaded last: an older one's late error says nothing about it.
        if (IsNetworkLocation(location) && !m_currentStreamUrl.empty() &&
            (location == m_currentStreamUrl || location == wxURI(m_currentStreamUrl).BuildURI()))
            OnStationFailed();
        // A file's error counts once per load, and only while its topic is shown; then it is
        // treated like an end without playback.
        if (!IsNetworkLocation(location) && !m_currentMediaFile.empty() && !m_loadEnded &&
            (m_topic == MEDIA_TOPIC_MUSIC || m_topic == MEDIA_TOPIC_MOVIES))
        {
            m_loadEnded = true;
            OnFileFailed(m_fileCtrl->GetSelectedPath().empty() ? m_currentMediaFile : m_fileCtrl->GetSelectedPath());
        }
    }
}

// With a known length the time is refreshed five times a second. Without one, as for a live
// station, the slider is disabled at 0 and the tick stops.
void mediaPanel::UpdateSlider()
{
    if (FollowLength(m_slider, m_vlcCtrl->Length()))
        m_positionTimer.Start(200);
    else
        m_positionTimer.Stop();
}

void mediaPanel::ResetPlayPosition()
{
    m_positionTimer.Stop();
    m_seekTimer.Stop();
    // Must go together with the seek timer: if it stayed set with the timer stopped,
    // OnPositionTimer would return early at every tick.
    m_seeking = false;
    FollowLength(m_slider, 0);
    m_timeLabel->SetLabel(PlayTimeText(0, 0));
}

namespace {
int gStationStartLimitMs = 20000;
} // namespace

// Holds for all Media screens at once, and for a wait already going on, because OnStationWatch
// reads the limit at each tick.
void mediaPanel::SetStationStartLimit(int ms)
{
    gStationStartLimitMs = ms;
}

void mediaPanel::WatchStationStart()
{
    // A copy of the address, so a later tick notices that another station was chosen or this one
    // was given up.
    m_watchedStreamUrl = m_currentStreamUrl;
    // The steady clock does not jump when the system time is set, so the measured wait stays true.
    m_watchStarted = std::chrono::steady_clock::now();
    m_stationWatch.Start(500);
}

void mediaPanel::OnStationWatch(wxTimerEvent&)
{
    // Another station or a file since, or the station already failed: nothing more to watch.
    if (m_currentStreamUrl.empty() || m_currentStreamUrl != m_watchedStreamUrl)
        return m_stationWatch.Stop();
    // Its time goes on: sound or picture came out of it.
    if (m_vlcCtrl->GetState() == wxMEDIASTATE_PLAYING && m_vlcCtrl->Tell() > 0)
        return m_stationWatch.Stop();
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                              m_watchStarted);
    // Looked at every 500 ms, so with the limit of 20000 ms a silent station is given up after 20
    // to about 20.5 seconds.
    if (waited.count() < gStationStartLimitMs)
        return;
    // Still opening: a server of random bytes keeps libvlc's probing busy without an end or an
    // error, over a blank picture.
    DLOG("mediaPanel::OnStationWatch: nothing played after %d ms", static_cast<int>(waited.count()));
    // Stopped before the failure is told, because OnStationFailed itself only clears the state and
    // leaves the player as it is.
    m_vlcCtrl->Stop();
    OnStationFailed();
}

void mediaPanel::OnStationFailed()
{
    m_stationWatch.Stop();
    // Copied before the members are cleared, as both are needed afterwards. With the address
    // empty, a further error or tick no longer matches, so the user is told once.
    const wxString label = m_currentStationLabel;
    const bool tv = m_currentStationIsTv;
    m_currentStreamUrl.clear();
    m_currentStationLabel.clear();
    ResetPlayPosition();
    if (!tv) // the radio list marks the station that plays
        SignalBus::Get().Emit(SIGNAL_CHANNEL_PLAYING, -1, kPlayingRadio);
    // At the player: its picture where it shows one, else its buttons.
    wxWindow* anchor = m_vlcCtrl->IsShown() ? static_cast<wxWindow*>(m_vlcCtrl) : m_playerBox->GetStaticBox();
    wxGetApp().ShowBalloonTip(wxGetApp().GetDisplayName(), wxString::Format(TextOf("MEDIA_STATION_FAILED"), label),
                              anchor);
}

void mediaPanel::OnSliderScroll(wxScrollEvent& event)
{
    if (event.GetEventObject() != m_slider ||
        !SeekOfScroll(event.GetEventType(), m_slider->GetValue(), m_seekPosition, m_seekMode))
        return;
    // Holds OnPositionTimer back, so the tick does not move the thumb during a drag.
    m_seeking = true;
    m_seekTimer.StartOnce(250); // a drag seeks once, after its last movement
}

void mediaPanel::OnMediaDoubleClick(wxMouseEvent& event)
{
    event.Skip();
    if ((m_topic == MEDIA_TOPIC_MOVIES && !m_currentMediaFile.empty()) ||
        (m_topic == MEDIA_TOPIC_TV && !m_currentStreamUrl.empty()))
        CallAfter(&mediaPanel::ShowFullScreen); // not inside the control's own mouse handling
}

// The dialogs play with a player of their own, so this screen's player is paused or stopped first
// and taken up again afterwards. ShowModal runs events while it waits, so the members may have
// changed by the time it returns.
void mediaPanel::ShowFullScreen()
{
    if (m_topic == MEDIA_TOPIC_MOVIES)
    {
        const bool wasPlaying = m_vlcCtrl->GetState() == wxMEDIASTATE_PLAYING;
        // A negative answer from the player would be no place to start from, so it becomes 0.
        const int64_t position = std::max<int64_t>(m_vlcCtrl->Tell(), 0);
        if (wasPlaying)
            m_vlcCtrl->Pause(); // pausing never toggles, so a paused film stays paused
        int64_t end = position;
        {
            // The block destroys the dialog, with its player, before the film goes on here.
            MediaPlayerDialog player(this, m_currentMediaFile, false, position, MPD_FULLSCREEN);
            player.ShowModal();
            end = player.GetPosition();
        }
        if (wasPlaying)
        {
            // Goes on where the dialog ended. A film that was paused before stays paused.
            m_vlcCtrl->Play();
            m_vlcCtrl->Seek(end, wxFromStart);
        }
    }
    else if (m_topic == MEDIA_TOPIC_TV && m_htmlCtrl)
    {
        // The page's own full-screen request can come again while the dialog is open.
        static bool open = false;
        if (open)
            return;
        open = true;
        m_htmlCtrl->Stop();
        {
            MediaPlayerBrowserDialog player(this, m_currentStreamUrl);
            player.ShowModal();
        }
        open = false;
        // Loading the page again starts it afresh, so the next press of Pause must pause.
        m_htmlPaused = false;
        if (!m_currentStreamUrl.empty())
            m_htmlCtrl->Load(wxURI(m_currentStreamUrl));
    }
    else if (m_topic == MEDIA_TOPIC_TV && !m_htmlCtrl)
    {
        m_vlcCtrl->Stop();
        int channel = -1;
        {
            MediaPlayerDialog player(this, m_currentStreamUrl, true, 0, MPD_FULLSCREEN);
            player.ShowModal();
            channel = player.GetChosenChannelId();
        }
        // -1 means that no other channel was chosen in the dialog, and the same station is loaded
        // and watched again. Otherwise the choice is only announced, and starting it is left to
        // whoever receives the signal.
        if (channel == -1)
        {
            m_vlcCtrl->Load(wxURI(m_currentStreamUrl));
            WatchStationStart();
        }
        else
            SignalBus::Get().Emit(SIGNAL_TV_CHANNEL_SELECTED, channel, wxString());
    }
}

void mediaPanel::OnFullScreenRequest(wxCommandEvent&)
{
    ShowFullScreen();
}

void mediaPanel::OnFolderChanged(wxFileCtrlEvent&)
{
    // Remembered per topic, so coming back to it opens the same folder; WriteConfig stores it for
    // the next start.
    if (wxString* folder = TopicFolder(m_topic))
        *folder = m_fileCtrl->GetDirectory();
}

void mediaPanel::OnVolumeChanged(wxCommandEvent&)
{
    // The control counts 0 to 100 and the players 0.0 to 1.0: 70 becomes 0.7, muted becomes 0.
    // Both players get it, so the volume is right whichever one the topic uses.
    const double volume = (m_volume->IsMuted() ? 0 : m_volume->GetVolume()) / 100.0;
    m_vlcCtrl->SetVolume(volume);
    if (m_htmlCtrl)
        m_htmlCtrl->SetVolume(volume);
}

void mediaPanel::OnPositionTimer(wxTimerEvent&)
{
    if (m_seeking || m_vlcCtrl->GetState() != wxMEDIASTATE_PLAYING)
        return;
    const int64_t position = m_vlcCtrl->Tell();
    // Only time that has moved on proves that the file really plays, so this is where the row of
    // failures is broken.
    if (position > 0)
        NotePlayed();
    // The slider counts whole seconds: 83500 ms sets it to 83.
    m_slider->SetValue(static_cast<int>(position / 1000));
    m_timeLabel->SetLabel(PlayTimeText(position, m_vlcCtrl->Length()));
}

void mediaPanel::OnSeekTimer(wxTimerEvent&)
{
    m_vlcCtrl->Seek(m_seekPosition, static_cast<wxSeekMode>(m_seekMode));
    // Released after the seek, so the next tick shows the new place and not the old one.
    m_seeking = false;
}
