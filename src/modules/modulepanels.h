#pragma once
// The everyday module screens, as far as the main window and the start-up use them.
#include "modules/browserpanel.h"
#include "ui/placeholderpanel.h"

class MainWindowAccess;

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

class writerPanel : public PlaceholderPanel
{
public:
    writerPanel(MainWindowAccess* owner, wxWindow* parent) : PlaceholderPanel(parent, "Letter") {}
    void UpdatePageLayout() {}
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
