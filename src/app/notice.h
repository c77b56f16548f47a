#pragma once
// User notices (message boxes) go through one replaceable function, so that tests can
// answer them instead of blocking on a modal box.
#include <functional>
#include <wx/string.h>

class wxFont;
class wxWindow;

using NoticeHandler = std::function<int(const wxString& message, const wxString& caption, long style, wxWindow* parent)>;

// Shows a message box (wxMessageBox semantics and result) or hands it to the installed handler.
int ShowNotice(const wxString& message, const wxString& caption, long style, wxWindow* parent = nullptr);
// Installs a handler; an empty one restores the real message box. Returns the previous one.
NoticeHandler SetNoticeHandler(NoticeHandler handler);

// A question answered Yes or No. Escape and the box's close box answer No: a box without a
// Cancel button would otherwise take them for its affirmative button, Yes.
struct YesNoQuestion
{
    wxString message;
    wxString caption;
    long style = 0;            // icon and placement (wxICON_*, wxSTAY_ON_TOP, wxNO_DEFAULT)
    wxWindow* parent = nullptr;
    wxString yesLabel, noLabel; // the buttons' own words (both, or neither for Yes and No)
    wxString checkLabel;       // a check box under the text (none when empty)
    const wxFont* font = nullptr;
};
struct YesNoAnswer
{
    bool yes = false;
    bool checked = false; // the check box, when there is one
};
// A plain question (no check box, labels or font) is a notice, so the installed handler answers
// it; the others are the toolkit's rich message box.
YesNoAnswer AskYesNo(const YesNoQuestion& question);
// True only for Yes.
bool AskYesNo(const wxString& message, const wxString& caption, long style, wxWindow* parent = nullptr);
