#pragma once
// What the settings pages share: the page panel itself, the registry's check boxes (absent for
// an unknown setting) and leaving the settings window for another screen.
#include <wx/panel.h>

class MainWindowAccess;
class wxCheckBox;
class wxSizer;

// Creates page as a themed panel on the book.
void InitSettingsPage(wxPanel* page, wxWindow* book);

// The registry's check box for the setting, added to the sizer; null (nothing added) when the
// registry has no such yes/no setting.
wxCheckBox* AddRegistryCheckBox(wxWindow* page, wxSizer* sizer, int id, int flags = wxEXPAND | wxALL,
                                int border = 4);

// Hides the settings window the page lives in: through the main window when there is one.
void HideSettingsWindow(wxWindow* page, MainWindowAccess* owner);
