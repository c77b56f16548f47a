/*
 * Runs HTTP transfers on the calling thread and delivers the body to a stream, a memory buffer or
 * a file. The entry points put the chosen sink and the caller's counters into members, then
 * Transfer builds the request and stays inside platform::HttpPerform until the end. That call
 * feeds WriteBlock with data and OnProgress with byte counts, and either one stops the transfer by
 * returning false. Because the sink lives in members, one object can carry only one transfer at a
 * time. The favicon code on top fetches a page, finds its icon link and fetches that in turn.
 */
#include "app/httpdownload.h"

#include <algorithm>

#include <wx/log.h>
#include <wx/stream.h>
#include <wx/uri.h>

#include "app/app.h"
#include "app/appaccess.h"
#include "app/debuglog.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/proxy.h"

namespace {

const char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)";

// Pages and icons fetched for bookmarks are small; a larger answer is not an icon.
constexpr size_t kMaxFaviconDownload = 4u << 20;

// A null target means that nobody watches. The release store lets a watcher that loads with
// acquire also see everything written before the value changed.
void SetValue(std::atomic<int>* target, int value)
{
    if (target)
        target->store(value, std::memory_order_release);
}

// The body goes into a file that takes the target's place only when the download is complete.
class ReplacingFileStream : public wxOutputStream
{
public:
    explicit ReplacingFileStream(platform::ReplacingFile& file) : m_file(file) {}

protected:
    // All or nothing: a failed write reports zero bytes, so the LastWrite check in WriteBlock
    // fails and the transfer ends.
    size_t OnSysWrite(const void* data, size_t length) override
    {
        if (m_file.Write(data, length))
            return length;
        m_lasterror = wxSTREAM_WRITE_ERROR;
        return 0;
    }

private:
    platform::ReplacingFile& m_file;
};

} // namespace

bool HttpDownload::DownloadToBuffer(const wxString& url, wxMemoryBuffer& buffer, std::atomic<int>* status,
                                    std::atomic<int>* progress, bool followRedirects)
{
    buffer.SetDataLen(0);
    const bool ok = Perform(url, nullptr, &buffer, status, progress, followRedirects);
    if (!ok)
        buffer.SetDataLen(0); // an error page or a cut-off body is no result
    return ok;
}

bool HttpDownload::DownloadToStream(const wxString& url, wxOutputStream& stream, std::atomic<int>* status,
                                    std::atomic<int>* progress, bool followRedirects)
{
    return Perform(url, &stream, nullptr, status, progress, followRedirects);
}

bool HttpDownload::DownloadToFile(const wxString& url, const wxString& path, std::atomic<int>* status,
                                  std::atomic<int>* progress, bool followRedirects)
{
    platform::ReplacingFile file(path);
    if (!file.IsOk())
    {
        SetValue(status, DOWNLOAD_FAILED);
        m_errorText = "cannot create a file beside " + path;
        return false;
    }
    SetValue(status, DOWNLOAD_RUNNING);
    bool ok;
    {
        // The inner scope closes and destroys the stream before Commit, so nothing can still write
        // to the file while it is being put in place.
        ReplacingFileStream out(file);
        // The status is passed as null because Transfer would otherwise report "done" before the
        // file has been committed.
        ok = DownloadToStream(url, out, nullptr, progress, followRedirects) && out.Close();
    }
    // The status is set only now, so that a watcher seeing "done" finds the file in place.
    if (ok && !file.Commit())
    {
        m_errorText = "cannot put the download in place of " + path;
        ok = false;
    }
    SetValue(status, ok ? DOWNLOAD_DONE : DOWNLOAD_FAILED);
    return ok;
}

bool HttpDownload::Perform(const wxString& url, wxOutputStream* stream, wxMemoryBuffer* buffer,
                           std::atomic<int>* status, std::atomic<int>* progress, bool followRedirects)
{
    m_stream = stream;
    m_buffer = buffer;
    m_status = status;
    m_progress = progress;
    // The argument of this call overrides whatever SetOptions stored for redirects, and stays in
    // m_options afterwards.
    m_options.followRedirects = followRedirects;
    const bool ok = Transfer(url);
    m_stream = nullptr;
    m_buffer = nullptr;
    return ok;
}

bool HttpDownload::Upload(const wxString& url, const std::string& body, const wxString& contentType,
                          wxMemoryBuffer& reply)
{
    reply.SetDataLen(0);
    m_stream = nullptr;
    m_buffer = &reply;
    // An upload has no watcher; SetValue skips both null pointers.
    m_status = m_progress = nullptr;
    // A redirect is no success: the body must reach this server and no other.
    m_options.followRedirects = false;
    const bool ok = Transfer(url, &body, contentType);
    m_buffer = nullptr;
    if (!ok)
        reply.SetDataLen(0);
    return ok;
}

bool HttpDownload::Transfer(const wxString& url, const std::string* postBody, const wxString& contentType)
{
    SetValue(m_status, DOWNLOAD_RUNNING);
    SetValue(m_progress, 0);
    // The counters start afresh, so a reused object measures its body limit for each transfer
    // separately.
    m_bytesTotal = m_bytesReceived = 0;
    m_bodyWritten = 0;
    m_errorText.clear();
    // A download on a worker thread ends when the worker is asked to stop.
    m_thread = wxThread::This();

    platform::HttpRequest request;
    request.url = std::string(url.utf8_str());
    request.userAgent = kUserAgent;
    // Asked for each transfer, so that the settings' proxy switch holds from the next one.
    const lumoraApp* app = RunningApp();
    // Without a running app, or with the switch off, the request keeps its default proxy setting.
    if (app && app->UseProxy())
        request.proxy = platform::ProxyForUrl(request.url); // empty: on the bypass list
    request.options = m_options;
    if (postBody)
    {
        request.post = true;
        request.postBody = *postBody;
        request.contentType = std::string(contentType.utf8_str());
    }
    // Both callbacks capture this, which holds because the request is a local that does not
    // outlive the transfer.
    request.write = [this](const char* data, size_t size) { return WriteBlock(data, size); };
    request.progress = [this](int64_t total, int64_t received) { return OnProgress(total, received); };

    const platform::HttpResult result = platform::HttpPerform(request);
    m_thread = nullptr;
    if (!result.ok)
    {
        m_errorText = wxString::FromUTF8(result.error.c_str());
        DLOG("HttpDownload: %s: %s", url.BeforeFirst('?'), m_errorText); // the query may carry ids
        SetValue(m_status, DOWNLOAD_FAILED);
        return false;
    }
    // Progress goes to 100 even when the server announced no length, and it is set before the
    // status so that a watcher seeing "done" also reads 100.
    SetValue(m_progress, 100);
    SetValue(m_status, DOWNLOAD_DONE);
    return true;
}

bool HttpDownload::WriteBlock(const char* data, size_t size)
{
    if (m_stream)
    {
        // The block is counted before it is written, so the one that crosses the limit is dropped
        // whole: with a limit of 1000 and 900 bytes written, a block of 200 makes 1100 and none of
        // it reaches the stream.
        m_bodyWritten += size;
        if (m_maxBodySize > 0 && m_bodyWritten > m_maxBodySize)
            return false; // ends the transfer, not only the file
        m_stream->Write(data, size);
        return m_stream->LastWrite() == size;
    }
    if (m_buffer)
    {
        const size_t length = m_buffer->GetDataLen();
        // Written as a subtraction so that length + size cannot wrap; the first test keeps the
        // subtraction from going below zero. With a limit of 100 and 70 bytes held, a block of 40
        // fails because 70 > 60.
        if (size > m_maxBufferSize || length > m_maxBufferSize - size)
            return false;
        // Grow by doubling, so a large body is not copied again for every block.
        if (m_buffer->GetBufSize() < length + size)
            m_buffer->SetBufSize(std::max(length + size, m_buffer->GetBufSize() * 2));
        m_buffer->AppendData(data, size);
        return true;
    }
    return false;
}

bool HttpDownload::OnProgress(int64_t total, int64_t received)
{
    m_bytesTotal = total;
    m_bytesReceived = received;
    // Stops on the announced size alone, before the body has to grow past the limit. Buffers are
    // not tested here; WriteBlock limits them by what arrives.
    if (m_stream && m_maxBodySize > 0 && total > 0 && static_cast<uint64_t>(total) > m_maxBodySize)
        return false;
    // With no known total the percentage stays at 0 until the end. Otherwise 300 of 1200 bytes
    // gives 25, and the min caps a body longer than announced at 100.
    if (total > 0 && received >= 0)
        SetValue(m_progress, static_cast<int>(std::min<int64_t>(received, total) * 100 / total));
    // m_thread is null on the main thread, where nothing can ask the transfer to stop. TestDestroy
    // must be called from the thread it asks about, which holds because Transfer took the pointer
    // from wxThread::This().
    return !(m_thread && m_thread->TestDestroy());
}

void SetTransferTimeouts(platform::TransferOptions& options, long connectSeconds, long stallSeconds)
{
    options.connectTimeoutSeconds = connectSeconds;
    options.stallSeconds = stallSeconds;
}

void RequireHttpsFor(platform::TransferOptions& options, const wxString& caFile)
{
    options.httpsOnly = true;
    // This is a path, so it is converted with the file name encoding and not as UTF-8 like the
    // URLs.
    options.caFile = std::string(caFile.fn_str());
}

// Both integers get their starting values here, so they can be watched before the thread runs.
// Call the setters before starting it: Entry copies the limits once, without a lock.
DownloadThread::DownloadThread(const wxString& path, const wxString& url, std::atomic<int>* status,
                               std::atomic<int>* progress, bool followRedirects)
    : ManagedThread("DownloadThread"), m_path(path), m_url(url), m_status(status), m_progress(progress)
{
    m_options.followRedirects = followRedirects;
    SetValue(m_progress, 0);
    SetValue(m_status, DOWNLOAD_NOT_STARTED);
}

wxThread::ExitCode DownloadThread::Entry()
{
    HttpDownload download;
    download.SetOptions(m_options);
    download.SetMaxBodySize(m_maxBodySize);
    // The outcome travels through the status alone; the exit code is null either way.
    download.DownloadToFile(m_url, m_path, m_status, m_progress, m_options.followRedirects);
    return nullptr;
}

static bool GetLimited(const wxString& url, wxMemoryBuffer& buffer, size_t limit)
{
    HttpDownload download;
    download.SetMaxBufferSize(limit);
    return download.DownloadToBuffer(url, buffer, nullptr, nullptr, true);
}

bool HttpGet(const wxURI& url, wxMemoryBuffer& buffer)
{
    if (!url.HasScheme() || !url.HasServer() || url.GetServer().empty())
        return false;
    return GetLimited(url.BuildURI(), buffer, HttpDownload::kDefaultMaxBufferSize);
}

namespace {

// The attributes of one tag's text (after the tag name), names in lower case.
std::vector<std::pair<wxString, wxString>> TagAttributes(const wxString& tag)
{
    std::vector<std::pair<wxString, wxString>> attributes;
    size_t i = 0;
    const size_t n = tag.length();
    // A slash counts as a separator between attributes, so the end of a self-closing tag yields no
    // name.
    auto isSpace = [](wxUniChar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '/'; };
    while (i < n)
    {
        while (i < n && isSpace(tag[i]))
            ++i;
        size_t start = i;
        while (i < n && !isSpace(tag[i]) && tag[i] != '=')
            ++i;
        wxString name = tag.Mid(start, i - start).Lower();
        while (i < n && isSpace(tag[i]) && tag[i] != '/')
            ++i;
        wxString value;
        if (i < n && tag[i] == '=')
        {
            ++i;
            while (i < n && (tag[i] == ' ' || tag[i] == '\t' || tag[i] == '\n' || tag[i] == '\r'))
                ++i;
            if (i < n && (tag[i] == '"' || tag[i] == '\''))
            {
                const wxUniChar quote = tag[i++];
                // A value whose closing quote is missing runs to the end of the tag text.
                start = i;
                while (i < n && tag[i] != quote)
                    ++i;
                value = tag.Mid(start, i - start);
                if (i < n)
                    ++i;
            }
            else
            {
                // An unquoted value ends at white space only, so the slashes in href=/img/a.ico
                // stay part of it.
                start = i;
                while (i < n && tag[i] != ' ' && tag[i] != '\t' && tag[i] != '\n' && tag[i] != '\r')
                    ++i;
                value = tag.Mid(start, i - start);
            }
        }
        // The name is empty only at a stray "=" or at the end of the text; a value without a name
        // is dropped.
        if (!name.empty())
            attributes.emplace_back(name, value);
        else if (i < n)
            ++i;
    }
    return attributes;
}

} // namespace

wxString FindFaviconReference(const wxString& html)
{
    // The lower-case copy is for searching only. Attribute text is cut from html at the same
    // positions, because paths in a URL can depend on case.
    const wxString lower = html.Lower();
    wxString icon, shortcut;
    size_t pos = 0;
    while ((pos = lower.find("<link", pos)) != wxString::npos)
    {
        const size_t start = pos + 5;
        size_t end = lower.find('>', start);
        if (end == wxString::npos)
            end = lower.length();
        // Moved on before any continue, so each round searches behind the tag just seen and the
        // loop ends.
        pos = end;
        if (start < lower.length() && !wxIsspace(lower[start]) && lower[start] != '/')
            continue; // another tag, such as <linkx>
        wxString rel, href;
        bool hasHref = false;
        for (const auto& [name, value] : TagAttributes(html.Mid(start, end - start)))
        {
            if (name == "rel")
                rel = value;
            else if (name == "href" && !hasHref)
            {
                href = value;
                hasHref = true;
            }
        }
        // Brings the value to one form for the exact comparisons below: " Shortcut   ICON "
        // becomes "shortcut icon".
        rel = wxJoin(wxSplit(rel.Lower().Trim().Trim(false), ' ', 0), ' ', 0);
        while (rel.Replace("  ", " "))
            ;
        href.Trim().Trim(false);
        href.Replace("&amp;", "&");
        if (!hasHref || href.empty())
            continue;
        // The whole value must match, so "apple-touch-icon" is not taken. The first usable link of
        // each kind wins.
        if (rel == "icon" && icon.empty())
            icon = href;
        else if (rel == "shortcut icon" && shortcut.empty())
            shortcut = href;
    }
    return shortcut.empty() ? icon : shortcut;
}

bool DownloadFavicon(const wxString& pageUrl, wxMemoryBuffer& buffer, const wxString& caFile)
{
    // An https page's icon comes over https only, redirects included: the visit is never
    // announced in clear by an icon reference or a redirect to http.
    const bool httpsOnly = pageUrl.Lower().StartsWith("https:");
    // Page and icon share the caller's buffer, so the second call overwrites the page; its text is
    // decoded into a string of its own before that.
    const auto get = [&](const wxString& url) {
        HttpDownload download;
        download.SetMaxBufferSize(kMaxFaviconDownload);
        if (httpsOnly)
            download.RequireHttps(caFile);
        return download.DownloadToBuffer(url, buffer, nullptr, nullptr, true);
    };
    const std::string page(pageUrl.utf8_str());
    if (get(pageUrl))
    {
        // Decoding yields an empty string when the bytes are not valid UTF-8. ISO 8859-1 then
        // accepts any byte, which is enough to find the ASCII tags.
        wxString text = wxString::FromUTF8(static_cast<const char*>(buffer.GetData()), buffer.GetDataLen());
        if (text.empty())
            text = wxString(static_cast<const char*>(buffer.GetData()), wxConvISO8859_1, buffer.GetDataLen());
        const wxString reference = text.empty() ? wxString() : FindFaviconReference(text);
        // A reference of one character, such as "/", is not tried; the fallback below is used.
        if (reference.length() >= 2)
        {
            // Resolved against the page as a browser does: scheme, host and port stay the page's.
            const std::string icon = platform::ResolveUrl(page, std::string(reference.utf8_str()));
            if (!icon.empty() && get(wxString::FromUTF8(icon.c_str())) && buffer.GetDataLen() > 0)
                return true;
        }
    }
    // Drops the page's HTML or a failed icon, so that a return without a fallback address does not
    // leave them in the buffer.
    buffer.SetDataLen(0);
    const std::string fallback = platform::ResolveUrl(page, "/favicon.ico");
    if (fallback.empty())
        return false;
    // A successful reply with an empty body still counts as no icon.
    return get(wxString::FromUTF8(fallback.c_str())) && buffer.GetDataLen() > 0;
}
