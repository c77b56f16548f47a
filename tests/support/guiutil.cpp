#include "support/guiutil.h"

#include <memory>

#include <gdk/gdk.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/uiaction.h>

#include <gtest/gtest.h>

#include "support/testutil.h"

namespace testutil {

namespace {

int gBoxesOnScreen = 0;

// Registered first, so every hook a test registers itself is asked before it.
class UnansweredMessageBoxes : public wxModalDialogHook
{
protected:
    int Enter(wxDialog* dialog) override
    {
        auto* box = dynamic_cast<wxMessageDialogBase*>(dialog);
        if (!box || gBoxesOnScreen > 0)
            return wxID_NONE;
        Fail("a message box was shown with nobody to answer it: \"" + box->GetTitle().utf8_string() + ": " +
             box->GetMessage().utf8_string() + "\"");
        const long style = box->GetMessageDialogStyle();
        return (style & wxCANCEL) ? wxID_CANCEL : (style & wxYES_NO) ? wxID_NO : wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

} // namespace

void FailUnansweredMessageBoxes()
{
    static UnansweredMessageBoxes hook;
    hook.Register();
}

MessageBoxesOnScreen::MessageBoxesOnScreen()
{
    ++gBoxesOnScreen;
}

MessageBoxesOnScreen::~MessageBoxesOnScreen()
{
    --gBoxesOnScreen;
}

void Settle()
{
    std::unique_ptr<wxEventLoop> loop;
    std::unique_ptr<wxEventLoopActivator> activate;
    if (!wxEventLoopBase::GetActive())
    {
        loop = std::make_unique<wxEventLoop>();
        activate = std::make_unique<wxEventLoopActivator>(loop.get());
    }
    // A few rounds: handling one event may send requests whose answers are events again.
    for (int round = 0; round < 100; ++round)
    {
        gdk_display_sync(gdk_display_get_default());
        bool any = false;
        while (gtk_events_pending())
        {
            gtk_main_iteration_do(FALSE);
            any = true;
        }
        if (wxTheApp && wxTheApp->HasPendingEvents())
        {
            wxTheApp->ProcessPendingEvents();
            any = true;
        }
        if (!any)
            return;
    }
}

bool WaitUntilShown(wxWindow* window, int timeoutMs)
{
    const bool shown = RunEventsUntil(
        [&] {
            GdkWindow* gdk = window->GetHandle() ? gtk_widget_get_window(window->GetHandle()) : nullptr;
            return window->IsShownOnScreen() && gdk && gdk_window_is_viewable(gdk);
        },
        timeoutMs);
    Settle();
    return shown;
}

bool WaitUntilPlaced(wxWindow* window, int timeoutMs)
{
    const bool placed = RunEventsUntil(
        [&] {
            GtkWidget* widget = window->GetHandle();
            GdkWindow* gdk = widget ? gtk_widget_get_window(widget) : nullptr;
            if (!window->IsShownOnScreen() || !gdk || !gdk_window_is_viewable(gdk))
                return false;
            // Asks the X server where the window is now.
            int x = 0, y = 0;
            gdk_window_get_origin(gdk, &x, &y);
            wxSize size(gdk_window_get_width(gdk), gdk_window_get_height(gdk));
            gpointer owner = nullptr;
            gdk_window_get_user_data(gdk, &owner);
            if (owner != widget)
            {
                // No X window of its own: its place inside the parent's.
                GtkAllocation a;
                gtk_widget_get_allocation(widget, &a);
                x += a.x;
                y += a.y;
                size = wxSize(a.width, a.height);
            }
            return wxPoint(x, y) == window->GetScreenPosition() && size == window->GetSize();
        },
        timeoutMs);
    Settle();
    return placed;
}

void ClickCentre(wxWindow* window)
{
    EXPECT_TRUE(WaitUntilPlaced(window)) << "the window never reached its place";
    wxUIActionSimulator sim;
    sim.MouseMove(window->GetScreenRect().GetPosition() + window->GetSize() / 2);
    Settle();
    sim.MouseClick();
    Settle();
}

void SendCommand(wxWindow* control, wxEventType type, int value)
{
    ASSERT_NE(control, nullptr);
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    event.SetInt(value);
    control->GetEventHandler()->ProcessEvent(event);
}

void DestroyAndWait(wxWindow* window)
{
    window->Destroy();
    RunEventsUntil([&] { return !wxPendingDelete.Member(window); });
}

} // namespace testutil

// Xlib last: its macros (None, Status, Bool...) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace testutil {

IconifyOnRequest::IconifyOnRequest()
{
    Display* display = XOpenDisplay(nullptr);
    m_display = display;
    if (!display)
    {
        ADD_FAILURE() << "no X display";
        return;
    }
    m_changeState = XInternAtom(display, "WM_CHANGE_STATE", False);
    // Substructure notification on the root receives the request; unlike redirection it
    // takes nothing else over from the clients.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
}

IconifyOnRequest::~IconifyOnRequest()
{
    if (m_display)
        XCloseDisplay(static_cast<Display*>(m_display));
}

void IconifyOnRequest::Poll()
{
    auto* display = static_cast<Display*>(m_display);
    if (!display)
        return;
    while (XPending(display))
    {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ClientMessage && event.xclient.message_type == m_changeState &&
            event.xclient.data.l[0] == IconicState)
        {
            XUnmapWindow(display, event.xclient.window);
            ++m_requests;
        }
    }
    XFlush(display);
}

double ShareOfColourOnScreen(const wxRect& area, unsigned char red, unsigned char green, unsigned char blue)
{
    GdkPixbuf* shot =
        gdk_pixbuf_get_from_window(gdk_get_default_root_window(), area.x, area.y, area.width, area.height);
    if (!shot)
        return 0.0;
    const int rowBytes = gdk_pixbuf_get_rowstride(shot), step = gdk_pixbuf_get_n_channels(shot);
    const guchar* pixels = gdk_pixbuf_get_pixels(shot);
    long count = 0;
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x)
        {
            const guchar* p = pixels + y * rowBytes + x * step;
            count += p[0] == red && p[1] == green && p[2] == blue;
        }
    g_object_unref(shot);
    return static_cast<double>(count) / (area.width * area.height);
}

} // namespace testutil
