#include "ui/screenblur.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/evtloop.h>
#include <wx/eventfilter.h>
#include <wx/panel.h>
#include <wx/weakref.h>

#include "app/app.h"
#include "platform/screengrab.h"
#include "platform/windowfront.h"
#include "ui/imageroutines.h"
#include "ui/mainwindow_access.h"

wxImage MakeCoverPicture(const wxImage& screen, bool veil)
{
    if (!screen.IsOk())
        return wxImage();
    if (veil)
    {
        // What black at 192 of 255 over the window gives: a quarter of its light.
        wxImage dark = screen.Copy();
        unsigned char* p = dark.GetData();
        const size_t n = static_cast<size_t>(dark.GetWidth()) * dark.GetHeight() * 3;
        for (size_t i = 0; i < n; ++i)
            p[i] = static_cast<unsigned char>((p[i] * (255 - 192) + 127) / 255);
        return dark;
    }
    return ParallelBlur(screen, 2).ConvertToDisabled(127);
}

namespace {

// A drawing in which nothing was drawn: the window's inside has not painted at its size yet (at
// the start, a moment after the manager has shown it).
bool IsBlank(const wxImage& image)
{
    const unsigned char* p = image.GetData();
    const size_t n = static_cast<size_t>(image.GetWidth()) * image.GetHeight() * 3;
    return std::all_of(p, p + n, [&](unsigned char c) { return c == p[0]; });
}

// The window's inside as it draws itself, once it has laid itself out at its size and drawn
// something; an invalid image until then.
wxImage DrawnInside(wxWindow* window)
{
    wxImage shown = platform::DrawWindowInside(window);
    if (!shown.IsOk() || shown.GetSize() != window->GetClientSize() || IsBlank(shown))
        return wxImage();
    return shown;
}

// A cover that paints a picture of the window: the chosen picture mode, or the veil where no
// compositor can show a translucent window.
bool CoverPaintsPicture(wxWindow* window)
{
    auto* topLevel = dynamic_cast<wxTopLevelWindow*>(window);
    return !(wxGetApp().GetBool(SETTING_FADE_BACKGROUND_ALT) && platform::IsCompositing() && topLevel &&
             topLevel->CanSetTransparent());
}

// Swallows the user's keys and clicks while the cover waits for the window to draw: nothing is
// opened or changed under the dialog that is about to come.
class HoldUserInput : public wxEventFilter
{
public:
    HoldUserInput() { wxEvtHandler::AddFilter(this); }
    ~HoldUserInput() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        return event.GetEventCategory() == wxEVT_CATEGORY_USER_INPUT ? Event_Ignore : Event_Skip;
    }
};

// How long a cover waits for a window that cannot draw yet: a loaded machine's manager may map
// and place a window seconds after it was shown.
constexpr int kDrawingWaitMs = 30000;

// How long the picture follows the window's drawing after the cover came or the window changed
// its size: a web view draws at its new size once its engine has laid the page out again,
// seconds later on a loaded machine. At most once in kFollowMs, for a page that draws without end.
constexpr int kFollowAfterChangeMs = 30000;
constexpr int kFollowMs = 100;

// Runs the events until the window has drawn itself at its size, it goes or hides, or the wait
// is over; true when it can be drawn.
bool WaitUntilDrawn(wxWindow* window)
{
    wxWeakRef<wxWindow> target(window);
    const auto drawable = [&] { return target && target->IsShown() && DrawnInside(target).IsOk(); };
    if (drawable())
        return true;
    HoldUserInput hold;
    wxGUIEventLoop loop;
    wxTimer poll;
    const wxLongLong end = wxGetLocalTimeMillis() + kDrawingWaitMs;
    bool drawn = false;
    poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        drawn = drawable();
        if (drawn || !target || !target->IsShown() || wxGetLocalTimeMillis() > end)
            loop.ScheduleExit();
    });
    poll.Start(50);
    loop.Run();
    poll.Stop();
    return drawn;
}

} // namespace

ScreenBlurFrame::ScreenBlurFrame(wxWindow* window)
    : wxFrame(window, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxSTAY_ON_TOP, "frame"),
      m_window(window), m_relay(this), m_follow(this)
{
    Bind(wxEVT_TIMER, &ScreenBlurFrame::OnRelay, this, m_relay.GetId());
    Bind(wxEVT_TIMER, &ScreenBlurFrame::OnFollow, this, m_follow.GetId());
    m_veil = wxGetApp().GetBool(SETTING_FADE_BACKGROUND_ALT);
    if (!CoverPaintsPicture(this))
    {
        SetBackgroundColour(*wxBLACK);
        m_hasCover = SetTransparent(192);
    }
    else
    {
        m_panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE,
                              "panel");
        m_panel->SetBackgroundStyle(wxBG_STYLE_PAINT);
        m_panel->Bind(wxEVT_PAINT, &ScreenBlurFrame::OnPaint, this);
    }
    Lay();
    if (!m_hasCover)
        return;
    m_window->Bind(wxEVT_SIZE, &ScreenBlurFrame::OnWindowMovedOrSized, this);
    m_window->Bind(wxEVT_MOVE, &ScreenBlurFrame::OnWindowMovedOrSized, this);
    // The window may have changed its size just before (at the start, as the manager made it
    // full screen) and not have drawn all of it at that size yet.
    FollowDrawing();
    Show();
}

ScreenBlurFrame::~ScreenBlurFrame()
{
    m_paintWatch.reset();
    m_follow.Stop();
    if (m_hasCover)
    {
        m_window->Unbind(wxEVT_SIZE, &ScreenBlurFrame::OnWindowMovedOrSized, this);
        m_window->Unbind(wxEVT_MOVE, &ScreenBlurFrame::OnWindowMovedOrSized, this);
    }
}

bool ScreenBlurFrame::Lay()
{
    // The inside of the window, which is what the user sees of it: a top-level window's own
    // rectangle includes the window manager's frame (or its guess at one, for a full-screen
    // window that has none), and a cover laid there would be off by it.
    const wxRect rect(m_window->ClientToScreen(wxPoint(0, 0)), m_window->GetClientSize());
    if (m_panel)
    {
        // Drawn by the window itself, never copied from the screen: the screen may still show a
        // splash, a menu or a dialog that closed just before, the window where it stood before
        // the manager placed it, or nothing where the window has not drawn yet.
        const wxImage shown = DrawnInside(m_window);
        if (!shown.IsOk())
            return false;
        const wxImage picture = MakeCoverPicture(shown, m_veil);
        if (!picture.IsOk())
            return false;
        m_picture = wxBitmap(picture);
        m_panel->SetSize(rect.GetSize());
        m_panel->Refresh();
        m_hasCover = true;
    }
    if (rect != m_laid)
    {
        m_laid = rect;
        SetSize(rect);
        // A manager that keeps the cover at the size it first had (a later resize came while
        // its limits still held the old one) is overruled.
        platform::KeepPlaced(this, m_laid.GetTopLeft());
    }
    return true;
}

void ScreenBlurFrame::OnWindowMovedOrSized(wxEvent& event)
{
    event.Skip();
    // Once the window has laid itself out and painted at its new size: the manager may move
    // and size it several times in a row.
    m_relayTries = 0;
    m_relay.StartOnce(50);
    FollowDrawing();
}

void ScreenBlurFrame::FollowDrawing()
{
    if (!m_panel)
        return;
    m_followUntil = wxGetLocalTimeMillis() + kFollowAfterChangeMs;
    if (!m_paintWatch)
        m_paintWatch = std::make_unique<platform::PaintWatch>(m_window, [this] {
            // The picture's own drawing of the window's inside does not pass through here: it
            // draws the inner widget, the watch sits on the top-level's.
            if (!m_follow.IsRunning())
                m_follow.StartOnce(kFollowMs);
        });
}

void ScreenBlurFrame::OnFollow(wxTimerEvent&)
{
    if (wxGetLocalTimeMillis() > m_followUntil)
        m_paintWatch.reset();
    else
        Lay();
}

void ScreenBlurFrame::OnRelay(wxTimerEvent&)
{
    // The picture the window drew itself is re-laid for a while after the window changed.
    if (!Lay() && ++m_relayTries < 40)
        m_relay.StartOnce(50);
}

void ScreenBlurFrame::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(m_panel);
    dc.DrawBitmap(m_picture, 0, 0, false);
}

ScreenBlurScope::ScreenBlurScope()
{
    m_parent = wxGetApp().GetMainWindow();
    if (!m_parent || !m_parent->IsShown() || !wxGetApp().GetBool(SETTING_FADE_BACKGROUND))
        return;
    if (auto* access = dynamic_cast<MainWindowAccess*>(m_parent); access && access->IsKeyboardShown())
        return;
    // At the start the window shows a while before it can draw (a loaded machine maps and lays it
    // out seconds later): the cover, and so its dialog, waits for the window's own drawing.
    if (CoverPaintsPicture(m_parent))
    {
        const bool drawn = WaitUntilDrawn(m_parent);
        m_parent = wxGetApp().GetMainWindow(); // it may have gone meanwhile
        if (!drawn || !m_parent)
            return;
    }
    m_cover = new ScreenBlurFrame(m_parent);
    if (!m_cover->HasCover())
    {
        delete m_cover;
        m_cover = nullptr;
        return;
    }
    m_parent = m_cover;
}

ScreenBlurScope::~ScreenBlurScope()
{
    delete m_cover;
}
