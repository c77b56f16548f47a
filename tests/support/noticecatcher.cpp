// The notice handler lives in src/app: tests of src/platform link none of it.
#include "support/testutil.h"

#include <wx/defs.h>

namespace testutil {

NoticeCatcher::NoticeCatcher()
{
    m_old = SetNoticeHandler([this](const wxString& message, const wxString&, long, wxWindow*) {
        messages.push_back(message);
        return static_cast<int>(wxOK);
    });
}

NoticeCatcher::~NoticeCatcher()
{
    SetNoticeHandler(m_old);
}

} // namespace testutil
