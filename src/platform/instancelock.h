#pragma once
// The lock that one running instance holds: flock on an open file, which the kernel releases
// when the holder ends, however it ends. What the file holds does not matter, so a file left
// by a crash (or naming a process id now in use by another program) never blocks a start.
#include <memory>
#include <wx/string.h>

namespace platform {

class InstanceLock
{
public:
    enum class Result { Acquired, HeldByOther, Unavailable };

    // Tries once, without waiting. On Acquired, lock holds it until it is destroyed.
    static Result TryAcquire(const wxString& path, std::unique_ptr<InstanceLock>& lock);
    ~InstanceLock();

    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

private:
    explicit InstanceLock(int fd) : m_fd(fd) {}
    int m_fd;
};

} // namespace platform
