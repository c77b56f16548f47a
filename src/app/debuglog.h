#pragma once
// The debug log: one dated line per event in a file of the data folder, off in normal use,
// plus a capped memory copy for the settings window's debug page. Worker threads log too.
#include <atomic>
#include <mutex>
#include <wx/string.h>

class DebugLog
{
public:
    DebugLog() = default;

    void SetPath(const wxString& path);
    wxString GetPath() const;
    void Enable(bool on = true) { m_enabled = on; }
    bool IsEnabled() const { return m_enabled; }

    // printf-style; text from outside goes in as an argument, never as the format.
    template <typename... Args>
    void Log(const wxFormatString& fmt, Args... args) { AppendAndWrite(wxString::Format(fmt, args...), true); }
    template <typename... Args>
    void LogToFile(const wxFormatString& fmt, Args... args)
    {
        if (m_enabled)
            AppendAndWrite(wxString::Format(fmt, args...), false);
    }
    void Log(const wxString& message) { AppendAndWrite(message, true); }
    void LogToFile(const wxString& message) { if (m_enabled) AppendAndWrite(message, false); }

    void WriteLine(const wxString& message);
    wxString GetMemoryCopy() const;

    static constexpr size_t kMemoryCap = 1024 * 1024; // characters kept in memory

private:
    void AppendAndWrite(const wxString& message, bool toMemory);

    mutable std::mutex m_mutex;
    std::atomic<bool> m_enabled{false};
    wxString m_memory;
    wxString m_path;
};

extern DebugLog* gDebugLog;

// Logs through gDebugLog when it exists (it does from the start-up's fifth step on).
#define DLOG(...) do { if (gDebugLog) gDebugLog->Log(__VA_ARGS__); } while (0)
#define DLOGF(...) do { if (gDebugLog) gDebugLog->LogToFile(__VA_ARGS__); } while (0)
