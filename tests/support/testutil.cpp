#include "support/testutil.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <wx/app.h>
#include <wx/defs.h>
#include <wx/dir.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

namespace testutil {

namespace {

std::mutex gExpectMutex;
ExpectLoggedErrors* gExpect = nullptr;
std::atomic<int> gOutsideTests{0};

// A diagnostic that must fail the test: fails the running one, or, outside any test, makes
// the runner's exit code fail (FailedOutsideTests).
void Fail(const std::string& what)
{
    fprintf(stderr, "%s\n", what.c_str());
    if (testing::UnitTest::GetInstance()->current_test_info())
        ADD_FAILURE() << what;
    else
        ++gOutsideTests;
}

void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg)
{
    Fail("wx assertion failed at " + std::string(file.utf8_str()) + ":" + std::to_string(line) + " in " +
         std::string(func.utf8_str()) + ": " + std::string(cond.utf8_str()) + " " + std::string(msg.utf8_str()));
}

} // namespace

class TestLog : public wxLog
{
protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override
    {
        if (level >= wxLOG_Debug)
            return;
        if (level > wxLOG_Error)
        {
            fprintf(stderr, "wx log: %s\n", static_cast<const char*>(msg.utf8_str()));
            return;
        }
        {
            std::lock_guard lock(gExpectMutex);
            if (gExpect)
            {
                gExpect->m_messages.push_back(msg);
                fprintf(stderr, "wx error (expected): %s\n", static_cast<const char*>(msg.utf8_str()));
                return;
            }
        }
        Fail("wx error logged: " + std::string(msg.utf8_str()) + " (at " + (info.filename ? info.filename : "?") +
             ":" + std::to_string(info.line) + ")");
    }
};

namespace {

// Keeps the diagnostics routed into the results even when code under test installs its own,
// and collects errors that worker threads logged before the test's result is printed.
class DiagnosticsListener : public testing::EmptyTestEventListener
{
    void OnTestStart(const testing::TestInfo&) override { Reinstall(); }
    void OnTestEnd(const testing::TestInfo&) override
    {
        wxLog::FlushActive();
        Reinstall();
    }
    void Reinstall()
    {
        if (wxTheAssertHandler != FailOnAssert)
            wxSetAssertHandler(FailOnAssert);
        if (!dynamic_cast<TestLog*>(wxLog::GetActiveTarget()))
            delete wxLog::SetActiveTarget(new TestLog());
    }
};

} // namespace

void InstallWxDiagnostics()
{
    delete wxLog::SetActiveTarget(new TestLog());
    wxSetAssertHandler(FailOnAssert);
    // Appended after the result printer: end events run in reverse order, so this listener
    // sees each test's end before its result is printed.
    testing::UnitTest::GetInstance()->listeners().Append(new DiagnosticsListener());
}

int FailedOutsideTests()
{
    wxLog::FlushActive();
    return gOutsideTests;
}

ExpectLoggedErrors::ExpectLoggedErrors()
{
    wxLog::FlushActive(); // earlier errors are not ours
    std::lock_guard lock(gExpectMutex);
    m_outer = gExpect;
    gExpect = this;
}

ExpectLoggedErrors::~ExpectLoggedErrors()
{
    wxLog::FlushActive();
    std::lock_guard lock(gExpectMutex);
    gExpect = m_outer;
}

std::vector<wxString> ExpectLoggedErrors::Messages()
{
    wxLog::FlushActive();
    std::lock_guard lock(gExpectMutex);
    return m_messages;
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

Unprivileged::Unprivileged(const wxString& tree)
{
    if (geteuid() != 0)
        return;
    constexpr uid_t kNobody = 65534;
    std::error_code ec;
    const std::filesystem::path top(std::string(tree.utf8_str()));
    EXPECT_EQ(lchown(top.c_str(), kNobody, kNobody), 0) << top;
    for (auto it = std::filesystem::recursive_directory_iterator(top, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        EXPECT_EQ(lchown(it->path().c_str(), kNobody, kNobody), 0) << it->path();
    m_dropped = setegid(kNobody) == 0 && seteuid(kNobody) == 0;
    EXPECT_TRUE(m_dropped) << "could not take the ids of nobody";
}

Unprivileged::~Unprivileged()
{
    if (!m_dropped)
        return;
    EXPECT_EQ(seteuid(0), 0);
    EXPECT_EQ(setegid(0), 0);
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

} // namespace testutil
