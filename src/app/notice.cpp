#include "app/notice.h"

#include <wx/msgdlg.h>

static NoticeHandler& Handler()
{
    static NoticeHandler handler;
    return handler;
}

int ShowNotice(const wxString& message, const wxString& caption, long style, wxWindow* parent)
{
    if (Handler())
        return Handler()(message, caption, style, parent);
    return wxMessageBox(message, caption, style, parent);
}

NoticeHandler SetNoticeHandler(NoticeHandler handler)
{
    NoticeHandler old = Handler();
    Handler() = std::move(handler);
    return old;
}
