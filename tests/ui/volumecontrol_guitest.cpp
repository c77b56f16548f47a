// The volume control under real mouse input: clicks, drags and the speaker's mute switch, each
// change reported once and never synchronously.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include <wx/frame.h>
#include <wx/uiaction.h>

#include "support/guiutil.h"
#include "support/testutil.h"
#include "ui/volumecontrol.h"

namespace {

class VolumeFrame : public testing::Test
{
protected:
    void Make(bool sliderEnabled)
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "volume", wxPoint(40, 40), wxSize(300, 150));
        m_parent = new wxPanel(m_frame);
        m_control = new VolumeControl(m_parent, 77, VolumeControl::GetDefaultSize(), sliderEnabled);
        m_parent->Bind(EVT_VOLUME_CHANGED, [this](wxCommandEvent& event) {
            EXPECT_EQ(event.GetId(), 77);
            EXPECT_EQ(event.GetEventObject(), m_control);
            m_events.push_back(event.GetInt());
        });
        m_frame->Show();
        ASSERT_TRUE(testutil::WaitUntilShown(m_frame));
        ASSERT_TRUE(testutil::WaitUntilPlaced(m_control));
        ASSERT_EQ(m_control->GetClientSize(), VolumeControl::GetDefaultSize());
    }
    void TearDown() override
    {
        if (m_frame)
            testutil::DestroyAndWait(m_frame);
    }
    wxPoint At(int x) const { return m_control->ClientToScreen(wxPoint(x, 28)); }
    // The pointer at x of the control as the X server has both: a manager that places the frame
    // again a moment after it showed would otherwise leave it a pixel off.
    void MoveTo(int x)
    {
        for (int attempt = 0; attempt < 20; ++attempt)
        {
            m_sim.MouseMove(At(x));
            testutil::Settle();
            if (m_control->ScreenToClient(wxGetMousePosition()) == wxPoint(x, 28))
                return;
        }
        ADD_FAILURE() << "the pointer did not stay at " << x;
    }
    void Click(int x)
    {
        MoveTo(x);
        m_sim.MouseClick();
        testutil::Settle();
    }
    // Takes the events reported since the last call.
    std::vector<int> Reported()
    {
        testutil::Settle();
        return std::exchange(m_events, {});
    }

    wxUIActionSimulator m_sim;
    wxFrame* m_frame = nullptr;
    wxPanel* m_parent = nullptr;
    VolumeControl* m_control = nullptr;
    std::vector<int> m_events;
};

} // namespace

TEST_F(VolumeFrame, FollowsClicksDragsAndMute)
{
    Make(true);
    const VolumeGeometry g = m_control->GetGeometry();
    ASSERT_EQ(g.sliderEnd, 68); // a 48-pixel speaker at the right

    Click(36);
    EXPECT_EQ(m_control->GetVolume(), 50);
    EXPECT_EQ(Reported(), std::vector<int>{50});
    Click(36);
    EXPECT_EQ(Reported(), std::vector<int>{}) << "the same volume again is no change";

    // A drag may run up to 10 pixels past the wedge.
    MoveTo(10);
    m_sim.MouseDown();
    testutil::Settle();
    MoveTo(g.sliderEnd + 9);
    m_sim.MouseUp();
    EXPECT_EQ(Reported(), (std::vector<int>{9, 100}));
    EXPECT_EQ(m_control->GetVolume(), 100);

    Click(g.speakerX + 20);
    EXPECT_TRUE(m_control->IsMuted());
    EXPECT_EQ(Reported(), std::vector<int>{100});
    // The speaker's left edge belongs to the wedge, and a press there unmutes.
    Click(g.speakerX);
    EXPECT_FALSE(m_control->IsMuted());
    EXPECT_EQ(m_control->GetVolume(), 100);
    EXPECT_EQ(Reported(), std::vector<int>{100});
}

TEST_F(VolumeFrame, ALockedSliderStillMutes)
{
    Make(false);
    Click(20);
    EXPECT_EQ(m_control->GetVolume(), 100);
    EXPECT_EQ(Reported(), std::vector<int>{});
    Click(m_control->GetGeometry().speakerX + 20);
    EXPECT_TRUE(m_control->IsMuted());
    EXPECT_EQ(Reported(), std::vector<int>{100});
}

TEST_F(VolumeFrame, ProgramChangesAreReportedLaterAndOnlyWhenSomethingChanged)
{
    Make(true);
    struct Case
    {
        const char* what;
        std::function<void()> change;
        std::vector<int> reported;
        int volume;
        bool muted;
    };
    const Case cases[] = {
        {"same values", [&] { m_control->SetVolume(100, false); }, {}, 100, false},
        {"clamped", [&] { m_control->SetVolume(130, true); }, {100}, 100, true},
        {"up at the top unmutes", [&] { m_control->VolumeUp(5); }, {100}, 100, false},
        {"down", [&] { m_control->VolumeDown(30); }, {70}, 70, false},
        {"set to zero", [&] { m_control->SetVolume(-4, false); }, {0}, 0, false},
        {"down at zero", [&] { m_control->VolumeDown(5); }, {}, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_TRUE(m_events.empty()) << "queued, not sent at once";
        EXPECT_EQ(Reported(), c.reported);
        EXPECT_EQ(m_control->GetVolume(), c.volume);
        EXPECT_EQ(m_control->IsMuted(), c.muted);
    }
}

TEST_F(VolumeFrame, ANarrowControlDoesNotFail)
{
    Make(true);
    // At 64 pixels the wedge has no width left beside the speaker, below that less than none.
    for (int width : {64, 60})
    {
        SCOPED_TRACE(width);
        m_control->SetSize(width, 56);
        ASSERT_TRUE(testutil::RunEventsUntil([&] { return m_control->GetGeometry().speakerX == width - 56; }));
        m_control->SetVolume(50, false);
        Click(m_control->GetGeometry().speakerX);
        EXPECT_FALSE(m_control->IsMuted());
        EXPECT_GE(m_control->GetVolume(), 0);
        EXPECT_LE(m_control->GetVolume(), 100);
    }
}
