#pragma once
// Shows one picture: fitted to the window or zoomed in fixed steps with scroll bars, moved by
// dragging, turned by quarter turns. Pictures are decoded on a thread of their own, at the size
// the display can show, so the window stays usable meanwhile; another picture, or the panel
// going, cancels a decode in work. The turn is kept in the database under the picture's
// location, so the picture shows turned the same way everywhere and after a restart.
#include <atomic>
#include <memory>

#include <wx/bitmap.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/scrolwin.h>

#include "ui/picturethread.h"

// The zoom ladder: 27 steps from 1/64 to 64.
constexpr int kZoomStepCount = 27;
double ZoomStep(int index);
// The first step above current (up) or the last below it; false at the end of the ladder.
bool NextZoomStep(double current, bool up, double& step);
// The zoom that shows a picture of w x h whole in cw x ch; 0 when either size is below 1.
double FitZoom(int cw, int ch, int w, int h);

class ImagePanel : public wxScrolledWindow
{
public:
    explicit ImagePanel(wxWindow* parent);
    ~ImagePanel() override;

    // With load: true when the picture is shown or its decode has started.
    bool SetImagePath(const wxString& path, bool load);
    bool LoadImage();
    // Whether a decode is in work; the picture shows (or the refusal) when it ends.
    bool IsDecoding() const { return m_decoding != nullptr; }
    // Whether the picture of the path was refused (missing, damaged, too costly): the panel then
    // shows the "cannot show" picture and says so.
    bool IsRefused() const { return m_refused; }
    bool SetImage(const wxImage& image, int orientation);
    void Clear();
    bool RotateLeft();
    bool RotateRight();
    void ZoomIn();
    void ZoomOut();
    void FitToWindow();
    void SetZoom(double zx, double zy);

    const wxString& GetImagePath() const { return m_path; }
    int GetOrientation() const { return m_orientation; }
    bool HasPicture() const { return !m_picture.IsNull(); }
    wxSize GetPictureSize() const { return wxSize(m_pictureWidth, m_pictureHeight); }
    double GetZoom() const { return m_zoomX; }
    // How often a picture was read from its location (the same one twice is read once).
    int GetLoadCount() const { return m_loadCount; }

    bool m_fitToWindow = true;

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    bool Rotate(int delta);
    void CancelDecode();
    void TakeDecoded(const wxImage& image, int orientation);
    void Refuse();
    void PaintRefusal(wxDC& dc, const wxSize& client);

    wxString m_path;
    bool m_changed = false;
    int m_orientation = 0;
    wxGraphicsBitmap m_picture;
    int m_pictureWidth = -1;
    int m_pictureHeight = -1;
    double m_zoomX = 1.0;
    double m_zoomY = 1.0;
    wxBitmap m_backBuffer;
    bool m_dragging = false;
    wxPoint m_dragMouse;
    wxPoint m_dragView;
    int m_loadCount = 0;
    bool m_refused = false;
    // The cancel flag of the decode in work, shared with its thread; null when none runs.
    PictureDecodeCancel m_decoding;
    wxDECLARE_EVENT_TABLE();
};
