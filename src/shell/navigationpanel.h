#pragma once
// The dedicated navigation screen: module buttons in wrapping rows, launched programs in a
// second row and the keyboard, settings and quit buttons at the bottom right.
#include <wx/panel.h>

class wxSizer;

class navigationPanel : public wxPanel
{
public:
    explicit navigationPanel(wxWindow* parent);
    wxSizer* GetFirstRow() const { return m_firstRow; }
    wxSizer* GetSecondRow() const { return m_secondRow; }
    wxSizer* GetBottomRow() const { return m_bottomRow; }

private:
    wxSizer* m_firstRow;
    wxSizer* m_secondRow;
    wxSizer* m_bottomRow;
};
