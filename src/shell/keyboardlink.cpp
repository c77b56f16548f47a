#include "shell/keyboardlink.h"

#include <chrono>

#include "app/debuglog.h"
#include "platform/onscreenkeyboard.h"

KeyboardLink::KeyboardLink(std::shared_ptr<platform::KeyboardProgram> program, Clock clock)
    : m_program(std::move(program)), m_clock(std::move(clock))
{
}

long long KeyboardLink::Now() const
{
    if (m_clock)
        return m_clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool KeyboardLink::MayLaunch() const
{
    return m_failedStarts < kMaxFailedStarts && (m_failedStarts == 0 || Now() >= m_retryAt);
}

void KeyboardLink::NoteFailedStart()
{
    ++m_failedStarts;
    m_retryAt = Now() + (static_cast<long long>(kFirstRetryMs) << (m_failedStarts - 1));
    DLOG("KeyboardLink: the on-screen keyboard did not start (%d)", m_failedStarts);
}

bool KeyboardLink::Send(const wxString& command)
{
    // Nothing to hide or end before the program was ever started.
    if (!m_started && (command == "hide" || command == "quit"))
        return true;
    wxRect placement;
    if (platform::ParsePlacementCommand(command, placement))
        m_placement = placement;
    m_queue.push_back(command);
    // A delivery already running takes this command with it.
    if (m_busy)
        return false;
    return Pump();
}

bool KeyboardLink::Pump()
{
    if (m_busy)
        return false;
    m_busy = true;
    bool failed = false;
    while (!m_queue.empty())
    {
        const wxString command = m_queue.front();
        if (!m_program->IsRunning())
        {
            if (m_started && !m_cameUp && m_launchedAt != 0)
            {
                // Ended before it ever took a command.
                NoteFailedStart();
                m_launchedAt = 0;
            }
            if (command == "hide" || command == "quit")
            {
                m_queue.pop_front(); // nothing runs that could show
                continue;
            }
            if (!MayLaunch())
            {
                m_queue.pop_front();
                failed = true;
                continue;
            }
            m_started = true;
            m_cameUp = false;
            ++m_launches;
            if (!m_program->Launch(m_placement))
            {
                m_launchedAt = 0;
                NoteFailedStart();
                m_queue.pop_front();
                failed = true;
                continue;
            }
            m_launchedAt = Now();
        }
        if (!m_program->IsReady())
        {
            if (Now() - m_launchedAt < kReadyTimeoutMs)
                break; // still coming up: Pump goes on later
            // It runs but never came up; it is not started twice, so what waits is dropped.
            m_queue.pop_front();
            failed = true;
            continue;
        }
        m_cameUp = true;
        if (m_program->Deliver(command) || m_program->Deliver(command))
        {
            m_queue.pop_front();
            continue;
        }
        if (m_program->IsRunning())
        {
            m_queue.pop_front();
            failed = true;
        }
        // Otherwise it ended under us: the next round starts it again, within the limits.
        m_launchedAt = 0;
    }
    m_busy = false;
    return !failed && m_queue.empty();
}
