#pragma once
// The Email module screen, as far as the main window and the start-up use it.
#include <map>
#include "ui/placeholderpanel.h"

class MainWindowAccess;

class emailPanel : public PlaceholderPanel
{
public:
    emailPanel(MainWindowAccess* owner, wxWindow* parent);
    void ReceiveAtStartup();
    bool Compose(const wxString& receiver, const wxString& subject, const wxString& body,
                 const wxString& attachment, int replyId, int forwardId);
    bool ComposeFromFields(const std::map<wxString, wxString>& fields, int replyId, int forwardId);

private:
    MainWindowAccess* m_owner;
};

// Balloon over window announcing count new mails; nothing for a null window or count < 1.
void ShowNewMailNotice(wxWindow* window, int count);
