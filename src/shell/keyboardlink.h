#pragma once
// Delivery of commands to the on-screen keyboard program without ever waiting on the GUI
// thread: commands queue while the program comes up and go once it takes them; a program that
// cannot be started is tried again only after a growing pause, and a few times at most; a
// second instance is never started while the first still runs.
#include <deque>
#include <functional>
#include <memory>

#include <wx/gdicmn.h>
#include <wx/string.h>

namespace platform {
class KeyboardProgram;
}

class KeyboardLink
{
public:
    using Clock = std::function<long long()>; // monotonic milliseconds
    // How long a started program may take to come up: onboard took longer than five seconds on a
    // busy machine, and what waited for it was dropped, its place among it.
    static constexpr int kReadyTimeoutMs = 30000;
    static constexpr int kFirstRetryMs = 5000;     // pause after the first failed start, doubled after each
    static constexpr int kMaxFailedStarts = 3;     // then the keyboard counts as missing for this run

    explicit KeyboardLink(std::shared_ptr<platform::KeyboardProgram> program, Clock clock = Clock());

    // Queues the command and delivers what can go now. True when everything queued went; false
    // when something failed or still waits for the program (Pump delivers it later).
    bool Send(const wxString& command);
    // Delivers what waits, once the program takes it; the owner calls it while Waiting().
    bool Pump();
    bool Waiting() const { return !m_queue.empty(); }
    // A start of the program was tried (or it runs).
    bool Started() const { return m_started; }
    bool Unavailable() const { return m_failedStarts >= kMaxFailedStarts; }
    int Launches() const { return m_launches; }

private:
    bool MayLaunch() const;
    void NoteFailedStart();
    long long Now() const;

    std::shared_ptr<platform::KeyboardProgram> m_program;
    Clock m_clock;
    std::deque<wxString> m_queue;
    bool m_busy = false;
    bool m_started = false;
    bool m_cameUp = false;       // the running program has taken commands
    long long m_launchedAt = 0;
    long long m_retryAt = 0;
    int m_failedStarts = 0;
    int m_launches = 0;
    wxRect m_placement;          // the last place asked for, given to the next start
};
