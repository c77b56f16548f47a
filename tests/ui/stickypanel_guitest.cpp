// The overlays in a real window: they keep their corner while the parent is resized, start at
// the nearest step and report each step the user clicks.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "support/guiutil.h"
#include "support/testutil.h"
#include "ui/stickypanel.h"

namespace {

class StickyFrame : public testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "sticky", wxPoint(30, 30), wxSize(500, 300));
        m_parent = new wxPanel(m_frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_parent, 1, wxEXPAND);
        m_frame->SetSizer(sizer);
        m_parent->Bind(EVT_FONTSIZE_CHANGED, [this](wxCommandEvent& e) { m_sizes.push_back(e.GetInt()); });
        m_parent->Bind(EVT_ZOOM_CHANGED, [this](wxCommandEvent& e) { m_zooms.push_back(e.GetInt()); });
        m_frame->Show();
        ASSERT_TRUE(testutil::WaitUntilShown(m_frame));
    }
    void TearDown() override { testutil::DestroyAndWait(m_frame); }
    void ResizeFrame(const wxSize& size)
    {
        m_frame->SetClientSize(size);
        ASSERT_TRUE(testutil::RunEventsUntil([&] {
            m_frame->Layout();
            return m_parent->GetClientSize() == size;
        }));
        testutil::Settle();
    }
    // The value is the last text of the panel (after the font-size caption).
    static wxStaticText* ValueLabel(wxWindow* panel)
    {
        wxStaticText* last = nullptr;
        for (wxWindow* child : panel->GetChildren())
            if (auto* text = dynamic_cast<wxStaticText*>(child))
                last = text;
        return last;
    }
    static wxString ValueText(wxWindow* panel)
    {
        wxStaticText* label = ValueLabel(panel);
        return label ? label->GetLabel() : wxString();
    }
    void ClickButton(wxWindow* panel, int id)
    {
        wxWindow* button = panel->FindWindow(id);
        ASSERT_NE(button, nullptr);
        testutil::ClickCentre(button);
    }

    wxFrame* m_frame = nullptr;
    wxPanel* m_parent = nullptr;
    std::vector<int> m_sizes, m_zooms;
};

} // namespace

TEST_F(StickyFrame, StartsAtTheNearestStepUp)
{
    struct Case
    {
        bool zoom;
        int given;
        int shown;
        const char* text;
    };
    const Case cases[] = {
        {false, 16, 18, "18"}, {false, 100, 48, "48"}, {false, 0, 8, "8"}, {false, 12, 12, "12"},
        {true, 95, 100, "100%"}, {true, 200, 150, "150%"}, {true, 10, 50, "50%"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.given);
        StickyStepPanel* panel = c.zoom ? static_cast<StickyStepPanel*>(new StickyZoomPanel(m_parent, c.given, 0, {}))
                                        : new StickyFontSizePanel(m_parent, c.given, 0, {});
        EXPECT_EQ(panel->GetValue(), c.shown);
        EXPECT_EQ(ValueText(panel), c.text);
        panel->Destroy();
    }
    testutil::Settle();
    EXPECT_TRUE(m_sizes.empty());
    EXPECT_TRUE(m_zooms.empty()) << "the first value is shown, not announced";
}

TEST_F(StickyFrame, KeepsItsCornerWhileTheParentIsResized)
{
    // Shared with the handler: the parent outlives this test's frame and may still be resized
    // (a late event on a busy machine) after the test body has returned.
    auto sawSize = std::make_shared<bool>(false);
    bool& parentSawSize = *sawSize;
    m_parent->Bind(wxEVT_SIZE, [sawSize](wxSizeEvent& e) {
        *sawSize = true;
        e.Skip();
    });
    // Attached to a parent that is already laid out: in place at once, not only after a resize.
    auto* bottomRight = new StickyFontSizePanel(m_parent, 12, wxALIGN_RIGHT | wxALIGN_BOTTOM, wxPoint(10, 10));
    auto* topRight = new StickyZoomPanel(m_parent, 100, wxALIGN_RIGHT, wxPoint(0, 0));
    auto* topLeft = new StickyZoomPanel(m_parent, 100, 0, wxPoint(5, 7));
    const auto check = [&] {
        const wxSize parent = m_parent->GetClientSize();
        EXPECT_EQ(bottomRight->GetRect().GetBottomRight() + wxPoint(1, 1), wxPoint(parent.x - 10, parent.y - 10));
        EXPECT_EQ(topRight->GetPosition(), wxPoint(parent.x - topRight->GetSize().x, 0));
        EXPECT_EQ(topLeft->GetPosition(), wxPoint(5, 7));
    };
    check();
    for (const wxSize& size : {wxSize(700, 400), wxSize(420, 200), wxSize(640, 260)})
    {
        SCOPED_TRACE(size.x);
        parentSawSize = false;
        ResizeFrame(size);
        check();
        EXPECT_TRUE(parentSawSize) << "the parent's own size handling still runs";
    }
}

TEST_F(StickyFrame, ReportsEachStepAndNothingPastTheEnds)
{
    auto* sizes = new StickyFontSizePanel(m_parent, 10, 0, wxPoint(0, 0));
    auto* zoom = new StickyZoomPanel(m_parent, 125, wxALIGN_RIGHT, wxPoint(0, 0));
    testutil::Settle();
    ClickButton(sizes, StickyFontSizePanel::MinusId());
    ClickButton(sizes, StickyFontSizePanel::MinusId()); // already at 8
    ClickButton(sizes, StickyFontSizePanel::PlusId());
    ClickButton(sizes, StickyFontSizePanel::PlusId());
    EXPECT_EQ(m_sizes, (std::vector<int>{8, 10, 12}));
    EXPECT_EQ(ValueText(sizes), "12");
    ClickButton(zoom, StickyZoomPanel::PlusId());
    ClickButton(zoom, StickyZoomPanel::PlusId()); // already at 150
    ClickButton(zoom, StickyZoomPanel::MinusId());
    EXPECT_EQ(m_zooms, (std::vector<int>{150, 125}));
    EXPECT_EQ(ValueText(zoom), "125%");

    // A wider value still fits: the text never runs under the buttons.
    for (int i = 0; i < 8; ++i)
        ClickButton(sizes, StickyFontSizePanel::PlusId());
    EXPECT_EQ(sizes->GetValue(), 48);
    wxWindow* value = ValueLabel(sizes);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(ValueText(sizes), "48");
    EXPECT_LE(value->GetRect().GetRight(), sizes->FindWindow(StickyFontSizePanel::MinusId())->GetPosition().x);
    EXPECT_GE(value->GetSize().x, value->GetBestSize().x);
    for (int id : {StickyFontSizePanel::MinusId(), StickyFontSizePanel::PlusId()})
    {
        wxWindow* button = sizes->FindWindow(id);
        EXPECT_GE(button->GetSize().y, button->GetBestSize().y) << "the sign is not cut off";
        EXPECT_GE(button->GetSize().x, button->GetBestSize().x);
    }
}

// Over a notebook, which shows only its pages: the panel is the notebook's sibling, keeps the
// notebook's corner while the notebook moves and grows, and takes clicks over its tab row.
TEST_F(StickyFrame, OverANotebookItKeepsTheNotebooksCornerAndTakesClicks)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* above = new wxPanel(m_parent, wxID_ANY, wxDefaultPosition, wxSize(-1, 40));
    auto* book = new wxNotebook(m_parent, wxID_ANY);
    book->AddPage(new wxPanel(book), "Page");
    sizer->Add(above, 0, wxEXPAND);
    sizer->Add(book, 1, wxEXPAND | wxALL, 6);
    m_parent->SetSizer(sizer);
    auto* zoom = new StickyZoomPanel(m_parent, 100, wxALIGN_RIGHT, wxPoint(0, 0), book);
    book->AddPage(new wxPanel(book), "Made after the panel");
    m_parent->Layout();
    for (const int aboveHeight : {40, 90})
    {
        SCOPED_TRACE(aboveHeight);
        above->SetMinSize(wxSize(-1, aboveHeight));
        ResizeFrame(wxSize(600 + aboveHeight, 320));
        m_parent->Layout();
        testutil::Settle();
        EXPECT_EQ(zoom->GetRect().GetTopRight(), book->GetRect().GetTopRight());
    }
    // The panel's own X window follows at the toolkit's next layout pass.
    ASSERT_TRUE(testutil::WaitUntilPlaced(zoom));
    ClickButton(zoom, StickyZoomPanel::PlusId());
    EXPECT_EQ(m_zooms, std::vector<int>{110});
}
