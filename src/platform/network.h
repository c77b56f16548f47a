#pragma once
// Whether the computer is online, as the desktop's network monitor (GIO) sees it. Tests put a
// fake in its place.
#include <memory>

namespace platform {

class NetworkState
{
public:
    virtual ~NetworkState() = default;
    // Safe to call from any thread.
    virtual bool IsConnected() = 0;
};

// The state in use: the installed one, else GIO's monitor (created on first use, which must be
// on the GUI thread: its changes arrive through the GUI thread's main loop).
std::shared_ptr<NetworkState> GetNetworkState();
// Installs a state (tests); null restores GIO's. Returns the previous one.
std::shared_ptr<NetworkState> SetNetworkState(std::shared_ptr<NetworkState> state);

} // namespace platform
