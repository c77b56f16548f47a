#include "email/emailpanel.h"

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

void ShowNewMailNotice(wxWindow* window, int count) {}
