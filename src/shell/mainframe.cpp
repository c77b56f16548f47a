#include "shell/mainframe.h"

#include <wx/sizer.h>

#include "app/app.h"
#include "ui/placeholderpanel.h"

mainFrame::mainFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                     const wxSize& size)
    : wxFrame(parent, id, title, pos, size, wxDEFAULT_FRAME_STYLE, "mainFrame")
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new PlaceholderPanel(this, wxGetApp().GetDisplayName()), 1, wxEXPAND);
    SetSizer(sizer);
    Bind(wxEVT_CLOSE_WINDOW, &mainFrame::OnClose, this);
}

mainFrame::~mainFrame()
{
    WriteNow();
    if (wxGetApp().m_mainFrame == this)
        wxGetApp().SetMainWindow(nullptr, nullptr);
}

bool mainFrame::ShowTopic(int topic)
{
    return false;
}

bool mainFrame::WriteConfig(wxConfigBase* config)
{
    if (!IsIconized())
    {
        config->Write("/UI/maximized", IsMaximized() ? 1 : 0);
        if (!IsMaximized() && !IsFullScreen())
        {
            config->Write("/UI/mainx", GetPosition().x);
            config->Write("/UI/mainy", GetPosition().y);
            config->Write("/UI/mainw", GetSize().x);
            config->Write("/UI/mainh", GetSize().y);
        }
    }
    return true;
}

void mainFrame::OnClose(wxCloseEvent& event)
{
    Destroy();
}
