#pragma once
// What the module screens may ask of the main window. The main window implements it; the
// screens see only this, so they need not depend on the shell.
#include <map>

#include <wx/arrstr.h>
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
    // The on-screen keyboard's size and its own program's commands; nothing without a keyboard.
    virtual void EnlargeKeyboard() {}
    virtual void ShrinkKeyboard() {}
    virtual void SendKeyboardCommand(const wxString& command) {}
    // The header and the Quit button follow their settings again.
    virtual void UpdateHeader() {}
    virtual void UpdateQuitButton() {}
    // Badge and balloon on the Email navigation button.
    virtual void SetNewEmailCount(int count) = 0;
    // The settings window, on a page when page is not -1.
    virtual void ShowSettings(bool show, int page = -1) = 0;
    virtual void OpenInBrowser(const wxString& url) = 0;
    virtual void ComposeEmailFromMailto(const std::map<wxString, wxString>& fields) = 0;
    // The compose window with a receiver and a file (a path or a "dbfs:" location) attached;
    // false when there is no Email module.
    virtual bool ComposeEmail(const wxString& receiver, const wxString& attachment) = 0;
    // The program's own open dialog (it lives with the Media module, which the other screens
    // cannot reach) over a background cover: title, the file control's flags, the root folder the
    // user stays in, the extensions offered and the folder it starts in. The chosen path or a
    // stored attachment's "dbfs:" location; "" when cancelled or when there is no such dialog.
    virtual wxString ChooseFileToOpen(const wxString& title, int fileCtrlFlags, const wxString& root,
                                      const wxArrayString& extensions, const wxString& startFolder)
    {
        return wxString();
    }
    // Prints a picture file or stored attachment on one page; false when nothing was printed.
    virtual bool PrintImage(const wxString& path) = 0;
};
