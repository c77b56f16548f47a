// The bitmap buttons in a real window: clicks by the mouse (press and release on one button),
// radio groups, toggles, right clicks, the badge and the disabled veil.
#include <gtest/gtest.h>

#include <cstring>

#include <wx/dcmemory.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/tooltip.h>
#include <wx/uiaction.h>

#include "platform/screengrab.h"
#include "support/guiutil.h"
#include "support/testutil.h"
#include "ui/bitmapbutton.h"

namespace {

class ButtonFrame : public testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "buttons", wxPoint(0, 0), wxSize(600, 300));
        m_panel = new wxPanel(m_frame);
        m_panel->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { m_clicks.push_back(e.GetId()); });
        m_panel->Bind(wxEVT_TOOL_RCLICKED, [this](wxCommandEvent& e) { m_rightClicks.push_back(e.GetId()); });
    }
    void TearDown() override { testutil::DestroyAndWait(m_frame); }
    void ShowAndSettle()
    {
        m_frame->Show();
        m_frame->Raise();
        ASSERT_TRUE(testutil::WaitUntilShown(m_panel));
        ASSERT_TRUE(testutil::WaitUntilPlaced(m_frame)) << "where the window manager put it";
        // Focused first: a click on a window without the focus is the window manager's first.
        ASSERT_TRUE(testutil::IsInFront(m_frame, 0.5));
    }
    wxPoint CentreOf(wxWindow* w) { return w->ClientToScreen(wxPoint(w->GetClientSize().x / 2, w->GetClientSize().y / 2)); }
    void MoveTo(wxUIActionSimulator& sim, const wxPoint& p)
    {
        sim.MouseMove(p);
        Settle();
    }
    void Settle() { testutil::Settle(); }

    wxFrame* m_frame = nullptr;
    wxPanel* m_panel = nullptr;
    std::vector<int> m_clicks, m_rightClicks;
};

TEST_F(ButtonFrame, ClickOnlyWhenPressAndReleaseAreOnTheSameButton)
{
    auto* a = new bitmapButton(m_panel, 7001, nullptr, "A", "", 120, 60, BB_LABEL_CENTRE);
    auto* b = new bitmapButton(m_panel, 7002, nullptr, "B", "", 120, 60, BB_LABEL_CENTRE);
    a->Move(10, 10);
    b->Move(200, 10);
    ShowAndSettle();
    wxUIActionSimulator sim;

    // The window manager sees each press first and lets it through to the window when it is
    // done with it: the tests wait for what a press or release does.
    MoveTo(sim, CentreOf(a));
    sim.MouseDown();
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return a->GetValue(); }));
    MoveTo(sim, CentreOf(b));
    sim.MouseUp();
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return !a->GetValue(); }));
    Settle();
    EXPECT_TRUE(m_clicks.empty());
    EXPECT_FALSE(a->GetValue());
    EXPECT_FALSE(b->GetValue());

    MoveTo(sim, CentreOf(a));
    sim.MouseClick();
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return !m_clicks.empty(); }));
    ASSERT_EQ(m_clicks.size(), 1u);
    EXPECT_EQ(m_clicks[0], 7001);
    EXPECT_FALSE(a->GetValue());
}

TEST_F(ButtonFrame, RadioGroupAndToggle)
{
    auto* r1 = new bitmapRadioButton(m_panel, 7101, 5, nullptr, "one", "", 100, 50, BB_LABEL_CENTRE | BB_CHECKED);
    auto* r2 = new bitmapRadioButton(m_panel, 7102, 5, nullptr, "two", "", 100, 50, BB_LABEL_CENTRE);
    auto* t = new bitmapToggleButton(m_panel, 7103, nullptr, "on/off", "", 100, 50, BB_LABEL_CENTRE);
    // A radio button of the same group in another window.
    auto* other = new wxFrame(nullptr, wxID_ANY, "other", wxPoint(0, 400), wxSize(200, 100));
    auto* r3 = new bitmapRadioButton(other, 7104, 5, nullptr, "three", "", 100, 50, BB_LABEL_CENTRE);
    auto* otherGroup = new bitmapRadioButton(m_panel, 7105, 6, nullptr, "x", "", 100, 50, BB_LABEL_CENTRE | BB_CHECKED);
    r1->Move(10, 10);
    r2->Move(120, 10);
    t->Move(230, 10);
    otherGroup->Move(340, 10);
    ShowAndSettle();
    wxUIActionSimulator sim;

    MoveTo(sim, CentreOf(r2));
    sim.MouseClick();
    Settle();
    EXPECT_TRUE(r2->GetValue());
    EXPECT_FALSE(r1->GetValue());
    EXPECT_TRUE(otherGroup->GetValue()); // another group is left alone
    EXPECT_EQ(m_clicks, std::vector<int>{7102});

    // The checked one clicks again.
    sim.MouseClick();
    Settle();
    EXPECT_EQ(m_clicks, (std::vector<int>{7102, 7102}));
    EXPECT_TRUE(r2->GetValue());

    // SetValue without event checks r3 (in another window) and unchecks r2, silently.
    m_clicks.clear();
    r3->SetValue(true, false);
    EXPECT_TRUE(r3->GetValue());
    EXPECT_FALSE(r2->GetValue());
    EXPECT_TRUE(m_clicks.empty());
    // With an event, the group is settled before the click is heard.
    bool settledFirst = false;
    m_panel->Bind(wxEVT_BUTTON, [&](wxCommandEvent& e) {
        settledFirst = r1->GetValue() && !r3->GetValue();
        e.Skip();
    });
    CheckBitmapButton(m_panel, 7101, true);
    EXPECT_TRUE(settledFirst);
    EXPECT_EQ(m_clicks, std::vector<int>{7101});

    // Toggle flips on each press and clicks each time.
    m_clicks.clear();
    MoveTo(sim, CentreOf(t));
    sim.MouseClick();
    Settle();
    EXPECT_TRUE(t->GetValue());
    sim.MouseClick();
    Settle();
    EXPECT_FALSE(t->GetValue());
    EXPECT_EQ(m_clicks, (std::vector<int>{7103, 7103}));
    // Unchecking by SetValue never sends.
    t->SetValue(true, false);
    t->SetValue(false, true);
    EXPECT_EQ(m_clicks.size(), 2u);

    testutil::DestroyAndWait(other);
}

TEST_F(ButtonFrame, RightClickReachesTheParentLater)
{
    auto* a = new bitmapButton(m_panel, 7201, nullptr, "A", "", 120, 60, BB_LABEL_CENTRE);
    a->Move(10, 10);
    a->SetId(7299); // events carry the new id; the window keeps its own
    ShowAndSettle();
    EXPECT_EQ(m_panel->FindWindow(7201), a);
    EXPECT_EQ(m_panel->FindWindow(7299), nullptr);

    wxUIActionSimulator sim;
    MoveTo(sim, CentreOf(a));
    sim.MouseDown(wxMOUSE_BTN_RIGHT);
    // Queued on the parent: not there yet at once...
    a->ProcessWindowEvent(*std::make_unique<wxMouseEvent>(wxEVT_RIGHT_DOWN));
    EXPECT_TRUE(m_rightClicks.empty());
    sim.MouseUp(wxMOUSE_BTN_RIGHT);
    // ...but after the queue runs.
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return m_rightClicks.size() >= 2; }));
    EXPECT_EQ(m_rightClicks[0], 7299);
    EXPECT_TRUE(m_clicks.empty());
    sim.MouseClick();
    Settle();
    EXPECT_EQ(m_clicks, std::vector<int>{7299});
}

// The share of pixels that differ between two pictures of one size.
double ShareChanged(const wxImage& a, const wxImage& b)
{
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize())
        return 1;
    const size_t bytes = static_cast<size_t>(a.GetWidth()) * a.GetHeight() * 3;
    size_t changed = 0;
    for (size_t i = 0; i < bytes; i += 3)
        changed += std::memcmp(a.GetData() + i, b.GetData() + i, 3) != 0;
    return static_cast<double>(changed) / (bytes / 3);
}

// A dialog opened by a click takes the pointer: the button never hears it leave, and must not
// stay lit on the screen once the dialog has closed with the pointer elsewhere.
TEST_F(ButtonFrame, HighlightGoesOutWhenADialogOpenedByTheClickClosesWithThePointerElsewhere)
{
    auto* a = new bitmapButton(m_panel, 7251, nullptr, "Quit", "", 160, 60, BB_LABEL_CENTRE);
    a->Move(10, 10);
    ShowAndSettle();
    wxUIActionSimulator sim;
    const wxPoint away = m_frame->ClientToScreen(wxPoint(400, 250));
    MoveTo(sim, away);
    // The face drawn (a label on it) before it is taken as the unlit look.
    wxImage unlit;
    ASSERT_TRUE(testutil::RunEventsUntil([&] {
        unlit = platform::GrabScreen(a->GetScreenRect());
        return unlit.IsOk() && ShareChanged(unlit, wxImage(unlit.GetSize())) > 0.5;
    }));
    Settle();
    unlit = platform::GrabScreen(a->GetScreenRect());
    MoveTo(sim, CentreOf(a));
    // Painted when the display asks for it: the tests wait for the pixels.
    const auto changed = [&] { return ShareChanged(unlit, platform::GrabScreen(a->GetScreenRect())); };
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return changed() > 0.2; })) << "the highlight shows";

    bool answered = false;
    m_panel->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
        wxDialog dialog(m_frame, wxID_ANY, "question", wxPoint(250, 120), wxSize(300, 150));
        dialog.Bind(wxEVT_SHOW, [&](wxShowEvent& e) {
            e.Skip();
            if (!e.IsShown())
                return;
            // The user moves to the dialog's answer, away from the button, and answers.
            dialog.CallAfter([&] {
                testutil::WaitUntilPlaced(&dialog);
                sim.MouseMove(away);
                Settle();
                answered = true;
                dialog.EndModal(wxID_OK);
            });
        });
        dialog.ShowModal();
    });
    sim.MouseClick();
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return answered; }));
    Settle();
    ASSERT_FALSE(a->GetScreenRect().Contains(wxGetMousePosition()));
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return changed() < 0.01; })) << "still lit: " << changed();
}

wxImage FaceOf(bitmapButton* b)
{
    wxBitmap bmp(b->GetClientSize().x, b->GetClientSize().y, 24);
    wxMemoryDC dc(bmp);
    b->PaintFace(dc);
    dc.SelectObject(wxNullBitmap);
    return bmp.ConvertToImage();
}

TEST_F(ButtonFrame, BadgeAndDisabledVeil)
{
    m_panel->SetBackgroundColour(wxColour(0, 0, 128));
    auto* a = new bitmapButton(m_panel, 7301, nullptr, "", "", 160, 60, 0);
    a->Move(10, 10);
    ShowAndSettle();
    EXPECT_EQ(a->GetBackgroundColour(), wxColour(0, 0, 128)); // inherited

    a->SetBadge("3", -1, -1);
    EXPECT_EQ(a->GetBadge().x, 3); // negative keeps the corner
    EXPECT_EQ(a->GetBadge().y, 3);
    a->GetBadge().fillColour = wxColour(0, 200, 0);
    const wxImage enabled = FaceOf(a);
    a->Enable(false);
    const wxImage disabled = FaceOf(a);

    // Inside the badge, just right of its border: the fill, unfaded in both.
    EXPECT_EQ(enabled.GetGreen(5, 8), 200);
    EXPECT_EQ(disabled.GetGreen(5, 8), 200);
    EXPECT_EQ(disabled.GetRed(5, 8), 0);
    // The face far from the badge is lighter under the veil: half way to white.
    const int x = 150, y = 55;
    const int before = enabled.GetRed(x, y), after = disabled.GetRed(x, y);
    EXPECT_NEAR(after, (before + 255) / 2, 2);
    EXPECT_NEAR(disabled.GetBlue(x, y), (enabled.GetBlue(x, y) + 255) / 2, 2);
}

TEST_F(ButtonFrame, LabelsBitmapsAndSizes)
{
    wxBitmap icon(32, 32, 24);
    {
        wxMemoryDC dc(icon);
        dc.SetBackground(*wxRED_BRUSH);
        dc.Clear();
    }
    // Empty label with a label bit: measures as a bitmap-only button.
    auto* bare = new bitmapButton(m_panel, 7401, icon, "", "", -1, -1, BB_LABEL_RIGHT);
    EXPECT_EQ(bare->GetStyle() & BB_LABEL_MASK, 0);
    EXPECT_TRUE(bare->GetStyle() & BB_OWN_BITMAP);
    EXPECT_EQ(bare->GetBestSize(), wxSize(40, 40));
    // A tooltip equal to the label, or empty, is not set.
    auto* same = new bitmapButton(m_panel, 7402, nullptr, "Mail", "Mail", -1, -1, BB_LABEL_RIGHT);
    EXPECT_EQ(same->GetToolTip(), nullptr);
    auto* tip = new bitmapButton(m_panel, 7403, nullptr, "Mail", "Read your mail", -1, -1, BB_LABEL_RIGHT);
    ASSERT_NE(tip->GetToolTip(), nullptr);
    EXPECT_EQ(tip->GetToolTip()->GetTip(), "Read your mail");
    // Minimum size wins over the best size and is the initial size.
    auto* big = new bitmapButton(m_panel, 7404, nullptr, "x", "", 300, 80, BB_LABEL_CENTRE);
    EXPECT_EQ(big->GetSize(), wxSize(300, 80));
    EXPECT_GE(big->GetBestSize().x, 300);

    // A thumbnail is the button's own: the caller's bitmap may go.
    auto* thumb = new bitmapButton(m_panel, 7405, nullptr, "", "", 64, 64, 0);
    {
        wxBitmap temp(icon);
        thumb->SetThumbnailBitmap(temp);
    }
    ASSERT_NE(thumb->GetBitmap(), nullptr);
    EXPECT_TRUE(thumb->GetBitmap()->IsOk());
    EXPECT_TRUE(thumb->GetStyle() & BB_OWN_BITMAP);
    // The bitmap is drawn centred.
    const wxImage face = FaceOf(thumb);
    EXPECT_EQ(face.GetRed(32, 32), 255);
    EXPECT_EQ(face.GetGreen(32, 32), 0);
}

} // namespace
