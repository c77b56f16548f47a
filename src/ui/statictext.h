#pragma once
// A static text for longer messages: keeps the full text, word-wraps it to its width whenever
// its size or text changes, and reports the wrapped extent as its best size, so that sizers
// give it the height its lines need. Paints on the inherited background.
#include <wx/panel.h>

class qxStaticText : public wxPanel
{
public:
    qxStaticText(wxWindow* parent, int id, const wxString& text, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);

    void SetLabel(const wxString& text) override;
    wxString GetLabel() const override { return m_fullText; }
    // The full text as wrapped to the current width, lines separated by "\n".
    const wxString& GetDisplayText() const { return m_displayText; }

protected:
    wxSize DoGetBestClientSize() const override;

private:
    void UpdateDisplayText();
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);

    wxString m_fullText;
    wxString m_displayText;
};
