#pragma once
// What the module screens may ask of the main window. The main window implements it; the
// screens see only this, so they need not depend on the shell.
#include <map>

#include <wx/string.h>

class wxWindow;

class MainWindowAccess
{
public:
    virtual ~MainWindowAccess() = default;
    virtual wxWindow* GetWindow() = 0;
    virtual bool ShowTopic(int topic) = 0;
    // The navigation topic whose screen shows (a NAV_ button id).
    virtual int GetCurrentTopic() const = 0;
    // Dialogs lay no cover over the window while the on-screen keyboard shows.
    virtual bool IsKeyboardShown() const { return false; }
    virtual void ShowKeyboard(bool show) = 0;
    virtual void SetKeyboardActive(bool active) = 0;
    // Badge and balloon on the Email navigation button.
    virtual void SetNewEmailCount(int count) = 0;
    // The settings window, on a page when page is not -1.
    virtual void ShowSettings(bool show, int page = -1) = 0;
    virtual void OpenInBrowser(const wxString& url) = 0;
    virtual void ComposeEmailFromMailto(const std::map<wxString, wxString>& fields) = 0;
    // The compose window with a receiver and a file (a path or a "dbfs:" location) attached;
    // false when there is no Email module.
    virtual bool ComposeEmail(const wxString& receiver, const wxString& attachment) = 0;
    // Prints a picture file or stored attachment on one page; false when nothing was printed.
    virtual bool PrintImage(const wxString& path) = 0;
};
