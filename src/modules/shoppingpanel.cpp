/*
 * Shows a built-in HTML page and passes its web links to the main window. The constructor loads
 * the page text, rewrites its relative image sources to the memory file system and hands the
 * result to the HTML window, keeping the same text in m_source. Clicks come back through the event
 * table.
 */
#include "modules/shoppingpanel.h"

#include <wx/html/htmlwin.h>
#include <wx/sizer.h>

#include "app/debuglog.h"
#include "app/resources.h"
#include "ui/mainwindow_access.h"

namespace {

bool IsSpace(wxUniChar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// "scheme:" at the start of a source (RFC 3986: a letter, then letters, digits, "+", "-", ".").
bool HasScheme(const wxString& text, size_t start)
{
    size_t i = start;
    if (i >= text.length() || !wxIsalpha(text[i]))
        return false;
    while (i < text.length() && (wxIsalnum(text[i]) || text[i] == '+' || text[i] == '-' || text[i] == '.'))
        ++i;
    return i < text.length() && text[i] == ':';
}

} // namespace

wxString PrefixRelativeImageSources(const wxString& html)
{
    // Matching runs on the lower-case copy and output is cut from html, so one set of offsets must
    // fit both.
    const wxString lower = html.Lower();
    wxString out;
    out.reserve(html.length() + 64);
    size_t copied = 0;
    size_t tag = lower.find("<img");
    while (tag != wxString::npos)
    {
        // A tag that is never closed runs to the end of the text, which also ends the outer loop.
        size_t end = lower.find('>', tag);
        if (end == wxString::npos)
            end = lower.length();
        // The src attribute of this tag: "src", then "=" (spaces allowed around it), then a quote.
        size_t at = tag + 4;
        while ((at = lower.find("src", at)) != wxString::npos && at < end)
        {
            size_t i = at + 3;
            // White space must come before the name, so the "src" inside "data-src" is passed
            // over.
            const bool startsName = IsSpace(lower[at - 1]);
            while (i < end && IsSpace(lower[i]))
                ++i;
            if (!startsName || i >= end || lower[i] != '=')
            {
                at += 3;
                continue;
            }
            ++i;
            while (i < end && IsSpace(lower[i]))
                ++i;
            if (i < end && (lower[i] == '"' || lower[i] == '\''))
            {
                const size_t value = i + 1;
                // For <img src="a.png"> value is 10: the scan stops at the closing quote without a
                // colon, so "memory:" goes in before a.png. "http:" or "//" at that place leaves
                // the source alone.
                if (!HasScheme(html, value) && lower.compare(value, 2, "//") != 0)
                {
                    // Text is copied only up to the insertion point; copied then marks where the
                    // next piece, or the tail after the loop, begins.
                    out += html.Mid(copied, value - copied);
                    out += "memory:";
                    copied = value;
                }
            }
            // The first real src attribute settles the tag, even when its value is unquoted and
            // stays unchanged.
            break;
        }
        tag = lower.find("<img", end);
    }
    out += html.Mid(copied);
    return out;
}

wxBEGIN_EVENT_TABLE(shoppingPanel, wxPanel)
    EVT_HTML_LINK_CLICKED(wxID_ANY, shoppingPanel::OnLinkClicked)
wxEND_EVENT_TABLE()

shoppingPanel::shoppingPanel(MainWindowAccess* owner, wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE, "panel"),
      m_owner(owner)
{
    m_html = new wxHtmlWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN, "htmlWindow");
    m_source = PrefixRelativeImageSources(LoadResourceText("partner_html"));
    m_html->SetPage(m_source);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_html, 1, wxEXPAND | wxALL, 4);
    SetSizer(sizer);
}

void shoppingPanel::OnLinkClicked(wxHtmlLinkEvent& event)
{
    // Only web pages go to the Internet module; any other link of the page does nothing.
    const wxString url = event.GetLinkInfo().GetHref();
    // Lower case serves the scheme test only; the link is opened as written, since paths can be
    // case-sensitive.
    const wxString lower = url.Lower();
    DLOG("shoppingPanel::OnLinkClicked: %s", url);
    if (m_owner && (lower.StartsWith("http://") || lower.StartsWith("https://")))
        m_owner->OpenInBrowser(url);
}
