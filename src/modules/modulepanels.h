#pragma once
// The everyday module screens, as far as the main window and the start-up use them.
#include "modules/appspanels.h"
#include "modules/calendarpanel.h"
#include "modules/contactspanel.h"
#include "modules/writerpanel.h"
#include "ui/placeholderpanel.h"

class MainWindowAccess;

class BrowserPanel : public PlaceholderPanel
{
public:
    BrowserPanel(MainWindowAccess* owner, wxWindow* parent) : PlaceholderPanel(parent, "Internet") {}
    bool LoadPage(const wxString& url) { return false; }
};

// The list of ad-server host fragments the browser checks against.
class AdHostList
{
public:
    AdHostList() = default;
    bool Matches(const wxString& url) const { return false; }
};

extern AdHostList* gAdHosts;
