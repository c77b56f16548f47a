#include "app/notice.h"

#include <wx/msgdlg.h>
#include <wx/richmsgdlg.h>

#include "platform/windowfront.h"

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

namespace {

// Centred on the main window as it stands once the question shows and whenever the window
// changes: a question at the start came centred on the smaller window the manager had yet to
// place. The toolkit makes the window only as the question shows.
class CentredQuestion : public wxRichMessageDialog
{
public:
    using wxRichMessageDialog::wxRichMessageDialog;

protected:
    void AddMessageDialogCheckBox(wxSizer* sizer) override
    {
        wxRichMessageDialog::AddMessageDialogCheckBox(sizer);
        platform::CentreOnAreaWhenMapped(this);
    }
};

} // namespace

YesNoAnswer AskYesNo(const YesNoQuestion& q)
{
    const long style = (q.style & ~(wxCANCEL | wxOK)) | wxYES_NO;
    if (q.checkLabel.empty() && q.yesLabel.empty() && !q.font)
        return {ShowNotice(q.message, q.caption, style, q.parent) == wxYES, false};
    CentredQuestion dialog(q.parent, q.message, q.caption, style);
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
