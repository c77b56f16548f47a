#include "app/debuglog.h"

#include <wx/datetime.h>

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
