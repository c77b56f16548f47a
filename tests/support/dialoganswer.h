#pragma once
// Answers the modal dialogs opened while it lives without showing them: answer gets each
// dialog (to fill it in) and gives the id ShowModal returns.
#include <functional>
#include <utility>

#include <wx/dialog.h>
#include <wx/modalhook.h>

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
    std::function<int(wxDialog*)> m_answer;
};

} // namespace testutil
