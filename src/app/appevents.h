#pragma once
// The program's own notifications to the application object, carried by command events.
#include <wx/event.h>

// Newly connected volumes: the event's text holds their mount paths, separated by "\n".
wxDECLARE_EVENT(EVT_NEW_DRIVES, wxCommandEvent);
// The display layout changed (a monitor came, went or changed its size).
wxDECLARE_EVENT(EVT_DISPLAY_CHANGED, wxCommandEvent);
