/*
 * Converts the logo bitmap to an icon, because a window's SetIcon takes no bitmap.
 */
#include "ui/editionicon.h"

#include <wx/icon.h>
#include <wx/toplevel.h>

#include "app/app.h"

void SetEditionIcon(wxTopLevelWindow* window)
{
    const wxBitmap logo = wxGetApp().GetEditionLogo();
    if (!logo.IsOk())
        return;
    wxIcon icon;
    icon.CopyFromBitmap(logo);
    window->SetIcon(icon);
}
