#pragma once
// The full-screen main window. It implements what the module screens may ask of it.
#include <wx/frame.h>

#include "app/configwriter.h"
#include "ui/mainwindow_access.h"

class mainFrame : public wxFrame, public MainWindowAccess, public ConfigWriter
{
public:
    mainFrame(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size);
    ~mainFrame() override;

    wxWindow* GetWindow() override { return this; }
    bool ShowTopic(int topic) override;
    bool WriteConfig(wxConfigBase* config) override;

private:
    void OnClose(wxCloseEvent& event);
};
