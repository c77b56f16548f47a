#pragma once
// The end of the user's session as this system announces it: SIGTERM, SIGINT and SIGHUP
// (taken through a self-pipe, so the handler itself only writes one byte), logind's
// PrepareForShutdown, and the loss of the connection to the X server.
#include <functional>

namespace platform {

// Calls onEnd on the GUI thread, from the main loop, once per announcement: with the signal
// number, or 0 for logind's shut-down notice. Replaces an earlier watcher.
void WatchSessionEnd(std::function<void(int signal)> onEnd);
// Whether an end was announced since the watch began (GUI thread): a run that holds the GUI
// thread in a progress window stops then instead of going on after the session's end.
bool SessionEnding();
// Stops watching; the signals get their default action again.
void StopWatchingSessionEnd();

// Calls onLost when the X connection breaks. The toolkit cannot go on then: after onLost
// the process ends at once with status 1. onLost must not touch any window.
void SetDisplayLostHandler(std::function<void()> onLost);

} // namespace platform
