#pragma once
// Attachments stored by earlier versions carry no checksum. A thread of its own fills them in
// on its own connection after the window is shown, so no start and no list waits for reading
// every stored attachment; SIGNAL_ATTACHMENT_CRCS_FILLED (on that thread) says when it stored any.
#include <chrono>

// Starts the thread unless it runs already or the database cannot be written; it waits the
// delay first (a stop ends the wait). False when no thread was started.
bool StartAttachmentCrcFill(std::chrono::milliseconds delay = std::chrono::milliseconds(0));
