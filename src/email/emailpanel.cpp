#include "email/emailpanel.h"

#include "app/app.h"
#include "app/texts.h"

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
