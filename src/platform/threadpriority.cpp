/*
 * Lowers the calling thread's priority through its nice value, and counts the cores left for
 * background work.
 */
#include "platform/threadpriority.h"

#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

bool MakeThisThreadBackground(const char* name)
{
    if (name)
        prctl(PR_SET_NAME, name, 0, 0, 0);
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    // -1 is also a valid nice value, so only errno, cleared beforehand, tells a failure.
    errno = 0;
    const int now = getpriority(PRIO_PROCESS, tid);
    if (now == -1 && errno != 0)
        return false;
    return setpriority(PRIO_PROCESS, tid, now + kBackgroundNice) == 0;
}

int CoresToSpare()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    int usable = 0;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0)
        usable = CPU_COUNT(&cores);
    if (usable <= 0)
        usable = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    // Eight cores give 7; one core, or a failed count, gives 1.
    return usable > 1 ? usable - 1 : 1;
}

} // namespace platform
