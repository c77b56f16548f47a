#pragma once
// The band at the top of the main window: the edition's background and logos at the left, the
// date and time and the Internet connection line beside them when the settings ask for them,
// the current module's icon and title at the right, and on the navigation screen's layout a
// MENU button back to that screen. A one-second timer repaints it when the shown minute or the
// connection state changes.
#include <memory>

#include <wx/bitmap.h>
#include <wx/panel.h>
#include <wx/timer.h>

class bitmapButton;
class ConnectionStatus;
class ImageBuffer;

class headerPanel : public wxPanel
{
public:
    headerPanel(wxWindow* parent, wxSize size, bool menuButton);
    ~headerPanel() override;

    void SetTitle(const wxString& title);
    void SetIcon(wxBitmap* icon);
    const wxString& GetTitle() const { return m_title; }
    wxBitmap* GetIcon() const { return m_icon; }
    // Re-reads the date and connection settings.
    void ApplySettings();

    // The date line as it would be drawn now (empty when the date is off).
    wxString FormatDateText() const;
    // The connection line for the current state (empty when it is not to be drawn).
    wxString FormatConnectionText() const;
    // What the last paint drew, for tests.
    const wxString& GetPaintedDateText() const { return m_paintedDate; }
    const wxString& GetPaintedConnectionText() const { return m_paintedConnection; }
    int GetPaintCount() const { return m_paintCount; }
    bool IsTimerRunning() const { return m_timer.IsRunning(); }
    ConnectionStatus* GetConnectionStatus() const { return m_connection.get(); }
    int GetDateMode() const { return m_dateMode; }
    bool HasBackground() const;
    const wxBitmap& GetLogo() const { return m_logo; }
    bitmapButton* GetMenuButton() const { return m_menuButton; }
    int GetConnectionFlags() const { return m_connectionFlags; }

    // The one-second tick; public so that tests can drive it as the timer would.
    void OnTimer(wxTimerEvent& event);

private:
    void OnPaint(wxPaintEvent& event);
    void DrawShadowedText(wxDC& dc, const wxString& text, int x, int y) const;

    int m_dateMode = 0;        // 1 date, 2 weekday, 4 time
    int m_connectionFlags = 0; // 1 show the state, 2 only when offline
    int m_textHeight = 0;
    int m_leftOffset = 0;
    wxString m_title;
    wxBitmap m_logo;
    wxBitmap m_secondLogo;
    wxBitmap* m_icon = nullptr; // an icon cache's, not owned
    std::unique_ptr<ImageBuffer> m_background;
    wxTimer m_timer;
    wxFont m_dateFont;
    std::unique_ptr<ConnectionStatus> m_connection;
    bitmapButton* m_menuButton = nullptr;

    wxString m_paintedDate, m_paintedConnection;
    int m_paintCount = 0;
};
