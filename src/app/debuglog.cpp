#include "app/debuglog.h"

#include <cstdio>
#include <wx/datetime.h>
#include <wx/debug.h>
#include <wx/log.h>

#include "platform/files.h"

DebugLog* gDebugLog = nullptr;

void DebugLog::SetPath(const wxString& path)
{
    std::lock_guard lock(m_mutex);
    m_path = path;
}

wxString DebugLog::GetPath() const
{
    std::lock_guard lock(m_mutex);
    return m_path;
}

wxString DebugLog::GetMemoryCopy() const
{
    std::lock_guard lock(m_mutex);
    return m_memory;
}

void DebugLog::AppendAndWrite(const wxString& message, bool toMemory)
{
    std::lock_guard lock(m_mutex);
    if (toMemory)
    {
        m_memory += message;
        m_memory += "\r\n";
        if (m_memory.length() > kMemoryCap)
        {
            // Drop the oldest whole lines down to 7/8 of the cap, so the copy is not moved
            // for every further line. A single line longer than that keeps its tail.
            const size_t keep = kMemoryCap / 8 * 7;
            const size_t cut = m_memory.length() - keep;
            size_t eol = m_memory.find("\r\n", cut > 2 ? cut - 2 : 0);
            size_t from = (eol == wxString::npos || eol + 2 >= m_memory.length()) ? cut : eol + 2;
            m_memory.erase(0, from);
        }
    }
    WriteLineLocked(message);
}

void DebugLog::WriteLine(const wxString& message)
{
    std::lock_guard lock(m_mutex);
    WriteLineLocked(message);
}

void DebugLog::WriteLineLocked(const wxString& message)
{
    if (!m_enabled || m_path.empty())
        return;
    wxDateTime now = wxDateTime::Now();
    wxString line = now.Format("%Y-%m-%d") + " " + now.Format("%X") + ": " + message + "\r\n";
    // The log may name files and addresses of the user: readable by the user only.
    // A failed write is skipped silently; the next line tries again.
    const wxScopedCharBuffer utf8 = line.utf8_str();
    platform::AppendToFile(m_path, utf8.data(), utf8.length(), 0600);
}

namespace {

void ToDebugLog(const wxString& message)
{
    if (DebugLog* log = gDebugLog)
        log->Log(message);
    else
        std::fprintf(stderr, "%s\n", static_cast<const char*>(message.utf8_str()));
}

class FrameworkLog : public wxLog
{
protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        ToDebugLog((level <= wxLOG_Error ? "wx error: " : "wx: ") + msg);
    }
};

void LogAssertion(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    ToDebugLog(wxString::Format("wx assertion \"%s\" failed in %s (%s:%d): %s", cond, func, file, line, msg));
}

} // namespace

void RouteFrameworkMessagesToDebugLog()
{
    delete wxLog::SetActiveTarget(new FrameworkLog);
    wxSetAssertHandler(&LogAssertion);
}
