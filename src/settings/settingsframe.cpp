#include "settings/settingsframe.h"

#include "app/app.h"
#include "ui/mainwindow_access.h"

settingsFrame::settingsFrame(MainWindowAccess* owner, int x, int y, int width, int height)
    : wxFrame(owner ? owner->GetWindow() : nullptr, wxID_ANY, wxGetApp().GetDisplayName(), wxPoint(x, y),
              wxSize(width, height))
{
}

void settingsFrame::SelectPage(int index)
{
    if (index >= 0)
        m_page = index;
}
