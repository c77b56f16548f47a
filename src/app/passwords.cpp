/*
 * Keeps the mail passwords in the platform's credential store and moves older ones into it. Reads
 * and writes go through ReadCredential and WriteCredential, which build the target name, convert
 * to and from UTF-8 and log a failure. PasswordMoveThread writes the ini password first and only
 * then fills gaps from the stored older one, so the ini value wins when both exist. An old copy is
 * given up only after the new ones are in place, which lets an interrupted or refused move be
 * tried again. The application's getters and setters at the end just add the product code.
 */
#include "app/passwords.h"

#include <chrono>
#include <future>
#include <memory>

#include <wx/app.h>
#include <wx/confbase.h>
#include <wx/icon.h>

#include "app/app.h"
#include "app/debuglog.h"
#include "app/notice.h"
#include "app/texts.h"
#include "app/threads.h"
#include "platform/credentials.h"

namespace {

const char kPop3[] = "email_pop3_password";
const char kSmtp[] = "email_smtp_password";
const char kOld[] = "email_password";

std::string Utf8(const wxString& text)
{
    // Copied with its length, so a NUL inside the text does not cut it short.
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
    // Cleared before the store is asked, so a failing path cannot leave the caller with an earlier
    // value.
    password.clear();
    platform::CredentialStore& store = platform::GetCredentialStore();
    std::string secret;
    switch (store.Read(Utf8(MakeCredentialTarget(prefix, name)), secret))
    {
    case platform::CredentialRead::Found:
        password = wxString::FromUTF8(secret.data(), secret.size());
        // FromUTF8 yields an empty string for invalid bytes; comparing with the raw secret tells
        // that failure from a password stored empty.
        if (password.empty() && !secret.empty())
        {
            DLOG("ReadCredential: %s is not valid UTF-8", name);
            return false;
        }
        return true;
    // A missing entry counts as a successful read: ReadMailPassword and MoveStoredOldPassword go
    // on to the older password only after true with an empty result.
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

namespace {

// Both names take the older password; SMTP is not asked once POP3 was refused.
bool StoreIniPassword(const wxString& code, const wxString& password)
{
    // When POP3 is stored but SMTP is refused the result is false, so the ini copy stays and a
    // later attempt writes both names again.
    return WriteCredential(code, kPop3, password) && WriteCredential(code, kSmtp, password);
}

} // namespace

bool MoveIniPassword(wxConfigBase* config, const wxString& code)
{
    bool iniChanged = false;
    const wxString inIni = config ? config->Read("/email_password", wxString()) : wxString();
    if (!inIni.empty())
    {
        if (StoreIniPassword(code, inIni))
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
        // Stays true only if both names could be read and any needed write succeeded. The write
        // stands before "&& done", so SMTP is still tried after POP3 failed. With POP3 already set
        // and SMTP empty, only SMTP receives the old password.
        bool done = true;
        for (const char* name : {kPop3, kSmtp})
        {
            wxString current;
            // An unreadable entry is not treated as empty, since writing then could replace a
            // password that is there but could not be seen.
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

namespace {

// Works on copies of the password and code taken at construction. It hands the result back through
// CallAfter, so the callback never runs on this thread.
class PasswordMoveThread : public ManagedThread
{
public:
    PasswordMoveThread(const wxString& password, const wxString& code,
                       std::function<void(const wxString& moved)> stored)
        : ManagedThread("PasswordMoveThread"), m_password(password), m_code(code), m_stored(std::move(stored))
    {
    }

protected:
    ExitCode Entry() override
    {
        std::string why;
        const platform::CredentialStoreState state = platform::GetCredentialStore().GetState(&why);
        if (state != platform::CredentialStoreState::Ready)
            DLOG("PasswordMoveThread: the password store is not ready: %s", wxString::FromUTF8(why.c_str()));
        bool moved = false;
        // Without a store there is nothing to write to, so the user is not bothered with a notice
        // either.
        if (!m_password.empty() && state != platform::CredentialStoreState::Absent)
        {
            if (state == platform::CredentialStoreState::NeedsPrompt && !TellWhatThePromptIsFor())
                return nullptr; // the program ends
            moved = StoreIniPassword(m_code, m_password);
            if (!moved)
                DLOG("PasswordMoveThread: the password store refused the password; it stays in the ini file");
        }
        // The stored older password is housekeeping: never worth a prompt of its own.
        if (moved || state == platform::CredentialStoreState::Ready)
            MoveStoredOldPassword(m_code);
        // The console application's instance: a unit test has no GUI application object.
        if (wxAppConsole* app = wxAppConsole::GetInstance(); moved && app)
            app->CallAfter([stored = m_stored, password = m_password] { stored(password); });
        return nullptr;
    }

private:
    // The notice on the GUI thread; the prompt comes only once it was read. False when the
    // thread is to stop meanwhile.
    bool TellWhatThePromptIsFor()
    {
        wxAppConsole* app = wxAppConsole::GetInstance();
        if (!app)
            return false;
        // Shared between this thread and the queued call: the wait below may be given up while the
        // notice is still open, and set_value must then still find a living promise.
        auto read = std::make_shared<std::promise<void>>();
        std::future<void> done = read->get_future();
        app->CallAfter([read] {
            ShowNotice(TextOf("EMAIL_PASSWORD_MOVE_NOTICE"), TextOf("APPNAME"), wxOK | wxICON_INFORMATION);
            read->set_value();
        });
        // Waits in steps of 50 ms rather than without limit, so a request to stop is noticed while
        // the user leaves the notice open.
        while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
            if (TestDestroy())
                return false;
        // Asked once more, because the stop may have been requested just as the notice was closed.
        return !TestDestroy();
    }

    const wxString m_password, m_code;
    const std::function<void(const wxString& moved)> m_stored;
};

} // namespace

bool MoveOldPasswordsInBackground(const wxString& iniPassword, const wxString& code,
                                  std::function<void(const wxString& moved)> stored)
{
    return (new PasswordMoveThread(iniPassword, code, std::move(stored)))->Start();
}

bool ReadMailPassword(const wxString& code, bool smtp, wxString& password)
{
    // A failed read ends here without trying the older name; falling back would hide that the
    // store is unavailable.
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
