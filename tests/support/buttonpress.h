#pragma once
// A press of a button as the window that holds it gets it, without the pointer.
#include <gtest/gtest.h>
#include <wx/event.h>
#include <wx/window.h>

namespace testutil {

// The button id's command event, processed by window (or its own handler) and coming from it.
inline void PressButton(wxWindow* window, int id)
{
    ASSERT_NE(window, nullptr);
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

} // namespace testutil
