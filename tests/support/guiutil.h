#pragma once
// Helpers for the GUI tests: waiting for the display and the event queue instead of sleeping.
#include <wx/window.h>

namespace testutil {

// A message box that code under test shows while no test answers it (no notice handler, no
// dialog hook) fails the running test at once, naming its text, and gets the answer that
// changes least (No, Cancel or OK) instead of waiting for a click that never comes.
void FailUnansweredMessageBoxes();
// While it lives, message boxes are shown for real: the test answers them on the screen.
class MessageBoxesOnScreen
{
public:
    MessageBoxesOnScreen();
    ~MessageBoxesOnScreen();
    MessageBoxesOnScreen(const MessageBoxesOnScreen&) = delete;
    MessageBoxesOnScreen& operator=(const MessageBoxesOnScreen&) = delete;
};

// Returns once the X server has handled every request made so far (simulated input, window
// changes) and every event that resulted has been dispatched, wx's pending events included.
void Settle();

// Waits until the window is mapped and viewable on the display (so that simulated input can
// reach it), then settles; false when it did not appear in time.
bool WaitUntilShown(wxWindow* window, int timeoutMs = 60000);

// What the user's action on a control ends in, without the pointer: the control's command event
// of that type with its id and the value (a box's tick, a choice's index), processed by the
// control itself, so its own handlers run first and the event travels up as a real one.
void SendCommand(wxWindow* control, wxEventType type, int value = 0);

// The share (0 to 1) of the screen's area, read straight from the X server, that shows the colour.
double ShareOfColourOnScreen(const wxRect& area, unsigned char red, unsigned char green, unsigned char blue);

// Destroys a window and waits until it is really gone.
void DestroyAndWait(wxWindow* window);

// Waits until the X window of the window is where wx placed it and as large, so that a
// simulated click at its centre lands on it; false when that did not happen in time.
bool WaitUntilPlaced(wxWindow* window, int timeoutMs = 60000);

// Moves the pointer to the centre of the window and clicks it, waiting for the results.
void ClickCentre(wxWindow* window);

// Stands in for the iconify part of a window manager on a display that has none: a window
// that asks to be iconified (the ICCCM WM_CHANGE_STATE message) is unmapped, which the
// toolkit reads as iconified; mapping it again restores it. Poll() handles what came in.
class IconifyOnRequest
{
public:
    IconifyOnRequest();
    ~IconifyOnRequest();
    IconifyOnRequest(const IconifyOnRequest&) = delete;
    IconifyOnRequest& operator=(const IconifyOnRequest&) = delete;
    void Poll();
    int Requests() const { return m_requests; }

private:
    void* m_display = nullptr;
    unsigned long m_changeState = 0;
    int m_requests = 0;
};

} // namespace testutil
