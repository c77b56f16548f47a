// The combo-box dialog under real keyboard and mouse input.
#include <gtest/gtest.h>

#include <functional>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/uiaction.h>

#include "support/guiutil.h"
#include "support/testutil.h"
#include "ui/comboboxdialog.h"
#include "ui/statictext.h"

namespace {

// The order matters: the tests expect "Holiday" as the first choice and "Garden" at index 2.
const wxArrayString kFolders = wxSplit("Holiday,Family,Garden", ',');

// Shows the dialog modally, acts once it is on the screen, and returns the modal result.
int RunModal(SingleComboboxDialog& dialog, const std::function<void()>& act)
{
    // Queued before ShowModal, which blocks, so it runs inside the modal loop. The captured
    // references stay valid because this function is still waiting there. The action itself has to
    // close the dialog, or ShowModal does not return.
    dialog.CallAfter([&] {
        // Placed, and focused by the window manager, so that keys reach it.
        if (!testutil::WaitUntilPlaced(&dialog) || !testutil::IsInFront(&dialog, 0.5))
        {
            ADD_FAILURE() << "the dialog never appeared";
            // Ends the modal loop so that the run does not hang; -1 is neither wxID_OK nor
            // wxID_CANCEL, so the caller's check fails too.
            dialog.EndModal(-1);
            return;
        }
        act();
    });
    return dialog.ShowModal();
}

// Keys go to the window under the pointer on a display without a window manager.
void PointAt(wxWindow* window)
{
    wxUIActionSimulator sim;
    sim.MouseMove(window->GetScreenRect().GetPosition() + window->GetSize() / 2);
    testutil::Settle();
}

} // namespace

TEST(SingleComboboxDialog, StartsWithTheDefaultElseTheFirstChoice)
{
    struct Case
    {
        wxArrayString choices;
        const char* defaultValue;
        const char* shown;
    };
    // A default that is not among the choices is kept as it is; only an empty one falls back to
    // the first choice, and with no choices the value stays empty.
    const Case cases[] = {
        {kFolders, "Family", "Family"},
        {kFolders, "Elsewhere", "Elsewhere"},
        {kFolders, "", "Holiday"},
        {wxArrayString(), "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.defaultValue);
        SingleComboboxDialog dialog(nullptr, "Import", c.choices, "Where to?", c.defaultValue);
        EXPECT_EQ(dialog.GetValue(), c.shown);
        // "Elsewhere" is shown but not added to the list, which still has three entries.
        EXPECT_EQ(dialog.m_comboBox->GetCount(), c.choices.size());
        EXPECT_FALSE(dialog.m_comboBox->HasFlag(wxCB_READONLY));
    }
}

TEST(SingleComboboxDialog, ATypedValueWithEnterAChosenOneWithOk)
{
    {
        SingleComboboxDialog dialog(nullptr, "Import", kFolders, "Where to?", "");
        const int result = RunModal(dialog, [&] {
            dialog.m_comboBox->SetFocus();
            // The box starts with "Holiday"; selecting it all makes the typed text replace it
            // instead of joining it.
            dialog.m_comboBox->SelectAll();
            PointAt(dialog.m_comboBox);
            wxUIActionSimulator sim;
            sim.Text("Pets");
            sim.Char(WXK_RETURN);
        });
        EXPECT_EQ(result, wxID_OK);
        EXPECT_EQ(dialog.GetValue(), "Pets");
    }
    {
        SingleComboboxDialog dialog(nullptr, "Import", kFolders, "Where to?", "");
        const int result = RunModal(dialog, [&] {
            // Set from code, so this half tests that OK takes over the selected entry, not the
            // opening of the list.
            dialog.m_comboBox->SetSelection(2);
            testutil::ClickCentre(dialog.FindWindow(wxID_OK));
        });
        EXPECT_EQ(result, wxID_OK);
        EXPECT_EQ(dialog.GetValue(), "Garden");
    }
}

TEST(SingleComboboxDialog, EscapeAndCancelChooseNothing)
{
    {
        // Each dialog lives in its own block, so the first is gone before the second is shown.
        SingleComboboxDialog dialog(nullptr, "Import", kFolders, "Where to?", "");
        const int result = RunModal(dialog, [&] {
            dialog.m_comboBox->SetFocus();
            PointAt(dialog.m_comboBox);
            wxUIActionSimulator().Char(WXK_ESCAPE);
        });
        EXPECT_EQ(result, wxID_CANCEL);
    }
    {
        SingleComboboxDialog dialog(nullptr, "Import", kFolders, "Where to?", "");
        EXPECT_EQ(RunModal(dialog, [&] { testutil::ClickCentre(dialog.FindWindow(wxID_CANCEL)); }), wxID_CANCEL);
    }
}

TEST(SingleComboboxDialog, ALongMessageWrapsAndTheDialogGrows)
{
    SingleComboboxDialog shortOne(nullptr, "Import", kFolders, "Where to?", "");
    wxString longText;
    // Thirty words make 200 characters without a line break, so any "\n" in the displayed text
    // comes from wrapping.
    for (int i = 0; i < 30; ++i)
        longText << "word" << i << ' ';
    SingleComboboxDialog longOne(nullptr, "Import", kFolders, longText, "");
    qxStaticText* message = nullptr;
    // The controls are children of the dialog's first child, not of the dialog itself.
    for (wxWindow* w : longOne.GetChildren()[0]->GetChildren())
        if (auto* text = dynamic_cast<qxStaticText*>(w))
            message = text;
    ASSERT_NE(message, nullptr);
    // More than one break means at least three lines.
    EXPECT_GT(message->GetDisplayText().Freq('\n'), 1u);
    // Neither dialog is shown, so the size must already be fitted when the constructor returns.
    EXPECT_GT(longOne.GetSize().y, shortOne.GetSize().y);
    // The minimum equals the fitted size, so the dialog cannot be made smaller than its wrapped
    // message needs.
    EXPECT_EQ(longOne.GetMinSize(), longOne.GetSize());
}
