#pragma once
// Context menus that tests can answer: the menu is shown at a window and the chosen item's id
// comes back, or a test's chooser is handed the menu and answers in place of the user.
#include <functional>

#include <wx/gdicmn.h>

class wxMenu;
class wxWindow;

using PopupMenuChooser = std::function<int(wxWindow* window, wxMenu& menu)>;

// Shows menu at pos (client coordinates of window; the default: where the mouse is) and gives
// the chosen id, wxID_NONE when the menu was closed without a choice.
int ChooseFromPopupMenu(wxWindow* window, wxMenu& menu, const wxPoint& pos = wxDefaultPosition);
// An empty chooser shows the real menu again. Returns the previous one.
PopupMenuChooser SetPopupMenuChooser(PopupMenuChooser chooser);
