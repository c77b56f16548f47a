#pragma once
// HTTP and HTTPS downloads: into memory, into a stream, or into a file that appears only when
// the whole body has arrived; and uploads (a POST, its reply into memory). A transfer runs on
// the calling thread and reports through two integers owned by the caller, which another
// thread may watch: the status (0 not started, 1 running, 2 done, 3 failed) and the percent
// received. Only a final 2xx reply counts as done.
// On a worker thread the transfer also ends when the thread is asked to stop (TestDestroy).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include <wx/buffer.h>
#include <wx/string.h>

#include "app/threads.h"
#include "platform/http.h"

class wxOutputStream;
class wxURI;

enum DownloadStatus
{
    DOWNLOAD_NOT_STARTED = 0,
    DOWNLOAD_RUNNING = 1,
    DOWNLOAD_DONE = 2,
    DOWNLOAD_FAILED = 3,
};

// The setters of HttpDownload and DownloadThread on the options they keep.
void SetTransferTimeouts(platform::TransferOptions& options, long connectSeconds, long stallSeconds);
void RequireHttpsFor(platform::TransferOptions& options, const wxString& caFile);

class HttpDownload
{
public:
    HttpDownload() = default;

    // The buffer holds exactly the body afterwards; it is emptied when the download fails.
    bool DownloadToBuffer(const wxString& url, wxMemoryBuffer& buffer, std::atomic<int>* status,
                          std::atomic<int>* progress, bool followRedirects);
    // The stream gets the body as it arrives; on failure it may hold part of it.
    bool DownloadToStream(const wxString& url, wxOutputStream& stream, std::atomic<int>* status,
                          std::atomic<int>* progress, bool followRedirects);
    // Downloads into path + ".part" (made anew with O_EXCL, mode 0600) and renames it to path
    // once the body is complete; on failure neither file is left (an older file at path stays
    // as it was).
    bool DownloadToFile(const wxString& url, const wxString& path, std::atomic<int>* status,
                        std::atomic<int>* progress, bool followRedirects);

    // POSTs body with this content type, redirects not followed; the reply's body goes into
    // reply as with DownloadToBuffer. True only for a final 2xx reply.
    bool Upload(const wxString& url, const std::string& body, const wxString& contentType, wxMemoryBuffer& reply);

    const wxString& GetErrorText() const { return m_errorText; }

    // Limits of this object's transfers. The defaults suit the program's downloads; whether
    // redirects are followed is given with each transfer.
    void SetTimeouts(long connectSeconds, long stallSeconds) { SetTransferTimeouts(m_options, connectSeconds, stallSeconds); }
    // Only https, checked against the certificates in caFile (empty: the system's).
    void RequireHttps(const wxString& caFile) { RequireHttpsFor(m_options, caFile); }
    void SetOptions(const platform::TransferOptions& options) { m_options = options; }
    // In-memory downloads larger than this fail.
    void SetMaxBufferSize(size_t bytes) { m_maxBufferSize = bytes; }
    // Downloads into a stream or file end, failed, once the body passes this many bytes
    // (0: no limit); a reply that announces more does not start.
    void SetMaxBodySize(uint64_t bytes) { m_maxBodySize = bytes; }

    static constexpr size_t kDefaultMaxBufferSize = 64u << 20;

private:
    bool Perform(const wxString& url, wxOutputStream* stream, wxMemoryBuffer* buffer, std::atomic<int>* status,
                 std::atomic<int>* progress, bool followRedirects);
    // The transfer itself: a GET, or a POST of postBody.
    bool Transfer(const wxString& url, const std::string* postBody = nullptr, const wxString& contentType = wxString());
    bool WriteBlock(const char* data, size_t size);
    bool OnProgress(int64_t total, int64_t received);

    wxOutputStream* m_stream = nullptr;
    wxMemoryBuffer* m_buffer = nullptr;
    std::atomic<int>* m_status = nullptr;
    std::atomic<int>* m_progress = nullptr;
    wxThread* m_thread = nullptr; // the worker running this transfer, if any
    wxString m_errorText;
    int64_t m_bytesTotal = 0, m_bytesReceived = 0;
    platform::TransferOptions m_options;
    size_t m_maxBufferSize = kDefaultMaxBufferSize;
    uint64_t m_maxBodySize = 0, m_bodyWritten = 0;
};

// Runs one DownloadToFile on a managed worker named "DownloadThread". The creator owns the two
// integers and keeps them until the status is 2 or 3; stopping the thread ends the transfer
// (status 3) within about a second.
class DownloadThread : public ManagedThread
{
public:
    DownloadThread(const wxString& path, const wxString& url, std::atomic<int>* status,
                   std::atomic<int>* progress, bool followRedirects);

    // Limits for this download (HttpDownload::SetTimeouts).
    void SetTimeouts(long connectSeconds, long stallSeconds) { SetTransferTimeouts(m_options, connectSeconds, stallSeconds); }
    // HttpDownload::RequireHttps for this download.
    void RequireHttps(const wxString& caFile) { RequireHttpsFor(m_options, caFile); }
    // HttpDownload::SetMaxBodySize for this download.
    void SetMaxBodySize(uint64_t bytes) { m_maxBodySize = bytes; }

protected:
    ExitCode Entry() override;

private:
    wxString m_path, m_url;
    std::atomic<int>* m_status;
    std::atomic<int>* m_progress;
    platform::TransferOptions m_options;
    uint64_t m_maxBodySize = 0;
};

// A GET of url into buffer with redirects followed; false at once when the URL has no scheme
// or no host.
bool HttpGet(const wxURI& url, wxMemoryBuffer& buffer);
// The icon of a web page: the one its <link rel="icon"> or <link rel="shortcut icon"> names
// (the shortcut icon when both do), else /favicon.ico of the page's site. True when the buffer
// holds a non-empty icon. For an https page everything goes over https, checked against the
// certificates in caFile (empty: the system's).
bool DownloadFavicon(const wxString& pageUrl, wxMemoryBuffer& buffer, const wxString& caFile = wxString());
// The icon reference of an HTML page (see DownloadFavicon); empty when it names none.
wxString FindFaviconReference(const wxString& html);
