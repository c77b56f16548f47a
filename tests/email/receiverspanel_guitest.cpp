// The composer's receiver rows in a real window: adding and removing rows, filling them from a
// receiver text and reading them back without losing a receiver.
#include <gtest/gtest.h>

#include <memory>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include "data/mailtables.h"
#include "email/receiverspanel.h"
#include "support/buttonpress.h"
#include "support/guiutil.h"
#include "support/runningapp.h"

namespace {

// Drives EmailReceiversPanel in a shown frame of a running program by pressing the rows' own
// buttons and setting text in their boxes, then compares the shown rows and the joined receiver
// text. SetUp builds the program, one used receiver, the frame and the panel in that order, and
// TearDown takes the frame down before the program. The tests reach rows through Press, Box and
// Shown, whose index runs from 0 to 4 and may name a hidden row.
struct Receivers : ::testing::Test
{
    std::unique_ptr<testutil::RunningApp> app;
    wxFrame* frame = nullptr;
    EmailReceiversPanel* panel = nullptr;

    void SetUp() override
    {
        app = std::make_unique<testutil::RunningApp>("");
        ASSERT_TRUE(app->started);
        // Recorded before the panel is built, so that the address can be among the suggestions the
        // first test reads from each row.
        TouchEmailReceiver("used@example.org");
        frame = new wxFrame(nullptr, wxID_ANY, "receivers", wxPoint(0, 0), wxSize(500, 300));
        panel = new EmailReceiversPanel(frame);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 0, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        ASSERT_TRUE(testutil::WaitUntilShown(frame));
    }
    void TearDown() override
    {
        testutil::DestroyAndWait(frame);
        app.reset();
    }

    // The same call adds a row when row 0 is pressed and removes the row itself when its button
    // shows "-".
    void Press(int row)
    {
        wxButton* button = panel->GetRow(row)->GetButton();
        testutil::PressButton(button, button->GetId());
    }
    wxComboBox* Box(int row) { return panel->GetRow(row)->GetComboBox(); }
    bool Shown(int row) { return panel->GetRow(row)->IsShown(); }
};

} // namespace

TEST_F(Receivers, PlusShowsRowsUpToFiveAndMinusFreesAMiddleRowForTheNextPlus)
{
    EXPECT_EQ(panel->GetShownRowCount(), 1);
    EXPECT_EQ(panel->GetRow(0)->GetButton()->GetLabel(), "+");
    // One row is shown at the start, so four presses reach five rows.
    for (int i = 0; i < 5; ++i)
        Press(0);
    EXPECT_EQ(panel->GetShownRowCount(), 5); // the fifth press found no hidden row

    // Row positions are valid only after a layout, so the test waits for it before it stores
    // rowTwoY for the later comparison.
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return Box(4)->GetScreenPosition().y > Box(3)->GetScreenPosition().y; }));
    const int rowTwoY = panel->GetRow(2)->GetPosition().y;
    Box(2)->SetValue("middle@example.org");
    EXPECT_EQ(panel->GetRow(2)->GetButton()->GetLabel(), "-");
    Press(2);
    EXPECT_FALSE(Shown(2));
    EXPECT_EQ(panel->GetShownRowCount(), 4);
    // Row 2 is the only hidden row now, so the plus has to bring it back at its old place and
    // without its old text.
    Press(0);
    EXPECT_TRUE(Shown(2));
    EXPECT_TRUE(Box(2)->GetValue().empty());
    panel->Layout();
    EXPECT_EQ(panel->GetRow(2)->GetPosition().y, rowTwoY);
    // Every row offers the same suggestions, the receivers used before first.
    for (int row = 0; row < 5; ++row)
    {
        ASSERT_GT(Box(row)->GetCount(), 0u);
        EXPECT_EQ(Box(row)->GetString(0), "used@example.org");
    }
}

TEST_F(Receivers, FillingAndReadingBackKeepsEveryReceiver)
{
    // rows counts the shown rows and listed the entries of the receiver list. They differ for
    // seven addresses, 5 rows against 7 entries, and an empty text still gives one of each.
    const struct
    {
        const char* text;
        int rows;
        const char* back;
        size_t listed;
    } cases[] = {
        {"a@x.de;;b@x.de", 2, "a@x.de;b@x.de", 2},
        // The fifth row keeps the rest: nothing is lost on the way through.
        {"1@x.de;2@x.de;3@x.de;4@x.de;5@x.de;6@x.de;7@x.de", 5, "1@x.de;2@x.de;3@x.de;4@x.de;5@x.de;6@x.de;7@x.de", 7},
        {"", 1, "", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Rows 4 to 1 are removed and row 0 is cleared by hand, so each case starts from one empty
        // row.
        for (int row = 4; row > 0; --row)
            panel->RemoveRow(Box(row));
        Box(0)->SetValue(wxString());
        panel->SetReceivers(c.text);
        EXPECT_EQ(panel->GetShownRowCount(), c.rows);
        EXPECT_EQ(panel->GetReceivers(), c.back);
        EXPECT_EQ(panel->GetReceiverList().size(), c.listed);
    }
}

TEST_F(Receivers, AFilledAndAnEmptyRowGiveTheAddressAndASeparator)
{
    Box(0)->SetValue("a@b.de");
    // The added row stays empty but still counts: it gives the trailing separator and an empty
    // second entry, whereas the empty part inside a filled text is dropped.
    Press(0);
    EXPECT_EQ(panel->GetReceivers(), "a@b.de;");
    const wxArrayString list = panel->GetReceiverList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], "a@b.de");
    EXPECT_TRUE(list[1].empty());
}
