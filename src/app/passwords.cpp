#include "app/passwords.h"

#include <wx/confbase.h>
#include <wx/icon.h>

#include "app/app.h"
#include "app/debuglog.h"
#include "app/notice.h"
#include "app/texts.h"
#include "platform/credentials.h"

namespace {

const char kPop3[] = "email_pop3_password";
const char kSmtp[] = "email_smtp_password";
const char kOld[] = "email_password";

std::string Utf8(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

} // namespace

wxString MakeCredentialTarget(const wxString& prefix, const wxString& name)
{
    return prefix + "/" + name;
}

bool ReadCredential(const wxString& prefix, const wxString& name, wxString& password)
{
    password.clear();
    platform::CredentialStore& store = platform::GetCredentialStore();
    std::string secret;
    switch (store.Read(Utf8(MakeCredentialTarget(prefix, name)), secret))
    {
    case platform::CredentialRead::Found:
        password = wxString::FromUTF8(secret.data(), secret.size());
        if (password.empty() && !secret.empty())
        {
            DLOG("ReadCredential: %s is not valid UTF-8", name);
            return false;
        }
        return true;
    case platform::CredentialRead::NotFound:
        return true;
    case platform::CredentialRead::Unavailable:
        break;
    }
    DLOG("ReadCredential: %s cannot be read: %s", name, wxString::FromUTF8(store.LastError().c_str()));
    return false;
}

bool WriteCredential(const wxString& prefix, const wxString& name, const wxString& password)
{
    platform::CredentialStore& store = platform::GetCredentialStore();
    if (store.Write(Utf8(MakeCredentialTarget(prefix, name)), Utf8(password)))
        return true;
    DLOG("WriteCredential: %s not stored: %s", name, wxString::FromUTF8(store.LastError().c_str()));
    return false;
}

bool MoveIniPassword(wxConfigBase* config, const wxString& code)
{
    bool iniChanged = false;
    const wxString inIni = config ? config->Read("/email_password", wxString()) : wxString();
    if (!inIni.empty())
    {
        const bool pop3 = WriteCredential(code, kPop3, inIni);
        const bool smtp = WriteCredential(code, kSmtp, inIni);
        if (pop3 && smtp)
        {
            config->DeleteEntry("/email_password", true);
            iniChanged = true;
        }
        else
        {
            DLOG("MoveIniPassword: the password store refused the password; it stays in the ini file for now");
        }
    }
    return iniChanged;
}

void MoveStoredOldPassword(const wxString& code)
{
    wxString old;
    if (ReadCredential(code, kOld, old) && !old.empty())
    {
        bool done = true;
        for (const char* name : {kPop3, kSmtp})
        {
            wxString current;
            if (!ReadCredential(code, name, current))
                done = false;
            else if (current.empty())
                done = WriteCredential(code, name, old) && done;
        }
        // Blanked only when both names hold a password of their own.
        if (done)
            WriteCredential(code, kOld, wxString());
    }
}

bool ReadMailPassword(const wxString& code, bool smtp, wxString& password)
{
    if (!ReadCredential(code, smtp ? kSmtp : kPop3, password))
        return false;
    if (!password.empty())
        return true;
    return ReadCredential(code, kOld, password);
}

void TellPasswordNotStored(wxWindow* parent)
{
    ShowNotice(TextOf("EMAIL_PASSWORD_NOT_STORED"), TextOf("APPNAME"), wxOK | wxICON_ERROR, parent);
}

bool lumoraApp::GetPop3Password(wxString& password) const
{
    return ReadMailPassword(GetProductCode(), false, password);
}

bool lumoraApp::GetSmtpPassword(wxString& password) const
{
    return ReadMailPassword(GetProductCode(), true, password);
}

bool lumoraApp::SetPop3Password(const wxString& password)
{
    return WriteCredential(GetProductCode(), kPop3, password);
}

bool lumoraApp::SetSmtpPassword(const wxString& password)
{
    return WriteCredential(GetProductCode(), kSmtp, password);
}
