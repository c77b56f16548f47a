#pragma once
// What the module screens may ask of the main window. The main window implements it; the
// screens see only this, so they need not depend on the shell.
#include <wx/string.h>

class wxWindow;

class MainWindowAccess
{
public:
    virtual ~MainWindowAccess() = default;
    virtual wxWindow* GetWindow() = 0;
    virtual bool ShowTopic(int topic) = 0;
    // Dialogs lay no cover over the window while the on-screen keyboard shows.
    virtual bool IsKeyboardShown() const { return false; }
};
