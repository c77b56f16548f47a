/*
 * Paints and runs push, radio and toggle buttons whose face is a picture with an optional bitmap,
 * label and badge. Geometry is worked out by free functions without a window, which
 * DrawBitmapButton uses for buttons and list rows alike. Mouse handlers turn presses into Press
 * and Release, which change m_state and send wxEVT_BUTTON under m_eventId. The face pictures are
 * shared by all buttons and loaded by the first Init; radio buttons find their group through one
 * global list. A click handler may destroy the button, so code that runs after a click was sent
 * must check that it still exists.
 */
#include "ui/bitmapbutton.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include <wx/control.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/weakref.h>

#include "ui/imagebuffer.h"
#include "ui/thumbnailcache.h"
#include "app/resources.h"
#include "platform/widgets.h"
#include "ui/accessiblenames.h"

// Holds the radio buttons of all windows, not owned. Groups are told apart by m_groupId alone, so
// equal group ids in two windows make one group.
std::vector<bitmapRadioButton*> bitmapRadioButtonList;
// The button that took the last left press, not owned; it is cleared on release and when that
// button is destroyed.
bitmapButton* bitmapButton::s_pressed = nullptr;

namespace {

// The order is the index given to GetBackgroundImage: DrawBitmapButton asks for 0 at rest, 1 under
// the pointer and 3 when pressed.
const char* const kBackgroundNames[] = {"button00", "button01", "button10", "button11"};
std::unique_ptr<ImageBuffer> gBackgrounds[4];
bool gBackgroundsLoaded = false;

} // namespace

// ---- face geometry and painting -------------------------------------------------------------

BitmapButtonLayout LayoutBitmapButton(const wxRect& r, int style, const wxSize& bitmapSize, const wxSize& labelSize,
                                      int marginLeft, int marginRight, int marginTop, int marginBottom,
                                      int bitmapColumn)
{
    // Example: a 100x30 rectangle without margins, a 16x16 bitmap, a 60x14 label at the right and
    // column -1. The bitmap goes to (4, 7), the label to (4 + 4 + 16, 8) = (24, 8), and 100 - 8 -
    // 20 = 72 pixels are available, which ends the text 4 pixels before the right edge.
    BitmapButtonLayout l;
    const wxRect I(r.x + marginLeft, r.y + marginTop, r.width - marginLeft - marginRight,
                   r.height - marginTop - marginBottom);
    l.inner = I;
    const bool labelBits = (style & BB_LABEL_MASK) != 0;
    const int bw = bitmapSize.x, bh = bitmapSize.y;
    int bx = 0, by = 0, tx = 4;
    l.bitmapDrawn = bw > 0 && bh > 0;
    if (l.bitmapDrawn)
    {
        if (!labelBits || (style & BB_LABEL_BELOW))
            bx = (I.width - bw) / 2;
        else if (style & BB_LABEL_LEFT)
            bx = I.width - bw - 4;
        else
            bx = 4;
        by = (labelBits && (style & BB_LABEL_BELOW)) ? 4 : (I.height - bh) / 2;
        l.bitmapPos = wxPoint(I.x + bx, I.y + by);
        // A bitmapColumn other than -1 replaces the bitmap's own size here, so labels of list rows
        // with bitmaps of different widths can start at the same x.
        if (style & BB_LABEL_LEFT)
            tx = 8;
        else if (style & BB_LABEL_RIGHT)
            tx = bx + 4 + (bitmapColumn == -1 ? std::max(bw, bh) : bitmapColumn);
    }
    if (!labelBits)
        return l;
    const int tw = labelSize.x, th = labelSize.y;
    if (style & (BB_LABEL_ABOVE | BB_LABEL_BELOW | BB_LABEL_CENTRE))
        tx = (I.width - tw) / 2;
    int ty;
    // The label sits 4 pixels under the bitmap but is held 4 pixels off the bottom: with a height
    // of 60, a 32 pixel bitmap and a 14 pixel text, min(40, 42) gives 40.
    if (style & BB_LABEL_BELOW)
        ty = l.bitmapDrawn ? std::min(by + bh + 4, r.height - th - 4) : r.height - th - 4;
    else if (style & BB_LABEL_ABOVE)
        ty = l.bitmapDrawn ? by - th - 4 : 4;
    else
        ty = (I.height - th) / 2;
    int a = I.width - 8;
    if ((style & (BB_LABEL_LEFT | BB_LABEL_RIGHT)) && l.bitmapDrawn)
        a -= 4 + std::max(bw, bh);
    l.available = a;
    // In a button too narrow for text the label is dropped, so Ellipsize is not asked for a width
    // of zero or less.
    l.labelDrawn = a > 0;
    l.labelPos = wxPoint(I.x + tx, I.y + ty);
    return l;
}

// Matches the spacing of LayoutBitmapButton: a 16x16 bitmap with a 60x14 label beside it gives 16
// + 64 + 8 + 8 = 96 by 16 + 8 = 24. At 96 the layout leaves 68 pixels for the label, so it is not
// shortened. With the label above, centred or absent the bitmap alone is measured, and the minimum
// has to provide any further room.
wxSize BitmapButtonBestSize(int style, const wxSize& bitmapSize, const wxSize& labelSize, const wxSize& minimum)
{
    const bool labelBits = (style & BB_LABEL_MASK) != 0;
    const int tw = labelBits ? labelSize.x + 4 : 4;
    const int th = labelBits ? labelSize.y : 0;
    const int bw = bitmapSize.x, bh = bitmapSize.y;
    int w, h;
    if (style & (BB_LABEL_LEFT | BB_LABEL_RIGHT))
    {
        w = bw + tw + 8;
        h = std::max(bh, th);
    }
    else if (style & BB_LABEL_BELOW)
    {
        w = std::max(bw, tw);
        h = bh + th + 4;
    }
    else
    {
        w = bw;
        h = bh;
    }
    return wxSize(std::max(w + 8, minimum.x), std::max(h + 8, minimum.y));
}

// Paints from back to front: background, face, bitmap, label, veil. The caller must have set font
// and text colour on the dc, because the label is measured and drawn with them.
void DrawBitmapButton(wxDC& dc, const wxColour& background, const wxRect& rect, const wxString& label,
                      const wxBitmap* bitmap, int style, bool pressed, bool hover, bool disabled, int marginLeft,
                      int marginRight, int marginTop, int marginBottom, bool fill, int bitmapColumn)
{
    // Restored on return, so that a list can paint one row after another.
    wxDCClipper clip(dc, rect);
    if (fill && background.IsOk())
    {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(background));
        dc.DrawRectangle(rect);
    }
    const bool hasBitmap = bitmap && bitmap->IsOk();
    const wxSize bitmapSize = hasBitmap ? bitmap->GetSize() : wxSize(0, 0);
    wxSize labelSize(0, 0);
    if (style & BB_LABEL_MASK)
        dc.GetMultiLineTextExtent(label, &labelSize.x, &labelSize.y);
    const BitmapButtonLayout l = LayoutBitmapButton(rect, style, bitmapSize, labelSize, marginLeft, marginRight,
                                                    marginTop, marginBottom, bitmapColumn);

    // Pressed wins over hover. The face is null before the pictures are loaded or after they are
    // freed; the rest is then painted without it.
    ImageBuffer* face = bitmapButton::GetBackgroundImage(pressed ? 3 : hover ? 1 : 0);
    if (face && l.inner.width > 0 && l.inner.height > 0)
        if (wxBitmap* b = face->GetBitmap(l.inner.width, l.inner.height))
            dc.DrawBitmap(*b, l.inner.x, l.inner.y, true);

    if (hasBitmap)
        dc.DrawBitmap(*bitmap, l.bitmapPos, true);

    if ((style & BB_LABEL_MASK) && l.labelDrawn)
    {
        // With 72 pixels available a 60 pixel label is drawn whole, while an 80 pixel one is cut
        // and ends in an ellipsis.
        const wxString text = l.available < labelSize.x
                                  ? wxControl::Ellipsize(label, dc, wxELLIPSIZE_END, l.available, 0)
                                  : label;
        dc.DrawText(text, l.labelPos);
    }

    // The veil covers bitmap and label as well, so it comes last; a wxBitmap cannot be made with
    // an empty size.
    if (disabled && rect.width > 0 && rect.height > 0)
    {
        wxBitmap veil(rect.width, rect.height, 32);
        FillBitmapColour(&veil, 0xFFFFFF7F);
        dc.DrawBitmap(veil, rect.x, rect.y, true);
    }
}

// ---- bitmapButton ---------------------------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(bitmapButton, wxPanel);
wxIMPLEMENT_DYNAMIC_CLASS(bitmapRadioButton, bitmapButton);
wxIMPLEMENT_DYNAMIC_CLASS(bitmapToggleButton, bitmapButton);

// A fast second click arrives as a double click instead of a left down. Sent to OnLeftDown, it
// counts as a press of its own; otherwise every second quick click would be lost.
wxBEGIN_EVENT_TABLE(bitmapButton, wxPanel)
    EVT_PAINT(bitmapButton::OnPaint)
    EVT_ERASE_BACKGROUND(bitmapButton::OnEraseBackground)
    EVT_ENTER_WINDOW(bitmapButton::OnEnter)
    EVT_LEAVE_WINDOW(bitmapButton::OnLeave)
    EVT_LEFT_DOWN(bitmapButton::OnLeftDown)
    EVT_LEFT_DCLICK(bitmapButton::OnLeftDown)
    EVT_LEFT_UP(bitmapButton::OnLeftUp)
    EVT_RIGHT_DOWN(bitmapButton::OnRightDown)
wxEND_EVENT_TABLE()

bitmapButton::bitmapButton() = default;

// The button keeps a copy of its own, so the caller's bitmap may go away; BB_OWN_BITMAP makes the
// destructor delete the copy.
bitmapButton::bitmapButton(wxWindow* parent, int id, const wxBitmap& bitmap, const wxString& label,
                           const wxString& tooltip, int minWidth, int minHeight, int style)
{
    Init(parent, id, new wxBitmap(bitmap), label, tooltip, minWidth, minHeight, style | BB_OWN_BITMAP);
}

// The pointer is kept as it is. Unless style holds BB_OWN_BITMAP the caller still owns the bitmap
// and must keep it alive as long as the button uses it.
bitmapButton::bitmapButton(wxWindow* parent, int id, wxBitmap* bitmap, const wxString& label,
                           const wxString& tooltip, int minWidth, int minHeight, int style)
{
    Init(parent, id, bitmap, label, tooltip, minWidth, minHeight, style);
}

bitmapButton::~bitmapButton()
{
    // Otherwise a button destroyed while pressed would leave a dangling pointer behind.
    if (s_pressed == this)
        s_pressed = nullptr;
    if (m_style & BB_OWN_BITMAP)
        delete m_bitmap;
}

// Shared by the constructors of all three kinds. The window has to be created first, since the id,
// colour, tooltip and size calls below work on it.
void bitmapButton::Init(wxWindow* parent, int id, wxBitmap* bitmap, const wxString& label,
                        const wxString& tooltip, int minWidth, int minHeight, int style)
{
    Create(parent, id, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE, "panel");
    LoadBackgroundImages();
    m_minWidth = minWidth;
    m_minHeight = minHeight;
    // Read back after Create, which replaces wxID_ANY with a real id.
    m_eventId = GetId();
    m_bitmap = bitmap;
    m_style = style;
    m_label = label;
    if (label.empty())
        m_style &= ~BB_LABEL_MASK; // measures and draws as a bitmap-only button
    // Starts checked without sending a click, and without unchecking others in a radio group.
    if (m_style & BB_CHECKED)
        m_state = BB_STATE_PRESSED;
    m_hover = false;
    // wxAutoBufferedPaintDC in OnPaint requires this style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(InheritedBackgroundColour());
    if (!tooltip.empty() && tooltip != label)
        SetToolTip(tooltip);
    SetSize(minWidth, minHeight);
    Bind(EVT_THUMBNAIL_READY, &bitmapButton::OnThumbnailReady, this);
    // Comes last because it reads both the label and the tooltip set above.
    UpdateAccessibleName();
}

void bitmapButton::UpdateAccessibleName()
{
    // The face is a picture: a screen reader gets the label, or the tooltip of an icon button or
    // of one whose label is a sign ("▶" says nothing read aloud), and what kind of button this
    // is. Called from the constructors' bodies, so the kind is known.
    const wxString tooltip = GetToolTipText();
    // An empty label counts as a sign, which is how an icon button comes by its tooltip; without a
    // tooltip the label stays the name, even if empty.
    const wxString name = IsSignOnly(m_label) && !tooltip.empty() ? tooltip : m_label;
    platform::AccessibleRole role = platform::AccessibleRole::PushButton;
    if (dynamic_cast<bitmapRadioButton*>(this))
        role = platform::AccessibleRole::RadioButton;
    else if (dynamic_cast<bitmapToggleButton*>(this))
        role = platform::AccessibleRole::ToggleButton;
    platform::SetAccessibleName(this, name, role);
}

// The event's contents are not looked at: the button asks the cache for its own thumbnail again,
// and keeps its present bitmap if there is none yet.
void bitmapButton::OnThumbnailReady(wxCommandEvent& event)
{
    if (!gThumbnailCache || m_thumbnailUrl.empty() || m_thumbnailSize <= 0)
        return;
    const wxBitmap thumbnail =
        gThumbnailCache->GetSquareThumbnail("bookmark#" + m_thumbnailUrl, m_thumbnailSize, true, GetName(), m_eventId);
    if (thumbnail.IsOk())
        SetThumbnailBitmap(thumbnail);
}

// Climbs from this window to the nearest one with a background colour set, passing over a plain
// wxFrame; if there is none, the button's own colour is used.
wxColour bitmapButton::InheritedBackgroundColour() const
{
    for (const wxWindow* w = this; w; w = w->GetParent())
        if (w->UseBgCol() && w->GetClassInfo()->GetClassName() != wxString("wxFrame"))
            return w->GetBackgroundColour();
    return GetBackgroundColour();
}

void bitmapButton::LoadBackgroundImages()
{
    if (gBackgroundsLoaded)
        return;
    for (int i = 0; i < 4; ++i)
    {
        gBackgrounds[i] = std::make_unique<ImageBuffer>(NewResourceImage(kBackgroundNames[i]), true);
        gBackgrounds[i]->SetCacheCapacity(16);
    }
    gBackgroundsLoaded = true;
}

void bitmapButton::PrefetchBackgroundImages()
{
    if (!gBackgroundsLoaded)
        PrefetchResourceImages(std::vector<wxString>(std::begin(kBackgroundNames), std::end(kBackgroundNames)));
}

// Buttons may outlive this call: they paint without a face until the Init of a new button loads
// the pictures again.
void bitmapButton::FreeBackgroundImages()
{
    for (auto& b : gBackgrounds)
        b.reset();
    gBackgroundsLoaded = false;
}

bool bitmapButton::AreBackgroundImagesLoaded()
{
    return gBackgroundsLoaded;
}

// Null for an index outside 0 to 3 and while nothing is loaded, so callers must test the result.
ImageBuffer* bitmapButton::GetBackgroundImage(int which)
{
    return which >= 0 && which < 4 ? gBackgrounds[which].get() : nullptr;
}

// Changes the id that clicks are sent under; the window's own id is not passed on to wxPanel here.
void bitmapButton::SetId(wxWindowID id)
{
    m_eventId = id;
}

bool bitmapButton::Enable(bool enable)
{
    const bool changed = wxPanel::Enable(enable);
    // The veil depends on IsEnabled, so the face must be painted anew.
    Refresh();
    return changed;
}

bool bitmapButton::SetBackgroundColour(const wxColour& colour)
{
    // OnPaint draws every pixel in this colour (wxBG_STYLE_PAINT): the toolkit's style sheet for
    // it would never show, and making one per button was a twentieth of the main window's making.
    if (!wxWindowBase::SetBackgroundColour(colour))
        return false;
    Refresh();
    return true;
}

void bitmapButton::SetLabel(const wxString& label)
{
    m_label = label;
    UpdateAccessibleName();
    Refresh();
}

void bitmapButton::SetBitmap(wxBitmap* bitmap, bool own)
{
    // Setting the same pointer again must not delete it, as it stays in use; this way a call can
    // also change just who owns the bitmap.
    if ((m_style & BB_OWN_BITMAP) && bitmap != m_bitmap)
        delete m_bitmap;
    m_bitmap = bitmap;
    if (own)
        m_style |= BB_OWN_BITMAP;
    else
        m_style &= ~BB_OWN_BITMAP;
    Refresh();
}

void bitmapButton::SetThumbnailBitmap(const wxBitmap& bitmap)
{
    SetBitmap(new wxBitmap(bitmap), true);
}

// A negative x or y keeps the former coordinate, so the text can be changed without moving the
// badge.
void bitmapButton::SetBadge(const wxString& text, int x, int y)
{
    m_badge.text = text;
    m_badge.shown = true;
    if (x >= 0)
        m_badge.x = x;
    if (y >= 0)
        m_badge.y = y;
    Refresh();
}

// Setting the present value again does nothing, and unchecking sends no event. The state changes
// before the click goes out, so a handler already sees the new value.
void bitmapButton::SetValue(bool checked, bool sendEvent)
{
    const int state = checked ? BB_STATE_PRESSED : 0;
    if (state == m_state)
        return;
    m_state = state;
    Refresh();
    if (checked && sendEvent)
        SendClickEvent();
}

void bitmapButton::CancelPress()
{
    m_state = 0;
}

void bitmapButton::Press()
{
    m_state = BB_STATE_PRESSED;
}

void bitmapButton::Release()
{
    // The state is reset before the click, because the handler may destroy the button; nothing
    // here may touch a member after SendClickEvent.
    m_state = 0;
    // A click needs press and release on this very button.
    if (s_pressed == this && m_releaseInside)
        SendClickEvent();
}

// Handlers run before this returns, and one of them may have destroyed the button by then.
void bitmapButton::SendClickEvent()
{
    wxCommandEvent event(wxEVT_BUTTON, m_eventId);
    event.SetEventObject(this);
    HandleWindowEvent(event);
}

wxSize bitmapButton::DoGetBestClientSize() const
{
    wxSize label(0, 0);
    if (m_style & BB_LABEL_MASK)
    {
        wxClientDC dc(const_cast<bitmapButton*>(this));
        dc.SetFont(GetFont());
        dc.GetMultiLineTextExtent(m_label, &label.x, &label.y);
    }
    // A missing or invalid bitmap counts as 0x0, so label and minimum size decide.
    const wxSize bitmap = m_bitmap && m_bitmap->IsOk() ? m_bitmap->GetSize() : wxSize(0, 0);
    return BitmapButtonBestSize(m_style, bitmap, label, wxSize(m_minWidth, m_minHeight));
}

void bitmapButton::PaintFace(wxDC& dc)
{
    dc.SetFont(GetFont());
    dc.SetTextForeground(GetForegroundColour());
    const wxSize size = GetClientSize();
    DrawBitmapButton(dc, GetBackgroundColour(), wxRect(0, 0, size.x, size.y), m_label, m_bitmap, m_style,
                     (m_state & BB_STATE_PRESSED) != 0, m_hover, !IsEnabled(), 0, 0, 0, 0, true, -1);
    if (!m_badge.shown)
        return;
    // After the veil, so that a disabled button's badge stays clear.
    if (m_badge.font.IsOk())
        dc.SetFont(m_badge.font);
    // The box is the text plus padding on both sides: a 12x10 text with paddings 3 and 2 gets a
    // box of 18x14.
    wxCoord tw = 0, th = 0;
    dc.GetTextExtent(m_badge.text, &tw, &th);
    dc.SetPen(wxPen(m_badge.borderColour, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(m_badge.fillColour, wxBRUSHSTYLE_SOLID));
    dc.DrawRoundedRectangle(m_badge.x, m_badge.y, tw + 2 * m_badge.paddingX, th + 2 * m_badge.paddingY, 4.0);
    dc.DrawText(m_badge.text, m_badge.x + m_badge.paddingX, m_badge.y + m_badge.paddingY);
}

void bitmapButton::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    PaintFace(dc);
}

void bitmapButton::OnEnter(wxMouseEvent&)
{
    m_hover = true;
    Refresh();
}

void bitmapButton::OnLeave(wxMouseEvent&)
{
    m_hover = false;
    // s_pressed is left set, so a pointer that comes back before the release can still complete
    // the click.
    CancelPress();
    Refresh();
}

void bitmapButton::OnLeftDown(wxMouseEvent&)
{
    s_pressed = this;
    // Press of a radio or toggle button sends the click at once, and its handler may destroy this
    // button; the weak reference is then null.
    wxWeakRef<bitmapButton> self(this);
    Press();
    if (self)
        Refresh();
}

void bitmapButton::OnLeftUp(wxMouseEvent& event)
{
    // The toolkit grabs the pointer on a press, so the release reaches the pressed button
    // even over another window: it only counts inside this one.
    m_releaseInside = GetClientRect().Contains(event.GetPosition());
    wxWeakRef<bitmapButton> self(this);
    Release();
    if (self)
    {
        // Back to true, so that the flag holds for one mouse release and does not block a later
        // Release called by other means.
        m_releaseInside = true;
        // A dialog or menu opened by the click took the pointer, and no leave event came: the
        // highlight follows where the pointer is now.
        m_hover = IsShownOnScreen() && GetScreenRect().Contains(wxGetMousePosition());
        Refresh();
    }
    // Static, so it may be written even when the button itself is gone.
    s_pressed = nullptr;
}

void bitmapButton::OnRightDown(wxMouseEvent&)
{
    wxWindow* parent = GetParent();
    if (!parent)
        return;
    wxCommandEvent event(wxEVT_TOOL_RCLICKED, m_eventId);
    event.SetEventObject(this);
    // Queued as a copy rather than handled here, so the parent's handler runs after this mouse
    // event is done, and destroying the button there is no problem for this method.
    parent->GetEventHandler()->AddPendingEvent(event);
}

// ---- radio and toggle -----------------------------------------------------------------------

bitmapRadioButton::bitmapRadioButton() = default;

bitmapRadioButton::bitmapRadioButton(wxWindow* parent, int id, int groupId, wxBitmap* bitmap, const wxString& label,
                                     const wxString& tooltip, int minWidth, int minHeight, int style)
    : m_groupId(groupId)
{
    Init(parent, id, bitmap, label, tooltip, minWidth, minHeight, style);
    // Registered after Init, so the group walk, which refreshes buttons, meets created windows. A
    // default-constructed button is not in the list.
    bitmapRadioButtonList.push_back(this);
}

// Takes the button out of the list, or the next SelectInGroup would follow a dead pointer.
bitmapRadioButton::~bitmapRadioButton()
{
    auto& list = bitmapRadioButtonList;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void bitmapRadioButton::SelectInGroup()
{
    // Copy: a base SetValue refreshes only, but keep the walk safe against changes anyway.
    const std::vector<bitmapRadioButton*> list = bitmapRadioButtonList;
    // The base SetValue is named outright: the radio button's own would call SelectInGroup again
    // for the checked button and recurse without end.
    for (bitmapRadioButton* b : list)
        if (b->m_groupId == m_groupId)
            b->bitmapButton::SetValue(b == this, false);
}

// Unchecking touches this button alone, so a group can end up with none checked. Checking sends
// one click at most, from the newly checked button; the others go off silently.
void bitmapRadioButton::SetValue(bool checked, bool sendEvent)
{
    if (!checked)
    {
        bitmapButton::SetValue(false, false); // unchecking never sends
        return;
    }
    // The group is settled before anyone hears of the click.
    const bool changed = !GetValue();
    bitmapButton::SetValue(true, false);
    SelectInGroup();
    if (changed && sendEvent)
        SendClickEvent();
}

// Acts on the press, not on the release. The group is settled first, so a handler that asks for
// the values finds exactly this button of the group checked.
void bitmapRadioButton::Press()
{
    bitmapButton::SetValue(true, false);
    SelectInGroup();
    SendClickEvent(); // also when it was checked already
}

bitmapToggleButton::bitmapToggleButton() = default;

bitmapToggleButton::bitmapToggleButton(wxWindow* parent, int id, wxBitmap* bitmap, const wxString& label,
                                       const wxString& tooltip, int minWidth, int minHeight, int style)
{
    Init(parent, id, bitmap, label, tooltip, minWidth, minHeight, style);
}

// Each press flips the state and sends a click, for switching off as well as on, unlike SetValue,
// which sends when checking only. The click comes last, as its handler may destroy the button.
void bitmapToggleButton::Press()
{
    m_state ^= BB_STATE_PRESSED;
    Refresh();
    SendClickEvent();
}

// Looks for the id among the parent and its descendants; an id that is not found, or belongs to
// another kind of window, is ignored. For a radio button this also unchecks the rest of its group.
void CheckBitmapButton(wxWindow* parent, int id, bool sendEvent)
{
    if (!parent)
        return;
    if (auto* b = dynamic_cast<bitmapButton*>(parent->FindWindow(id)))
        b->SetValue(true, sendEvent);
}
