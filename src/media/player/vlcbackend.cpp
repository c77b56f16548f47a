/*
 * Puts libvlc behind wxMediaCtrl. Play, pause, stop and ordinary loads become commands in a queue,
 * which a separate thread takes out and carries out on a shared core holding the libvlc instance
 * and player; seeking, volume and state queries go to libvlc directly. Events travel the other
 * way: the core turns libvlc's into wxMediaEvents and queues them for the control. The player is
 * created at the first load, not with the control. Back end and command thread share ownership of
 * the core, so whichever lets go last releases the player.
 */
#include "media/player/vlcbackend.h"

#include <chrono>
#include <cmath>

#include <wx/control.h>
#include <wx/uri.h>

#include <vlc/vlc.h>

#include "app/debuglog.h"
#include "platform/videowindow.h"

wxDEFINE_EVENT(EVT_VLC_ERROR, wxMediaEvent);

// wxMediaCtrl creates its back end from the class name through this run-time class information, so
// the string in BackendName must match the class exactly.
wxIMPLEMENT_DYNAMIC_CLASS(wxVLCMediaBackend, wxMediaBackend);
wxIMPLEMENT_DYNAMIC_CLASS(wxMediaCtrlVLC, wxMediaCtrl);

namespace {

// One list serves attaching and detaching, so the two cannot drift apart. The duration and
// seekable events have no wx counterpart in MediaEventOfVlc and end up only in the log.
const int kEvents[] = {VLC_EV_MEDIA_CHANGED,  VLC_EV_PLAYING, VLC_EV_PAUSED,
                       VLC_EV_STOPPED,        VLC_EV_END_REACHED, VLC_EV_MEDIA_DURATION_CHANGED,
                       VLC_EV_SEEKABLE_CHANGED, VLC_EV_LENGTH_CHANGED, VLC_EV_ERROR};

// A static inside a function is built on first use, so it can be set from other static
// initialisers without depending on their order. BackendName works the same way.
std::vector<std::string>& ExtraArguments()
{
    static std::vector<std::string> extra;
    return extra;
}

wxString& BackendName()
{
    static wxString name = "wxVLCMediaBackend";
    return name;
}

} // namespace

wxMediaState MediaStateOfVlc(int vlcState)
{
    switch (vlcState)
    {
    case libvlc_Playing: return wxMEDIASTATE_PLAYING;
    case libvlc_Paused: return wxMEDIASTATE_PAUSED;
    // Opening, buffering, ended and failed all count as stopped, so a caller cannot tell a stream
    // that is still starting from one that is over.
    default: return wxMEDIASTATE_STOPPED;
    }
}

wxEventType MediaEventOfVlc(int vlcEvent)
{
    switch (vlcEvent)
    {
    case VLC_EV_MEDIA_CHANGED: return wxEVT_MEDIA_LOADED;
    case VLC_EV_PLAYING: return wxEVT_MEDIA_PLAY;
    case VLC_EV_PAUSED: return wxEVT_MEDIA_PAUSE;
    case VLC_EV_STOPPED: return wxEVT_MEDIA_STOP;
    case VLC_EV_END_REACHED: return wxEVT_MEDIA_FINISHED;
    // A newly known length is passed on as a state change; MediaPlayerDialog uses it to retry its
    // pending seek.
    case VLC_EV_LENGTH_CHANGED: return wxEVT_MEDIA_STATECHANGED;
    // Includes the error event, which OnVlcEvent posts itself as EVT_VLC_ERROR.
    default: return wxEVT_NULL;
    }
}

wxString PlayerBackendName()
{
    return BackendName();
}

// MediaPlayerDialog reads the name when it creates its control, so a change reaches only dialogs
// opened afterwards.
void SetPlayerBackendName(const wxString& className)
{
    BackendName() = className;
}

// ---- command queue

VLCCommandQueue::VLCCommandQueue() : m_condition(m_mutex) {}

// False means the command was not accepted and will never run, which is the case for everything
// pushed after Close.
bool VLCCommandQueue::Push(const VLCCommand& command)
{
    wxMutexLocker lock(m_mutex);
    if (!lock.IsOk() || m_closed)
        return false;
    m_commands.push_back(command);
    m_condition.Signal();
    return true;
}

bool VLCCommandQueue::Take(VLCCommand& command, int waitMs)
{
    wxMutexLocker lock(m_mutex);
    if (!lock.IsOk())
        return false;
    // A fixed deadline keeps early wake-ups from lengthening the wait: woken after 30 of 100 ms
    // without a command, it waits only the remaining 70. The mutex is released during the wait, so
    // Push can get in.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (m_commands.empty() && !m_closed)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // A wake-up without a command keeps waiting for the rest; a timeout or an error ends it.
        if (left.count() <= 0 || m_condition.WaitTimeout(static_cast<unsigned long>(left.count())) != wxCOND_NO_ERROR)
            break;
    }
    // Checked again whatever ended the loop, so a command that arrived just as the time ran out is
    // still taken.
    if (m_commands.empty())
        return false;
    command = std::move(m_commands.front());
    m_commands.pop_front();
    return true;
}

// Pending commands are dropped, not finished, and a waiting Take is woken at once. A command
// already taken out is not affected.
void VLCCommandQueue::Close()
{
    wxMutexLocker lock(m_mutex);
    m_closed = true;
    m_commands.clear();
    m_condition.Broadcast();
}

size_t VLCCommandQueue::Size()
{
    wxMutexLocker lock(m_mutex);
    return m_commands.size();
}

// ---- the libvlc side

VlcPlayerCore::VlcPlayerCore(VlcApi& vlc, libvlc_instance_t* inst, libvlc_media_player_t* mp)
    : api(vlc), instance(inst), player(mp)
{
}

// Runs on the thread that drops the last reference: normally the one destroying the back end, but
// the command thread if that outlived it. The player goes before the instance it was made from.
VlcPlayerCore::~VlcPlayerCore()
{
    api.ReleasePlayer(player);
    api.ReleaseInstance(instance);
}

// Returns a copy made under the lock, because the location is written by the command thread, or by
// the caller of a proxy load, while event threads and the control's side read it.
wxString VlcPlayerCore::GetLocation() const
{
    std::lock_guard<std::mutex> lock(m_locationLock);
    return wxString::FromUTF8(m_location);
}

void VlcPlayerCore::SetLocation(const std::string& location)
{
    std::lock_guard<std::mutex> lock(m_locationLock);
    m_location = location;
}

// Takes over the caller's reference to the medium. The options have to be added before the medium
// is given to the player.
void VlcPlayerCore::LoadMedium(libvlc_media_t* medium, const std::string& location, int64_t startMs,
                               const std::string& proxy)
{
    if (startMs > 0)
    {
        char option[64];
        // The milliseconds need their leading zeros: 61005 ms becomes 61.005, while without
        // padding it would read 61.5.
        snprintf(option, sizeof option, ":start-time=%lld.%03lld", static_cast<long long>(startMs / 1000),
                 static_cast<long long>(startMs % 1000));
        api.AddOption(medium, option);
    }
    if (!proxy.empty())
        api.AddOption(medium, ":http-proxy=" + proxy);
    // Before the medium is set: setting it raises the loaded event, which carries the location.
    SetLocation(location);
    api.SetMedia(player, medium);
    // The player holds its own reference by now, so ours can go.
    api.ReleaseMedia(medium);
}

void VlcPlayerCore::LoadLocationNow(const std::string& uri, int64_t startMs, const std::string& proxy)
{
    api.Stop(player);
    // Cleared first, so if no medium can be made the location stays empty. The proxy variant of
    // Load takes its result from that.
    SetLocation(std::string());
    if (libvlc_media_t* medium = api.NewMediaLocation(instance, uri))
        LoadMedium(medium, uri, startMs, proxy);
}

// Runs on the command thread, one command at a time and in the order they were queued, so a slow
// libvlc call does not hold up the window. Unknown codes are ignored.
void VlcPlayerCore::Execute(const VLCCommand& command)
{
    switch (command.code)
    {
    case VLC_CMD_STOP:
        // The medium stays set, and Play plays it again: its events still name it.
        api.Stop(player);
        break;
    case VLC_CMD_PLAY: api.Play(player); break;
    // Pausing never toggles: a paused medium stays paused.
    case VLC_CMD_PAUSE: api.SetPause(player, true); break;
    // A path needs libvlc's own call for files; the steps are otherwise those of LoadLocationNow,
    // without a proxy.
    case VLC_CMD_LOAD_FILE:
        api.Stop(player);
        SetLocation(std::string());
        if (libvlc_media_t* medium = api.NewMediaPath(instance, command.argument))
            LoadMedium(medium, command.argument, command.startMs, std::string());
        break;
    case VLC_CMD_LOAD_URI: LoadLocationNow(command.argument, command.startMs); break;
    default: break;
    }
}

// Reached from libvlc's threads, so it only logs and queues an event. It does not call the player,
// which libvlc does not allow from inside its callbacks.
void VlcPlayerCore::OnVlcEvent(int type)
{
    if (type == VLC_EV_ERROR)
        DLOG("Lumora: OnVLCError %d %s %p", type, VLCEventName(type), static_cast<void*>(this));
    else
        DLOG("Lumora: OnVLCEvent %d %s", type, VLCEventName(type));
    // Tested before target is touched, as the control may already be on its way out.
    if (destroying.load())
        return;
    if (type == VLC_EV_ERROR)
        PostMediaEvent(EVT_VLC_ERROR);
    else if (const wxEventType mapped = MediaEventOfVlc(type); mapped != wxEVT_NULL)
        PostMediaEvent(mapped);
}

void VlcPlayerCore::PostMediaEvent(wxEventType type)
{
    // Null when the player was started without a control; there is then nobody to tell.
    if (!target)
        return;
    // Built here and handed over whole: nothing of it is shared with this thread afterwards.
    auto* event = new wxMediaEvent(type, controlId);
    event->SetEventObject(eventObject);
    // The location at the moment of posting, which lets a receiver tell which medium the event
    // speaks of.
    event->SetString(GetLocation());
    // QueueEvent may be called from any thread and takes ownership of the event.
    target->QueueEvent(event);
}

// ---- command thread

VLCCommandThread::VLCCommandThread(std::shared_ptr<VlcPlayerCore> core) : m_core(std::move(core)) {}

// Take waits at most 100 ms, so an idle thread soon notices a request to end. While Execute is
// inside a libvlc call, the request has to wait for that call.
wxThread::ExitCode VLCCommandThread::Entry()
{
    while (!TestDestroy())
    {
        VLCCommand command;
        if (m_core->queue.Take(command, 100))
            m_core->Execute(command);
    }
    return nullptr;
}

// ---- back end

wxVLCMediaBackend::wxVLCMediaBackend() = default;

wxVLCMediaBackend::~wxVLCMediaBackend()
{
    if (!m_core)
        return;
    // The order matters: the flag silences callbacks already under way, detaching prevents new
    // ones, and only then are the queue closed and the player stopped.
    m_core->destroying = true;
    for (int type : kEvents)
        m_core->api.Detach(m_core->player, type, m_core.get());
    // Nothing queued runs after the stop below (a queued play would start the medium again).
    m_core->queue.Close();
    m_core->api.Stop(m_core->player);
    m_core->SetLocation(std::string());
    // No thread counts as ended. One that does not finish within 3000 ms keeps its own reference
    // to the core, so the player it is working with is not released under it.
    s_lastThreadEnded = !m_thread || ThreadManager::Get().DeleteThread(m_thread, 3000);
    if (!s_lastThreadEnded)
        DLOG("wxVLCMediaBackend: the command thread did not end; it keeps its player");
    m_core.reset(); // the last owner releases the player and the instance
}

// Read once, when the player starts, so SetExtraArguments has to come before the first load to
// have an effect on that player.
std::vector<std::string> wxVLCMediaBackend::InstanceArguments()
{
    std::vector<std::string> args = {"--verbose=0", "--no-video-title-show", "--freetype-font=DejaVu Sans Mono",
                                     "--sub-filter=marq", "--adaptive-logic=highest"};
    args.insert(args.end(), ExtraArguments().begin(), ExtraArguments().end());
    return args;
}

void wxVLCMediaBackend::SetExtraArguments(const std::vector<std::string>& arguments)
{
    ExtraArguments() = arguments;
}

// m_core is set only when both instance and player exist; if the player fails, the instance is
// released here, since no core will do it.
bool wxVLCMediaBackend::StartPlayer(VlcApi& api, const std::vector<std::string>& arguments)
{
    libvlc_instance_t* instance = api.NewInstance(arguments);
    if (!instance)
    {
        DLOG("wxVLCMediaBackend: libvlc has no instance for us");
        return false;
    }
    libvlc_media_player_t* player = api.NewPlayer(instance);
    if (!player)
    {
        DLOG("wxVLCMediaBackend: libvlc has no player for us");
        api.ReleaseInstance(instance);
        return false;
    }
    m_core = std::make_shared<VlcPlayerCore>(api, instance, player);
    if (m_control)
    {
        // Filled in before the events are attached, because callbacks on other threads read these
        // fields without a lock.
        m_core->target = m_control->GetEventHandler();
        m_core->eventObject = m_control;
        m_core->controlId = m_control->GetId();
    }
    for (int type : kEvents)
        api.Attach(player, type, m_core.get());
    auto* thread = new VLCCommandThread(m_core);
    // If the thread does not start, the player still exists and the result is true, but m_thread
    // stays null and Queue refuses every command.
    if (thread->Start())
        m_thread = thread;
    else
        DLOG("wxVLCMediaBackend: no command thread");
    return true;
}

void wxVLCMediaBackend::Embed()
{
    m_core->api.SetInput(m_core->player, false, false); // the control keeps mouse and keys
    // The native window may become ready only after the back end is gone. A weak pointer lets the
    // callback find that out without keeping the player alive.
    std::weak_ptr<VlcPlayerCore> weak = m_core;
    platform::PrepareForForeignDrawing(m_control);
    platform::WhenNativeWindowReady(m_control, [weak](uint32_t xid) {
        if (std::shared_ptr<VlcPlayerCore> core = weak.lock(); core && !core->destroying)
            core->api.SetXWindow(core->player, xid);
    });
}

bool CreatePlayerControl(wxControl* ctrl, wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                         long style, const wxValidator& validator, const wxString& name)
{
    // Whatever border the caller asked for is taken out before wxBORDER_NONE goes in, so the two
    // cannot be combined; the other style bits pass through.
    const long borders = wxBORDER_STATIC | wxBORDER_SIMPLE | wxBORDER_RAISED | wxBORDER_SUNKEN | wxBORDER_THEME;
    if (!ctrl->wxControl::Create(parent, id, pos, size, (style & ~borders) | wxBORDER_NONE, validator, name))
        return false;
    // Others bound on the control (the screen's, the dialog's) still get the double click.
    ctrl->Bind(wxEVT_LEFT_DCLICK, [](wxMouseEvent& event) { event.Skip(); });
    return true;
}

// Only the window is made here. libvlc stays untouched until EnsurePlayer runs at the first load.
bool wxVLCMediaBackend::CreateControl(wxControl* ctrl, wxWindow* parent, wxWindowID id, const wxPoint& pos,
                                      const wxSize& size, long style, const wxValidator& validator,
                                      const wxString& name)
{
    if (!CreatePlayerControl(ctrl, parent, id, pos, size, style, validator, name))
        return false;
    m_control = ctrl;
    return true;
}

bool wxVLCMediaBackend::EnsurePlayer()
{
    if (m_core)
        return true;
    if (!m_control || m_startTried)
        return false;
    // Set before the attempt, so a refused start is not repeated at each load; this back end then
    // stays without a player.
    m_startTried = true;
    if (!StartPlayer(RealVlcApi(), InstanceArguments()))
        return false;
    Embed();
    if (m_volumeSet) // a volume chosen before the start
        m_core->api.SetVolume(m_core->player, VlcVolumeOf(m_lastVolume));
    return true;
}

// Only loading starts the player: Play, Pause or Stop before the first load just returns false. A
// result of true means that the command was queued, not that it worked; the outcome comes later as
// an event.
bool wxVLCMediaBackend::Queue(int code, const wxString& argument)
{
    if (code == VLC_CMD_LOAD_FILE || code == VLC_CMD_LOAD_URI)
        EnsurePlayer();
    if (!m_core || !m_thread)
        return false;
    VLCCommand command;
    command.code = code;
    // Converted to a UTF-8 std::string here, so no wxString is shared with the command thread.
    command.argument = argument.utf8_string();
    if (code == VLC_CMD_LOAD_FILE || code == VLC_CMD_LOAD_URI)
    {
        // The start time travels with this one load and is then cleared, so the next medium begins
        // at its start.
        command.startMs = m_startMs;
        m_startMs = 0;
    }
    return m_core->queue.Push(command);
}

bool wxVLCMediaBackend::Play()
{
    return Queue(VLC_CMD_PLAY);
}

bool wxVLCMediaBackend::Pause()
{
    return Queue(VLC_CMD_PAUSE);
}

bool wxVLCMediaBackend::Stop()
{
    return Queue(VLC_CMD_STOP);
}

bool wxVLCMediaBackend::Load(const wxString& fileName)
{
    return Queue(VLC_CMD_LOAD_FILE, fileName);
}

bool wxVLCMediaBackend::Load(const wxURI& location)
{
    return Queue(VLC_CMD_LOAD_URI, location.BuildURI());
}

// This variant bypasses the queue and loads on the calling thread, so it can say at once whether a
// medium was made: the location is filled only in that case.
bool wxVLCMediaBackend::Load(const wxURI& location, const wxURI& proxy)
{
    if (!EnsurePlayer())
        return false;
    m_core->LoadLocationNow(location.BuildURI().utf8_string(), m_startMs, proxy.BuildURI().utf8_string());
    m_startMs = 0;
    return !m_core->GetLocation().empty();
}

// False while the medium cannot seek, which wxMediaCtrl::Seek reports as wxInvalidOffset;
// MediaPlayerDialog::TryResume relies on that to try again later.
bool wxVLCMediaBackend::SetPosition(wxLongLong where)
{
    if (!m_core || !m_core->api.IsSeekable(m_core->player))
        return false;
    // wxMediaCtrl::Seek works out relative targets itself, which may lie outside the medium.
    m_core->api.SetTime(m_core->player, ClampSeek(where.GetValue(), m_core->api.GetLength(m_core->player)));
    return true;
}

wxLongLong wxVLCMediaBackend::GetPosition()
{
    return m_core ? wxLongLong(m_core->api.GetTime(m_core->player)) : wxLongLong(0);
}

wxLongLong wxVLCMediaBackend::GetDuration()
{
    return m_core ? wxLongLong(m_core->api.GetLength(m_core->player)) : wxLongLong(0);
}

wxSize wxVLCMediaBackend::GetVideoSize() const
{
    unsigned width = 0, height = 0;
    if (m_core && m_core->api.GetVideoSize(m_core->player, width, height) && width > 0 && height > 0)
        return wxSize(static_cast<int>(width), static_cast<int>(height));
    // Until libvlc knows a picture size, and for sound without a picture, the control's minimum
    // size stands in.
    return m_control ? m_control->GetMinSize() : wxSize(0, 0);
}

double wxVLCMediaBackend::GetPlaybackRate()
{
    return m_core ? m_core->api.GetRate(m_core->player) : 0.0;
}

bool wxVLCMediaBackend::SetPlaybackRate(double rate)
{
    return m_core && m_core->api.SetRate(m_core->player, static_cast<float>(rate));
}

// Commands are carried out on the other thread, so straight after Play or Pause this can still
// give the earlier state.
wxMediaState wxVLCMediaBackend::GetState()
{
    return m_core ? MediaStateOfVlc(m_core->api.GetState(m_core->player)) : wxMEDIASTATE_STOPPED;
}

double wxVLCMediaBackend::GetVolume()
{
    return m_core ? VolumeOfVlc(m_core->api.GetVolume(m_core->player), m_lastVolume) : m_lastVolume;
}

bool wxVLCMediaBackend::SetVolume(double volume)
{
    // The volume is kept in the whole percent libvlc gets, so a setting of 45 is remembered as
    // 0.45 and EnsurePlayer later applies the same value.
    m_lastVolume = VlcVolumeOf(volume) / 100.0;
    m_volumeSet = true;
    // True here means that the volume will be applied when the player starts; after a refused
    // start there is nothing left to apply it to.
    if (!m_core) // kept for the start, unless libvlc already refused us
        return m_control && !m_startTried;
    return m_core->api.SetVolume(m_core->player, VlcVolumeOf(volume));
}

// Without a player the answer is false, so a missing libvlc is not taken for an unplayable file.
bool wxVLCMediaBackend::PlayedNothing()
{
    return m_core && m_core->api.PlayedNothing(m_core->player);
}

bool wxVLCMediaBackend::IsSeekable()
{
    return m_core && m_core->api.IsSeekable(m_core->player);
}

void wxVLCMediaBackend::SetMarquee(const wxString& text, double timeoutMs, int size, int position, unsigned colour,
                                   int x, int y)
{
    if (!m_core)
        return;
    VlcApi& api = m_core->api;
    libvlc_media_player_t* p = m_core->player;
    if (text.empty())
    {
        api.MarqueeInt(p, VLC_MARQ_ENABLE, 0);
        return;
    }
    // Place, colour, size, time and text are set first and the marquee is enabled last, so a
    // hidden one does not appear with the settings of the text before.
    api.MarqueeInt(p, VLC_MARQ_X, x);
    api.MarqueeInt(p, VLC_MARQ_Y, y);
    api.MarqueeInt(p, VLC_MARQ_POSITION, position);
    api.MarqueeInt(p, VLC_MARQ_COLOR, static_cast<int>(colour));
    api.MarqueeInt(p, VLC_MARQ_SIZE, size);
    api.MarqueeInt(p, VLC_MARQ_TIMEOUT, static_cast<int>(timeoutMs));
    api.MarqueeString(p, VLC_MARQ_TEXT, text.utf8_string());
    api.MarqueeInt(p, VLC_MARQ_ENABLE, 1);
}

wxString wxVLCMediaBackend::GetLocation() const
{
    return m_core ? m_core->GetLocation() : wxString();
}

// ---- control

wxMediaCtrlVLC::~wxMediaCtrlVLC() = default;

// The control may run on a back end without these extras, as its class name can be changed. The
// cast then gives null, and the callers answer false or do nothing.
MediaBackendExtras* wxMediaCtrlVLC::Extras() const
{
    return dynamic_cast<MediaBackendExtras*>(m_imp);
}

bool wxMediaCtrlVLC::PlayedNothing()
{
    MediaBackendExtras* extras = Extras();
    return extras && extras->PlayedNothing();
}

bool wxMediaCtrlVLC::IsSeekable()
{
    MediaBackendExtras* extras = Extras();
    return extras && extras->IsSeekable();
}

void wxMediaCtrlVLC::SetMarquee(const wxString& text, double timeoutMs, int size, int position, unsigned colour,
                                int x, int y)
{
    if (MediaBackendExtras* extras = Extras())
        extras->SetMarquee(text, timeoutMs, size, position, colour, x, y);
}

// Has to be called before Load, which takes the time along with its command; MediaPlayerDialog's
// constructor keeps this order.
void wxMediaCtrlVLC::SetStartTime(int64_t ms)
{
    if (MediaBackendExtras* extras = Extras())
        extras->SetStartTime(ms);
}
