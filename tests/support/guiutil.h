#pragma once
// Helpers for the GUI tests: waiting for the display and the event queue instead of sleeping.
#include <string>

#include <gtest/gtest.h>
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

// How a top-level window stands on the screen as the window manager stacked it, read from the
// manager's _NET_CLIENT_LIST_STACKING, its active window and the windows' geometry.
struct WindowOnScreen
{
    bool managed = false;  // a client of the window manager, mapped
    bool topmost = false;  // no mapped client of the manager above it
    bool focused = false;  // the active window, or the keyboard focus is inside it
    double visible = 0;    // the share of its area on the screen and under no client above it
    wxRect rect;           // where it is, in screen coordinates
    wxRect frame;          // with the manager's frame (title bar, borders) around it
    std::string stacking;  // the mapped clients bottom to top, for failure messages
};
WindowOnScreen LookAtWindow(unsigned long xid);
// The X window of a top-level window (0 when it has none yet).
unsigned long XidOf(const wxWindow* window);
// The managed client whose title is title (the toolkit's own message boxes have no wx window); 0 when none.
unsigned long FindClientByTitle(const wxString& title);
// Whether the window stands where the user can act on it: topmost, focused and at least minVisible
// of it visible; waits up to timeoutMs for it, running events meanwhile.
testing::AssertionResult IsInFront(unsigned long xid, double minVisible = 0.95, int timeoutMs = 60000);
testing::AssertionResult IsInFront(const wxWindow* window, double minVisible = 0.95, int timeoutMs = 60000);
// The screen's size as the X server has it.
wxSize ScreenSize();
// Saves the whole screen as it is now, as the user sees it (with a compositing window manager,
// what it composed), as build/screenshots/<name>.
void SaveScreen(const wxString& name);
// Whether the window covers the whole screen, exactly, and stands in front there (what full
// screen is to the user); waits up to timeoutMs for it.
testing::AssertionResult CoversTheScreen(const wxWindow* window, int timeoutMs = 60000);

} // namespace testutil
