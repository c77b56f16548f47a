#include "platform/clock.h"

#include <ctime>

namespace platform {

static WallClock& Installed()
{
    static WallClock clock;
    return clock;
}

wxDateTime LocalNow()
{
    // From the second count: wxDateTime::Now() goes through mktime, which checks the zone file.
    return Installed() ? Installed()() : wxDateTime(std::time(nullptr));
}

WallClock SetWallClock(WallClock clock)
{
    WallClock old = Installed();
    Installed() = std::move(clock);
    return old;
}

} // namespace platform
