#pragma once
// The modal progress window that the GUI thread shows while it waits for a worker or a
// process (the update download, the remote-support wait). It goes through one replaceable
// factory, so that tests can watch it and press its Cancel button.
#include <functional>
#include <memory>

#include <wx/string.h>

class wxWindow;

class ProgressView
{
public:
    virtual ~ProgressView() = default;
    // Shows value (0 to the maximum) and, when not empty, a new message. False once the user
    // has pressed Cancel.
    virtual bool Update(int value, const wxString& message) = 0;
    // An activity without a known end; false once the user has pressed Cancel.
    virtual bool Pulse(const wxString& message) = 0;
    // After Cancel was pressed and the user chose to go on: Cancel works again.
    virtual void Resume() {}
    // A new maximum for the values that follow.
    virtual void SetRange(int /*maximum*/) {}
};

// style: wxProgressDialog's wxPD_* flags.
using ProgressViewFactory = std::function<std::unique_ptr<ProgressView>(
    const wxString& title, const wxString& message, int maximum, wxWindow* parent, int style)>;

// A wxProgressDialog, centred on the screen, or what the installed factory makes.
std::unique_ptr<ProgressView> CreateProgressView(const wxString& title, const wxString& message, int maximum,
                                                 wxWindow* parent, int style);
// Installs a factory; an empty one restores the dialog. Returns the previous one.
ProgressViewFactory SetProgressViewFactory(ProgressViewFactory factory);
