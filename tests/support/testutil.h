#pragma once
// Small helpers shared by the tests.
#include <functional>
#include <wx/string.h>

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

// Writes a file with the given bytes; creates missing parent folders.
bool WriteFile(const wxString& path, const std::string& bytes);
std::string ReadFile(const wxString& path);

// Runs the event loop until pred() holds or the timeout passes; true when it held.
bool RunEventsUntil(const std::function<bool()>& pred, int timeoutMs = 5000);

} // namespace testutil
