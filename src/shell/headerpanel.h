#pragma once
// The band at the top of the main window: the edition's background, the current module's
// icon and title, and on the navigation screen's layout a MENU button back to it.
#include <wx/panel.h>

class bitmapButton;

class headerPanel : public wxPanel
{
public:
    headerPanel(wxWindow* parent, wxSize size, bool menuButton);

    void SetTitle(const wxString& title);
    void SetIcon(wxBitmap* icon);
    const wxString& GetTitle() const { return m_title; }
    wxBitmap* GetIcon() const { return m_icon; }
    void ApplySettings() { Refresh(); }

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);

    wxString m_title;
    wxBitmap* m_icon = nullptr; // an icon cache's, not owned
    wxBitmap m_background;
    bitmapButton* m_menuButton = nullptr;
};
