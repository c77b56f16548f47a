// The instance lock: held by one open file at a time, released by the kernel when the holder
// ends, whatever the file says.
#include <gtest/gtest.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/instancelock.h"
#include "support/testutil.h"

using platform::InstanceLock;

TEST(InstanceLock, OneHolderAtATime)
{
    // Both attempts come from this one process, so the refusal shows that the lock belongs to the
    // open file and not to the process. A POSIX record lock would let the second attempt through.
    // The refused attempt must also leave its pointer null.
    testutil::TempDir dir;
    const wxString path = dir.File("instance.lock");
    std::unique_ptr<InstanceLock> first, second;
    ASSERT_EQ(InstanceLock::TryAcquire(path, first), InstanceLock::Result::Acquired);
    EXPECT_EQ(InstanceLock::TryAcquire(path, second), InstanceLock::Result::HeldByOther);
    EXPECT_EQ(second, nullptr);
    // Destroying the holder is what releases the lock; the same path can then be taken again at
    // once.
    first.reset();
    EXPECT_EQ(InstanceLock::TryAcquire(path, second), InstanceLock::Result::Acquired);
}

TEST(InstanceLock, FileLeftBehindNamingALiveProcessDoesNotBlock)
{
    testutil::TempDir dir;
    const wxString path = dir.File("instance.lock");
    // Our own process id is certainly alive; a pid-file check would refuse here.
    testutil::WriteFile(path, std::to_string(getpid()) + "\n");
    std::unique_ptr<InstanceLock> lock;
    EXPECT_EQ(InstanceLock::TryAcquire(path, lock), InstanceLock::Result::Acquired);
}

TEST(InstanceLock, KilledHolderLetsGo)
{
    testutil::TempDir dir;
    const wxString path = dir.File("instance.lock");
    // The child reports through the pipe once it has tried the lock, so the parent's blocking read
    // replaces a guess at how long that takes.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    if (child == 0)
    {
        std::unique_ptr<InstanceLock> held;
        const bool ok = InstanceLock::TryAcquire(path, held) == InstanceLock::Result::Acquired;
        (void)!write(ready[1], ok ? "1" : "0", 1);
        pause();
        _exit(0);
    }
    char got = 0;
    ASSERT_EQ(read(ready[0], &got, 1), 1);
    ASSERT_EQ(got, '1');
    std::unique_ptr<InstanceLock> lock;
    EXPECT_EQ(InstanceLock::TryAcquire(path, lock), InstanceLock::Result::HeldByOther);
    // SIGKILL cannot be caught, so the child's InstanceLock destructor never runs and only the
    // kernel can release the lock. Waiting for the child before the last attempt makes sure it has
    // ended; otherwise that attempt could still find the lock held.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_EQ(InstanceLock::TryAcquire(path, lock), InstanceLock::Result::Acquired);
    close(ready[0]);
    close(ready[1]);
}

TEST(InstanceLock, NoPlaceForTheFileIsUnavailableNotRefused)
{
    std::unique_ptr<InstanceLock> lock;
    EXPECT_EQ(InstanceLock::TryAcquire("/nonexistent-folder/instance.lock", lock), InstanceLock::Result::Unavailable);
}
