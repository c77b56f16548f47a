// The program's Yes/No question in the real box, answered as the user answers it: only Yes is
// Yes, whatever the buttons are called, and the check box under it is read back either way.
#include <gtest/gtest.h>

#include <functional>

#include <wx/checkbox.h>

#include "app/notice.h"
#include "support/dialoganswer.h"

namespace {

wxCheckBox* CheckBoxOf(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren())
    {
        if (auto* box = dynamic_cast<wxCheckBox*>(child))
            return box;
        if (wxCheckBox* box = CheckBoxOf(child))
            return box;
    }
    return nullptr;
}

} // namespace

TEST(YesNoQuestion, OnlyYesIsYesAndTheCheckBoxIsReadBack)
{
    const struct
    {
        const char* what;
        std::function<void(wxDialog*)> act;
        bool yes;
    } answers[] = {{"Escape", testutil::PressEscapeIn, false},
                   {"its close box", [](wxDialog* dialog) { dialog->Close(); }, false},
                   {"No", testutil::ClickButton(wxID_NO), false},
                   {"Yes", testutil::ClickButton(wxID_YES), true}};
    const struct
    {
        const char* what;
        wxString yesLabel, noLabel;
        long style;
    } questions[] = {{"Yes and No", {}, {}, wxICON_INFORMATION},
                     // The attachment warning's: No is called Cancel and is the default button.
                     {"Open and Cancel", "Open", "Cancel", wxICON_EXCLAMATION | wxNO_DEFAULT}};
    for (const auto& question : questions)
        for (bool tick : {false, true})
            for (const auto& answer : answers)
            {
                SCOPED_TRACE(testing::Message() << question.what << ", " << answer.what << (tick ? ", ticked" : ""));
                testutil::OnScreenAnswer box([&](wxDialog* dialog) {
                    if (tick)
                    {
                        wxCheckBox* check = CheckBoxOf(dialog);
                        ASSERT_NE(check, nullptr);
                        testutil::ClickCentre(check);
                        EXPECT_TRUE(testutil::RunEventsUntil([&] { return check->GetValue(); }));
                    }
                    answer.act(dialog);
                });
                const YesNoAnswer got = AskYesNo({"A new version is ready. Install it now?", "Attention",
                                                  question.style, nullptr, question.yesLabel, question.noLabel,
                                                  "Do not ask again"});
                EXPECT_EQ(box.shown, 1);
                EXPECT_EQ(box.leftOpen, 0);
                EXPECT_EQ(got.yes, answer.yes);
                EXPECT_EQ(got.checked, tick);
            }
}
