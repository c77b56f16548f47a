#pragma once
// The few libvlc calls the player back end makes, behind one interface, so that the command
// queue, the event mapping and the tear-down can be tested without libvlc. RealVlcApi() is
// the one over libvlc 3; tests hand the back end a fake.
#include <cstdint>
#include <string>
#include <vector>

#include <wx/event.h>

struct libvlc_instance_t;
struct libvlc_media_player_t;
struct libvlc_media_t;

// Receives the player's events (on libvlc's own threads).
class VlcEventSink
{
public:
    virtual ~VlcEventSink() = default;
    virtual void OnVlcEvent(int type) = 0;
};

class VlcApi
{
public:
    virtual ~VlcApi() = default;
    virtual libvlc_instance_t* NewInstance(const std::vector<std::string>& args) = 0;
    virtual void ReleaseInstance(libvlc_instance_t* instance) = 0;
    virtual libvlc_media_player_t* NewPlayer(libvlc_instance_t* instance) = 0;
    virtual void ReleasePlayer(libvlc_media_player_t* player) = 0;
    // Detaching waits for a call of the sink that is running.
    virtual bool Attach(libvlc_media_player_t* player, int type, VlcEventSink* sink) = 0;
    virtual void Detach(libvlc_media_player_t* player, int type, VlcEventSink* sink) = 0;

    virtual void Stop(libvlc_media_player_t* player) = 0;
    virtual void Play(libvlc_media_player_t* player) = 0;
    virtual void SetPause(libvlc_media_player_t* player, bool pause) = 0;
    virtual libvlc_media_t* NewMediaPath(libvlc_instance_t* instance, const std::string& path) = 0;
    virtual libvlc_media_t* NewMediaLocation(libvlc_instance_t* instance, const std::string& uri) = 0;
    virtual void AddOption(libvlc_media_t* media, const std::string& option) = 0;
    virtual void SetMedia(libvlc_media_player_t* player, libvlc_media_t* media) = 0;
    virtual void ReleaseMedia(libvlc_media_t* media) = 0;

    virtual bool IsSeekable(libvlc_media_player_t* player) = 0;
    virtual int64_t GetTime(libvlc_media_player_t* player) = 0;
    virtual void SetTime(libvlc_media_player_t* player, int64_t ms) = 0;
    virtual int64_t GetLength(libvlc_media_player_t* player) = 0;
    virtual int GetState(libvlc_media_player_t* player) = 0;
    virtual int GetVolume(libvlc_media_player_t* player) = 0;       // -1 without an audio output
    virtual bool SetVolume(libvlc_media_player_t* player, int volume) = 0;
    virtual float GetRate(libvlc_media_player_t* player) = 0;
    virtual bool SetRate(libvlc_media_player_t* player, float rate) = 0;
    virtual bool GetVideoSize(libvlc_media_player_t* player, unsigned& width, unsigned& height) = 0;
    virtual void SetXWindow(libvlc_media_player_t* player, uint32_t xid) = 0;
    virtual void SetInput(libvlc_media_player_t* player, bool mouse, bool keys) = 0;
    virtual void MarqueeInt(libvlc_media_player_t* player, int option, int value) = 0;
    virtual void MarqueeString(libvlc_media_player_t* player, int option, const std::string& text) = 0;
    // After the end of a medium: whether it ended with nothing of it played (no length, nothing
    // read by a demuxer, nothing decoded), as libvlc ends a file it cannot read instead of
    // reporting an error. False when that cannot be told.
    virtual bool PlayedNothing(libvlc_media_player_t* player) { return false; }
};

VlcApi& RealVlcApi();
// libvlc's version text; empty when the library cannot be loaded.
std::string LibVlcVersion();

// libvlc's numbers of the events and marquee options the back end uses.
enum VlcEventType
{
    VLC_EV_MEDIA_DURATION_CHANGED = 2,
    VLC_EV_MEDIA_CHANGED = 256,
    VLC_EV_PLAYING = 260,
    VLC_EV_PAUSED = 261,
    VLC_EV_STOPPED = 262,
    VLC_EV_END_REACHED = 265,
    VLC_EV_ERROR = 266,
    VLC_EV_SEEKABLE_CHANGED = 269,
    VLC_EV_LENGTH_CHANGED = 273,
};
enum VlcMarqueeOption
{
    VLC_MARQ_ENABLE = 0,
    VLC_MARQ_TEXT = 1,
    VLC_MARQ_COLOR = 2,
    VLC_MARQ_POSITION = 4,
    VLC_MARQ_SIZE = 6,
    VLC_MARQ_TIMEOUT = 7,
    VLC_MARQ_X = 8,
    VLC_MARQ_Y = 9,
};

// libvlc's enumerator name of an event, "?" for a number without one.
const char* VLCEventName(int vlcEvent);
// 0..1 to libvlc's 0..100, rounded and kept inside.
int VlcVolumeOf(double volume);
// libvlc's volume as 0..1; without an audio output (-1) the last volume set.
double VolumeOfVlc(int vlcVolume, double lastSet);
// A seek target kept inside 0..length (no upper limit when the length is unknown).
int64_t ClampSeek(int64_t position, int64_t length);
