#pragma once
// The settings window, created hidden by the main window and shown on demand.
#include <wx/frame.h>

class MainWindowAccess;

class settingsFrame : public wxFrame
{
public:
    settingsFrame(MainWindowAccess* owner, int x, int y, int width, int height);
    void SelectPage(int index);
    int GetSelectedPage() const { return m_page; }

private:
    int m_page = 0;
};
