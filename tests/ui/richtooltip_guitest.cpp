// Balloons: where the tip points, its timing run forward by hand (no waiting for the real
// timeout), a null target, the new-mail balloon over the Email button, and balloons on the screen
// as the window manager stacks and moves them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include <gtk/gtk.h>
#include <wx/stattext.h>

#include "app/texts.h"
#include "email/emailpanel.h"
#include "media/stationedit.h"
#include "support/runningapp.h"
#include "ui/bitmapbutton.h"
#include "ui/richtooltip.h"
#include "ui/screenblur.h"

#include <gdk/gdkx.h>

#include "platform/x11windows.h"

namespace {

std::vector<wxRichToolTipFrame*> Balloons()
{
    std::vector<wxRichToolTipFrame*> found;
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* b = dynamic_cast<wxRichToolTipFrame*>(w); b && !wxPendingDelete.Member(b))
            found.push_back(b);
    return found;
}

bool NoBalloons() { return testutil::RunEventsUntil([] { return Balloons().empty(); }); }

wxPoint Centre(const wxRect& r) { return r.GetPosition() + r.GetSize() / 2; }

// Swallows the timer events of one window while it lives.
class KeepTimerEventsFrom : public wxEventFilter
{
public:
    explicit KeepTimerEventsFrom(wxEvtHandler* owner) : m_owner(owner) { wxEvtHandler::AddFilter(this); }
    ~KeepTimerEventsFrom() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_TIMER)
            if (static_cast<wxTimerEvent&>(event).GetTimer().GetOwner() == m_owner)
                return Event_Processed;
        return Event_Skip;
    }

private:
    wxEvtHandler* m_owner;
};

// The darkest pixel (the sum of its channels) of a part of a window as the window shows it.
int DarkestIn(wxWindow* window, const wxRect& part)
{
    GdkWindow* gdk = gtk_widget_get_window(window->GetHandle());
    GdkPixbuf* pixels = gdk ? gdk_pixbuf_get_from_window(gdk, part.x, part.y, part.width, part.height) : nullptr;
    if (!pixels)
        return -1;
    int darkest = 3 * 255;
    const int stride = gdk_pixbuf_get_rowstride(pixels), channels = gdk_pixbuf_get_n_channels(pixels);
    const guchar* data = gdk_pixbuf_get_pixels(pixels);
    for (int y = 0; y < gdk_pixbuf_get_height(pixels); ++y)
        for (int x = 0; x < gdk_pixbuf_get_width(pixels); ++x)
        {
            const guchar* p = data + y * stride + x * channels;
            darkest = std::min(darkest, p[0] + p[1] + p[2]);
        }
    g_object_unref(pixels);
    return darkest;
}

// Asks the window manager to move a window of ours, as a pager or the manager's own rules do.
void AskManagerToMove(unsigned long xid, const wxPoint& to)
{
    Display* d = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    // x and y given, asked by a pager
    platform::AskWindowManager(d, xid, "_NET_MOVERESIZE_WINDOW", (1 << 8) | (1 << 9) | (2 << 12), to.x, to.y);
    XFlush(d);
}

// Where the manager said a window went, in screen coordinates.
gboolean NoteConfigured(GtkWidget*, GdkEventConfigure* e, gpointer seen)
{
    static_cast<std::vector<wxPoint>*>(seen)->emplace_back(e->x, e->y);
    return FALSE;
}

} // namespace

TEST(RichToolTip, TipKindPointsTowardTheMiddleAndTheApexIsTheAnchor)
{
    const wxRect area(0, 0, 1280, 800);
    const std::pair<wxPoint, TipKind> kinds[] = {
        {{100, 100}, TipKind::TopLeft},    {{1200, 100}, TipKind::TopRight},
        {{100, 700}, TipKind::BottomLeft}, {{1200, 700}, TipKind::BottomRight},
        {{640, 400}, TipKind::TopLeft}, // the middle itself is not "greater than half"
    };
    for (const auto& [point, kind] : kinds)
        EXPECT_EQ(ChooseTipKind(point, area), kind) << point.x << "," << point.y;

    for (TipKind kind : {TipKind::TopLeft, TipKind::TopRight, TipKind::BottomLeft, TipKind::BottomRight})
    {
        const TipGeometry g = ComputeTipGeometry(kind, 200, 80);
        EXPECT_EQ(g.anchor, g.tip[1]) << "the apex";
        const bool top = kind == TipKind::TopLeft || kind == TipKind::TopRight;
        EXPECT_EQ(g.anchor.y, top ? 0 : 95);
        EXPECT_EQ(g.contentOffset, top ? 15 : 0);
        EXPECT_EQ(g.anchor.x, kind == TipKind::TopLeft || kind == TipKind::BottomLeft ? 15 : 185);
    }
}

TEST(RichToolTip, BalloonShowsAfterItsDelayGoesAfterItsTimeoutAndNeedsATarget)
{
    testutil::RunningApp app("");
    ASSERT_TRUE(app.started);
    wxWindow* email = app.frame->FindWindow(NAV_EMAIL);
    ASSERT_NE(email, nullptr);

    EXPECT_FALSE(wxGetApp().ShowBalloonTip("Title", "Text", nullptr)) << "a null target";
    EXPECT_TRUE(Balloons().empty());

    ASSERT_TRUE(wxGetApp().ShowBalloonTip("Title", "Line one\nLine two", email, -1, -1));
    ASSERT_EQ(Balloons().size(), 1u);
    wxRichToolTipFrame* b = Balloons()[0];
    EXPECT_FALSE(b->IsShown()) << "waits for its delay";
    EXPECT_TRUE(b->IsInDelay());
    EXPECT_EQ(b->GetTimerInterval(), 300);
    EXPECT_EQ(b->GetScreenPosition() + b->GetAnchor(), Centre(email->GetScreenRect())) << "points at the button";

    wxTimerEvent tick;
    b->OnTimer(tick); // 300 ms later
    EXPECT_TRUE(b->IsShown());
    EXPECT_TRUE(b->IsTimerRunning());
    EXPECT_EQ(b->GetTimerInterval(), 4000);
    b->OnTimer(tick); // 4300 ms after the call
    EXPECT_TRUE(NoBalloons()) << "gone after its timeout";

    // A target without size: the balloon points at the middle of the main window.
    wxWindow* empty = new wxWindow(app.frame->GetMainPanel(), wxID_ANY, wxDefaultPosition, wxSize(0, 0));
    ASSERT_TRUE(wxGetApp().ShowBalloonTip("Title", "Text", empty, 0, 0));
    ASSERT_EQ(Balloons().size(), 1u);
    b = Balloons()[0];
    EXPECT_TRUE(b->IsShown()) << "no delay, no timeout: shown at once";
    EXPECT_FALSE(b->IsTimerRunning()) << "and stays";
    EXPECT_EQ(b->GetScreenPosition() + b->GetAnchor(), Centre(app.frame->GetScreenRect()));
    b->Destroy();
    empty->Destroy();
    EXPECT_TRUE(NoBalloons());

    // One still waiting for its delay goes with the main window, never shown.
    ASSERT_TRUE(wxGetApp().ShowBalloonTip("Title", "Text", email, -1, -1));
    ASSERT_EQ(Balloons().size(), 1u);
    EXPECT_FALSE(Balloons()[0]->IsShown());
    app.frame->Destroy();
    EXPECT_TRUE(testutil::RunEventsUntil([] { return wxGetApp().GetMainWindow() == nullptr; }));
    EXPECT_TRUE(NoBalloons());
}

TEST(RichToolTip, NewMailCountShowsTheBadgeAndTheBalloonOverTheEmailButton)
{
    testutil::RunningApp app("");
    ASSERT_TRUE(app.started);
    auto* email = static_cast<bitmapButton*>(app.frame->FindWindow(NAV_EMAIL));
    ASSERT_NE(email, nullptr);

    ShowNewMailNotice(nullptr, 3);
    ShowNewMailNotice(email, 0);
    app.frame->SetNewEmailCount(0);
    EXPECT_TRUE(Balloons().empty()) << "nothing for no window or no mail";
    EXPECT_FALSE(email->GetBadge().shown);

    app.frame->SetNewEmailCount(3);
    EXPECT_TRUE(email->GetBadge().shown);
    ASSERT_EQ(Balloons().size(), 1u);
    wxRichToolTipFrame* b = Balloons()[0];
    EXPECT_EQ(b->GetTitle(), TextOf("EMAIL_RECEIVE_HEADER"));
    EXPECT_EQ(b->GetMessage(), wxString::Format(TextOf("EMAIL_NEWMAIL_RECEIVED"), 3));
    EXPECT_EQ(b->GetScreenPosition() + b->GetAnchor(), Centre(email->GetScreenRect()));
    b->Destroy();
    EXPECT_TRUE(NoBalloons());
}

// The window manager moves a balloon after it showed (its own rules for such windows, or a pager):
// the balloon goes back to point at its target, whole and on top, and stays there.
TEST(RichToolTip, ABalloonTheManagerMovesGoesBackToItsTarget)
{
    testutil::RunningApp app("privacy_policy_confirmed=1\nautoupdate=0\n");
    ASSERT_TRUE(app.started);
    wxWindow* email = app.frame->FindWindow(NAV_EMAIL);
    ASSERT_NE(email, nullptr);
    ASSERT_TRUE(wxGetApp().ShowBalloonTip("Title", "Line one\nLine two", email, 0, 0)); // stays until destroyed
    ASSERT_EQ(Balloons().size(), 1u);
    wxRichToolTipFrame* balloon = Balloons()[0];
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return testutil::XidOf(balloon) != 0; }));
    const unsigned long xid = testutil::XidOf(balloon);
    const wxPoint place = Centre(email->GetScreenRect()) - balloon->GetAnchor();
    testutil::WindowOnScreen seen;
    const auto standsAtItsPlace = [&] {
        return testutil::RunEventsUntil([&] {
            testutil::Settle();
            seen = testutil::LookAtWindow(xid);
            return seen.rect == wxRect(place, balloon->GetSize()) && seen.topmost && seen.visible >= 0.95;
        });
    };
    const auto where = [&] {
        return wxString::Format("at %d,%d %dx%d, its place %d,%d; %s", seen.rect.x, seen.rect.y, seen.rect.width,
                                seen.rect.height, place.x, place.y, seen.stacking.c_str())
            .ToStdString();
    };
    ASSERT_TRUE(standsAtItsPlace()) << "shown " << where();

    std::vector<wxPoint> configured;
    const gulong handler =
        g_signal_connect(balloon->GetHandle(), "configure-event", G_CALLBACK(NoteConfigured), &configured);
    // Well away from its place, towards the middle of the screen, where all of it stays on the screen.
    const wxSize screen = testutil::ScreenSize();
    const wxPoint away = place + wxPoint(place.x < screen.x / 2 ? 150 : -150, place.y < screen.y / 2 ? 120 : -120);
    AskManagerToMove(xid, away);
    EXPECT_TRUE(testutil::RunEventsUntil(
        [&] { return std::find(configured.begin(), configured.end(), away) != configured.end(); }))
        << "the manager moved the balloon to " << away.x << "," << away.y;
    EXPECT_TRUE(standsAtItsPlace()) << "after the manager moved it: " << where();
    // Not moved away again once it stood there.
    testutil::Settle();
    seen = testutil::LookAtWindow(xid);
    EXPECT_EQ(seen.rect.GetPosition(), place) << where();
    g_signal_handler_disconnect(balloon->GetHandle(), handler);
    balloon->Destroy();
    EXPECT_TRUE(NoBalloons());
}

// The balloon the station editor shows for a missing name, as the user sees it on the screen: its
// tip at the middle of the field, all of it there (every line of its text inside it), its text in
// the dark colour of text, not the grey of a window that is not active.
TEST(RichToolTip, TheEditorsBalloonStandsWholeAtItsFieldInTextColours)
{
    testutil::RunningApp app("privacy_policy_confirmed=1\nautoupdate=0\nfade_background=1\n");
    ASSERT_TRUE(app.started);
    ScreenBlurScope blur;
    InternetStreamEditDialog dialog(blur.GetParent(), -1, false);
    bool looked = false;
    wxTheApp->CallAfter([&] {
        looked = true;
        EXPECT_TRUE(testutil::IsInFront(&dialog));
        testutil::ClickCentre(dialog.FindWindow(wxID_OK));
        wxRichToolTipFrame* balloon = nullptr;
        ASSERT_TRUE(testutil::RunEventsUntil([&] {
            const auto all = Balloons();
            balloon = all.empty() ? nullptr : all[0];
            return balloon && balloon->IsShown() && testutil::XidOf(balloon) != 0;
        })) << "the name is missing: a balloon";
        // It stays while the test looks at it, however slowly the machine runs.
        KeepTimerEventsFrom keep(balloon);
        const wxPoint field = Centre(dialog.GetNameText()->GetScreenRect());
        testutil::WindowOnScreen seen;
        const bool settled = testutil::RunEventsUntil([&] {
            seen = testutil::LookAtWindow(testutil::XidOf(balloon));
            const wxPoint tip = seen.rect.GetPosition() + balloon->GetAnchor();
            return seen.topmost && seen.visible >= 0.95 && std::abs(tip.x - field.x) <= 3 &&
                   std::abs(tip.y - field.y) <= 3 && seen.rect.GetSize() == balloon->GetSize();
        });
        const wxPoint tip = seen.rect.GetPosition() + balloon->GetAnchor();
        EXPECT_TRUE(settled) << "the tip at " << tip.x << "," << tip.y << ", the field's middle at " << field.x
                             << "," << field.y << "; " << seen.stacking;
        EXPECT_EQ(seen.rect.GetSize(), balloon->GetSize()) << "the balloon as large as it measured itself";
        int lines = 0;
        for (wxWindow* child : balloon->GetChildren())
        {
            auto* text = dynamic_cast<wxStaticText*>(child);
            if (!text || text->GetLabel().empty())
                continue;
            ++lines;
            SCOPED_TRACE(text->GetLabel().utf8_string());
            // Where the line lies in the balloon, at the size its text needs.
            const wxRect line(text->GetPosition(), text->GetBestSize());
            EXPECT_TRUE(wxRect(wxPoint(0, 0), seen.rect.GetSize()).Contains(line))
                << "the line at " << line.x << "," << line.y << " " << line.width << "x" << line.height
                << " in a balloon of " << seen.rect.width << "x" << seen.rect.height;
            // Dark text on the light balloon, once it painted; a window drawn as inactive greys it (a
            // sum near 440).
            const wxRect shown = line.Intersect(wxRect(wxPoint(0, 0), seen.rect.GetSize()));
            int darkest = -1;
            EXPECT_TRUE(testutil::RunEventsUntil([&] { return (darkest = DarkestIn(balloon, shown)) < 250; }, 5000))
                << "the text drawn in the colour of text: its darkest pixel sums to " << darkest;
        }
        EXPECT_EQ(lines, 2) << "the title and the message";
        const char* manager = std::getenv("LUMORA_WINDOW_MANAGER");
        testutil::SaveScreen(wxString::Format("balloon-station-editor-%s-%dx%d.png", manager ? manager : "openbox",
                                              testutil::ScreenSize().x, testutil::ScreenSize().y));
        balloon->Destroy();
        dialog.EndModal(wxID_CANCEL);
    });
    dialog.ShowModal();
    EXPECT_TRUE(looked);
}
