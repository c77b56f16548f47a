#pragma once
// Small helpers shared by the tests.
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include <wx/string.h>

#include "app/notice.h"

namespace testutil {

// wx log errors and failed assertions would open modal boxes; print them instead.
void QuietWxDiagnostics();

// A fresh folder under the build's temporary area, removed when the object goes.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    const wxString& Path() const { return m_path; } // with a trailing separator
    wxString File(const wxString& name) const { return m_path + name; }

private:
    wxString m_path;
};

// Points HOME and the XDG folders into a fresh temporary folder for one test:
// HOME=<tmp>, XDG_DATA_HOME=<tmp>data, XDG_STATE_HOME=<tmp>state, XDG_CACHE_HOME=<tmp>cache,
// XDG_CONFIG_HOME=<tmp>config. The old values come back when the object goes.
class HomeScope
{
public:
    HomeScope();
    ~HomeScope();
    wxString Path(const wxString& rel) const { return m_dir.Path() + rel; }
    // The ini file of the base product in this home.
    wxString Ini() const { return Path("data/lumora/lumora.ini"); }

private:
    TempDir m_dir;
    std::vector<std::pair<std::string, std::string>> m_saved;
};

// Collects the user notices (message boxes) instead of showing them, answering OK.
class NoticeCatcher
{
public:
    NoticeCatcher();
    ~NoticeCatcher();
    std::vector<wxString> messages;

private:
    NoticeHandler m_old;
};

// Writes a file with the given bytes; creates missing parent folders.
bool WriteFile(const wxString& path, const std::string& bytes);
std::string ReadFile(const wxString& path);

// Starts a private Xvfb (1280x800) with the given DPI on a free display; its number, or -1.
// The caller ends it with SIGTERM on pid.
int StartXvfb(int dpi, int& pid);

// Runs the event loop until pred() holds or the timeout passes; true when it held.
bool RunEventsUntil(const std::function<bool()>& pred, int timeoutMs = 5000);

} // namespace testutil
