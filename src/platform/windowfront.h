#pragma once
// The program's own top-level windows in front of each other on a desktop with a window manager.
// The manager stacks windows by their relations, not by the order the program made them: a
// dialog that is transient for nothing can open behind the full-screen main window, and a
// stay-on-top cover can hide the dialog it was laid for. So every top-level window the program
// shows over its main window (dialogs, message boxes, file dialogs, and the frames it owns:
// covers, the settings window, balloons) goes through one rule as it shows: it becomes transient for the program's topmost window that
// shows at that moment, keeps no stay-on-top state of its own (the relation stacks it), is raised
// and given the focus once mapped; message boxes and the toolkit's file dialogs, which have no
// place of their own, are centred on the area the rule is given.
#include <functional>

#include <wx/gdicmn.h>

class wxWindow;
class wxTopLevelWindow;

namespace platform {

struct FrontWindowRule
{
    // The window everything else stands over (the main window); null while there is none, and
    // then windows show as the toolkit and the window manager place them.
    std::function<wxWindow*()> base;
    // Where windows without a place of their own are centred, in screen coordinates; an empty
    // rectangle leaves them where the toolkit puts them.
    std::function<wxRect()> centreArea;
};

// Applies the rule to every top-level window shown from now on. Installing again replaces it.
void KeepWindowsInFront(FrontWindowRule rule);

// A window that informs without taking input (a balloon): it stands over the topmost window like
// the others but never takes the focus and never becomes another window's parent.
void MarkAsNotice(wxTopLevelWindow* window);

// A window centred on its parent: once mapped, with the frame the window manager gave it, it is
// centred again (before, the toolkit guesses the frame's size and may miss by it).
void CentreOnParentWhenMapped(wxTopLevelWindow* window);

// A window centred on the rule's area (the main panel), as message boxes are: once mapped, with the
// frame the window manager gave it, and again when the base window moves or changes its size.
void CentreOnAreaWhenMapped(wxTopLevelWindow* window);

// A window the program places itself (a balloon at its target): once mapped, and whenever the
// window manager puts it elsewhere afterwards, its top-left corner goes back to topLeft and it takes
// back its size; managers that place such a window by their own rules (a corner of the screen) or
// cut it to a size of their choosing then still show it where and as large as the program made it.
void KeepPlaced(wxTopLevelWindow* window, const wxPoint& topLeft);

// A window of another program that stands over the program's windows while it shows (the
// on-screen keyboard), found by find (0 while there is none), which is asked again whenever the
// window manager's stacking changes. Whatever the manager does as our windows map and go, that
// window is made transient for our topmost window and raised over it; a dialog of ours, or a window
// centred on the rule's area, that maps or moves while it shows is placed, and sized where needed,
// in the room beside it (above a keyboard at the bottom). An empty function forgets it.
void KeepAboveOurWindows(std::function<unsigned long()> find);

// What the window manager's frame adds around the window's inside (left and right, top and
// bottom) as the manager tells it; nothing while it has not told. The toolkit guesses the frame
// until then, and guesses none for the first framed window of a process.
wxSize FrameExtents(wxTopLevelWindow* window);

// The program's topmost window that shows over the base (the base itself when nothing does): what
// a window shown now would be transient for. Null when the rule is not installed or no base shows.
wxWindow* GetTopmostWindow();

} // namespace platform
