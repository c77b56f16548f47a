#include "app/notice.h"

#include <wx/msgdlg.h>
#include <wx/richmsgdlg.h>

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

YesNoAnswer AskYesNo(const YesNoQuestion& q)
{
    const long style = (q.style & ~(wxCANCEL | wxOK)) | wxYES_NO;
    if (q.checkLabel.empty() && q.yesLabel.empty() && !q.font)
        return {ShowNotice(q.message, q.caption, style, q.parent) == wxYES, false};
    wxRichMessageDialog dialog(q.parent, q.message, q.caption, style);
    if (!q.yesLabel.empty())
        dialog.SetYesNoLabels(q.yesLabel, q.noLabel);
    if (!q.checkLabel.empty())
        dialog.ShowCheckBox(q.checkLabel, false);
    if (q.font)
        dialog.SetFont(*q.font);
    dialog.SetEscapeId(wxID_NO);
    const int result = dialog.ShowModal();
    return {result == wxID_YES, dialog.IsCheckBoxChecked()};
}

bool AskYesNo(const wxString& message, const wxString& caption, long style, wxWindow* parent)
{
    return AskYesNo(YesNoQuestion{message, caption, style, parent}).yes;
}
