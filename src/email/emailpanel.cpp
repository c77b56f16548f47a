#include "email/emailpanel.h"

#include "app/app.h"
#include "app/notice.h"
#include "app/svmanager.h"
#include "app/texts.h"
#include "ui/mainwindow_access.h"

namespace {

// The page of the settings window that holds the account.
constexpr int kEmailSettingsPage = 2;

bool AccountComplete()
{
    lumoraApp& app = wxGetApp();
    wxString password;
    auto filled = [&](int id) { return !app.GetString(id).empty(); };
    auto pop3 = [&] { return app.GetPop3Password(password) && !password.empty(); };
    auto smtp = [&] { return app.GetSmtpPassword(password) && !password.empty(); };
    return filled(SETTING_EMAIL_ADDRESS) && filled(SETTING_EMAIL_POP3_LOGIN) && pop3() &&
           filled(SETTING_EMAIL_POP3SERVER) && filled(SETTING_EMAIL_SMTP_LOGIN) && smtp() &&
           filled(SETTING_EMAIL_SMTPSERVER);
}

} // namespace

bool CheckEmailSettings(MainWindowAccess* owner, bool ask)
{
    if (AccountComplete())
        return true;
    if (ask)
    {
        ShowNotice(TextOf("EMAIL_SETTINGS_INCOMPLETE"), wxGetApp().GetDisplayName(),
                   wxOK | wxICON_INFORMATION | wxSTAY_ON_TOP, owner ? owner->GetWindow() : nullptr);
        if (owner)
            owner->ShowSettings(true, kEmailSettingsPage);
    }
    return false;
}

emailPanel::emailPanel(MainWindowAccess* owner, wxWindow* parent)
    : PlaceholderPanel(parent, "Email"), m_owner(owner)
{
}

void emailPanel::ReceiveAtStartup() {}

bool emailPanel::Compose(const wxString&, const wxString&, const wxString&, const wxString&, int, int)
{
    return false;
}

bool emailPanel::ComposeFromFields(const std::map<wxString, wxString>& fields, int replyId, int forwardId)
{
    auto get = [&](const char* key) {
        auto it = fields.find(key);
        return it == fields.end() ? wxString() : it->second;
    };
    return Compose(get("receiver"), get("subject"), get("body_text"), get("attachment"), replyId, forwardId);
}

void ShowNewMailNotice(wxWindow* window, int count)
{
    if (!window || count < 1)
        return;
    wxGetApp().ShowBalloonTip(TextOf("EMAIL_RECEIVE_HEADER"), wxString::Format(TextOf("EMAIL_NEWMAIL_RECEIVED"), count),
                              window);
}
