/*
 * Connects the player code to libvlc through a table of function pointers filled at run time, so
 * the program starts without the library. RealVlcApi hands out the one LibVlc object, whose
 * methods forward to that table; NewInstance has to succeed first, because it is the method that
 * tests whether loading worked. Events come back through Deliver to the sink given to Attach. The
 * free functions at the end convert volumes, limit seek positions and name events, and need no
 * player.
 */
#include "media/vlcapi.h"

#include <algorithm>
#include <cmath>

#include <vlc/vlc.h>

#include "platform/systemlibrary.h"

namespace {

// libvlc calls this on a thread of its own, with the sink that Attach passed as user data. The
// sink must therefore outlive its attachment and do its own locking or posting, and it must not
// call back into the player from here. Only the event's type is handed on.
void Deliver(const libvlc_event_t* event, void* data)
{
    static_cast<VlcEventSink*>(data)->OnVlcEvent(event->type);
}

// libvlc, loaded when the first player is made: linked, it cost every start its loading.
#define LUMORA_VLC_FUNCTIONS(X) \
    X(libvlc_audio_get_volume) \
    X(libvlc_audio_set_volume) \
    X(libvlc_event_attach) \
    X(libvlc_event_detach) \
    X(libvlc_media_add_option) \
    X(libvlc_media_get_stats) \
    X(libvlc_media_new_location) \
    X(libvlc_media_new_path) \
    X(libvlc_media_player_event_manager) \
    X(libvlc_media_player_get_length) \
    X(libvlc_media_player_get_media) \
    X(libvlc_media_player_get_rate) \
    X(libvlc_media_player_get_state) \
    X(libvlc_media_player_get_time) \
    X(libvlc_media_player_is_seekable) \
    X(libvlc_media_player_new) \
    X(libvlc_media_player_play) \
    X(libvlc_media_player_release) \
    X(libvlc_media_player_set_media) \
    X(libvlc_media_player_set_pause) \
    X(libvlc_media_player_set_rate) \
    X(libvlc_media_player_set_time) \
    X(libvlc_media_player_set_xwindow) \
    X(libvlc_media_player_stop) \
    X(libvlc_media_release) \
    X(libvlc_new) \
    X(libvlc_release) \
    X(libvlc_video_get_size) \
    X(libvlc_video_set_key_input) \
    X(libvlc_video_set_marquee_int) \
    X(libvlc_video_set_marquee_string) \
    X(libvlc_video_set_mouse_input) \
    X(libvlc_get_version)

struct VlcFunctions
{
// Each entry becomes a member such as "decltype(&::libvlc_new) libvlc_new = nullptr;". The type
// comes from the header's prototype, so calls are checked like linked ones; the "::" is needed
// because the member has the same name as the function.
#define LUMORA_VLC_POINTER(f) decltype(&::f) f = nullptr;
    LUMORA_VLC_FUNCTIONS(LUMORA_VLC_POINTER)
#undef LUMORA_VLC_POINTER
};

// The functions, or null when the library or one of them is missing. Any thread, once.
const VlcFunctions* LoadVlc()
{
    return platform::LoadFunctionTable<VlcFunctions>("libvlc.so.5", [](void* library, VlcFunctions& functions) {
        bool complete = true;
// FindFunction stands left of the &&, so the remaining names are still looked up after one was not
// found. One missing function makes the whole table unusable, which is why every pointer in a
// loaded table can be called without a test.
#define LUMORA_VLC_FIND(f) complete = platform::FindFunction(library, #f, functions.f) && complete;
        LUMORA_VLC_FUNCTIONS(LUMORA_VLC_FIND)
#undef LUMORA_VLC_FIND
        return complete;
    });
}

// Only after LoadVlc succeeded: every handle the player calls with comes from libvlc_new.
const VlcFunctions& Vlc()
{
    return *LoadVlc();
}

// Holds no data of its own: the handles belong to the caller, who must give each one back through
// the matching Release method. libvlc's int results are turned into bool here, with 0 meaning
// success for most setters but "no" for questions such as IsSeekable.
class LibVlc final : public VlcApi
{
public:
    libvlc_instance_t* NewInstance(const std::vector<std::string>& args) override
    {
        // The pointers borrow the strings in args, which live until the call returns.
        std::vector<const char*> argv;
        for (const std::string& a : args)
            argv.push_back(a.c_str());
        // This test must come before the first Vlc() call, which dereferences the table unchecked.
        // A null result means either that the library is missing or that libvlc refused the
        // arguments.
        if (!LoadVlc())
            return nullptr;
        return Vlc().libvlc_new(static_cast<int>(argv.size()), argv.data());
    }
    void ReleaseInstance(libvlc_instance_t* instance) override { Vlc().libvlc_release(instance); }
    libvlc_media_player_t* NewPlayer(libvlc_instance_t* instance) override
    {
        return Vlc().libvlc_media_player_new(instance);
    }
    void ReleasePlayer(libvlc_media_player_t* player) override { Vlc().libvlc_media_player_release(player); }
    bool Attach(libvlc_media_player_t* player, int type, VlcEventSink* sink) override
    {
        return Vlc().libvlc_event_attach(Vlc().libvlc_media_player_event_manager(player), type, Deliver, sink) == 0;
    }
    void Detach(libvlc_media_player_t* player, int type, VlcEventSink* sink) override
    {
        // libvlc finds the attachment by type, callback and user data together, so type and sink
        // must be those given to Attach.
        Vlc().libvlc_event_detach(Vlc().libvlc_media_player_event_manager(player), type, Deliver, sink);
    }
    void Stop(libvlc_media_player_t* player) override { Vlc().libvlc_media_player_stop(player); }
    void Play(libvlc_media_player_t* player) override { Vlc().libvlc_media_player_play(player); }
    void SetPause(libvlc_media_player_t* player, bool pause) override
    {
        // Sets the wanted state rather than toggling it, so asking twice for a pause leaves the
        // player paused.
        Vlc().libvlc_media_player_set_pause(player, pause ? 1 : 0);
    }
    libvlc_media_t* NewMediaPath(libvlc_instance_t* instance, const std::string& path) override
    {
        // Takes a file system path, whereas NewMediaLocation expects an address with a scheme.
        // Either result is a reference that the caller releases.
        return Vlc().libvlc_media_new_path(instance, path.c_str());
    }
    libvlc_media_t* NewMediaLocation(libvlc_instance_t* instance, const std::string& uri) override
    {
        return Vlc().libvlc_media_new_location(instance, uri.c_str());
    }
    void AddOption(libvlc_media_t* media, const std::string& option) override
    {
        Vlc().libvlc_media_add_option(media, option.c_str());
    }
    void SetMedia(libvlc_media_player_t* player, libvlc_media_t* media) override
    {
        // The player takes its own reference, so the caller may release the medium right
        // afterwards.
        Vlc().libvlc_media_player_set_media(player, media);
    }
    void ReleaseMedia(libvlc_media_t* media) override { Vlc().libvlc_media_release(media); }
    bool IsSeekable(libvlc_media_player_t* player) override
    {
        return Vlc().libvlc_media_player_is_seekable(player) != 0;
    }
    // Times are in milliseconds; -1 comes back when the player has no medium.
    int64_t GetTime(libvlc_media_player_t* player) override { return Vlc().libvlc_media_player_get_time(player); }
    void SetTime(libvlc_media_player_t* player, int64_t ms) override { Vlc().libvlc_media_player_set_time(player, ms); }
    int64_t GetLength(libvlc_media_player_t* player) override { return Vlc().libvlc_media_player_get_length(player); }
    int GetState(libvlc_media_player_t* player) override { return Vlc().libvlc_media_player_get_state(player); }
    // In percent, and negative when no volume is known, for instance before there is an audio
    // output; VolumeOfVlc handles that case.
    int GetVolume(libvlc_media_player_t* player) override { return Vlc().libvlc_audio_get_volume(player); }
    bool SetVolume(libvlc_media_player_t* player, int volume) override
    {
        return Vlc().libvlc_audio_set_volume(player, volume) == 0;
    }
    float GetRate(libvlc_media_player_t* player) override { return Vlc().libvlc_media_player_get_rate(player); }
    bool SetRate(libvlc_media_player_t* player, float rate) override
    {
        return Vlc().libvlc_media_player_set_rate(player, rate) == 0;
    }
    bool GetVideoSize(libvlc_media_player_t* player, unsigned& width, unsigned& height) override
    {
        // The 0 picks the first video. Width and height mean something only when the result is
        // true, so not before a picture size is known.
        return Vlc().libvlc_video_get_size(player, 0, &width, &height) == 0;
    }
    void SetXWindow(libvlc_media_player_t* player, uint32_t xid) override
    {
        // Takes effect when playback starts, so the window should be set before Play.
        Vlc().libvlc_media_player_set_xwindow(player, xid);
    }
    void SetInput(libvlc_media_player_t* player, bool mouse, bool keys) override
    {
        // Switched off, mouse and key events are left to the program's own window instead of being
        // handled by libvlc.
        Vlc().libvlc_video_set_mouse_input(player, mouse ? 1 : 0);
        Vlc().libvlc_video_set_key_input(player, keys ? 1 : 0);
    }
    void MarqueeInt(libvlc_media_player_t* player, int option, int value) override
    {
        // The option numbers are the VLC_MARQ values, which the assertions below tie to libvlc's.
        // The text option goes through MarqueeString, the numeric ones through here.
        Vlc().libvlc_video_set_marquee_int(player, static_cast<unsigned>(option), value);
    }
    void MarqueeString(libvlc_media_player_t* player, int option, const std::string& text) override
    {
        Vlc().libvlc_video_set_marquee_string(player, static_cast<unsigned>(option), text.c_str());
    }
    bool PlayedNothing(libvlc_media_player_t* player) override
    {
        // A short file may end before its first figures are counted, but it has a length.
        if (Vlc().libvlc_media_player_get_length(player) > 0)
            return false;
        // This call adds a reference to the medium, so it must be released on the way out, as is
        // done before the figures are judged.
        libvlc_media_t* medium = Vlc().libvlc_media_player_get_media(player);
        if (!medium)
            return false;
        libvlc_media_stats_t stats{};
        const bool counted = Vlc().libvlc_media_get_stats(medium, &stats) != 0;
        Vlc().libvlc_media_release(medium);
        // True needs figures that were really counted and are all zero: no bytes read, no video
        // and no audio decoded. With no medium or no figures the answer is false, so doubt does
        // not count as a failed playback.
        return counted && stats.i_demux_read_bytes == 0 && stats.i_decoded_video == 0 && stats.i_decoded_audio == 0;
    }
};

struct EventName
{
    int type;
    const char* name;
};

// Pairs the number with its own spelling, so the table cannot give a name that differs from the
// constant.
#define VLC_NAME(e) {e, #e}
const EventName kEventNames[] = {
    VLC_NAME(libvlc_MediaSubItemTreeAdded),
    VLC_NAME(libvlc_MediaPlayerMediaChanged),
    VLC_NAME(libvlc_MediaPlayerNothingSpecial),
    VLC_NAME(libvlc_MediaPlayerOpening),
    VLC_NAME(libvlc_MediaPlayerBuffering),
    VLC_NAME(libvlc_MediaPlayerPlaying),
    VLC_NAME(libvlc_MediaPlayerPaused),
    VLC_NAME(libvlc_MediaPlayerStopped),
    VLC_NAME(libvlc_MediaPlayerForward),
    VLC_NAME(libvlc_MediaPlayerBackward),
    VLC_NAME(libvlc_MediaPlayerEndReached),
    VLC_NAME(libvlc_MediaPlayerEncounteredError),
    VLC_NAME(libvlc_MediaPlayerTimeChanged),
    VLC_NAME(libvlc_MediaPlayerPositionChanged),
    VLC_NAME(libvlc_MediaPlayerSeekableChanged),
    VLC_NAME(libvlc_MediaPlayerPausableChanged),
    VLC_NAME(libvlc_MediaPlayerTitleChanged),
    VLC_NAME(libvlc_MediaPlayerSnapshotTaken),
    VLC_NAME(libvlc_MediaPlayerLengthChanged),
    VLC_NAME(libvlc_MediaPlayerVout),
    VLC_NAME(libvlc_MediaPlayerScrambledChanged),
    VLC_NAME(libvlc_MediaPlayerESAdded),
    VLC_NAME(libvlc_MediaPlayerESDeleted),
    VLC_NAME(libvlc_MediaPlayerESSelected),
    VLC_NAME(libvlc_MediaPlayerCorked),
    VLC_NAME(libvlc_MediaPlayerUncorked),
    VLC_NAME(libvlc_MediaPlayerMuted),
    VLC_NAME(libvlc_MediaPlayerUnmuted),
    VLC_NAME(libvlc_MediaPlayerAudioVolume),
    VLC_NAME(libvlc_MediaPlayerAudioDevice),
    VLC_NAME(libvlc_MediaPlayerChapterChanged),
    VLC_NAME(libvlc_MediaListItemAdded),
    VLC_NAME(libvlc_MediaListWillAddItem),
    VLC_NAME(libvlc_MediaListItemDeleted),
    VLC_NAME(libvlc_MediaListWillDeleteItem),
    VLC_NAME(libvlc_MediaListEndReached),
    VLC_NAME(libvlc_MediaListViewItemAdded),
    VLC_NAME(libvlc_MediaListViewWillAddItem),
    VLC_NAME(libvlc_MediaListViewItemDeleted),
    VLC_NAME(libvlc_MediaListViewWillDeleteItem),
    VLC_NAME(libvlc_MediaListPlayerPlayed),
    VLC_NAME(libvlc_MediaListPlayerNextItemSet),
    VLC_NAME(libvlc_MediaListPlayerStopped),
    VLC_NAME(libvlc_VlmMediaAdded),
    VLC_NAME(libvlc_VlmMediaRemoved),
    VLC_NAME(libvlc_VlmMediaChanged),
    VLC_NAME(libvlc_VlmMediaInstanceStarted),
    VLC_NAME(libvlc_VlmMediaInstanceStopped),
    VLC_NAME(libvlc_VlmMediaInstanceStatusInit),
    VLC_NAME(libvlc_VlmMediaInstanceStatusOpening),
    VLC_NAME(libvlc_VlmMediaInstanceStatusPlaying),
    VLC_NAME(libvlc_VlmMediaInstanceStatusPause),
    VLC_NAME(libvlc_VlmMediaInstanceStatusEnd),
    VLC_NAME(libvlc_VlmMediaInstanceStatusError),
};
#undef VLC_NAME

// Our copies of libvlc's numbers must stay its numbers (compared as plain ints: two enum types).
constexpr bool Same(int ours, int libvlcs)
{
    return ours == libvlcs;
}
// The copies are compared at compile time, so a libvlc header with other numbers stops the build
// instead of letting events be mistaken for one another. A new VLC_EV constant needs its line
// here.
static_assert(Same(VLC_EV_MEDIA_CHANGED, libvlc_MediaPlayerMediaChanged) &&
              Same(VLC_EV_PLAYING, libvlc_MediaPlayerPlaying) &&
              Same(VLC_EV_PAUSED, libvlc_MediaPlayerPaused) &&
              Same(VLC_EV_STOPPED, libvlc_MediaPlayerStopped) &&
              Same(VLC_EV_END_REACHED, libvlc_MediaPlayerEndReached) &&
              Same(VLC_EV_ERROR, libvlc_MediaPlayerEncounteredError) &&
              Same(VLC_EV_SEEKABLE_CHANGED, libvlc_MediaPlayerSeekableChanged) &&
              Same(VLC_EV_LENGTH_CHANGED, libvlc_MediaPlayerLengthChanged) &&
              Same(VLC_EV_MEDIA_DURATION_CHANGED, libvlc_MediaDurationChanged));
static_assert(Same(VLC_MARQ_TEXT, libvlc_marquee_Text) &&
              Same(VLC_MARQ_COLOR, libvlc_marquee_Color) &&
              Same(VLC_MARQ_POSITION, libvlc_marquee_Position) &&
              Same(VLC_MARQ_SIZE, libvlc_marquee_Size) &&
              Same(VLC_MARQ_TIMEOUT, libvlc_marquee_Timeout) &&
              Same(VLC_MARQ_X, libvlc_marquee_X) &&
              Same(VLC_MARQ_Y, libvlc_marquee_Y) &&
              Same(VLC_MARQ_ENABLE, libvlc_marquee_Enable));

} // namespace

VlcApi& RealVlcApi()
{
    // Built on the first call, which C++ makes thread-safe. Building it loads nothing, as the
    // library is first needed in NewInstance.
    static LibVlc api;
    return api;
}

const char* VLCEventName(int vlcEvent)
{
    // A linear search through the table; a number that is not listed gives "?", so the result can
    // be printed without a null test.
    for (const EventName& e : kEventNames)
        if (e.type == vlcEvent)
            return e.name;
    return "?";
}

int VlcVolumeOf(double volume)
{
    // Written as a negated comparison because every comparison with NaN is false; "volume <= 0"
    // would let NaN through to the rounding.
    if (!(volume > 0)) // also NaN
        return 0;
    // Rounds to the nearest percent instead of cutting off: 0.337 becomes 34. Values above 1 are
    // held at 100, so libvlc's amplification beyond that is not used.
    return static_cast<int>(std::lround(std::min(volume, 1.0) * 100));
}

double VolumeOfVlc(int vlcVolume, double lastSet)
{
    // A negative value means that libvlc has no volume to report, so the last one set stands in,
    // limited to 0 to 1. Otherwise 50 gives 0.5, and 130 is held at 1.0.
    if (vlcVolume < 0)
        return std::clamp(lastSet, 0.0, 1.0);
    return std::min(vlcVolume, 100) / 100.0;
}

int64_t ClampSeek(int64_t position, int64_t length)
{
    if (position < 0)
        return 0;
    // A length of 0 or less means unknown, and the position then passes unchanged. With a length
    // of 60000, a position of 90000 becomes 60000; with length 0 it stays 90000.
    return length > 0 && position > length ? length : position;
}

std::string LibVlcVersion()
{
    // Asks LoadVlc directly because this may run before any player exists and Vlc() would
    // dereference null without the library. The call may itself load libvlc. A missing library or
    // version gives an empty string.
    const VlcFunctions* vlc = LoadVlc();
    const char* version = vlc ? vlc->libvlc_get_version() : nullptr;
    return version ? version : "";
}
