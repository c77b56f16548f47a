#pragma once
// The module screens' tool bar: a row of large bitmap buttons of one size, with fixed and
// stretching spaces and any other control between them. Tools are addressed by window id;
// their clicks are the buttons' wxEVT_BUTTON events, which pass on to the owning screen.
#include <wx/panel.h>

class bitmapButton;
class wxBoxSizer;

class Toolbar : public wxPanel
{
public:
    // The bar is buttonHeight + 8 high: a border of 4 around each item.
    Toolbar(wxWindow* parent, int buttonWidth, int buttonHeight, long style = 0);

    // width or height -1: the bar's button size. The caller keeps the bitmap.
    bitmapButton* AddButton(int id, const wxString& label, wxBitmap* bitmap, const wxString& tooltip, int style = 0,
                            int width = -1, int height = -1);
    bitmapButton* AddRadioButton(int id, int groupId, const wxString& label, wxBitmap* bitmap,
                                 const wxString& tooltip, int style = 0);
    bitmapButton* AddRadioButton(int id, int groupId, wxBitmap* bitmap, const wxString& label,
                                 const wxString& tooltip, int style = 0)
    {
        return AddRadioButton(id, groupId, label, bitmap, tooltip, style);
    }
    bitmapButton* AddToggleButton(int id, const wxString& label, wxBitmap* bitmap, const wxString& tooltip,
                                  int style = 0);
    void AddControl(wxWindow* window, int proportion, int flags);
    // Nothing for a size of 0 or less.
    void AddSpacer(int size);
    void AddStretchSpacer(int proportion = 1);

    // The first bitmap button with this id among all of the program's windows.
    static bitmapButton* GetButton(int id);
    // The bitmap button with this id under parent.
    static bitmapButton* FindButton(wxWindow* parent, int id);
    // Checked state of GetButton(id); false when there is none.
    static bool GetToolState(int id);
    // Checks or unchecks GetButton(id) without an event.
    static void ToggleTool(int id, bool checked);

    int GetButtonWidth() const { return m_buttonWidth; }
    int GetButtonHeight() const { return m_buttonHeight; }

    const int m_border = 4;

private:
    bitmapButton* Append(bitmapButton* button);

    int m_buttonWidth;
    int m_buttonHeight;
    wxBoxSizer* m_sizer;
};
