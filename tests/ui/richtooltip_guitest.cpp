// Balloons: where the tip points, its timing run forward by hand (no waiting for the real
// timeout), a null target, and the new-mail balloon over the Email button.
#include <gtest/gtest.h>

#include "app/texts.h"
#include "email/emailpanel.h"
#include "support/runningapp.h"
#include "ui/bitmapbutton.h"
#include "ui/richtooltip.h"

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
