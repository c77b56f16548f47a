// The wrapping static text in a real window: it re-wraps when its window is resized, and its
// best size follows the wrapped lines.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/stopwatch.h>

#include "support/guiutil.h"
#include "support/testutil.h"
#include "ui/statictext.h"

namespace {

// Counts the breaks and adds one, so a blank line counts too and an empty text still gives 1.
size_t LineCount(const wxString& text)
{
    return text.Freq('\n') + 1;
}

class StaticTextFrame : public testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "text", wxPoint(0, 0), wxSize(600, 300));
        m_text = new qxStaticText(m_frame, wxID_ANY, kText);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        // wxEXPAND makes the text as wide as the frame's client area, which ResizeFrame waits for;
        // the zero proportion keeps spare height from it.
        sizer->Add(m_text, 0, wxEXPAND);
        m_frame->SetSizer(sizer);
        m_frame->Show();
        ASSERT_TRUE(testutil::WaitUntilShown(m_frame));
    }
    void TearDown() override { testutil::DestroyAndWait(m_frame); }
    // Repeats layout and event handling until the text has the asked width. After a minute it
    // gives up without failing, so tests that depend on the width assert it themselves.
    void ResizeFrame(int width)
    {
        m_frame->SetClientSize(width, 300);
        wxStopWatch watch;
        do {
            m_frame->Layout();
            testutil::Settle();
        } while (m_text->GetSize().x != width && watch.Time() < 60000);
    }

    const wxString kText = "Several words of a longer message that has to wrap onto more lines when its "
                           "window becomes narrow.\nA second paragraph.";
    wxFrame* m_frame = nullptr;
    qxStaticText* m_text = nullptr;
};

} // namespace

TEST_F(StaticTextFrame, RewrapsWhenTheWindowIsResized)
{
    ResizeFrame(1200);
    ASSERT_EQ(m_text->GetSize().x, 1200);
    const size_t wideLines = LineCount(m_text->GetDisplayText());
    const int wideHeight = m_text->GetBestSize().y;
    EXPECT_EQ(wideLines, 2u); // the line break is kept, nothing else breaks

    ResizeFrame(150);
    ASSERT_EQ(m_text->GetSize().x, 150);
    const wxString narrow = m_text->GetDisplayText();
    EXPECT_GT(LineCount(narrow), wideLines + 2);
    EXPECT_GT(m_text->GetBestSize().y, wideHeight);
    EXPECT_FALSE(narrow.StartsWith("\n"));
    // Wrapping may only turn a space into a line break, so the sum of both stays the same; a lost
    // or doubled separator would change it.
    EXPECT_EQ(narrow.Freq(' ') + narrow.Freq('\n'), kText.Freq(' ') + kText.Freq('\n'));

    // Widening again must remove the breaks added at 150, so wrapping cannot build on the text
    // already wrapped.
    ResizeFrame(1200);
    EXPECT_EQ(LineCount(m_text->GetDisplayText()), wideLines);
    EXPECT_EQ(m_text->GetBestSize().y, wideHeight);
}

TEST_F(StaticTextFrame, MinimumWidthWinsOverANarrowWindow)
{
    // Wrapping uses the larger of the minimum and the actual width, so at 150 the lines still
    // break as at 1200.
    m_text->SetMinSize(wxSize(1200, -1));
    ResizeFrame(1200);
    const wxString wide = m_text->GetDisplayText();
    ResizeFrame(150);
    EXPECT_EQ(m_text->GetDisplayText(), wide);
}

TEST_F(StaticTextFrame, SetLabelRewrapsAndUpdatesTheBestSize)
{
    ResizeFrame(400);
    const int before = m_text->GetBestSize().y;
    const size_t beforeLines = LineCount(m_text->GetDisplayText());
    // Six breaks make seven lines, two of them in a row each time, so blank lines must survive.
    const wxString label = "one\n\nthree\n\nfive\n\nseven";
    // No events run before the checks: the text and best size must be up to date when SetLabel
    // returns.
    m_text->SetLabel(label);
    EXPECT_EQ(m_text->GetDisplayText(), label);
    EXPECT_EQ(m_text->GetLabel(), label);
    ASSERT_GT(LineCount(label), beforeLines);
    EXPECT_GT(m_text->GetBestSize().y, before);
}
