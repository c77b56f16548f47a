#include "app/debuglog.h"

#include <fcntl.h>
#include <unistd.h>
#include <wx/datetime.h>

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
    if (toMemory)
    {
        std::lock_guard lock(m_mutex);
        m_memory += message;
        m_memory += "\r\n";
        if (m_memory.length() > kMemoryCap)
        {
            // Drop the oldest whole lines so the copy stays near the cap.
            size_t cut = m_memory.length() - kMemoryCap;
            size_t eol = m_memory.find("\r\n", cut);
            m_memory.erase(0, eol == wxString::npos ? cut : eol + 2);
        }
    }
    WriteLine(message);
}

void DebugLog::WriteLine(const wxString& message)
{
    if (!m_enabled)
        return;
    std::lock_guard lock(m_mutex);
    if (m_path.empty())
        return;
    wxDateTime now = wxDateTime::Now();
    wxString line = now.Format("%Y-%m-%d") + " " + now.Format("%X") + ": " + message + "\r\n";
    int fd = ::open(m_path.fn_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return; // skipped silently; the next line tries again
    wxScopedCharBuffer utf8 = line.utf8_str();
    ssize_t rc = ::write(fd, utf8.data(), utf8.length());
    (void)rc;
    ::close(fd);
}
