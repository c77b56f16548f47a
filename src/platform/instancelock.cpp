#include "platform/instancelock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

InstanceLock::Result InstanceLock::TryAcquire(const wxString& path, std::unique_ptr<InstanceLock>& lock)
{
    lock.reset();
    // Close-on-exec: a program we start (the restarted instance above all) must not inherit it.
    int fd = ::open(path.fn_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        fd = ::open(path.fn_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW); // a folder we cannot write
    if (fd < 0)
        return Result::Unavailable;
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0)
    {
        lock.reset(new InstanceLock(fd));
        return Result::Acquired;
    }
    const bool held = errno == EWOULDBLOCK;
    ::close(fd);
    return held ? Result::HeldByOther : Result::Unavailable;
}

InstanceLock::~InstanceLock()
{
    ::close(m_fd);
}

} // namespace platform
