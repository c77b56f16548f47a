#pragma once
// The About page: logo, version and the distributor with a link to its web site; a click on
// the link leaves the settings window for the Internet screen.
#include <wx/html/htmlwin.h>
#include <wx/panel.h>

class MainWindowAccess;

struct AboutValues
{
    wxString version;
    wxString salesText;  // the "Distribution" label
    wxString vendorName;
    wxString vendorHost;
    wxString extraHtml;  // added as it stands (the program's own HTML)
};

// The page's HTML; the texts are escaped, the link goes to "https://" + the vendor host.
wxString BuildAboutHtml(const AboutValues& values);

class aboutHtml : public wxHtmlWindow
{
public:
    aboutHtml(wxWindow* parent, MainWindowAccess* owner);
    // Hides the settings window and opens the link in the Internet screen, never in this view.
    void OnLinkClicked(const wxHtmlLinkInfo& link) override;

private:
    MainWindowAccess* m_owner;
};

class settingsAboutPanel : public wxPanel
{
public:
    settingsAboutPanel(wxWindow* book, MainWindowAccess* owner);
    void BuildHtml();
    aboutHtml* GetHtml() const { return m_html; }

private:
    aboutHtml* m_html = nullptr;
};
