#include "ui/toolbar.h"

#include <wx/sizer.h>

#include "ui/bitmapbutton.h"

Toolbar::Toolbar(wxWindow* parent, int buttonWidth, int buttonHeight, long style)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(-1, buttonHeight + 8), style | wxFULL_REPAINT_ON_RESIZE,
              "panel"),
      m_buttonWidth(buttonWidth), m_buttonHeight(buttonHeight), m_sizer(new wxBoxSizer(wxHORIZONTAL))
{
    SetSizer(m_sizer);
}

bitmapButton* Toolbar::Append(bitmapButton* button)
{
    m_sizer->Add(button, 0, wxEXPAND | wxALL, m_border);
    return button;
}

bitmapButton* Toolbar::AddButton(int id, const wxString& label, wxBitmap* bitmap, const wxString& tooltip, int style,
                                 int width, int height)
{
    return Append(new bitmapButton(this, id, bitmap, label, tooltip, width == -1 ? m_buttonWidth : width,
                                   height == -1 ? m_buttonHeight : height, style));
}

bitmapButton* Toolbar::AddRadioButton(int id, int groupId, const wxString& label, wxBitmap* bitmap,
                                      const wxString& tooltip, int style)
{
    return Append(
        new bitmapRadioButton(this, id, groupId, bitmap, label, tooltip, m_buttonWidth, m_buttonHeight, style));
}

bitmapButton* Toolbar::AddToggleButton(int id, const wxString& label, wxBitmap* bitmap, const wxString& tooltip,
                                       int style)
{
    return Append(new bitmapToggleButton(this, id, bitmap, label, tooltip, m_buttonWidth, m_buttonHeight, style));
}

void Toolbar::AddControl(wxWindow* window, int proportion, int flags)
{
    m_sizer->Add(window, proportion, flags, m_border);
}

void Toolbar::AddSpacer(int size)
{
    if (size > 0)
        m_sizer->AddSpacer(size);
}

void Toolbar::AddStretchSpacer(int proportion)
{
    m_sizer->AddStretchSpacer(proportion);
}

bitmapButton* Toolbar::GetButton(int id)
{
    return dynamic_cast<bitmapButton*>(wxWindow::FindWindowById(id));
}

bitmapButton* Toolbar::FindButton(wxWindow* parent, int id)
{
    return parent ? dynamic_cast<bitmapButton*>(parent->FindWindow(id)) : nullptr;
}

bool Toolbar::GetToolState(int id)
{
    const bitmapButton* button = GetButton(id);
    return button && button->GetValue();
}

void Toolbar::ToggleTool(int id, bool checked)
{
    if (bitmapButton* button = GetButton(id))
        button->SetValue(checked, false);
}
