#pragma once
// The program's own notifications to the application object, carried by command events.
#include <wx/event.h>

// Newly connected volumes: the event's text holds their mount paths, separated by "\n".
wxDECLARE_EVENT(EVT_NEW_DRIVES, wxCommandEvent);
// The display layout changed (a monitor came, went or changed its size).
wxDECLARE_EVENT(EVT_DISPLAY_CHANGED, wxCommandEvent);
// A newer program version: the text is its version code, the integer 1 for an update package.
wxDECLARE_EVENT(EVT_NEW_VERSION, wxCommandEvent);
// The update server offers no version; nothing handles it.
wxDECLARE_EVENT(EVT_UPDATE_SPECIAL_REPLY, wxCommandEvent);
