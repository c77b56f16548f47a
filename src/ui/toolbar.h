#pragma once
// The module screens' tool bar: a row of large bitmap buttons of one size, with fixed and
// stretching spaces and any other control between them. Tools are addressed by window id;
// their clicks are the buttons' wxEVT_BUTTON events, which pass on to the owning screen.
// Where the bar is narrower than its row (a small screen, long words), its fixed spaces shrink
// first; where that is not enough its items go on onto further rows, so every button keeps
// its whole face.
#include <vector>

#include <wx/panel.h>

class bitmapButton;
class wxBoxSizer;

class Toolbar : public wxPanel
{
public:
    // The bar is buttonHeight + 8 high per row: a border of 4 around each item.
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
    // minShare: the control is never narrower than this part of the bar's width (a field that
    // must stay wide enough to read what is typed).
    void AddControl(wxWindow* window, int proportion, int flags, double minShare = 0);
    // Nothing for a size of 0 or less.
    void AddSpacer(int size);
    void AddStretchSpacer(int proportion = 1);

    // Items added (tools, controls and spaces).
    size_t GetItemCount() const { return m_items.size(); }
    // Rows the items take at the bar's present width.
    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    // The width the shown items take on one row with their spaces at full size.
    int GetOneRowWidth() const;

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

    bool Layout() override;
    bool InformFirstDirection(int direction, int size, int availableOtherDir) override;

    const int m_border = 4;

private:
    struct Item
    {
        wxWindow* window = nullptr; // null: a space
        int space = 0;              // a fixed space's width
        int proportion = 0;
        int flags = 0;
        double minShare = 0;
        int baseMinWidth = -1; // the control's own minimum, before its share
    };
    // Rows of item indices and the width of the fixed spaces for the bar's width.
    struct Arrangement
    {
        std::vector<std::vector<size_t>> rows;
        double spaceScale = 1;
        bool operator==(const Arrangement& o) const { return rows == o.rows && spaceScale == o.spaceScale; }
    };

    bitmapButton* Append(bitmapButton* button);
    void Add(const Item& item);
    int ItemWidth(const Item& item, int barWidth) const;
    bool Shown(const Item& item) const { return !item.window || item.window->IsShown(); }
    Arrangement Arrange(int width) const;
    // Puts the items into the rows of the arrangement for width; true when they changed.
    bool Rearrange(int width);

    int m_buttonWidth;
    int m_buttonHeight;
    wxBoxSizer* m_sizer; // the rows, top to bottom
    std::vector<Item> m_items;
    Arrangement m_arranged;
    std::vector<wxBoxSizer*> m_rows;
    int m_arrangedWidth = -1;
    bool m_relayoutPending = false;
    int m_askedHeight = -1;
};
