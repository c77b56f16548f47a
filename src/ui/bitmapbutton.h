#pragma once
// The large owner-drawn buttons of every screen: a push button, a radio button of a numbered
// group and an on/off button. Each shows an optional bitmap and label over a background
// picture, may carry a badge, fades when disabled, and reports a click as wxEVT_BUTTON and a
// right click as a queued wxEVT_TOOL_RCLICKED to its parent. DrawBitmapButton paints the face
// and is also used for the rows of the owner-drawn lists, so that both look alike.
#include <vector>

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/panel.h>

class ImageBuffer;
class wxDC;

enum
{
    BB_LABEL_LEFT = 0x01,   // label at the left, bitmap at the right edge
    BB_LABEL_RIGHT = 0x02,  // bitmap at the left, label to its right
    BB_LABEL_ABOVE = 0x04,  // label above the bitmap, centred
    BB_LABEL_BELOW = 0x08,  // bitmap at the top, label below it, centred
    BB_LABEL_CENTRE = 0x10, // label centred
    BB_LABEL_MASK = 0x1F,
    BB_OWN_BITMAP = 0x20,   // the button deletes its bitmap
    BB_CHECKED = 0x40,      // starts pressed (checked)
};

constexpr int BB_STATE_PRESSED = 0x04;

struct BitmapButtonBadge
{
    bool shown = false;
    wxFont font; // the button's font when not valid
    int x = 3;
    int y = 3;
    int paddingX = 4;
    int paddingY = 2;
    wxColour fillColour = *wxWHITE;
    wxColour borderColour = *wxBLACK;
    wxString text;
};

// Where DrawBitmapButton puts things, for a face of rectangle r (pure geometry).
struct BitmapButtonLayout
{
    wxRect inner;
    bool bitmapDrawn = false;
    wxPoint bitmapPos;
    bool labelDrawn = false;
    wxPoint labelPos;
    int available = 0; // room for the label; it is ellipsized when narrower than the label
};

// bitmapSize: 0 x 0 when there is no valid bitmap; labelSize: the label's multi-line extent.
BitmapButtonLayout LayoutBitmapButton(const wxRect& r, int style, const wxSize& bitmapSize, const wxSize& labelSize,
                                      int marginLeft, int marginRight, int marginTop, int marginBottom,
                                      int bitmapColumn);
// Best client size from the same inputs (the label only counts when a label bit is set).
wxSize BitmapButtonBestSize(int style, const wxSize& bitmapSize, const wxSize& labelSize, const wxSize& minimum);

void DrawBitmapButton(wxDC& dc, const wxColour& background, const wxRect& rect, const wxString& label,
                      const wxBitmap* bitmap, int style, bool pressed, bool hover, bool disabled, int marginLeft,
                      int marginRight, int marginTop, int marginBottom, bool fill, int bitmapColumn);

class bitmapButton : public wxPanel
{
public:
    bitmapButton();
    // Keeps a copy of the bitmap (and owns it).
    bitmapButton(wxWindow* parent, int id, const wxBitmap& bitmap, const wxString& label, const wxString& tooltip,
                 int minWidth = -1, int minHeight = -1, int style = 0);
    // Keeps the caller's pointer, deleted only with BB_OWN_BITMAP. Usually an icon cache's.
    bitmapButton(wxWindow* parent, int id, wxBitmap* bitmap, const wxString& label, const wxString& tooltip,
                 int minWidth = -1, int minHeight = -1, int style = 0);
    ~bitmapButton() override;

    virtual void CancelPress();
    virtual void Press();
    virtual void Release();
    virtual void SendClickEvent();
    virtual void SetValue(bool checked, bool sendEvent);
    bool GetValue() const { return (m_state & BB_STATE_PRESSED) != 0; }

    // Changes the id of the button's events only; the window id stays.
    void SetId(wxWindowID id) override;
    int GetEventId() const { return m_eventId; }
    bool Enable(bool enable = true) override;
    bool SetBackgroundColour(const wxColour& colour) override;

    void SetBitmap(wxBitmap* bitmap, bool own);
    wxBitmap* GetBitmap() const { return m_bitmap; }
    // Shows a thumbnail; the button keeps its own copy.
    void SetThumbnailBitmap(const wxBitmap& bitmap);
    void SetThumbnail(const wxString& url, int size) { m_thumbnailUrl = url; m_thumbnailSize = size; }
    const wxString& GetThumbnailUrl() const { return m_thumbnailUrl; }
    int GetThumbnailSize() const { return m_thumbnailSize; }

    // Shows the badge with this text; a negative x or y keeps the old corner.
    void SetBadge(const wxString& text, int x = -1, int y = -1);
    BitmapButtonBadge& GetBadge() { return m_badge; }

    void SetLabel(const wxString& label) override;
    wxString GetLabel() const override { return m_label; }
    int GetStyle() const { return m_style; }
    bool IsHover() const { return m_hover; }

    // Paints the face and the badge, as the paint handler does.
    void PaintFace(wxDC& dc);

    // Free for the owner; never read by the kit.
    int m_tagNumber = 0;
    wxString m_tagText;

    static void LoadBackgroundImages();
    // Starts decoding the backgrounds on the resources' own thread, ahead of the first button.
    static void PrefetchBackgroundImages();
    static void FreeBackgroundImages();
    static bool AreBackgroundImagesLoaded();
    // 0 normal, 1 hover, 2 loaded but unused, 3 pressed.
    static ImageBuffer* GetBackgroundImage(int which);

protected:
    void Init(wxWindow* parent, int id, wxBitmap* bitmap, const wxString& label, const wxString& tooltip,
              int minWidth, int minHeight, int style);
    wxSize DoGetBestClientSize() const override;
    wxColour InheritedBackgroundColour() const;
    // Tells assistive technology the button's name and kind.
    void UpdateAccessibleName();

    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event) {}
    void OnEnter(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    // The bookmark's picture is ready: take it from the thumbnail cache.
    void OnThumbnailReady(wxCommandEvent& event);

    BitmapButtonBadge m_badge;
    int m_state = 0;
    int m_style = 0;
    int m_minWidth = -1;
    int m_minHeight = -1;
    bool m_hover = false;
    wxString m_thumbnailUrl;
    int m_thumbnailSize = 0;
    int m_eventId = wxID_ANY;
    wxString m_label;
    wxBitmap* m_bitmap = nullptr;
    bool m_releaseInside = true;

    // The button that took the last left press, program-wide.
    static bitmapButton* s_pressed;

private:
    wxDECLARE_DYNAMIC_CLASS(bitmapButton);
    wxDECLARE_EVENT_TABLE();
};

class bitmapRadioButton : public bitmapButton
{
public:
    bitmapRadioButton();
    bitmapRadioButton(wxWindow* parent, int id, int groupId, wxBitmap* bitmap, const wxString& label,
                      const wxString& tooltip, int minWidth = -1, int minHeight = -1, int style = 0);
    ~bitmapRadioButton() override;

    void CancelPress() override {}
    void Release() override {}
    void Press() override;
    void SetValue(bool checked, bool sendEvent) override;
    int GetGroupId() const { return m_groupId; }
    // Unchecks the other buttons of the group, without events.
    void SelectInGroup();

private:
    int m_groupId = 0;
    wxDECLARE_DYNAMIC_CLASS(bitmapRadioButton);
};

// Every live radio button, in order of construction; a group is the buttons with one group
// id, wherever they are in the window tree.
extern std::vector<bitmapRadioButton*> bitmapRadioButtonList;

class bitmapToggleButton : public bitmapButton
{
public:
    bitmapToggleButton();
    bitmapToggleButton(wxWindow* parent, int id, wxBitmap* bitmap, const wxString& label, const wxString& tooltip,
                       int minWidth = -1, int minHeight = -1, int style = 0);

    void CancelPress() override {}
    void Release() override {}
    void Press() override;

private:
    wxDECLARE_DYNAMIC_CLASS(bitmapToggleButton);
};

// Checks the bitmapButton (or derived) with this id under the parent; nothing otherwise.
void CheckBitmapButton(wxWindow* parent, int id, bool sendEvent);
