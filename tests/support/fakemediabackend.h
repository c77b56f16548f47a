/*
 * Stands behind a wxMediaCtrlVLC without playing anything. wxWidgets creates the object from its
 * class information, so a test reaches it through Of or Live instead of constructing it. Play,
 * Pause and Stop change the reported state at once but send no event; position and length do not
 * advance by themselves. To imitate playback the test sets these fields first and then calls
 * Raise, whose handlers can query them.
 */
#pragma once
// A media back end for GUI tests, created by class name like the real one: it records what
// the screens ask of it and raises media events when the test says so. Include it in one
// source file of a test program only (it defines the class information).
#include <algorithm>
#include <string>
#include <vector>

#include <wx/control.h>
#include <wx/mediactrl.h>
#include <wx/uri.h>

#include "media/player/vlcbackend.h"

class wxFakeMediaBackend : public wxMediaBackend, public MediaBackendExtras
{
public:
    wxFakeMediaBackend() { Live().push_back(this); }
    // The find must succeed, since erasing end() is undefined; the constructor's registration
    // ensures it.
    ~wxFakeMediaBackend() override { Live().erase(std::find(Live().begin(), Live().end(), this)); }

    static std::vector<wxFakeMediaBackend*>& Live()
    {
        // Kept in order of creation, so the last entry is the newest back end still alive.
        static std::vector<wxFakeMediaBackend*> live;
        return live;
    }
    // Null when the control has no back end or one of another class.
    static wxFakeMediaBackend* Of(wxMediaCtrlVLC* ctrl) { return dynamic_cast<wxFakeMediaBackend*>(ctrl->GetBackend()); }

    bool CreateControl(wxControl* ctrl, wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                       long style, const wxValidator& validator, const wxString& name) override
    {
        // Raise needs this pointer, so it must not be called before the control has been created.
        control = ctrl;
        // The qualified name runs wxControl's own Create, whatever the class of ctrl defines, and
        // so makes a plain window.
        return ctrl->wxControl::Create(parent, id, pos, size, style, validator, name);
    }
    bool Play() override { return Record("Play", wxMEDIASTATE_PLAYING); }
    bool Pause() override { return Record("Pause", wxMEDIASTATE_PAUSED); }
    bool Stop() override { return Record("Stop", wxMEDIASTATE_STOPPED); }
    bool Load(const wxString& fileName) override
    {
        // Loading leaves state, position and length as they were; a test sets the length it wants
        // to be seen.
        calls.push_back("Load:" + fileName.utf8_string());
        return true;
    }
    bool Load(const wxURI& location) override
    {
        calls.push_back("LoadURI:" + location.BuildURI().utf8_string());
        return true;
    }
    bool SetPosition(wxLongLong where) override
    {
        // A refused seek leaves neither a line nor a new position.
        if (!seekable)
            return false;
        position = where.GetValue();
        calls.push_back("Seek:" + std::to_string(position));
        return true;
    }
    wxLongLong GetPosition() override { return position; }
    wxLongLong GetDuration() override { return length; }
    wxMediaState GetState() override { return state; }
    double GetVolume() override { return volume; }
    bool SetVolume(double v) override
    {
        volume = v;
        // The line holds the value converted by VlcVolumeOf, while GetVolume returns v as it was
        // given.
        calls.push_back("Volume:" + std::to_string(VlcVolumeOf(v)));
        return true;
    }
    bool IsSeekable() override { return seekable; }
    void SetMarquee(const wxString& text, double, int size, int, unsigned, int, int) override
    {
        // Only the latest text and size are kept, and no line is added to calls.
        marquee = text;
        marqueeSize = size;
    }
    void SetStartTime(int64_t ms) override { calls.push_back("Start:" + std::to_string(ms)); }

    // Raises a media event from the control, as the real back end's events arrive.
    void Raise(wxEventType type)
    {
        wxMediaEvent event(type, control->GetId());
        event.SetEventObject(control);
        // Handlers run before Raise returns, on the calling thread.
        control->GetEventHandler()->ProcessEvent(event);
    }
    // Compares whole lines: "Seek" does not match "Seek:5000".
    size_t Count(const std::string& call) const { return static_cast<size_t>(std::count(calls.begin(), calls.end(), call)); }
    std::vector<std::string> TakeCalls()
    {
        std::vector<std::string> taken;
        // The swap empties calls, so the next take returns just what was recorded since.
        taken.swap(calls);
        return taken;
    }

    wxControl* control = nullptr;
    std::vector<std::string> calls;
    wxMediaState state = wxMEDIASTATE_STOPPED;
    int64_t position = 0;
    int64_t length = 0;
    double volume = 1.0;
    bool seekable = true;
    wxString marquee;
    int marqueeSize = 0;

private:
    bool Record(const char* call, wxMediaState next)
    {
        calls.push_back(call);
        state = next;
        return true;
    }
    wxDECLARE_DYNAMIC_CLASS(wxFakeMediaBackend);
};

// Creation by name uses the default constructor. Only wxMediaBackend is named as base, as the
// class information covers wxObject classes.
wxIMPLEMENT_DYNAMIC_CLASS(wxFakeMediaBackend, wxMediaBackend);
