/*
 * Holds one chooser for the whole program; while it is set, it gets window and menu, and pos is
 * ignored.
 */
#include "ui/popupmenu.h"

#include <utility>

#include <wx/menu.h>
#include <wx/window.h>

namespace {

PopupMenuChooser gChooser;

} // namespace

int ChooseFromPopupMenu(wxWindow* window, wxMenu& menu, const wxPoint& pos)
{
    if (gChooser)
        return gChooser(window, menu);
    return window->GetPopupMenuSelectionFromUser(menu, pos);
}

PopupMenuChooser SetPopupMenuChooser(PopupMenuChooser chooser)
{
    return std::exchange(gChooser, std::move(chooser));
}
