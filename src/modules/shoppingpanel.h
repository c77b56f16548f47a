#pragma once
// A screen with a built-in page of shopping suggestions whose links open in the Internet
// module. The main window does not create it, and no page is built in ("partner_html"), so
// it stays empty until one is.
#include <wx/panel.h>

class MainWindowAccess;
class wxHtmlLinkEvent;
class wxHtmlWindow;

// Pictures of the page come from the memory file system: relative image sources (quoted with
// " or ') get "memory:" in front; sources with a scheme ("http:", "data:", "memory:"...) or
// starting with "//" stay as they are.
wxString PrefixRelativeImageSources(const wxString& html);

class shoppingPanel : public wxPanel
{
public:
    shoppingPanel(MainWindowAccess* owner, wxWindow* parent);

    wxHtmlWindow* GetHtmlWindow() const { return m_html; }
    // The page as shown (after the rewrite).
    const wxString& GetPageSource() const { return m_source; }

private:
    void OnLinkClicked(wxHtmlLinkEvent& event);

    MainWindowAccess* m_owner;
    wxHtmlWindow* m_html = nullptr;
    wxString m_source;

    wxDECLARE_EVENT_TABLE();
};
