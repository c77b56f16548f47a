/*
 * Finds out whether a newer program version exists, offers it, downloads its setup program and
 * starts that only with a matching signature. The background thread and the user's manual check
 * both go through lumoraApp::CheckForUpdate, which posts EVT_NEW_VERSION instead of acting itself,
 * so question and download run on the GUI thread in OnNewVersion. DownloadUpdate then fetches
 * setup and signature, verifies them, and leaves the path in m_setupFilePath before it requests
 * the restart. StartVerifiedSetup repeats the verification at the end.
 */
#include "app/autoupdate.h"

#include <sodium.h>

#include <algorithm>
#include <chrono>

#include <wx/busyinfo.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/progdlg.h>
#include <wx/utils.h>

#include "app/addresses.h"
#include "app/app.h"
#include "app/appevents.h"
#include "app/debuglog.h"
#include "app/httpdownload.h"
#include "app/notice.h"
#include "app/progressview.h"
#include "app/textconv.h"
#include "app/texts.h"
#include "platform/files.h"
#include "platform/random.h"
#include "platform/process.h"
#include "platform/systemlibrary.h"

const char* const kNoVersionOffered = "09090909";

namespace {

constexpr size_t kReplyLength = 10;
// Caps the transfer's buffer in QueryUpdateServer and again the text looked at in
// ParseUpdateReply, which takes a body from any caller.
constexpr size_t kMaxReplyRead = 1024;
// The reply is ten bytes: a server that keeps us waiting longer than this is not answering.
constexpr long kQueryConnectSeconds = 20, kQueryStallSeconds = 20;
constexpr long kDownloadConnectSeconds = 30, kDownloadStallSeconds = 30;

// libsodium, loaded with the first signature check.
struct Sodium
{
    // decltype takes the pointer types from the libsodium header without referring to the
    // functions themselves, so they can be looked up at run time.
    decltype(&sodium_init) init = nullptr;
    decltype(&crypto_sign_verify_detached) verifyDetached = nullptr;
    decltype(&sodium_hex2bin) hex2bin = nullptr;
};

// The library, set up; null when it cannot be loaded or set up.
const Sodium* SodiumReady()
{
    return platform::LoadFunctionTable<Sodium>("libsodium.so.23", [](void* library, Sodium& api) {
        // The chain stops at the first function not found, so init is called only once its pointer
        // is set. sodium_init gives 0 the first time, 1 when already set up and -1 on failure,
        // hence the test for 0 or more.
        return platform::FindFunction(library, "sodium_init", api.init) &&
               platform::FindFunction(library, "crypto_sign_verify_detached", api.verifyDetached) &&
               platform::FindFunction(library, "sodium_hex2bin", api.hex2bin) && api.init() >= 0;
    });
}

bool IsFinal(int status)
{
    // Any other status counts as still running, DOWNLOAD_NOT_STARTED included, so the polling loop
    // also waits for a thread that has not got going yet.
    return status == DOWNLOAD_DONE || status == DOWNLOAD_FAILED;
}

} // namespace

bool ParseUpdateReply(const std::string& body, wxString& version, bool& updatePackage)
{
    std::string text = body.substr(0, std::min(body.size(), kMaxReplyRead));
    // Without a zero byte find gives npos, and substr then keeps the whole text.
    text = text.substr(0, text.find('\0'));
    if (text.size() != kReplyLength)
        return false;
    // The fixed width of eight digits matters beyond this check: it makes the later comparison of
    // versions as texts agree with their order as numbers.
    for (size_t i = 0; i < 8; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    // The outputs are written only from here on, after the last check. "10203040-M" gives the
    // version 10203040 and an update package; "10203040-X" gives the same version without one;
    // "10203040" alone is refused for its length.
    version = wxString::FromAscii(text.substr(0, 8).c_str());
    updatePackage = text[9] == 'M';
    return true;
}

wxString UpdateBaseVersion(const wxString& lastKnown, const wxString& builtIn)
{
    if (lastKnown.empty())
        return builtIn;
    // With "10203050" last known and "10203040" built in, the base is "10203050". This is a
    // comparison of texts, so a code with fewer digits would sort wrongly: "9" counts as larger
    // than "10203040".
    return lastKnown.compare(builtIn) > 0 ? lastKnown : builtIn;
}

UpdateOffer EvaluateUpdateReply(const wxString& version, const wxString& base, bool portable)
{
    // Must come before the comparison: against a base of "01020304" the text "09090909" would
    // count as a newer version.
    if (version == kNoVersionOffered)
        return UpdateOffer::NoneSent;
    // A portable installation gets None even for a newer version, so it is never offered one,
    // though the check still counts as answered.
    if (version.compare(base) > 0 && !portable)
        return UpdateOffer::Newer;
    return UpdateOffer::None;
}

wxString UpdateSetupFileName(const wxString& exeName, bool updatePackage)
{
    return exeName + "-setup" + (updatePackage ? "-update" : "");
}

wxString UpdateQueryUrl(const UpdateServer& server, const wxString& installationId)
{
    // Only the identifier is escaped. The host goes in as it stands, so that a ":port" behind it
    // keeps its colon.
    return "https://" + server.host + "/autoupdate_lumora.php?mode=1&mc=1&sessionid=" + UrlEncode(installationId);
}

bool QueryUpdateServer(const UpdateServer& server, const wxString& installationId, wxString& version,
                       bool& updatePackage)
{
    if (server.host.empty())
        return false;
    HttpDownload download;
    download.RequireHttps(server.caFile);
    download.SetTimeouts(kQueryConnectSeconds, kQueryStallSeconds);
    download.SetMaxBufferSize(kMaxReplyRead);
    wxMemoryBuffer body;
    if (!download.DownloadToBuffer(UpdateQueryUrl(server, installationId), body, nullptr, nullptr, true))
        return false;
    // The length is passed along because the buffer is not a zero-terminated string; zero bytes
    // inside it are dealt with by ParseUpdateReply.
    return ParseUpdateReply(std::string(static_cast<const char*>(body.GetData()), body.GetDataLen()), version,
                            updatePackage);
}

bool VerifyUpdateSignature(const std::string& data, const std::string& signature, const wxString& publicKeyHex)
{
    const Sodium* sodium = SodiumReady();
    // The verify function is given no signature length and reads crypto_sign_BYTES bytes, so a
    // shorter text would be read past its end.
    if (!sodium || signature.size() != crypto_sign_BYTES)
        return false;
    const std::string hex(publicKeyHex.Strip(wxString::both).ToAscii());
    unsigned char key[crypto_sign_PUBLICKEYBYTES];
    size_t keyLength = 0;
    // The 32 key bytes need exactly 64 hex digits. With null for the characters to ignore, hex2bin
    // accepts no separators, and the length check makes sure that the whole key was filled before
    // it is used.
    if (hex.size() != 2 * sizeof key ||
        sodium->hex2bin(key, sizeof key, hex.c_str(), hex.size(), nullptr, &keyLength, nullptr) != 0 ||
        keyLength != sizeof key)
        return false;
    return sodium->verifyDetached(reinterpret_cast<const unsigned char*>(signature.data()),
                                  reinterpret_cast<const unsigned char*>(data.data()), data.size(), key) == 0;
}

bool VerifySetupFile(const wxString& path, const wxString& signaturePath, const wxString& publicKeyHex)
{
    const int64_t size = platform::RegularFileSize(path);
    // Tested before reading because the whole setup is taken into memory. The sign is checked
    // first, as a negative size would turn into a huge number in the cast.
    if (size < 0 || static_cast<uint64_t>(size) > kMaxSetupSize || platform::RegularFileSize(signaturePath) < 0)
        return false;
    std::string data, signature;
    bool exists = false;
    // A missing file is reported through exists, apart from the return value, so both have to be
    // looked at.
    if (!platform::ReadFileBytes(path, data, exists) || !exists)
        return false;
    if (!platform::ReadFileBytes(signaturePath, signature, exists) || !exists)
        return false;
    return VerifyUpdateSignature(data, signature, publicKeyHex);
}

wxString MakeInstallationId()
{
    // From the kernel, not libsodium: loading that library took every first start 3.5 ms.
    unsigned char bytes[16];
    // Without random bytes the result is empty, so uninitialised bytes never become an identifier.
    if (!platform::RandomBytes(bytes, sizeof bytes))
        return wxString();
    wxString id;
    // Two lower-case digits for each of the 16 bytes make the 32 that IsInstallationId expects;
    // the zero in the format keeps byte 10 as "0a" and not "a".
    for (unsigned char b : bytes)
        id += wxString::Format("%02x", b);
    return id;
}

bool IsInstallationId(const wxString& id)
{
    return IsLowerHexText(id, 32);
}

UpdateDownloadResult DownloadWithProgress(const wxString& url, const wxString& path, const wxString& caFile,
                                          ProgressView& view, const wxString& message, uint64_t maxBytes)
{
    // The worker holds pointers to these two locals, so once it has started this function must not
    // return before the thread is gone.
    std::atomic<int> status{DOWNLOAD_NOT_STARTED}, progress{0};
    auto* thread = new DownloadThread(path, url, &status, &progress, true);
    // The limits are set before Start, since the worker may need them as soon as it runs.
    thread->RequireHttps(caFile);
    thread->SetMaxBodySize(maxBytes);
    thread->SetTimeouts(kDownloadConnectSeconds, kDownloadStallSeconds);
    if (!thread->Start())
        return UpdateDownloadResult::Failed;
    bool cancelled = false;
    while (!IsFinal(status.load()))
    {
        // Below the maximum while running: a dialog that reached it would hide itself.
        const int percent = progress.load();
        // After a cancel the view is not asked again, so the thread is told to stop only once. At
        // 100 percent the bar stays at 99 while the text already says 100%.
        if (!cancelled && !view.Update(std::min(percent, 99), wxString::Format("%s (%d%%)", message, percent)))
        {
            cancelled = true;
            // The transfer notices within about a second; the loop waits for its final status,
            // because the thread writes into the two integers until it ends.
            ThreadManager::Get().DeleteThread(thread, 3000);
        }
        wxMilliSleep(100);
    }
    // The final status is the worker's last write; it leaves at once.
    while (!ThreadManager::Get().DeleteThread(thread, 1000))
        ;
    // A cancel wins even when the transfer was completed in the meantime: the finished file is
    // deleted too. The log is silenced because there may be no file to remove.
    if (cancelled)
    {
        wxLogNull quiet;
        wxRemoveFile(path);
        return UpdateDownloadResult::Cancelled;
    }
    return status.load() == DOWNLOAD_DONE ? UpdateDownloadResult::Done : UpdateDownloadResult::Failed;
}

// Atomic because the worker reads it, anew for each retry, while another thread may change it.
std::atomic<int> AutoupdateThread::s_retrySeconds{60};

AutoupdateThread::AutoupdateThread() : ManagedThread("AutoupdateThread") {}

wxThread::ExitCode AutoupdateThread::Entry()
{
    using Clock = std::chrono::steady_clock;
    lumoraApp& app = wxGetApp();
    auto due = Clock::now();
    bool keepGoing = true;
    while (keepGoing && !TestDestroy())
    {
        if (Clock::now() >= due)
        {
            bool found = false;
            // What was found is not needed here, as CheckForUpdate has already posted it to the
            // application object.
            if (app.CheckForUpdate(found))
                keepGoing = false; // one answer ends the background check, whatever it said
            // Counted from the previous due time, not from the end of the query: with 60 seconds,
            // a query that failed after 20 is repeated 40 seconds later. One that took longer than
            // the interval is repeated almost at once.
            due += std::chrono::seconds(s_retrySeconds.load());
        }
        if (!keepGoing || TestDestroy())
            break;
        // Short naps instead of one long sleep let a stop request get through between queries
        // without waiting for the next due time.
        wxMilliSleep(100);
    }
    return nullptr;
}

// The application object's side of the update.

UpdateServer lumoraApp::GetUpdateServer() const
{
    // Called from the background thread as well as the GUI thread, so it takes copies of the
    // settings.
    return UpdateServer{GetStringCopy(SETTING_UPDATE_HOST), GetStringCopy(SETTING_UPDATE_CA_FILE)};
}

bool lumoraApp::QueryUpdateServer(wxString& version, bool& updatePackage) const
{
    // The leading :: is needed: inside the class the plain name finds the member with two
    // parameters, not the free function.
    return ::QueryUpdateServer(GetUpdateServer(), m_installationId, version, updatePackage);
}

bool lumoraApp::CheckForUpdate(bool& found)
{
    wxString version;
    bool updatePackage = false;
    // On failure found keeps the caller's value, so callers set it to false beforehand.
    if (!QueryUpdateServer(version, updatePackage))
        return false;
    found = false;
    switch (EvaluateUpdateReply(version, UpdateBaseVersion(m_lastKnownVersion, m_versionCode), m_portable))
    {
    case UpdateOffer::NoneSent:
        // QueueEvent may be called from a worker thread and takes ownership of the event, which is
        // therefore never deleted here.
        QueueEvent(new wxCommandEvent(EVT_UPDATE_SPECIAL_REPLY));
        break;
    case UpdateOffer::Newer:
    {
        auto* event = new wxCommandEvent(EVT_NEW_VERSION);
        event->SetString(version.Clone()); // the GUI thread gets a text of its own
        event->SetInt(updatePackage ? 1 : 0);
        QueueEvent(event);
        found = true;
        break;
    }
    case UpdateOffer::None:
        break;
    }
    return true;
}

void lumoraApp::CheckForUpdateNow()
{
    bool found = false;
    bool answered = false;
    {
        // The query runs on the calling thread while this notice is up. The inner block ends the
        // notice before a message is shown.
        wxBusyInfo busy(TextOf("BUSY_CHECKING_FOR_UPDATE"));
        answered = CheckForUpdate(found);
    }
    if (!answered)
        ShowNotice(TextOf("CANT_CONNECT_UPDATE_SERVER"), GetDisplayName(), wxOK | wxICON_WARNING | wxSTAY_ON_TOP);
    else if (!found)
        ShowNotice(TextOf("NO_UPDATE_AVAILABLE"), GetDisplayName(), wxOK | wxICON_INFORMATION | wxSTAY_ON_TOP);
    // A newer version comes as EVT_NEW_VERSION and is offered from there.
}

int ShowUpdateQuestion(wxWindow* parent, bool& disableChecked)
{
    // Nothing is installed without a Yes: Escape and the close box answer No.
    const YesNoAnswer answer = AskYesNo({TextOf("NEW_VERSION_AVAILABLE"), TextOf("ATTENTION"), wxICON_INFORMATION,
                                         parent, {}, {}, TextOf("DISABLE_AUTOUPDATE"), &wxGetApp().m_smallFont});
    disableChecked = answer.checked;
    return answer.yes ? wxID_YES : wxID_NO;
}

int lumoraApp::AskUpdateQuestion(bool& disableChecked)
{
    if (m_updateQuestion)
        return m_updateQuestion(disableChecked);
    return ShowUpdateQuestion(GetMainWindow(), disableChecked);
}

void lumoraApp::OnNewVersion(wxCommandEvent& event)
{
    // One offer at a time: a manual check while the question or the download is open adds none.
    if (m_updateInProgress)
        return;
    // The question and the progress dialog can handle events while they are open, so this handler
    // may be entered again before it returns. A plain bool is enough, as that happens on the same
    // thread.
    m_updateInProgress = true;
    // The forced update skips the question, and with it the chance to switch the check off.
    bool install = GetBool(SETTING_FORCEAUTOUPDATE);
    if (!install)
    {
        bool disable = false;
        install = AskUpdateQuestion(disable) == wxID_YES;
        // The box counts only together with a No; ticked along with a Yes it changes nothing.
        if (!install && disable)
            SetBool(SETTING_AUTOUPDATE, false, false);
    }
    if (install)
        DownloadUpdate(event.GetInt() == 1);
    m_updateInProgress = false;
}

bool lumoraApp::DownloadUpdate(bool updatePackage)
{
    const wxString name = UpdateSetupFileName(GetExeName(), updatePackage);
    const wxString host = GetString(SETTING_UPDATE_DOWNLOAD_HOST);
    const auto failed = [&] {
        ShowNotice(TextOf("UPDATE_DOWNLOAD_FAILED"), GetDisplayName(), wxOK | wxICON_INFORMATION | wxSTAY_ON_TOP);
        return true;
    };
    // Checked before the path is put together: without a temporary folder it would be a bare file
    // name in the current directory.
    if (m_tempDir.empty() || host.empty())
        return failed();
    const wxString path = m_tempDir + name;
    const wxString signaturePath = path + ".sig";
    // The file name carries no version, only the kind of setup. An m_osVersionCode of 0x600 leads
    // to "/files/v2/" and the name, 0x5FF to "/files/" and the name.
    const wxString url = "https://" + host + "/files/" + (m_osVersionCode > 0x5FF ? "v2/" : "") + name;
    {
        // Leftovers of an earlier try in our own folder; the downloads create their files anew.
        wxLogNull quiet;
        wxRemoveFile(path);
        wxRemoveFile(signaturePath);
    }
    const wxString caFile = GetString(SETTING_UPDATE_CA_FILE);
    const wxString message = TextOf("UPDATE_DOWNLOAD");
    UpdateDownloadResult result;
    {
        // One view serves both transfers, with the percentage starting over for the signature, and
        // is gone before any notice appears.
        std::unique_ptr<ProgressView> view = CreateProgressView(
            GetDisplayName(), message, 100, nullptr,
            wxPD_APP_MODAL | wxPD_AUTO_HIDE | wxPD_ESTIMATED_TIME | wxPD_SMOOTH | wxPD_CAN_ABORT);
        result = DownloadWithProgress(url, path, caFile, *view, message);
        if (result == UpdateDownloadResult::Done)
            result = DownloadWithProgress(url + ".sig", signaturePath, caFile, *view, message);
    }
    if (result == UpdateDownloadResult::Cancelled)
    {
        wxLogNull quiet;
        // DownloadWithProgress removes only the file it was fetching, so a cancel during the
        // signature would leave the finished setup behind. The user's own cancel gets no failure
        // notice.
        wxRemoveFile(path);
        return true;
    }
    if (result != UpdateDownloadResult::Done)
    {
        wxLogNull quiet;
        // A failed transfer does not clean up after itself, so a partial setup, or a complete one
        // whose signature did not arrive, is removed here.
        wxRemoveFile(path);
        return failed();
    }
    if (!VerifySetupFile(path, signaturePath, GetString(SETTING_UPDATE_PUBLIC_KEY)))
    {
        DLOG("lumoraApp::DownloadUpdate: the signature of %s does not match; deleted", name);
        wxLogNull quiet;
        wxRemoveFile(path);
        wxRemoveFile(signaturePath);
        ShowNotice(TextOf("UPDATE_NOT_VERIFIED"), GetDisplayName(), wxOK | wxICON_WARNING | wxSTAY_ON_TOP);
        return true;
    }
    // Set before the restart is requested, because the shut-down that follows needs the path.
    m_setupFilePath = path;
    RequestRestart("update"); // closes the main window; the shut-down starts the setup
    return true;
}

bool lumoraApp::StartVerifiedSetup(const wxString& path)
{
    // Checked again: the file waited in our folder since the download.
    if (!VerifySetupFile(path, path + ".sig", GetString(SETTING_UPDATE_PUBLIC_KEY)))
    {
        DLOG("lumoraApp: the setup %s is not signed by the update key; not started", path);
        return false;
    }
    // The file needs execute permission to be started. It gets it, for the owner alone, only after
    // the signature matched.
    if (!platform::SetFileMode(path, 0700))
        return false;
    const wxFileName where(path);
    // Each argument is an item of its own, so spaces in the path need no quoting. Only a result
    // above 0 counts as started.
    return platform::SpawnProgram({path, "/SILENT", "/NORESTART"}, where.GetPath(), nullptr) > 0;
}
