#pragma once
// The everyday module screens, as far as the main window and the start-up use them.
#include "modules/writerpanel.h"
#include "ui/placeholderpanel.h"

class MainWindowAccess;

class BrowserPanel : public PlaceholderPanel
{
public:
    BrowserPanel(MainWindowAccess* owner, wxWindow* parent) : PlaceholderPanel(parent, "Internet") {}
    bool LoadPage(const wxString& url) { return false; }
};

class calendarPanel : public PlaceholderPanel
{
public:
    calendarPanel(MainWindowAccess* owner, wxWindow* parent) : PlaceholderPanel(parent, "Calendar") {}
};

class contactsPanel : public PlaceholderPanel
{
public:
    contactsPanel(MainWindowAccess* owner, wxWindow* parent) : PlaceholderPanel(parent, "Contacts") {}
};

class extAppsPanel : public PlaceholderPanel
{
public:
    explicit extAppsPanel(wxWindow* parent) : PlaceholderPanel(parent, "Apps") {}
};

class gamesPanel : public PlaceholderPanel
{
public:
    explicit gamesPanel(wxWindow* parent) : PlaceholderPanel(parent, "Games") {}
};

// The list of ad-server host fragments the browser checks against.
class AdHostList
{
public:
    AdHostList() = default;
    bool Matches(const wxString& url) const { return false; }
};

extern AdHostList* gAdHosts;
