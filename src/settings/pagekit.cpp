/*
 * Small helpers the settings pages call to create their panel, add check boxes and leave the
 * settings window.
 */
#include "settings/pagekit.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

#include "app/app.h"
#include "ui/mainwindow_access.h"

void InitSettingsPage(wxPanel* page, wxWindow* book)
{
    // Second step of wx's two-step creation: page must be default-constructed, and children can be
    // added only after this.
    page->Create(book, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_THEME | wxTAB_TRAVERSAL, "panel");
}

wxCheckBox* AddRegistryCheckBox(wxWindow* page, wxSizer* sizer, int id, int flags, int border)
{
    wxCheckBox* box = wxGetApp().CreateCheckBox(page, id, wxDefaultSize);
    if (box)
        sizer->Add(box, 0, flags, border);
    return box;
}

void HideSettingsWindow(wxWindow* page, MainWindowAccess* owner)
{
    if (owner)
        owner->ShowSettings(false, -1);
    else if (wxWindow* top = wxGetTopLevelParent(page))
        top->Hide();
}
