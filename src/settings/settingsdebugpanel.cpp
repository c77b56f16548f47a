/*
 * Shows a copy of the in-memory debug log and lets the user save it to a file or upload it. An
 * upload runs on a SendThread, which gets its own copy of the text and reports back with a queued
 * thread event that OnSent handles on the GUI thread. Page and thread share a DebugSendTarget
 * through shared_ptr: the thread may outlive the page, and the cleared handler then tells it to
 * report to nobody. m_sending spans the time from Send to OnSent and keeps a second upload from
 * starting.
 */
#include "settings/settingsdebugpanel.h"

#include <atomic>
#include <memory>
#include <mutex>

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/textctrl.h>

#include "app/addresses.h"
#include "app/app.h"
#include "app/autoupdate.h"
#include "app/debuglog.h"
#include "app/httpdownload.h"
#include "app/notice.h"
#include "app/texts.h"
#include "app/threads.h"
#include "platform/files.h"
#include "platform/process.h"

namespace {

constexpr int kSentEventId = 1;
// Atomic because the GUI thread may set them while a worker reads them; both are in seconds.
std::atomic<long> gConnectSeconds{15};
std::atomic<long> gStallSeconds{30};

// Starts empty, which Save takes as the sign to show the real file dialog.
settingsDebugPanel::SaveTargetChooser& SaveTargetChooserSlot()
{
    static settingsDebugPanel::SaveTargetChooser chooser;
    return chooser;
}

} // namespace

// Where a finished upload reports; cleared when the page goes, so that nothing reaches it then.
struct DebugSendTarget
{
    // Guards handler, and is held across both the test and the queuing so that the page cannot go
    // in between.
    std::mutex mutex;
    wxEvtHandler* handler = nullptr;
};

// The upload on a worker, so that a slow or silent server never holds up the window.
class SendThread : public ManagedThread
{
public:
    SendThread(std::shared_ptr<DebugSendTarget> target, const wxString& url, const wxString& caFile, std::string body)
        : ManagedThread("DebugSendThread"), m_target(std::move(target)), m_url(url), m_caFile(caFile),
          m_body(std::move(body))
    {
    }

protected:
    ExitCode Entry() override
    {
        HttpDownload upload;
        // Set up before Upload, as are the limits below. The timeouts are read when the thread
        // runs, not when it is created, so a change made in between still counts.
        upload.RequireHttps(m_caFile);
        upload.SetTimeouts(gConnectSeconds, gStallSeconds);
        upload.SetMaxBufferSize(64 * 1024);
        wxMemoryBuffer reply;
        // Runs without the lock: the page's destructor takes the same mutex and would otherwise
        // wait for the network.
        const bool ok = upload.Upload(m_url, m_body, "application/x-www-form-urlencoded", reply);
        if (!ok)
            DLOG("settingsDebugPanel: the log was not sent: %s", upload.GetErrorText());
        std::lock_guard<std::mutex> lock(m_target->mutex);
        if (m_target->handler)
        {
            auto* event = new wxThreadEvent(wxEVT_THREAD, kSentEventId);
            event->SetInt(ok ? 1 : 0);
            // wxQueueEvent takes ownership of the event and may be called from a worker; the
            // handler itself runs later in the GUI thread's event loop.
            wxQueueEvent(m_target->handler, event);
        }
        return nullptr;
    }

private:
    std::shared_ptr<DebugSendTarget> m_target;
    wxString m_url, m_caFile;
    std::string m_body;
};

std::string DebugUploadBody(const wxString& text)
{
    // Only the text is encoded; "msg=" stays outside so that its equals sign still separates name
    // and value of the form field.
    return std::string(("msg=" + UrlEncode(text)).ToAscii());
}

settingsDebugPanel::SaveTargetChooser settingsDebugPanel::SetSaveTargetChooser(SaveTargetChooser chooser)
{
    // The previous chooser goes back to the caller, who can restore it later. Passing an empty one
    // returns Save to the file dialog.
    SaveTargetChooser old = std::move(SaveTargetChooserSlot());
    SaveTargetChooserSlot() = std::move(chooser);
    return old;
}

void settingsDebugPanel::SetSendTimeouts(long connectSeconds, long stallSeconds)
{
    gConnectSeconds = connectSeconds;
    gStallSeconds = stallSeconds;
}

wxBEGIN_EVENT_TABLE(settingsDebugPanel, wxPanel)
    EVT_BUTTON(wxID_ANY, settingsDebugPanel::OnButton)
    EVT_THREAD(kSentEventId, settingsDebugPanel::OnSent)
wxEND_EVENT_TABLE()

settingsDebugPanel::settingsDebugPanel(wxWindow* book)
    : wxPanel(book, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel")
{
    // Must exist before Send hands it to a thread and before the destructor locks it.
    m_target = std::make_shared<DebugSendTarget>();
    m_target->handler = this;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_log = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                           wxTE_MULTILINE | wxTE_READONLY, wxDefaultValidator, "text");
    sizer->Add(m_log, 1, wxEXPAND | wxALL, 4);
    sizer->Add(new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL, "staticLine"), 0,
               wxEXPAND | wxLEFT | wxRIGHT, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, ID_OPEN_DATA_FOLDER, TextOf("SD_OPENUSERDIR")), 0, wxALL, 5);
    buttons->Add(new wxButton(this, ID_SEND, TextOf("SD_SERVER")), 0, wxALL, 5);
    buttons->Add(new wxButton(this, ID_SAVE, TextOf("SD_SAVE")), 0, wxALL, 5);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 5);
    SetSizer(sizer);
    RefreshLog();
}

settingsDebugPanel::~settingsDebugPanel()
{
    // Either the worker has queued its event before this lock is gained, and wx drops it with the
    // dying handler, or it finds null afterwards and queues nothing.
    std::lock_guard<std::mutex> lock(m_target->mutex);
    m_target->handler = nullptr;
}

void settingsDebugPanel::RefreshLog()
{
    // The field holds a snapshot: lines logged later appear only after another call. Without a log
    // it is emptied.
    m_log->ChangeValue(gDebugLog ? gDebugLog->GetMemoryCopy() : wxString());
}

void settingsDebugPanel::OnButton(wxCommandEvent& event)
{
    DLOG("settingsDebugPanel::OnButton: %d", event.GetId());
    switch (event.GetId())
    {
    case ID_SAVE: Save(); break;
    case ID_SEND: Send(); break;
    case ID_OPEN_DATA_FOLDER:
        if (!platform::OpenWithDefaultProgram(wxGetApp().m_dataDir))
            ShowNotice(TextOf("SD_OPEN_FAILED"), wxGetApp().GetDisplayName(), wxOK | wxICON_WARNING, this);
        break;
    default: break;
    }
}

void settingsDebugPanel::Save()
{
    wxString path;
    if (SaveTargetChooserSlot())
        path = SaveTargetChooserSlot()(this);
    else
    {
        wxFileDialog dialog(wxGetTopLevelParent(this), TextOf("SD_SAVE"), wxString(), "Lumora-debug.txt", "*.txt",
                            wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition, wxDefaultSize, "filedlg");
        if (dialog.ShowModal() == wxID_OK)
            path = dialog.GetPath();
    }
    // Cancelling the dialog leaves path empty, so nothing is written and no message shows.
    if (path.empty())
        return;
    // Saves what the page shows, which may be older than the log in memory.
    const wxString text = m_log->GetValue();
    // The buffer must live until ReplaceFile returns. Its length counts bytes, not characters: "ä"
    // is one character but two bytes in UTF-8.
    const wxScopedCharBuffer bytes = text.utf8_str();
    // The log holds parts of e-mails: readable by the user only.
    if (!platform::ReplaceFile(path, bytes.data(), bytes.length(), 0600))
        ShowNotice(wxString::Format(TextOf("SD_SAVE_FAILED"), path), wxGetApp().GetDisplayName(),
                   wxOK | wxICON_ERROR, this);
}

void settingsDebugPanel::Send()
{
    // A plain flag is enough, as Send and OnSent both run on the GUI thread.
    if (m_sending)
        return;
    lumoraApp& app = wxGetApp();
    const UpdateServer server = app.GetUpdateServer();
    if (!AskYesNo(wxString::Format(TextOf("SD_SEND_QUESTION"), server.host.empty() ? wxString("-") : server.host),
                  app.GetDisplayName(), gQuestionIcon, this))
        return;
    if (server.host.empty())
    {
        ShowNotice(TextOf("SD_SEND_FAILED"), app.GetDisplayName(), wxOK | wxICON_WARNING, this);
        return;
    }
    m_sending = true;
    // The control's text is read here, on the GUI thread, because a worker must not touch wx
    // windows.
    auto* thread = new SendThread(m_target, "https://" + server.host + "/php/debuginfo.php", server.caFile,
                                  DebugUploadBody(m_log->GetValue()));
    if (!thread->Start())
    {
        // A thread that did not start sends no event, so OnSent will not clear the flag; left set,
        // it would block further uploads from this page.
        m_sending = false;
        ShowNotice(TextOf("SD_SEND_FAILED"), app.GetDisplayName(), wxOK | wxICON_WARNING, this);
    }
}

void settingsDebugPanel::OnSent(wxThreadEvent& event)
{
    // Cleared for success and failure alike, so the user can try again.
    m_sending = false;
    lumoraApp& app = wxGetApp();
    // The value is the 1 or 0 that SendThread::Entry put in from Upload's result.
    if (event.GetInt())
        app.ShowBalloonTip(TextOf("SF_DEBUG"), TextOf("SD_DATA_SENT"), FindWindow(ID_SEND));
    else
        ShowNotice(TextOf("SD_SEND_FAILED"), app.GetDisplayName(), wxOK | wxICON_WARNING, this);
}
