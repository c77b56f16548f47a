#pragma once
// The local wall-clock time the program shows. Tests put a fake clock in its place.
#include <functional>
#include <wx/datetime.h>

namespace platform {

wxDateTime LocalNow();
// Installs a clock (tests); an empty one restores the system's. Returns the previous one.
using WallClock = std::function<wxDateTime()>;
WallClock SetWallClock(WallClock clock);

} // namespace platform
