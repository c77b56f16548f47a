#pragma once
// The cover laid over the main window while a modal dialog is open, so that the dialog stands
// out: a dark veil through which the window stays visible, or a blurred and greyed picture of
// the window, kept as the window drew when the cover came (and as it finishes drawing a change
// of size just before or meanwhile). Without a compositor a translucent window would be drawn opaque
// black, so the veil then becomes a darkened picture of the window instead.
#include <memory>

#include <wx/bitmap.h>
#include <wx/frame.h>
#include <wx/timer.h>

class wxPanel;

namespace platform {
class PaintWatch;
}

class ScreenBlurFrame : public wxFrame
{
public:
    // Covers window's inside at once, and again wherever the window manager moves or sizes the
    // window while the cover lies (a cover laid at the start, before the window was placed).
    explicit ScreenBlurFrame(wxWindow* window);

    // True when the cover paints a picture (picture mode, or the veil without compositor).
    bool ShowsPicture() const { return m_panel != nullptr; }
    const wxBitmap& GetPicture() const { return m_picture; }
    // False when nothing could be laid (the window could not draw where a picture was needed).
    bool HasCover() const { return m_hasCover; }

    ~ScreenBlurFrame() override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnWindowMovedOrSized(wxEvent& event);
    void OnRelay(wxTimerEvent& event);
    void OnFollow(wxTimerEvent& event);
    // Takes the picture again as the window draws, for a while from now.
    void FollowDrawing();
    // Over the window's inside as it is now, with a picture of what it shows now; false when
    // the window has not yet laid itself out at its size.
    bool Lay();

    wxWindow* m_window;
    wxPanel* m_panel = nullptr;
    wxBitmap m_picture;
    wxRect m_laid;
    bool m_veil = false;
    bool m_hasCover = false;
    wxTimer m_relay;
    int m_relayTries = 0;
    // For a while after the cover came or the window changed its size, the picture is taken
    // again as the window draws: a web view draws at a new size only later, and until then its
    // old drawing left the rest of its place black.
    std::unique_ptr<platform::PaintWatch> m_paintWatch;
    wxTimer m_follow;
    wxLongLong m_followUntil = 0;
};

// The darkened or blurred picture as a pure function of the screen copy (tests check it).
// veil: black at alpha 192 over the picture; otherwise blur radius 2, then greyed at 127.
wxImage MakeCoverPicture(const wxImage& screen, bool veil);

// Created on the stack around a modal dialog: when "fade_background" is on and the on-screen
// keyboard is hidden, lays a cover over the main window and makes it the dialog's parent. A
// window that cannot draw yet (just shown at the start) is waited for, the user's input held
// meanwhile; one that never draws gets no cover. The dialog is created with GetParent(); the
// cover goes when the scope ends.
class ScreenBlurScope
{
public:
    ScreenBlurScope();
    ~ScreenBlurScope();
    ScreenBlurScope(const ScreenBlurScope&) = delete;
    ScreenBlurScope& operator=(const ScreenBlurScope&) = delete;

    wxWindow* GetParent() const { return m_parent; }
    ScreenBlurFrame* GetCover() const { return m_cover; }

private:
    wxWindow* m_parent = nullptr;
    ScreenBlurFrame* m_cover = nullptr;
};
