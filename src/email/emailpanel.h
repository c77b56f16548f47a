#pragma once
// The Email module screen, as far as the main window and the start-up use it.
#include <map>
#include "ui/placeholderpanel.h"

class MainWindowAccess;

// Whether the account is complete: address, POP3 login, password and server, SMTP login,
// password and server, checked in this order. A password store that cannot be read counts as
// empty. When something is missing and ask is true, the user is told and the settings window
// opens on its e-mail page.
bool CheckEmailSettings(MainWindowAccess* owner, bool ask);

class emailPanel : public PlaceholderPanel
{
public:
    emailPanel(MainWindowAccess* owner, wxWindow* parent);
    void ReceiveAtStartup();
    bool Compose(const wxString& receiver, const wxString& subject, const wxString& body,
                 const wxString& attachment, int replyId, int forwardId);
    bool ComposeFromFields(const std::map<wxString, wxString>& fields, int replyId, int forwardId);
    // See CheckEmailSettings.
    bool CheckSettings(bool ask) { return CheckEmailSettings(m_owner, ask); }

private:
    MainWindowAccess* m_owner;
};

// Balloon over window announcing count new mails; nothing for a null window or count < 1.
void ShowNewMailNotice(wxWindow* window, int count);
