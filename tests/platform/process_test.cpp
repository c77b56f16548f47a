// The threads that wait for started programs end when asked, before the application object
// that their callbacks reach goes.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <future>

#include "platform/process.h"

TEST(ProgramWatchers, StopEndsTheWatchersWithoutCallingBackAndLaterProgramsAreWatched)
{
    std::atomic<int> calls{0};
    const long pid = platform::SpawnProgram({"sleep", "60"}, wxString(), [&calls](int) { ++calls; });
    ASSERT_GT(pid, 0);
    EXPECT_EQ(platform::WatchedProgramCount(), 1);

    platform::StopWatchingPrograms();
    EXPECT_EQ(platform::WatchedProgramCount(), 0);
    // The program runs on unwatched: ended now, it is ours to reap, and nobody is told.
    EXPECT_EQ(waitpid(static_cast<pid_t>(pid), nullptr, WNOHANG), 0);
    kill(static_cast<pid_t>(pid), SIGKILL);
    int status = 0;
    EXPECT_EQ(waitpid(static_cast<pid_t>(pid), &status, 0), pid);
    EXPECT_EQ(calls.load(), 0);

    std::promise<int> code;
    ASSERT_GT(platform::SpawnProgram({"sh", "-c", "exit 3"}, wxString(), [&code](int c) { code.set_value(c); }), 0);
    std::future<int> ended = code.get_future();
    ASSERT_EQ(ended.wait_for(std::chrono::seconds(120)), std::future_status::ready);
    EXPECT_EQ(ended.get(), 3);
}
