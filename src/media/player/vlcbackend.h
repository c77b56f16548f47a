#pragma once
// Playing files and network streams through libvlc inside a wxMediaCtrl.
//
// wxMediaCtrl creates the back end by its class name ("wxVLCMediaBackend"). Load, play, pause
// and stop are queued to a command thread, so that a slow network source never blocks the
// screen; queries go to libvlc directly. libvlc reports on its own threads: those only queue
// media events to the control, never touch a window.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <wx/mediactrl.h>
#include <wx/thread.h>

#include "app/threads.h"
#include "media/vlcapi.h"

// A playback error; the event's text is the location that failed.
wxDECLARE_EVENT(EVT_VLC_ERROR, wxMediaEvent);

// libvlc's state 3 (playing) and 4 (paused); every other is stopped.
wxMediaState MediaStateOfVlc(int vlcState);
// The media event a libvlc event raises; wxEVT_NULL for those only logged. 266 (an error) is
// not among them: it raises the program's own error event.
wxEventType MediaEventOfVlc(int vlcEvent);

enum VLCCommandCode
{
    VLC_CMD_STOP = 0,
    VLC_CMD_PLAY = 1,
    VLC_CMD_PAUSE = 2,
    VLC_CMD_LOAD_FILE = 3, // argument: the path
    VLC_CMD_LOAD_URI = 4,  // argument: the URI text
};

struct VLCCommand
{
    int code = VLC_CMD_STOP;
    std::string argument; // UTF-8: commands cross threads, wxString copies must not

    int64_t startMs = 0; // a load starts the medium there
};

// First in, first out; any thread.
class VLCCommandQueue
{
public:
    VLCCommandQueue();
    // False when the command could not be queued (the queue is closed, or its lock failed).
    bool Push(const VLCCommand& command);
    // The first command, waiting at most waitMs in all for one; false when none came.
    bool Take(VLCCommand& command, int waitMs);
    // Drops what is queued and refuses every later command.
    void Close();
    size_t Size();

private:
    wxMutex m_mutex;
    wxCondition m_condition;
    std::deque<VLCCommand> m_commands;
    bool m_closed = false;
};

// What the player dialogs and screens use beyond wxMediaCtrl; a test back end may offer it too.
class MediaBackendExtras
{
public:
    virtual ~MediaBackendExtras() = default;
    virtual bool IsSeekable() = 0;
    // An empty text removes the text. position: libvlc's bits (0 centre, 1 left, 2 right,
    // 4 top, 8 bottom); colour 0xRRGGBB; a timeout of 0 keeps it.
    virtual void SetMarquee(const wxString& text, double timeoutMs, int size, int position, unsigned colour, int x,
                            int y) = 0;
    // The next load starts its medium at this position (ms; 0 from the start).
    virtual void SetStartTime(int64_t ms) = 0;
    // After its end: the medium ended without anything of it played (a file the player
    // cannot read); false when that cannot be told.
    virtual bool PlayedNothing() { return false; }
};

// The libvlc side of a back end, shared with its command thread: a thread that outlives the
// back end (stuck in libvlc) keeps it, player and all, until it ends.
class VlcPlayerCore : public VlcEventSink
{
public:
    VlcPlayerCore(VlcApi& api, libvlc_instance_t* instance, libvlc_media_player_t* player);
    ~VlcPlayerCore() override; // releases the player and the instance

    void Execute(const VLCCommand& command);
    // The load of a URI, on the calling thread.
    void LoadLocationNow(const std::string& uri, int64_t startMs, const std::string& proxy = std::string());
    void OnVlcEvent(int type) override;

    wxString GetLocation() const;
    void SetLocation(const std::string& location);

    VlcApi& api;
    libvlc_instance_t* const instance;
    libvlc_media_player_t* const player;
    VLCCommandQueue queue;
    std::atomic<bool> destroying{false};
    // Where events go: set before the first event can come, never changed afterwards.
    wxEvtHandler* target = nullptr;
    wxObject* eventObject = nullptr;
    int controlId = wxID_ANY;

private:
    void LoadMedium(libvlc_media_t* medium, const std::string& location, int64_t startMs, const std::string& proxy);
    void PostMediaEvent(wxEventType type);

    mutable std::mutex m_locationLock;
    std::string m_location; // read by libvlc's threads for the events' text
};

class VLCCommandThread : public ManagedThread
{
public:
    explicit VLCCommandThread(std::shared_ptr<VlcPlayerCore> core);

protected:
    ExitCode Entry() override;

private:
    std::shared_ptr<VlcPlayerCore> m_core;
};

class wxVLCMediaBackend : public wxMediaBackend, public MediaBackendExtras
{
public:
    wxVLCMediaBackend();
    ~wxVLCMediaBackend() override;

    bool CreateControl(wxControl* ctrl, wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                       long style, const wxValidator& validator, const wxString& name) override;
    bool Play() override;
    bool Pause() override;
    bool Stop() override;
    bool Load(const wxString& fileName) override;
    bool Load(const wxURI& location) override;
    bool Load(const wxURI& location, const wxURI& proxy) override;
    bool SetPosition(wxLongLong where) override;
    wxLongLong GetPosition() override;
    wxLongLong GetDuration() override;
    wxSize GetVideoSize() const override;
    double GetPlaybackRate() override;
    bool SetPlaybackRate(double rate) override;
    wxMediaState GetState() override;
    double GetVolume() override;
    bool SetVolume(double volume) override;

    bool IsSeekable() override;
    bool PlayedNothing() override;
    void SetMarquee(const wxString& text, double timeoutMs, int size, int position, unsigned colour, int x,
                    int y) override;
    void SetStartTime(int64_t ms) override { m_startMs = ms; }

    // Starts libvlc and the command thread; the control does it with the real libvlc at its
    // first load, so a screen that never plays costs no libvlc start. False when libvlc has no
    // instance or player for us: every operation then does nothing.
    bool StartPlayer(VlcApi& api, const std::vector<std::string>& arguments);
    // The instance's arguments: the fixed ones, then those a test added.
    static std::vector<std::string> InstanceArguments();
    static void SetExtraArguments(const std::vector<std::string>& arguments);

    wxString GetLocation() const;
    VlcPlayerCore* GetCore() const { return m_core.get(); }
    // Whether the command thread ended when the back end went (false: it kept the player).
    static bool LastThreadEnded() { return s_lastThreadEnded; }

private:
    bool Queue(int code, const wxString& argument = wxString());
    // The real libvlc for the control, started once, when first needed.
    bool EnsurePlayer();
    void Embed();

    wxControl* m_control = nullptr;
    std::shared_ptr<VlcPlayerCore> m_core;
    VLCCommandThread* m_thread = nullptr;
    double m_lastVolume = 1.0;
    bool m_volumeSet = false;
    bool m_startTried = false;
    int64_t m_startMs = 0;
    static inline bool s_lastThreadEnded = true;

    wxDECLARE_DYNAMIC_CLASS(wxVLCMediaBackend);
};

// The media control used with the back end above; it adds the seek query and the text over
// the picture. On a control with another back end they do nothing (false).
class wxMediaCtrlVLC : public wxMediaCtrl
{
public:
    wxMediaCtrlVLC() = default;
    ~wxMediaCtrlVLC() override;

    bool IsSeekable();
    bool PlayedNothing();
    void SetMarquee(const wxString& text, double timeoutMs, int size, int position, unsigned colour, int x, int y);
    void SetStartTime(int64_t ms);
    wxMediaBackend* GetBackend() const { return m_imp; }

private:
    MediaBackendExtras* Extras() const;
    wxDECLARE_DYNAMIC_CLASS(wxMediaCtrlVLC);
};

// The control window of a player back end: no border, double clicks passed on to the handlers
// bound on the control.
bool CreatePlayerControl(wxControl* ctrl, wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                         long style, const wxValidator& validator, const wxString& name);

// The back end class the screens create their players with; tests put their own in.
wxString PlayerBackendName();
void SetPlayerBackendName(const wxString& className);
