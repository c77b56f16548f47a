#pragma once
// Answers the modal dialogs opened while it lives without showing them: answer gets each
// dialog (to fill it in) and gives the id ShowModal returns.
#include <functional>
#include <utility>

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/uiaction.h>

#include "support/guiutil.h"
#include "support/testutil.h"

namespace testutil {

class DialogAnswer : public wxModalDialogHook
{
public:
    explicit DialogAnswer(std::function<int(wxDialog*)> answer) : m_answer(std::move(answer)) { Register(); }
    ~DialogAnswer() override { Unregister(); }
    int shown = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        ++shown;
        return m_answer(dialog);
    }
    void Exit(wxDialog*) override {}

private:
    // A message box it lets through (wxID_NONE) is one the test closes on the screen.
    MessageBoxesOnScreen m_onScreen;
    std::function<int(wxDialog*)> m_answer;
};

// Answers each modal box in the real box on the screen, as the user does (a key or a click); a
// box the answer did not close is ended and counted.
class OnScreenAnswer : public wxModalDialogHook
{
public:
    explicit OnScreenAnswer(std::function<void(wxDialog*)> act) : m_act(std::move(act)) { Register(); }
    ~OnScreenAnswer() override { Unregister(); }
    int shown = 0;
    int leftOpen = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        // A message box passes here twice, from its own ShowModal and from the dialog's.
        if (dialog == m_current)
            return wxID_NONE;
        m_current = dialog;
        ++shown;
        dialog->CallAfter([this, dialog] {
            EXPECT_TRUE(WaitUntilShown(dialog));
            m_act(dialog);
            if (!RunEventsUntil([dialog] { return !dialog->IsModal(); }))
            {
                ++leftOpen;
                dialog->EndModal(wxID_CANCEL);
            }
        });
        return wxID_NONE; // shown for real
    }
    void Exit(wxDialog*) override { m_current = nullptr; }

private:
    MessageBoxesOnScreen m_onScreen;
    std::function<void(wxDialog*)> m_act;
    wxDialog* m_current = nullptr;
};

// The user's answers to a real box: Escape with the pointer over it, or a click on a button.
inline void PressEscapeIn(wxDialog* dialog)
{
    wxUIActionSimulator sim;
    sim.MouseMove(dialog->GetScreenRect().GetPosition() + dialog->GetSize() / 2);
    Settle();
    sim.Char(WXK_ESCAPE);
}
inline std::function<void(wxDialog*)> ClickButton(int id)
{
    return [id](wxDialog* dialog) {
        wxWindow* button = dialog->FindWindow(id);
        ASSERT_NE(button, nullptr) << id;
        ClickCentre(button);
    };
}

} // namespace testutil
