// Remote support under Xvfb: x11vnc connects out to a loopback listener standing in for the
// support desk's viewer, and Abort ends it; a viewer that cannot be reached, a server that
// never connects, no display, no x11vnc and a bad address each end with their message and
// leave no server running.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/progressview.h"
#include "app/remotesupport.h"
#include "app/texts.h"
#include "platform/vncserver.h"
#include "support/loopback.h"
#include "support/runningapp.h"

namespace {

// A listening viewer on 127.0.0.1 that takes one connection without blocking.
class Viewer
{
public:
    Viewer()
    {
        m_listen = testutil::ListenOnLoopback(m_port, 4, SOCK_NONBLOCK | SOCK_CLOEXEC);
    }
    ~Viewer()
    {
        if (m_peer >= 0)
            close(m_peer);
        close(m_listen);
    }
    int Port() const { return m_port; }
    // Accepts and reads what has come so far.
    void Poll()
    {
        if (m_peer < 0)
            m_peer = accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        char buffer[256];
        ssize_t got;
        while (m_peer >= 0 && (got = read(m_peer, buffer, sizeof buffer)) > 0)
            received.append(buffer, static_cast<size_t>(got));
    }
    std::string received;

private:
    int m_listen = -1, m_peer = -1;
    int m_port = 0;
};

// A port nobody listens on.
int ClosedPort()
{
    Viewer v;
    return v.Port();
}

// The waiting dialog's stand-in: runs check on every update and presses Abort when it says so.
class WaitingView : public ProgressView
{
public:
    explicit WaitingView(std::function<bool(bool connected)>& check) : m_check(check) {}
    bool Update(int, const wxString&) override { return m_check(false); }
    bool Pulse(const wxString& message) override { return m_check(message == TextOf("REMOTE_SUPPORT_CONNECTED")); }

private:
    std::function<bool(bool)>& m_check;
};

class RemoteSupport : public testing::Test
{
protected:
    RemoteSupport()
    {
        m_oldFactory = SetProgressViewFactory([this](const wxString&, const wxString&, int, wxWindow*, int) {
            ++views;
            return std::make_unique<WaitingView>(check);
        });
    }
    ~RemoteSupport() override
    {
        SetProgressViewFactory(m_oldFactory);
        platform::ReverseVncServer::s_program = "x11vnc";
        gRemoteSupportWaitSeconds = 60;
    }
    void SetAddress(const wxString& address) { wxGetApp().SetString(SETTING_REMOTE_SUPPORT_ADDRESS, address, false); }
    static bool Gone(long pid) { return pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

    testutil::RunningApp run{"autoupdate=0\n"};
    testutil::NoticeCatcher notices;
    std::function<bool(bool)> check = [](bool) { return true; };
    int views = 0;

private:
    ProgressViewFactory m_oldFactory;
};

TEST_F(RemoteSupport, X11vncConnectsToTheViewerAndAbortEndsIt)
{
    ASSERT_TRUE(run.started);
    Viewer viewer;
    ASSERT_GT(viewer.Port(), 0);
    SetAddress(wxString::Format("127.0.0.1::%d", viewer.Port()));
    long pid = 0;
    bool sawConnected = false;
    check = [&](bool connected) {
        viewer.Poll();
        pid = RemoteSupportServerPid();
        sawConnected = sawConnected || connected;
        // Abort once the helper is shown as connected and the server has spoken to the viewer.
        return !(sawConnected && viewer.received.find("RFB ") != std::string::npos);
    };
    StartRemoteSupport();
    EXPECT_TRUE(sawConnected) << "the dialog said the helper is connected";
    EXPECT_EQ(viewer.received.substr(0, 4), "RFB ") << viewer.received;
    EXPECT_TRUE(Gone(pid)) << "Abort ended x11vnc (pid " << pid << ")";
    EXPECT_EQ(RemoteSupportServerPid(), 0);
    EXPECT_TRUE(notices.messages.empty()) << notices.messages.front();
}

TEST_F(RemoteSupport, TheShutDownEndsARunningSession)
{
    ASSERT_TRUE(run.started);
    Viewer viewer;
    SetAddress(wxString::Format("127.0.0.1::%d", viewer.Port()));
    long pid = 0;
    check = [&](bool connected) {
        viewer.Poll();
        if (connected)
        {
            // The session's end arrives while the dialog handles its events.
            pid = RemoteSupportServerPid();
            EndRemoteSupport();
        }
        return true;
    };
    StartRemoteSupport();
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(Gone(pid)) << pid;
    EXPECT_TRUE(notices.messages.empty()) << "no failure is reported for a session the exit ended";
}

TEST_F(RemoteSupport, UnreachableViewerFailsAtOnce)
{
    ASSERT_TRUE(run.started);
    SetAddress(wxString::Format("127.0.0.1::%d", ClosedPort()));
    gRemoteSupportWaitSeconds = 50; // far longer than the test may take
    long pid = 0;
    check = [&](bool) {
        pid = std::max(pid, RemoteSupportServerPid());
        return true;
    };
    const auto start = std::chrono::steady_clock::now();
    StartRemoteSupport();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(40));
    EXPECT_EQ(notices.messages, std::vector<wxString>{TextOf("REMOTE_SUPPORT_FAILED")});
    EXPECT_EQ(RemoteSupportServerPid(), 0);
}

TEST_F(RemoteSupport, TheTimeLimitEndsAServerThatNeverConnects)
{
    ASSERT_TRUE(run.started);
    testutil::TempDir dir;
    // Stands in for a server whose connection never comes.
    ASSERT_TRUE(testutil::WriteFile(dir.File("silent-vnc"), "#!/bin/sh\nexec sleep 60\n"));
    ASSERT_EQ(chmod(dir.File("silent-vnc").fn_str(), 0700), 0);
    platform::ReverseVncServer::s_program = dir.File("silent-vnc");
    SetAddress("helper.example::5500");
    gRemoteSupportWaitSeconds = 1;
    long pid = 0;
    check = [&](bool) {
        pid = std::max(pid, RemoteSupportServerPid());
        return true;
    };
    StartRemoteSupport();
    EXPECT_EQ(notices.messages, std::vector<wxString>{TextOf("REMOTE_SUPPORT_FAILED")});
    EXPECT_TRUE(Gone(pid)) << pid;
}

TEST_F(RemoteSupport, WithoutDisplayProgramOrAddressItSaysWhy)
{
    ASSERT_TRUE(run.started);
    wxString display;
    ASSERT_TRUE(wxGetEnv("DISPLAY", &display));
    struct Case
    {
        const char* what;
        std::function<void()> set, reset;
        const char* notice;
    };
    const Case cases[] = {
        {"no display", [] { wxUnsetEnv("DISPLAY"); }, [&] { wxSetEnv("DISPLAY", display); },
         "REMOTE_SUPPORT_NO_DISPLAY"},
        {"wayland", [] { wxSetEnv("XDG_SESSION_TYPE", "wayland"); }, [] { wxUnsetEnv("XDG_SESSION_TYPE"); },
         "REMOTE_SUPPORT_NO_DISPLAY"},
        {"no x11vnc", [] { platform::ReverseVncServer::s_program = "x11vnc-not-installed"; },
         [] { platform::ReverseVncServer::s_program = "x11vnc"; }, "REMOTE_SUPPORT_NOT_INSTALLED"},
        {"empty address", [this] { SetAddress(""); }, [] {}, "REMOTE_SUPPORT_BAD_ADDRESS"},
        {"a file, not a host", [this] { SetAddress("/tmp/hosts"); }, [] {}, "REMOTE_SUPPORT_BAD_ADDRESS"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetAddress("127.0.0.1::5500");
        notices.messages.clear();
        c.set();
        StartRemoteSupport();
        c.reset();
        EXPECT_EQ(notices.messages, std::vector<wxString>{TextOf(c.notice)});
        EXPECT_EQ(RemoteSupportServerPid(), 0);
    }
    EXPECT_EQ(views, 0) << "no waiting dialog when nothing was started";
}

} // namespace
