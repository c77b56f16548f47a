#pragma once
// The update check and the download of a new program version. The update server is asked over
// HTTPS for a 10-character reply: an 8-digit version code, one character not looked at, and
// "M" for an update package. A setup program is downloaded with a detached Ed25519 signature
// beside it ("<name>.sig", 64 bytes) and kept only when the signature matches the public key
// of the settings; it is checked again right before the shut-down starts it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include <wx/string.h>

#include "app/threads.h"

class ProgressView;
class wxWindow;

// The reply "09090909..." means that no version is offered.
extern const char* const kNoVersionOffered;

// The body of a reply (up to its first zero byte, at most 1024 bytes): true when it has exactly
// 10 characters of which the first 8 are ASCII digits; then version holds those 8 and
// updatePackage tells whether the 10th is "M". False leaves the outputs unchanged.
bool ParseUpdateReply(const std::string& body, wxString& version, bool& updatePackage);

// The version a reply must exceed: the larger (as texts) of the last known version and the
// built-in code; the built-in code when the last known one is empty.
wxString UpdateBaseVersion(const wxString& lastKnown, const wxString& builtIn);

enum class UpdateOffer
{
    None,     // equal or older, or portable
    Newer,    // a newer version to offer
    NoneSent, // the server's "nothing offered" reply
};
UpdateOffer EvaluateUpdateReply(const wxString& version, const wxString& base, bool portable);

// The setup program's file name: the executable's name, "-setup", and "-update" for an update
// package.
wxString UpdateSetupFileName(const wxString& exeName, bool updatePackage);

// Where and how the update server is reached.
struct UpdateServer
{
    wxString host;   // host name, optionally with ":port"
    wxString caFile; // certificates to trust instead of the system's; empty for the system's
};

// The query's address for the installation's identifier.
wxString UpdateQueryUrl(const UpdateServer& server, const wxString& installationId);
// One query on the calling thread; see ParseUpdateReply. A worker asked to stop ends it.
bool QueryUpdateServer(const UpdateServer& server, const wxString& installationId, wxString& version,
                       bool& updatePackage);

// Whether signature (the 64 bytes of a detached Ed25519 signature) signs data for the public
// key given as 64 hex digits. Anything malformed is no.
bool VerifyUpdateSignature(const std::string& data, const std::string& signature, const wxString& publicKeyHex);
// The same for a file and its signature file (at most kMaxSetupSize bytes are taken).
bool VerifySetupFile(const wxString& path, const wxString& signaturePath, const wxString& publicKeyHex);
constexpr size_t kMaxSetupSize = 1u << 30;

// A random identifier of this installation (32 hex digits), made at the first start; nothing of
// the machine goes into it.
wxString MakeInstallationId();
bool IsInstallationId(const wxString& id);

enum class UpdateDownloadResult
{
    Done,
    Failed,    // not started, a reply other than 2xx, a broken or stalled transfer
    Cancelled, // the user pressed Cancel
};
// Downloads url into path on a DownloadThread (https only) while view shows the progress with
// message, polled every 100 ms. Cancel stops the transfer; path then does not exist. A body
// larger than maxBytes ends the transfer as it passes the limit (failed).
UpdateDownloadResult DownloadWithProgress(const wxString& url, const wxString& path, const wxString& caFile,
                                          ProgressView& view, const wxString& message,
                                          uint64_t maxBytes = kMaxSetupSize);

// The question about a new version with its "do not check again" box; wxID_YES to install.
int ShowUpdateQuestion(wxWindow* parent, bool& disableChecked);

// The background check: queries at once and then every retry interval until the server has
// answered once, and posts the result to the application object. A stop request ends a
// running query.
class AutoupdateThread : public ManagedThread
{
public:
    AutoupdateThread();
    // Seconds between failed queries (60); tests shorten it.
    static std::atomic<int> s_retrySeconds;

protected:
    ExitCode Entry() override;
};
