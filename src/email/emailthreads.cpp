/*
 * Holds what the mail threads share: progress reporting, the gate that lets one mail job run at a
 * time, and the POP3 settings snapshot. A worker writes numbers and text into its status record,
 * numbers as atomics and the text under a mutex, while the GUI reads them. Snapshots are taken
 * before a run and their wxStrings cloned, so that no string buffer is shared between threads.
 * News for a window travels the other way, as a call queued to the GUI thread.
 */
#include "email/emailthreads.h"

#include <algorithm>
#include <chrono>

#include <wx/app.h>
#include <wx/window.h>

#include "app/app.h"
#include "app/svmanager.h"
#include "app/texts.h"
#include "app/threads.h"
#include "data/db.h"
#include "data/mailtables.h"

void EmailThreadStatus::SetText(const wxString& text)
{
    std::lock_guard<std::mutex> lock(m_textMutex);
    // Cloned under the lock on the way in and again on the way out, so neither side ever holds the
    // buffer the other one uses.
    m_text = text.Clone();
}

wxString EmailThreadStatus::GetText() const
{
    std::lock_guard<std::mutex> lock(m_textMutex);
    return m_text.Clone();
}

void EmailThreadStatus::RecomputePercent()
{
    const int t = total.load();
    // Counts finished items only and rounds down: current 3 of total 8 gives 37. The initial total
    // of -1 gives 0.
    percent.store(t < 1 ? 0 : static_cast<int>(current.load() * (100.0 / t)));
}

bool EmailThreadProgress::PercentDone(int kitPercent)
{
    // The share of the item in work, within the whole run.
    const int t = m_status->total.load();
    // With total 4, current 1 and the kit at 50, the percent is (100 + 50) / 4 = 37. Without a
    // total the percent is left alone.
    if (t > 0)
        m_status->percent.store(static_cast<int>((m_status->current.load() * 100.0 + kitPercent) / t));
    return m_thread && m_thread->TestDestroy();
}

void EmailThreadProgress::SetText(const wxString& text)
{
    m_status->SetText(text);
    // Puts the percent back to the start of the current item, dropping the kit's last partial
    // share.
    m_status->RecomputePercent();
}

MailJobGate& MailJobGate::Get()
{
    static MailJobGate gate;
    return gate;
}

bool MailJobGate::Enter(ManagedThread* thread)
{
    // Waits in steps of 100 ms so that a stop request is noticed between them; a null thread waits
    // until the gate is free. After false the mutex is not held and Leave must not be called.
    while (!m_mutex.try_lock_for(std::chrono::milliseconds(100)))
        if (thread && thread->TestDestroy())
            return false;
    m_busy.store(true, std::memory_order_release);
    return true;
}

void MailJobGate::Leave()
{
    // Cleared while the mutex is still held. After the unlock it could wipe out the busy flag the
    // next job has just set.
    m_busy.store(false, std::memory_order_release);
    m_mutex.unlock();
}

int ParseMailPort(const wxString& text, int fallback)
{
    long port = 0;
    size_t digits = 0;
    for (wxUniChar c : text)
    {
        if (c < '0' || c > '9')
            break;
        // The cap keeps a long row of digits from overflowing and stays above 65535, so such a
        // text is still refused. "587 tls" gives 587; " 587" begins with no digit and gives the
        // fallback, as does "0".
        port = std::min<long>(port * 10 + (c - '0'), 100000);
        ++digits;
    }
    return digits == 0 || port < 1 || port > 65535 ? fallback : static_cast<int>(port);
}

Pop3Snapshot TakePop3Snapshot(const wxString& progressTextKey)
{
    lumoraApp& app = wxGetApp();
    Pop3Snapshot s;
    const wxString host = app.GetString(SETTING_EMAIL_POP3SERVER);
    const wxString login = app.GetString(SETTING_EMAIL_POP3_LOGIN);
    s.account.host = std::string(host.Strip(wxString::both).utf8_str());
    s.account.user = std::string(login.utf8_str());
    wxString password;
    if (app.GetPop3Password(password))
        s.account.password = std::string(password.utf8_str());
    s.account.port = ParsePop3Port(app.GetString(SETTING_EMAIL_POP3PORT));
    s.account.implicitTls = app.GetBool(SETTING_EMAIL_POP3SSL);
    s.account.startTls = app.GetBool(SETTING_EMAIL_POP3STARTTLS);
    if (app.UseProxyForEmail())
        s.account.proxy = std::string(app.GetProxyString().utf8_str());
    // Uses the stripped host like the account above, so stray blanks in the setting do not make a
    // different account id.
    s.accountId = EmailAccountId(host.Strip(wxString::both), login);
    s.deleteOnServer = app.GetBool(SETTING_EMAIL_DELETEMAIL);
    s.progressText = TextOf(progressTextKey);
    if (gDB)
        s.spoolDir = gDB->GetTempRoot();
    return s;
}

EmailStatusThread::EmailStatusThread(const wxString& threadName, EmailThreadStatus* status,
                                     const wxString& windowName)
    : ManagedThread(threadName), m_status(status ? status : new EmailThreadStatus), m_ownsStatus(status == nullptr),
      m_windowName(windowName.Clone())
{
    m_status->RecomputePercent();
}

EmailStatusThread::~EmailStatusThread()
{
    // A record handed in by the caller stays the caller's and may outlive the thread.
    if (m_ownsStatus)
        delete m_status;
}

EmailMailThread::EmailMailThread(const wxString& threadName, EmailThreadStatus* status, const wxString& windowName,
                                 const Pop3Snapshot& snapshot)
    : EmailStatusThread(threadName, status, windowName), m_snapshot(snapshot)
{
    // Texts of their own: wxString shares its buffer between copies, and the GUI thread keeps its.
    m_snapshot.progressText = snapshot.progressText.Clone();
    m_snapshot.spoolDir = snapshot.spoolDir.Clone();
}

void PostEmailStatus(const wxString& windowName, wxEventType type, int state, long extra)
{
    if (windowName.empty() || !wxTheApp)
        return;
    const wxString name = windowName.Clone();
    wxTheApp->CallAfter([name, type, state, extra] {
        wxWindow* window = wxWindow::FindWindowByName(name);
        if (!window)
            return;
        wxCommandEvent event(type);
        event.SetInt(state);
        event.SetExtraLong(extra);
        window->GetEventHandler()->ProcessEvent(event);
    });
}
