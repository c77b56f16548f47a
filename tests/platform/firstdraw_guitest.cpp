// Work that waits for a window's first drawing: it runs once, after the window shows its
// colour on the screen, and never for a window that goes before it is drawn.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>

#include "platform/widgets.h"
#include "support/guiutil.h"
#include "support/testutil.h"

namespace {

const unsigned char kColour[3] = {0x20, 0xa0, 0x60};

wxFrame* ColouredFrame()
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "first draw", wxPoint(50, 50), wxSize(400, 300));
    auto* panel = new wxPanel(frame);
    panel->SetBackgroundColour(wxColour(kColour[0], kColour[1], kColour[2]));
    return frame;
}

} // namespace

TEST(WhenFirstDrawn, RunsOnceAfterTheWindowShowsOnTheScreen)
{
    wxFrame* frame = ColouredFrame();
    int calls = 0;
    double shownWhenCalled = -1;
    platform::WhenFirstDrawn(frame, [&] {
        ++calls;
        // Inside the frame's borders, as the X server has it now.
        shownWhenCalled = testutil::ShareOfColourOnScreen(frame->GetScreenRect().Deflate(20), kColour[0], kColour[1],
                                                          kColour[2]);
    });
    frame->Show();
    EXPECT_EQ(calls, 0) << "not before the event loop has drawn the window";
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return calls > 0; }));
    EXPECT_GT(shownWhenCalled, 0.9) << "the window's colour was on the screen when it ran";

    // Later drawings call nothing more.
    frame->SetSize(wxSize(500, 350));
    frame->Refresh();
    frame->Update();
    testutil::Settle();
    EXPECT_EQ(calls, 1);
    testutil::DestroyAndWait(frame);
}

TEST(WhenFirstDrawn, AWindowThatGoesUndrawnCallsNothing)
{
    int calls = 0;
    struct Case
    {
        const char* what;
        bool shown;
    } cases[] = {{"never shown", false}, {"shown, gone before the event loop drew it", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        wxFrame* frame = ColouredFrame();
        platform::WhenFirstDrawn(frame, [&] { ++calls; });
        if (c.shown)
            frame->Show();
        testutil::DestroyAndWait(frame);
        testutil::Settle();
        EXPECT_EQ(calls, 0);
    }
}
