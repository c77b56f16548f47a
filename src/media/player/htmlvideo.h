#pragma once
// The second player back end: a TV stream inside the station server's video page, shown in a
// web view that fills the control. The page plays the stream given in its address and is driven
// by script calls; it answers only through its title ("fullscreenenter", "fullscreenexit"),
// which becomes EVT_HTML_VIDEO_FULLSCREEN_ENTER / _EXIT on the control. It never reports a
// position, a length or a state (always stopped), and it raises no media events.
#include <wx/event.h>
#include <wx/mediactrl.h>

class wxWebView;
class wxWebViewEvent;

// Carried by a wxCommandEvent with the control's id and the control as object.
wxDECLARE_EVENT(EVT_HTML_VIDEO_FULLSCREEN_ENTER, wxCommandEvent);
wxDECLARE_EVENT(EVT_HTML_VIDEO_FULLSCREEN_EXIT, wxCommandEvent);

// Whether the HTML player may be used: the setting is on and the system has a web view.
bool HtmlVideoAvailable();

class wxHtmlVideoMediaBackend : public wxMediaBackend
{
public:
    bool CreateControl(wxControl* ctrl, wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                       long style, const wxValidator& validator, const wxString& name) override;
    bool Play() override { return RunScript("Play();"); }
    bool Pause() override { return RunScript("Pause();"); }
    bool Stop() override { return RunScript("Stop();"); }
    bool Load(const wxString&) override { return false; } // local files are not for the page
    bool Load(const wxURI& location) override;
    bool Load(const wxURI& location, const wxURI&) override { return Load(location); }
    bool SetPosition(wxLongLong) override { return false; }
    wxLongLong GetPosition() override { return -1; }
    wxLongLong GetDuration() override { return 0; }
    void Move(int, int, int, int) override {}
    wxSize GetVideoSize() const override;
    double GetPlaybackRate() override { return 1.0; }
    bool SetPlaybackRate(double) override { return false; }
    wxMediaState GetState() override { return wxMEDIASTATE_STOPPED; }
    double GetVolume() override { return 1.0; }
    bool SetVolume(double volume) override;

    wxWebView* GetWebView() const { return m_view; }
    // The page's base address ("scheme://host[:port]"); empty: StationServerBase(). Tests point
    // it at a loopback server.
    static void SetPageBase(const wxString& base);

private:
    bool RunScript(const wxString& script);
    void OnTitleChanged(wxWebViewEvent& event);
    void OnNavigating(wxWebViewEvent& event);
    void RaiseEvent(wxEventType type);

    wxControl* m_control = nullptr;
    wxWebView* m_view = nullptr;
    wxString m_pageOrigin; // scheme, host and port of the page loaded last

    wxDECLARE_DYNAMIC_CLASS(wxHtmlVideoMediaBackend);
};
