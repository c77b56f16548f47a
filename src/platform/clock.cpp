#include "platform/clock.h"

namespace platform {

static WallClock& Installed()
{
    static WallClock clock;
    return clock;
}

wxDateTime LocalNow()
{
    return Installed() ? Installed()() : wxDateTime::Now();
}

WallClock SetWallClock(WallClock clock)
{
    WallClock old = Installed();
    Installed() = std::move(clock);
    return old;
}

} // namespace platform
