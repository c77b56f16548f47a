/*
 * Hands the platform layer two callbacks that look up main window and panel at call time; a hidden
 * or absent panel yields an empty rectangle.
 */
#include "ui/frontwindows.h"

#include "app/app.h"
#include "platform/windowfront.h"

void KeepWindowsInFrontOfMainWindow()
{
    platform::KeepWindowsInFront({[] { return wxGetApp().GetMainWindow(); },
                                  [] {
                                      const wxWindow* panel = wxGetApp().GetMainPanel();
                                      return panel && panel->IsShownOnScreen() ? panel->GetScreenRect() : wxRect();
                                  }});
}
