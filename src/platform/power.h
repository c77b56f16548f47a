#pragma once
// Powering the computer off after the program ends, through logind. Tests replace the
// request so that nothing is ever switched off by a test run.
#include <functional>

namespace platform {

// Asks logind to power off (interactive: the session's policy decides). True when asked.
bool RequestPowerOff();
// Replaces what RequestPowerOff does; an empty function restores logind. Returns the old one.
std::function<bool()> SetPowerOffHandler(std::function<bool()> handler);

} // namespace platform
