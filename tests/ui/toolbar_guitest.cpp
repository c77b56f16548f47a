// Tool bars in a real window: sizes, spaces, clicks that reach the owning screen, and tools
// addressed by id when two screens use the same one.
#include <gtest/gtest.h>

#include <vector>

#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "platform/screengrab.h"
#include "support/guiutil.h"
#include "support/runningapp.h"
#include "support/testutil.h"
#include "ui/bitmapbutton.h"
#include "ui/bitmapcache.h"
#include "ui/stickypanel.h"
#include "ui/toolbar.h"
#include "ui/volumecontrol.h"

namespace {

constexpr int TOOL_PRINT = 6353;
constexpr int TOOL_BACK = 6001;
constexpr int TOOL_A = 6002, TOOL_B = 6003, TOOL_WIDE = 6004;

// A screen with its tool bar on top, recording the tool clicks that reach it.
struct Screen
{
    explicit Screen(wxWindow* parent)
    {
        panel = new wxPanel(parent);
        bar = new Toolbar(panel, 90, 60);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(bar, 0, wxEXPAND);
        panel->SetSizer(sizer);
        panel->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) { clicks.push_back(event.GetId()); });
    }
    wxPanel* panel;
    Toolbar* bar;
    std::vector<int> clicks;
};

} // namespace

TEST(Toolbar, ButtonsHaveTheBarsSizeAndSendTheirCommandsToTheScreen)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "tools", wxPoint(20, 20), wxSize(900, 300));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    Screen screen(frame);
    sizer->Add(screen.panel, 1, wxEXPAND);
    frame->SetSizer(sizer);
    Toolbar* bar = screen.bar;
    EXPECT_EQ(bar->GetSize().y, 68) << "the button height and two borders of 4";

    bitmapButton* back = bar->AddButton(TOOL_BACK, "Back", nullptr, "Go back");
    const size_t items = bar->GetItemCount();
    bar->AddSpacer(0);
    bar->AddSpacer(-3);
    EXPECT_EQ(bar->GetItemCount(), items) << "no space of no size";
    bar->AddSpacer(20);
    bitmapButton* wide = bar->AddButton(TOOL_WIDE, "Wide", nullptr, "", 0, 150, 40);
    const int group = wxNewId();
    bitmapButton* a = bar->AddRadioButton(TOOL_A, group, "A", nullptr, "");
    bitmapButton* b = bar->AddRadioButton(TOOL_B, group, nullptr, "B", ""); // the other argument order
    bitmapButton* print = bar->AddToggleButton(TOOL_PRINT, "Print", nullptr, "");
    bar->AddStretchSpacer();
    bar->AddControl(new wxTextCtrl(bar, wxID_ANY, "search"), 0, wxALIGN_CENTER_VERTICAL | wxALL);
    EXPECT_EQ(b->GetLabel(), "B");
    frame->Show();
    ASSERT_TRUE(testutil::WaitUntilShown(frame));
    EXPECT_TRUE(testutil::WaitUntilPlaced(frame)) << "the size the window manager gave it";
    frame->Layout();
    testutil::Settle();

    EXPECT_EQ(back->GetSize(), wxSize(90, 60));
    EXPECT_EQ(a->GetSize(), wxSize(90, 60));
    EXPECT_EQ(print->GetSize(), wxSize(90, 60));
    EXPECT_EQ(wide->GetSize().x, 150);
    EXPECT_EQ(wide->GetPosition().x - (back->GetRect().GetRight() + 1), 4 + 20 + 4) << "borders and the space";

    for (bitmapButton* tool : {back, a, b, print})
        testutil::ClickCentre(tool);
    EXPECT_EQ(screen.clicks, (std::vector<int>{TOOL_BACK, TOOL_A, TOOL_B, TOOL_PRINT}));
    EXPECT_FALSE(a->GetValue());
    EXPECT_TRUE(b->GetValue());
    EXPECT_TRUE(Toolbar::GetToolState(TOOL_PRINT));
    testutil::DestroyAndWait(frame);
}

// A bar narrower than its tools: first its fixed spaces shrink, then its tools go on onto a
// further row, and the screen around it makes room for the rows; every tool keeps its size,
// a tool kept to the right stays right, and a field keeps its share of the bar's width.
TEST(Toolbar, ANarrowBarShrinksItsSpacesThenWrapsItsToolsWhole)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "tools", wxPoint(20, 20), wxSize(900, 400));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    Screen screen(frame);
    sizer->Add(screen.panel, 1, wxEXPAND);
    frame->SetSizer(sizer);
    auto* below = new wxPanel(screen.panel);
    screen.panel->GetSizer()->Add(below, 1, wxEXPAND);
    Toolbar* bar = screen.bar;
    std::vector<bitmapButton*> tools;
    for (int i = 0; i < 3; ++i)
        tools.push_back(bar->AddButton(wxID_ANY, "T", nullptr, ""));
    bar->AddSpacer(60);
    auto* field = new wxTextCtrl(bar, wxID_ANY, "");
    bar->AddControl(field, 1, wxALIGN_CENTER_VERTICAL | wxALL, 0.25);
    for (int i = 0; i < 2; ++i)
        tools.push_back(bar->AddButton(wxID_ANY, "T", nullptr, ""));
    bar->AddStretchSpacer();
    bitmapButton* right = bar->AddButton(wxID_ANY, "R", nullptr, "");
    tools.push_back(right);
    frame->Show();
    ASSERT_TRUE(testutil::WaitUntilShown(frame));

    // In a quick series of sizes the window manager may answer an earlier one after the frame
    // took this one (seen on a loaded machine: 898, the size it was shown at, after 800): the
    // size is asked again until the frame keeps it.
    const auto layOut = [&](int width) {
        for (int tries = 0; tries < 10; ++tries)
        {
            frame->SetClientSize(width, 400);
            testutil::RunEventsUntil([&] { return frame->GetClientSize().x == width; }, 5000);
            testutil::WaitUntilPlaced(frame);
            for (int i = 0; i < 5; ++i)
                testutil::Settle();
            if (frame->GetClientSize().x == width)
                break;
        }
        EXPECT_EQ(frame->GetClientSize().x, width) << "the window manager did not keep the frame's width";
    };
    const auto inside = [&] {
        const wxRect barRect(wxPoint(0, 0), bar->GetClientSize());
        for (bitmapButton* t : tools)
            if (!barRect.Contains(t->GetRect()) || t->GetSize() != wxSize(90, 60))
                return false;
        return below->GetPosition().y >= bar->GetRect().GetBottom();
    };
    // Six tools of 98, the field's quarter and the space: on one row with the space whole.
    layOut(900);
    EXPECT_EQ(bar->GetRowCount(), 1);
    EXPECT_EQ(tools[3]->GetPosition().x - (field->GetRect().GetRight() + 1), 4 + 4);
    EXPECT_TRUE(inside());
    // 6 x 98 + 175 + 8 = 771 without the space: one row, the space narrowed.
    layOut(800);
    EXPECT_EQ(bar->GetRowCount(), 1);
    const int space = field->GetPosition().x - (tools[2]->GetRect().GetRight() + 1) - 8;
    EXPECT_GT(space, 0);
    EXPECT_LT(space, 60);
    EXPECT_TRUE(inside());
    // Too narrow for that: two rows, the bar twice as high, every tool whole, the right one right.
    layOut(600);
    EXPECT_EQ(bar->GetRowCount(), 2);
    EXPECT_EQ(bar->GetSize().y, 2 * 68);
    EXPECT_TRUE(inside());
    EXPECT_EQ(right->GetRect().GetRight() + 1 + 4, bar->GetClientSize().x);
    EXPECT_GE(4 * field->GetSize().x, bar->GetClientSize().x);
    // And back on one row when there is room again.
    layOut(900);
    EXPECT_EQ(bar->GetRowCount(), 1);
    EXPECT_EQ(bar->GetSize().y, 68);
    EXPECT_TRUE(inside());
    testutil::DestroyAndWait(frame);
}

TEST(Toolbar, ToolsByIdAcrossScreens)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "tools", wxPoint(20, 20), wxSize(600, 300));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    Screen first(frame), second(frame);
    sizer->Add(first.panel, 1, wxEXPAND);
    sizer->Add(second.panel, 1, wxEXPAND);
    frame->SetSizer(sizer);
    bitmapButton* firstPrint = first.bar->AddToggleButton(TOOL_PRINT, "Print", nullptr, "");
    bitmapButton* secondPrint = second.bar->AddToggleButton(TOOL_PRINT, "Print", nullptr, "");
    frame->Show();
    ASSERT_TRUE(testutil::WaitUntilShown(frame));

    EXPECT_EQ(Toolbar::FindButton(first.panel, TOOL_PRINT), firstPrint);
    EXPECT_EQ(Toolbar::FindButton(second.panel, TOOL_PRINT), secondPrint);
    EXPECT_EQ(Toolbar::FindButton(second.panel, TOOL_BACK), nullptr);
    EXPECT_EQ(Toolbar::FindButton(nullptr, TOOL_PRINT), nullptr);

    // The program-wide look-up acts on the first of the two, and sends no event.
    bitmapButton* found = Toolbar::GetButton(TOOL_PRINT);
    ASSERT_TRUE(found == firstPrint || found == secondPrint);
    Toolbar::ToggleTool(TOOL_PRINT, true);
    EXPECT_TRUE(found->GetValue());
    EXPECT_TRUE(Toolbar::GetToolState(TOOL_PRINT));
    EXPECT_FALSE((found == firstPrint ? secondPrint : firstPrint)->GetValue());
    Toolbar::ToggleTool(TOOL_PRINT, false);
    EXPECT_FALSE(Toolbar::GetToolState(TOOL_PRINT));
    testutil::Settle();
    EXPECT_TRUE(first.clicks.empty());
    EXPECT_TRUE(second.clicks.empty());

    EXPECT_EQ(Toolbar::GetButton(TOOL_BACK), nullptr);
    EXPECT_FALSE(Toolbar::GetToolState(TOOL_BACK));
    Toolbar::ToggleTool(TOOL_BACK, true); // nothing to toggle
    testutil::DestroyAndWait(frame);
}

TEST(Toolbar, DemoScreenWithVolumeAndOverlay)
{
    // The real start-up, for the icons, fonts and the edition's colours.
    testutil::RunningApp app("");
    ASSERT_TRUE(app.started);
    // The full-screen main window may still come up over the demo after start-up: out of the way.
    if (app.frame)
        app.frame->Hide();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "demo", wxPoint(0, 0), wxSize(900, 400));
    Screen screen(frame);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(screen.panel, 1, wxEXPAND);
    frame->SetSizer(frameSizer);
    Toolbar* bar = screen.bar;
    bar->AddButton(TOOL_BACK, "Back", gIcons48->GetBitmap(6351), "", BB_LABEL_BELOW);
    bar->AddToggleButton(TOOL_PRINT, "Print", gIcons48->GetBitmap(TOOL_PRINT), "", BB_LABEL_BELOW);
    bar->AddStretchSpacer();
    auto* volume = new VolumeControl(bar, wxID_ANY, VolumeControl::GetDefaultSize());
    bar->AddControl(volume, 0, wxALIGN_CENTER_VERTICAL | wxALL);
    auto* content = new wxPanel(screen.panel);
    content->SetBackgroundColour(*wxWHITE);
    screen.panel->GetSizer()->Add(content, 1, wxEXPAND);
    auto* overlay = new StickyZoomPanel(content, 100, wxALIGN_RIGHT | wxALIGN_BOTTOM, wxPoint(8, 8));
    frame->Show();
    frame->Raise();
    ASSERT_TRUE(testutil::WaitUntilShown(frame));
    frame->Layout();
    ASSERT_TRUE(testutil::WaitUntilPlaced(overlay));
    // Without a compositor the screen keeps old pixels until a window has painted itself: the
    // volume control and the overlay paint after the volume is set.
    bool volumePainted = false, overlayPainted = false;
    volume->Bind(wxEVT_PAINT, [&](wxPaintEvent& e) { volumePainted = true; e.Skip(); });
    overlay->Bind(wxEVT_PAINT, [&](wxPaintEvent& e) { overlayPainted = true; e.Skip(); });
    volume->SetVolume(60, false);
    volume->Refresh();
    overlay->Refresh();
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return volumePainted && overlayPainted; })) << "never painted";
    testutil::Settle();

    const wxRect area = frame->GetScreenRect();
    const wxImage shot = platform::GrabScreen(area);
    ASSERT_TRUE(shot.IsOk());
    const wxString dir = wxString(LUMORA_BINARY_DIR) + "/screenshots";
    wxFileName::Mkdir(dir, 0755, wxPATH_MKDIR_FULL);
    shot.SaveFile(dir + "/toolbar_demo.png", wxBITMAP_TYPE_PNG);

    // The volume control paints the edition's background, a black wedge to 60 % and its icon.
    const wxPoint origin = volume->GetScreenPosition() - area.GetPosition();
    const auto pixel = [&](int x, int y) {
        return wxColour(shot.GetRed(origin.x + x, origin.y + y), shot.GetGreen(origin.x + x, origin.y + y),
                        shot.GetBlue(origin.x + x, origin.y + y));
    };
    const wxColour background = wxGetApp().GetEdition()->BackgroundColour();
    EXPECT_EQ(pixel(1, 1), wxColour(background.Red(), background.Green(), background.Blue()));
    const VolumeGeometry g = volume->GetGeometry();
    const int bottom = (56 - 3 * 56 / 5) / 2 + 4 + 3 * 56 / 5;
    EXPECT_EQ(pixel(g.sliderStart + (g.sliderEnd - g.sliderStart) / 2, bottom - 3), *wxBLACK) << "filled to 60 %";
    EXPECT_NE(pixel(g.sliderEnd - 3, bottom - 3), *wxBLACK) << "empty above 60 %";
    testutil::DestroyAndWait(frame);
}
