#pragma once
// User notices (message boxes) go through one replaceable function, so that tests can
// answer them instead of blocking on a modal box.
#include <functional>
#include <wx/string.h>

class wxWindow;

using NoticeHandler = std::function<int(const wxString& message, const wxString& caption, long style, wxWindow* parent)>;

// Shows a message box (wxMessageBox semantics and result) or hands it to the installed handler.
int ShowNotice(const wxString& message, const wxString& caption, long style, wxWindow* parent = nullptr);
// Installs a handler; an empty one restores the real message box. Returns the previous one.
NoticeHandler SetNoticeHandler(NoticeHandler handler);
