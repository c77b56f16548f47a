#pragma once
// What wxWidgets does not pass on to the toolkit's own widgets on GTK: the name and role that a
// screen reader announces for a control the program draws itself, and the name of a field
// that the label before it gives on other desktops.
#include <functional>

#include <wx/string.h>

class wxWindow;

namespace platform {

enum class AccessibleRole
{
    PushButton,
    ToggleButton,
    RadioButton,
};

// Names the window's widget for assistive technology (ATK, read over AT-SPI).
void SetAccessibleName(wxWindow* window, const wxString& name, AccessibleRole role);

// Names a native control (a field, a combo box with its entry, a multi-line field inside its
// scrolled window, a button whose face is a sign) without changing its role. With a label, the
// field is also labelled by it (ATK's labelled-by and label-for relations).
void SetAccessibleName(wxWindow* window, const wxString& name, wxWindow* label = nullptr);

// A scrolled window draws its scroll bars whenever its content does not fit, instead of the
// thin bars GTK shows only while the pointer moves over it.
void KeepScrollBarsDrawn(wxWindow* window);

// Check boxes' and radio buttons' marks drawn at factor times the theme's size (for text that a
// high resolution makes larger: the theme's marks keep their pixel size). Once; 1 or less does
// nothing.
void ScaleCheckMarks(double factor);

// Pages leave a notebook while this lives (deleted, or the notebook goes with them). The toolkit's
// accessibility object of a leaving page asks the notebook for that page's tab after the page is
// out (a GTK critical on stderr whenever a screen reader listens) unless the tabs are hidden, so
// they are hidden meanwhile and shown again at the end, unless the notebook goes too.
class NotebookPagesLeaving
{
public:
    explicit NotebookPagesLeaving(wxWindow* notebook, bool notebookGoes = false);
    ~NotebookPagesLeaving();
    NotebookPagesLeaving(const NotebookPagesLeaving&) = delete;
    NotebookPagesLeaving& operator=(const NotebookPagesLeaving&) = delete;

private:
    wxWindow* m_notebook = nullptr; // null when there is nothing to show again
    bool m_canFocus = false;
};

// Calls then once, on the GUI thread, at the first idle moment after the window has begun its
// first drawing on the screen; never when the window goes before it is drawn. For work that
// the first screen does not need and would otherwise delay it.
void WhenFirstDrawn(wxWindow* window, std::function<void()> then);

// The name a screen reader reads for the window's widget (for tests); empty when none.
wxString GetAccessibleName(wxWindow* window);

} // namespace platform
