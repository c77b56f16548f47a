#pragma once
// One stored e-mail beside the Email screen's list (view mode): its header with the buttons for
// the next newer (7099) and older (7100) e-mail, which the screen handles, and its text.
// Showing an e-mail marks it read. The HTML page, the attachment pages and edit mode are not
// built yet: the panel shows the plain text (or the HTML turned into text).
#include <wx/panel.h>

class qxStaticText;
class wxTextCtrl;

class EmailEditViewPanel : public wxPanel
{
public:
    enum { ID_NEWER = 7099, ID_OLDER = 7100 };

    EmailEditViewPanel(wxWindow* parent, int editMode, int fontSize);

    // Shows the e-mail with this row id; -1 empties the panel. The same id again does nothing.
    void SetEmailId(int id);
    int GetEmailId() const { return m_emailId; }
    // 0x80: attachments offer an open button; 0x100: also a save button. With redisplay the
    // e-mail is shown again.
    void SetViewFlags(int flags, bool redisplay);
    int GetViewFlags() const { return m_viewFlags; }
    // Prints the shown e-mail; false while printing is not available.
    bool Print();

    wxString GetShownSubject() const;
    wxString GetShownText() const;

private:
    void ShowEmail();
    void Clear();

    int m_editMode;
    int m_fontSize;
    int m_emailId = -1;
    int m_viewFlags = 128;
    qxStaticText* m_senderLabel = nullptr;
    qxStaticText* m_receiverLabel = nullptr;
    qxStaticText* m_subjectLabel = nullptr;
    wxTextCtrl* m_bodyText = nullptr;
};
