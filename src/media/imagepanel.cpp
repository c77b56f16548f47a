/*
 * Shows one picture in a scrolled window, decoded in the background, turned by quarter turns and
 * scaled by a zoom factor. LoadImage starts the decode, TakeDecoded receives the result, SetImage
 * turns it into the bitmap that OnPaint draws, and FitToWindow picks the first zoom. Every zoom
 * change runs through SetZoom, which also sets the scrollbars. m_changed marks a path or turn not
 * yet loaded, and a picture size of -1 means there is nothing to show.
 */
#include "media/imagepanel.h"

#include <algorithm>
#include <memory>

#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/log.h>

#include "app/fileutils.h"
#include "app/resources.h"
#include "app/texts.h"
#include "data/db.h"
#include "data/mediatables.h"
#include "ui/imagefit.h"
#include "ui/picturethread.h"

namespace {

// Must stay in ascending order: NextZoomStep takes the first match from either end.
const double kLadder[kZoomStepCount] = {1.0 / 64, 1.0 / 48, 1.0 / 32, 1.0 / 24, 1.0 / 16, 1.0 / 14, 1.0 / 12,
                                        1.0 / 10, 1.0 / 8,  1.0 / 6,  1.0 / 4,  1.0 / 3,  1.0 / 2,  1,
                                        2,        3,        4,        6,        8,        10,       12,
                                        14,       16,       24,       32,       48,       64};

// The box a picture is decoded for: twice the display, so that fitting it and the first zoom
// steps lose nothing, while a picture of 100 megapixels costs a few.
wxSize DecodeBox(const wxWindow* window)
{
    const int index = wxDisplay::GetFromWindow(window);
    const wxRect area = wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetGeometry();
    // A 1920 x 1080 display gives 3840 x 2160; the lower limits make the box at least 1280 x 960.
    return wxSize(std::max(640, area.width) * 2, std::max(480, area.height) * 2);
}

} // namespace

// Indexes outside the ladder give its ends: -5 yields 1/64.
double ZoomStep(int index)
{
    return kLadder[std::clamp(index, 0, kZoomStepCount - 1)];
}

// The current zoom need not be on the ladder: from a fitted 0.4 the next step is 1/2 up and 1/3
// down. At the end of the ladder it returns false and leaves step unset, so callers must test the
// result first.
bool NextZoomStep(double current, bool up, double& step)
{
    if (up)
    {
        for (double s : kLadder)
            if (s > current)
                return step = s, true;
        return false;
    }
    for (int i = kZoomStepCount - 1; i >= 0; --i)
        if (kLadder[i] < current)
            return step = kLadder[i], true;
    return false;
}

// The tighter side decides. A 4000 x 3000 picture in a 1000 x 600 window has aspect 1.33 against
// 1.67, so the height counts: 600 / 3000 = 0.2, shown as 800 x 600. Zero means there is no size to
// fit.
double FitZoom(int cw, int ch, int w, int h)
{
    if (w < 1 || h < 1 || cw < 1 || ch < 1)
        return 0;
    const double pictureAspect = double(w) / h, windowAspect = double(cw) / ch;
    return pictureAspect > windowAspect ? double(cw) / w : double(ch) / h;
}

wxBEGIN_EVENT_TABLE(ImagePanel, wxScrolledWindow)
    EVT_PAINT(ImagePanel::OnPaint)
    EVT_SIZE(ImagePanel::OnSize)
    EVT_LEFT_DOWN(ImagePanel::OnLeftDown)
    EVT_LEFT_UP(ImagePanel::OnLeftUp)
    EVT_RIGHT_UP(ImagePanel::OnRightUp)
    EVT_MOTION(ImagePanel::OnMotion)
    EVT_MOUSE_CAPTURE_LOST(ImagePanel::OnCaptureLost)
wxEND_EVENT_TABLE()

ImagePanel::ImagePanel(wxWindow* parent)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL | wxBORDER_NONE,
                       "panel")
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetZoom(1.0, 1.0);
}

ImagePanel::~ImagePanel()
{
    CancelDecode();
}

void ImagePanel::CancelDecode()
{
    CancelPictureDecode(m_decoding);
}

bool ImagePanel::SetImagePath(const wxString& path, bool load)
{
    // Only ever raised here, so a new path given without loading stays pending until LoadImage
    // clears the mark.
    if (path != m_path)
        m_changed = true;
    m_path = path;
    return load ? LoadImage() : true;
}

// True means that the picture is there or its decode is under way; a decode that fails later shows
// up through Refuse. A refused picture has neither size nor running decode, so the next call tries
// it again.
bool ImagePanel::LoadImage()
{
    if (!m_changed && ((m_pictureWidth > 0 && m_pictureHeight > 0) || m_decoding))
        return true;
    CancelDecode();
    m_pictureWidth = m_pictureHeight = -1;
    m_picture = wxGraphicsBitmap();
    m_changed = false;
    m_refused = false;
    Refresh();
    if (m_path.empty())
        return false;
    if (!LocationExists(m_path))
    {
        Refuse();
        return false;
    }
    ++m_loadCount;
    const int orientation = GetImageOrientation(m_path, 0);
    // The flag is raised before the panel goes, so a delivery never reaches a panel that went.
    m_decoding = DecodePictureInBackground(m_path, DecodeBox(this),
                                           [this, orientation](const wxImage& image) { TakeDecoded(image, orientation); });
    return m_decoding != nullptr;
}

void ImagePanel::TakeDecoded(const wxImage& image, int orientation)
{
    // Dropped first, or LoadImage would take the finished decode for one still running.
    m_decoding.reset();
    if (!SetImage(image, orientation))
        Refuse();
}

void ImagePanel::Refuse()
{
    m_refused = true;
    SetVirtualSize(0, 0);
    Refresh();
}

void ImagePanel::PaintRefusal(wxDC& dc, const wxSize& client)
{
    static const int kSide = 64;
    wxImage picture = LoadResourceImage("image_missing_png");
    const wxString text = TextOf("PICTURE_CANNOT_BE_SHOWN");
    dc.SetFont(GetFont());
    dc.SetTextForeground(wxColour(60, 60, 60));
    const wxSize words = dc.GetTextExtent(text);
    int top = (client.y - kSide - words.y - 12) / 2;
    if (picture.IsOk())
    {
        ScaleImageToFit(picture, kSide, kSide, false);
        dc.DrawBitmap(wxBitmap(picture), (client.x - picture.GetWidth()) / 2, top, true);
    }
    // Advances even if the image did not load, so the text keeps its place. For a client 400 high
    // and text 16 high, top is 154 and the text starts at 230.
    top += kSide + 12;
    dc.DrawText(text, (client.x - words.x) / 2, top);
}

bool ImagePanel::SetImage(const wxImage& image, int orientation)
{
    // -1 keeps the present turn; otherwise the value counts clockwise quarter turns, 3 being one
    // to the left.
    if (orientation != -1)
        m_orientation = orientation;
    if (!image.IsOk())
        return false;
    wxImage turned;
    switch (m_orientation)
    {
    case 1: turned = image.Rotate90(true); break;
    case 2: turned = image.Rotate180(); break;
    case 3: turned = image.Rotate90(false); break;
    default: turned = image; break;
    }
    // The default renderer makes the bitmap without a context of this window, so a panel that
    // was never shown can take a picture too.
    m_picture = wxGraphicsRenderer::GetDefaultRenderer()->CreateBitmapFromImage(turned);
    if (m_picture.IsNull())
        return false;
    // Taken from the turned image: after a quarter turn 400 x 300 becomes 300 x 400, and fitting
    // and scrolling must use that.
    m_pictureWidth = turned.GetWidth();
    m_pictureHeight = turned.GetHeight();
    FitToWindow();
    Refresh();
    return true;
}

void ImagePanel::Clear()
{
    CancelDecode();
    m_picture = wxGraphicsBitmap();
    m_pictureWidth = m_pictureHeight = -1;
    m_refused = false;
    m_path.clear();
    SetVirtualSize(0, 0);
    Refresh();
}

bool ImagePanel::Rotate(int delta)
{
    // The added 4 keeps the remainder from going negative: a left turn from 0 gives 3.
    m_orientation = (m_orientation + delta + 4) % 4;
    // Stored before loading, because LoadImage reads the orientation back by path. Without the
    // mark set below it would return early with the old picture.
    SetImageOrientation(m_path, m_orientation);
    m_changed = true;
    return LoadImage();
}

bool ImagePanel::RotateLeft()
{
    return Rotate(-1);
}

bool ImagePanel::RotateRight()
{
    return Rotate(1);
}

void ImagePanel::ZoomIn()
{
    double step;
    if (NextZoomStep(m_zoomX, true, step))
    {
        // From now on OnSize leaves the chosen zoom alone.
        m_fitToWindow = false;
        SetZoom(step, step);
    }
}

void ImagePanel::ZoomOut()
{
    double step;
    if (NextZoomStep(m_zoomX, false, step))
    {
        m_fitToWindow = false;
        SetZoom(step, step);
    }
}

void ImagePanel::FitToWindow()
{
    const wxSize client = GetClientSize();
    const double z = FitZoom(client.x, client.y, m_pictureWidth, m_pictureHeight);
    if (z > 0)
        SetZoom(z, z);
}

void ImagePanel::SetZoom(double zx, double zy)
{
    // Written as a negation so that NaN is rejected along with zero and negative values.
    if (!(zx > 0) || !(zy > 0))
        return;
    int viewX = 0, viewY = 0, oldUnitX = 16, oldUnitY = 16;
    GetViewStart(&viewX, &viewY);
    GetScrollPixelsPerUnit(&oldUnitX, &oldUnitY);
    const double oldZx = m_zoomX > 0 ? m_zoomX : 1.0, oldZy = m_zoomY > 0 ? m_zoomY : 1.0;
    m_zoomX = zx;
    m_zoomY = zy;
    // Scroll steps are 16 pixels, or one picture pixel once that is larger: at zoom 24 the unit is
    // 24. A picture 1000 wide at zoom 2 needs 2 / 16 * 1000 = 125 units.
    const int unit = std::max(16, static_cast<int>(zx));
    const int unitsX = m_pictureWidth > 0 ? static_cast<int>(zx / unit * m_pictureWidth) : 0;
    const int unitsY = m_pictureHeight > 0 ? static_cast<int>(zy / unit * m_pictureHeight) : 0;
    // Keep the picture point that was at the top-left corner there.
    const int newX = static_cast<int>(static_cast<int>(oldUnitX * viewX / oldZx) * zx / unit);
    const int newY = static_cast<int>(static_cast<int>(oldUnitY * viewY / oldZy) * zy / unit);
    SetScrollbars(unit, unit, unitsX, unitsY, newX, newY, true);
    Refresh();
}

void ImagePanel::OnPaint(wxPaintEvent&)
{
    const wxSize client = GetClientSize();
    // At least 1 x 1, since a bitmap cannot be made with an empty side.
    if (!m_backBuffer.IsOk() || m_backBuffer.GetSize() != client)
        m_backBuffer = wxBitmap(std::max(1, client.x), std::max(1, client.y));
    wxBufferedPaintDC dc(this, m_backBuffer);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.SetPen(*wxWHITE_PEN);
    dc.DrawRectangle(0, 0, client.x, client.y);
    if (m_picture.IsNull())
    {
        if (m_refused)
            PaintRefusal(dc, client);
        return;
    }
    // Shifts the origin by the scroll position. The white fill and the refusal come before it
    // because they belong to the window, not to the scrolled picture.
    DoPrepareDC(dc);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::CreateFromUnknownDC(dc));
    if (!gc)
        return;
    gc->SetInterpolationQuality(wxINTERPOLATION_FAST);
    gc->DrawBitmap(m_picture, 0, 0, static_cast<int>(m_pictureWidth * m_zoomX),
                   static_cast<int>(m_pictureHeight * m_zoomY));
}

void ImagePanel::OnSize(wxSizeEvent& event)
{
    if (m_fitToWindow)
        FitToWindow();
    event.Skip();
}

void ImagePanel::OnLeftDown(wxMouseEvent& event)
{
    if (!event.AltDown())
    {
        m_dragMouse = event.GetPosition();
        GetViewStart(&m_dragView.x, &m_dragView.y);
        m_dragging = true;
        if (!HasCapture())
            CaptureMouse();
    }
    event.Skip();
}

void ImagePanel::OnMotion(wxMouseEvent& event)
{
    if (m_dragging)
    {
        int unitX = 16, unitY = 16;
        GetScrollPixelsPerUnit(&unitX, &unitY);
        const wxPoint pos = event.GetPosition();
        // Measured from where the drag began, so pixels lost to the division do not add up. With
        // unit 16, a move of 40 pixels to the left scrolls 2 units right of the start.
        const int x = std::max(0, m_dragView.x - (pos.x - m_dragMouse.x) / std::max(1, unitX));
        const int y = std::max(0, m_dragView.y - (pos.y - m_dragMouse.y) / std::max(1, unitY));
        Scroll(x, y);
    }
    event.Skip();
}

void ImagePanel::OnLeftUp(wxMouseEvent& event)
{
    if (m_dragging)
    {
        m_dragging = false;
        // Capture may already have been lost, and releasing it without holding it is an error in
        // wxWidgets.
        if (HasCapture())
            ReleaseMouse();
    }
    if (event.AltDown())
        ZoomIn();
    else
        event.Skip();
}

void ImagePanel::OnRightUp(wxMouseEvent& event)
{
    if (event.AltDown())
        ZoomOut();
    else
        event.Skip();
}

// wxWidgets requires a window that captures the mouse to handle this event. The capture is gone by
// now, so only the drag is ended and nothing is released.
void ImagePanel::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    m_dragging = false;
}
