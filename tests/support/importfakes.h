#pragma once
// Answering the drive import in tests: the kinds and Continue in its dialog, the name question
// (through the toolkit's modal hook) and the progress window (through the progress factory).
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/modalhook.h>

#include "app/progressview.h"
#include "app/texts.h"
#include "media/fileimport.h"
#include "ui/bitmapbutton.h"
#include "ui/comboboxdialog.h"

namespace testutil {

// What the progress window was told; it "presses Cancel" when cancelAt says so.
struct ProgressLog
{
    std::vector<wxString> pulses;
    std::vector<std::pair<int, wxString>> updates;
    std::vector<int> ranges;
    int resumes = 0;
    std::function<bool(int value)> cancelAt; // value -1 for a pulse
};

class FakeProgress : public ProgressView
{
public:
    explicit FakeProgress(ProgressLog& log) : m_log(log) {}
    bool Update(int value, const wxString& message) override
    {
        m_log.updates.emplace_back(value, message);
        return !(m_log.cancelAt && m_log.cancelAt(value));
    }
    bool Pulse(const wxString& message) override
    {
        m_log.pulses.push_back(message);
        return !(m_log.cancelAt && m_log.cancelAt(-1));
    }
    void Resume() override { ++m_log.resumes; }
    void SetRange(int maximum) override { m_log.ranges.push_back(maximum); }

private:
    ProgressLog& m_log;
};

// Answers each name question with the next queued name (nullopt or none left: Cancel) and
// notes the names it offered.
class NameAnswers : public wxModalDialogHook
{
public:
    NameAnswers() { Register(); }
    std::deque<std::optional<wxString>> answers;
    std::vector<std::vector<wxString>> offered;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* question = dynamic_cast<SingleComboboxDialog*>(dialog);
        if (!question)
            return wxID_NONE;
        offered.emplace_back();
        for (unsigned i = 0; i < question->m_comboBox->GetCount(); ++i)
            offered.back().push_back(question->m_comboBox->GetString(i));
        std::optional<wxString> answer;
        if (!answers.empty())
        {
            answer = answers.front();
            answers.pop_front();
        }
        if (!answer)
            return wxID_CANCEL;
        question->m_comboBox->SetValue(*answer);
        return wxID_OK;
    }
};

// Clicks the kind buttons that differ from mask, sets the check box and presses Continue.
inline void ChooseKindsAndContinue(FileImportDialog& dialog, int mask, bool skipKnown)
{
    const std::pair<int, int> kinds[] = {{ID_IMPORT_PICTURES, IMPORT_PICTURES}, {ID_IMPORT_MUSIC, IMPORT_MUSIC},
                                         {ID_IMPORT_MOVIES, IMPORT_MOVIES},     {ID_IMPORT_OTHER, IMPORT_OTHER},
                                         {ID_IMPORT_ALL, IMPORT_ALL}};
    for (const auto& [id, bit] : kinds)
        if (auto* toggle = dynamic_cast<bitmapToggleButton*>(dialog.FindWindow(id));
            toggle && toggle->GetValue() != ((mask & bit) != 0))
            toggle->Press();
    dialog.GetSkipKnownBox()->SetValue(skipKnown);
    dialog.GetContinueButton()->SendClickEvent();
}

inline wxString ImportSummary(int scanned, int known, int copied)
{
    return wxString::Format(TextOf("FILE_IMPORT_SUMMARY"), scanned, known, copied);
}

} // namespace testutil
