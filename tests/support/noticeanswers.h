#pragma once
// Collects the user notices (message boxes) instead of showing them: a yes/no question gets
// the answer the test sets, every other notice OK.
#include <vector>

#include <wx/defs.h>
#include <wx/string.h>

#include "app/notice.h"

namespace testutil {

class NoticeAnswers
{
public:
    NoticeAnswers()
    {
        m_old = SetNoticeHandler([this](const wxString& message, const wxString&, long style, wxWindow*) {
            messages.push_back(message);
            return static_cast<int>(style & wxYES_NO ? answer : wxOK);
        });
    }
    ~NoticeAnswers() { SetNoticeHandler(m_old); }
    NoticeAnswers(const NoticeAnswers&) = delete;
    NoticeAnswers& operator=(const NoticeAnswers&) = delete;

    std::vector<wxString> messages;
    int answer = wxYES;

private:
    NoticeHandler m_old;
};

} // namespace testutil
