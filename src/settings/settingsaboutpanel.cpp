/*
 * Shows an HTML page built from the application's version and distributor data. The panel collects
 * the values, BuildAboutHtml turns them into markup without touching a window, and the html view
 * displays the result. A click on a link comes back through OnLinkClicked, which hides the
 * settings window before handing the address to the main window.
 */
#include "settings/settingsaboutpanel.h"

#include <wx/sizer.h>

#include "app/app.h"
#include "app/debuglog.h"
#include "app/textconv.h"
#include "app/texts.h"
#include "settings/pagekit.h"
#include "ui/mainwindow_access.h"

wxString BuildAboutHtml(const AboutValues& values)
{
    const wxString host = EscapeHtmlText(values.vendorHost);
    wxString html = "<html><body bgcolor=\"#ffffff\" text=\"#000000\" link=\"#960000\"><center><font size=\"+1\">";
    html += "&nbsp;<br><img src=\"memory:app_logo.png\"><br>&nbsp;<br>";
    html += "Version " + EscapeHtmlText(values.version);
    html += "<br>&nbsp;<br><img src=\"memory:null.gif\" width=\"1\" height=\"90\"><br>";
    html += "<font size=\"-1\">" + EscapeHtmlText(values.salesText) + ": <b>" + EscapeHtmlText(values.vendorName) +
            " - <a href=\"https://" + host + "\">" + host + "</a></b><br>";
    html += values.extraHtml + "&nbsp;<br>";
    html += "</font></font></center></body></html>";
    return html;
}

aboutHtml::aboutHtml(wxWindow* parent, MainWindowAccess* owner)
    // 300 pixels at 96 DPI; a vertical bar appears only when the text still does not fit.
    : wxHtmlWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(-1, wxGetApp().ScaleLength(300)),
                   wxBORDER_RAISED | wxHW_SCROLLBAR_AUTO | wxHW_NO_SELECTION, "htmlWindow"),
      m_owner(owner)
{
    ShowScrollbars(wxSHOW_SB_NEVER, wxSHOW_SB_DEFAULT);
}

// wxHtmlWindow's own handler is not called, as it would load the address into this view; without
// an owner nothing opens.
void aboutHtml::OnLinkClicked(const wxHtmlLinkInfo& link)
{
    DLOG("aboutHtml::OnLinkClicked: %s", link.GetHref());
    HideSettingsWindow(this, m_owner);
    if (m_owner)
        m_owner->OpenInBrowser(link.GetHref());
}

settingsAboutPanel::settingsAboutPanel(wxWindow* book, MainWindowAccess* owner)
{
    InitSettingsPage(this, book);
    m_html = new aboutHtml(this, owner);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    // Needs m_html, so it follows the view's creation; calling it again replaces the page.
    BuildHtml();
    sizer->Add(m_html, 1, wxEXPAND | wxALL, 4);
    SetSizer(sizer);
}

void settingsAboutPanel::BuildHtml()
{
    const lumoraApp& app = wxGetApp();
    // Filled by position: the order must match the fields of AboutValues, which are all strings,
    // so the compiler would not notice a swap.
    m_html->SetPage(BuildAboutHtml(
        {app.m_versionText, TextOf("SALES"), app.GetVendorName(), app.GetVendorHost(), app.GetAboutExtraHtml()}));
}
