#pragma once
// The debug log: one dated line per event in a file of the data folder, off in normal use,
// plus a capped memory copy for the settings window's debug page. Worker threads log too,
// so one mutex guards the file and the memory copy.
#include <atomic>
#include <cstddef>
#include <mutex>
#include <wx/string.h>

// A format that is known when the program is built. Text from outside (file names, URLs,
// server replies) can then only ever be an argument, never a format.
class LogFormat
{
public:
    template <size_t N>
    consteval LogFormat(const char (&text)[N]) : m_narrow(text) {}
    template <size_t N>
    consteval LogFormat(const wchar_t (&text)[N]) : m_wide(text) {}

    wxFormatString Get() const { return m_narrow ? wxFormatString(m_narrow) : wxFormatString(m_wide); }

private:
    const char* m_narrow = nullptr;
    const wchar_t* m_wide = nullptr;
};

class DebugLog
{
public:
    DebugLog() = default;

    void SetPath(const wxString& path);
    wxString GetPath() const;
    void Enable(bool on = true) { m_enabled = on; }
    bool IsEnabled() const { return m_enabled; }

    // printf-style; the format must be a literal, everything else goes in as an argument.
    // Log keeps the message in the memory copy as well (also while the log is off).
    template <typename... Args>
        requires(sizeof...(Args) > 0)
    void Log(LogFormat fmt, const Args&... args)
    {
        AppendAndWrite(wxString::Format(fmt.Get(), args...), true);
    }
    template <typename... Args>
        requires(sizeof...(Args) > 0)
    void LogToFile(LogFormat fmt, const Args&... args)
    {
        if (m_enabled)
            AppendAndWrite(wxString::Format(fmt.Get(), args...), false);
    }
    // A finished message, written as it stands ("%" is not special here).
    void Log(const wxString& message) { AppendAndWrite(message, true); }
    void LogToFile(const wxString& message)
    {
        if (m_enabled)
            AppendAndWrite(message, false);
    }

    // Appends one dated line to the file when the log is on and has a path.
    void WriteLine(const wxString& message);
    wxString GetMemoryCopy() const;

    // Characters kept in memory; beyond it the oldest lines are dropped.
    static constexpr size_t kMemoryCap = 1024 * 1024;

private:
    void AppendAndWrite(const wxString& message, bool toMemory);
    void WriteLineLocked(const wxString& message);

    mutable std::mutex m_mutex;
    std::atomic<bool> m_enabled{false};
    wxString m_memory;
    wxString m_path;
};

extern DebugLog* gDebugLog;

// Logs through gDebugLog when it exists (it does from the start-up's fifth step on). The
// pointer is read once: the log is never deleted while a worker thread may still log.
#define DLOG(...) do { if (DebugLog* dlog_ = gDebugLog) dlog_->Log(__VA_ARGS__); } while (0)
#define DLOGF(...) do { if (DebugLog* dlog_ = gDebugLog) dlog_->LogToFile(__VA_ARGS__); } while (0)

// The toolkit's own messages (wxLogError and its kin, failed assertions) are in raw English
// and mean nothing to our users: they go to the debug log (to stderr while there is none)
// and never into a box. Where the user must know, the caller shows a text of our own.
void RouteFrameworkMessagesToDebugLog();
