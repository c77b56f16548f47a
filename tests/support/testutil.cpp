#include "support/testutil.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <wx/app.h>
#include <wx/defs.h>
#include <wx/dir.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <poll.h>
#include <unistd.h>

namespace testutil {

static void PrintAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                        const wxString& msg)
{
    fprintf(stderr, "wx assertion %s:%d %s: %s %s\n", static_cast<const char*>(file.utf8_str()), line,
            static_cast<const char*>(func.utf8_str()), static_cast<const char*>(cond.utf8_str()),
            static_cast<const char*>(msg.utf8_str()));
}

void QuietWxDiagnostics()
{
    delete wxLog::SetActiveTarget(new wxLogStderr());
    wxSetAssertHandler(PrintAssert);
}

TempDir::TempDir()
{
    wxString base = wxFileName::GetTempDir() + "/lumora-test-XXXXXX";
    std::string tmpl(base.utf8_str());
    char* made = mkdtemp(tmpl.data());
    m_path = wxString::FromUTF8(made ? made : "/tmp") + "/";
}

TempDir::~TempDir()
{
    if (m_path.length() > 5 && m_path.Contains("lumora-test-"))
        wxFileName::Rmdir(m_path, wxPATH_RMDIR_RECURSIVE);
}

HomeScope::HomeScope()
{
    for (const char* v : {"HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
    {
        const char* old = getenv(v);
        m_saved.emplace_back(v, old ? old : "");
    }
    setenv("HOME", m_dir.Path().utf8_str(), 1);
    setenv("XDG_DATA_HOME", (m_dir.Path() + "data").utf8_str(), 1);
    setenv("XDG_STATE_HOME", (m_dir.Path() + "state").utf8_str(), 1);
    setenv("XDG_CACHE_HOME", (m_dir.Path() + "cache").utf8_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_dir.Path() + "config").utf8_str(), 1);
}

HomeScope::~HomeScope()
{
    for (auto& [k, v] : m_saved)
        setenv(k.c_str(), v.c_str(), 1);
}

NoticeCatcher::NoticeCatcher()
{
    m_old = SetNoticeHandler([this](const wxString& message, const wxString&, long, wxWindow*) {
        messages.push_back(message);
        return static_cast<int>(wxOK);
    });
}

NoticeCatcher::~NoticeCatcher()
{
    SetNoticeHandler(m_old);
}

bool WriteFile(const wxString& path, const std::string& bytes)
{
    wxFileName::Mkdir(wxFileName(path).GetPath(), 0755, wxPATH_MKDIR_FULL);
    std::ofstream out(std::string(path.utf8_str()), std::ios::binary);
    out << bytes;
    return out.good();
}

std::string ReadFile(const wxString& path)
{
    std::ifstream in(std::string(path.utf8_str()), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool RunEventsUntil(const std::function<bool()>& pred, int timeoutMs)
{
    std::unique_ptr<wxEventLoop> loop;
    std::unique_ptr<wxEventLoopActivator> activate;
    if (!wxEventLoopBase::GetActive())
    {
        loop = std::make_unique<wxEventLoop>();
        activate = std::make_unique<wxEventLoopActivator>(loop.get());
    }
    wxMilliClock_t end = wxGetLocalTimeMillis().GetValue() + timeoutMs;
    while (!pred())
    {
        if (wxGetLocalTimeMillis().GetValue() > end)
            return false;
        if (wxTheApp)
        {
            wxTheApp->ProcessPendingEvents();
            while (wxTheApp->Pending())
                wxTheApp->Dispatch();
            wxTheApp->Yield(true);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

int StartXvfb(int dpi, int& pid)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]), d = std::to_string(dpi);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-dpi", d.c_str(),
               "-nolisten", "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 10000) > 0)
    {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    return number.empty() ? -1 : std::atoi(number.c_str());
}

} // namespace testutil
