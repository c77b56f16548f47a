#pragma once
// The program's balloon: a borderless, stay-on-top, shaped frame with a rounded body and a
// pointed tip, an optional icon, a title and a message on a light gradient. It points at the
// centre of a target window, shows after a delay, goes away by itself after a timeout, and goes
// with the main window that owns it.
#include <wx/custombgwin.h>
#include <wx/frame.h>
#include <wx/icon.h>
#include <wx/timer.h>

class wxGraphicsPath;

enum class TipKind
{
    Auto,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight
};

// The tip points down when the point lies in the lower half of the display's area, up otherwise;
// to the right when it lies in the right half. So the body always extends toward the middle.
TipKind ChooseTipKind(const wxPoint& point, const wxRect& displayArea);

struct TipGeometry
{
    wxPoint tip[3];
    wxPoint anchor;    // the apex, inside the frame
    int contentOffset; // how far the body is pushed down
};
// The tip triangle (15 pixels high) for a body of w x h.
TipGeometry ComputeTipGeometry(TipKind kind, int w, int h);

class wxRichToolTipFrame : public wxCustomBackgroundWindow<wxFrame>
{
public:
    // kind Auto chooses from tipPoint (screen coordinates) and the display that holds it.
    wxRichToolTipFrame(wxWindow* parent, const wxString& title, const wxString& message, int iconFlags, TipKind kind,
                       const wxFont& titleFont, const wxPoint& tipPoint);

    // Shows now, or after delayMs; destroys itself timeoutMs after showing (never when 0).
    void StartTiming(unsigned timeoutMs, unsigned delayMs);
    // The one-shot timer's event; public so that tests can run time forward.
    void OnTimer(wxTimerEvent& event);

    TipKind GetKind() const { return m_kind; }
    wxPoint GetAnchor() const { return m_anchor; }
    const wxString& GetMessage() const { return m_message; }
    bool IsInDelay() const { return m_delayPhase; }
    bool IsTimerRunning() const { return m_timer.IsRunning(); }
    int GetTimerInterval() const { return m_timer.GetInterval(); }

private:
    void OnOwnerDestroyed(wxWindowDestroyEvent& event);

    wxPoint m_anchor;
    wxTimer m_timer;
    wxColour m_gradientStart{255, 255, 255};
    wxColour m_gradientEnd{228, 229, 240};
    wxColour m_textColour{0, 0, 0};
    wxIcon m_icon;
    wxBitmap m_background;
    unsigned m_timeout = 0;
    bool m_delayPhase = false;
    TipKind m_kind = TipKind::TopLeft;
    wxString m_message;
    wxWindowID m_ownerId = wxID_ANY;
};

// Shows a balloon owned by mainWindow pointing at target, or at area of it (client coordinates)
// when that is not empty; false for a null target (or owner).
bool ShowRichToolTip(wxWindow* mainWindow, wxWindow* target, const wxRect& area, const wxString& title,
                     const wxString& message, int iconFlags, int timeoutMs, int delayMs);
