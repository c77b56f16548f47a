/*
 * Turns typed addresses into something the browser may load and keeps the lists behind its
 * navigation. NormalizeAddress() and SchemeAndHost() both rest on SchemeLength(), which decides
 * whether the text before the first colon can be a scheme at all. The history and the pop-up queue
 * are string arrays with their own limits, and AdHostList matches host names against fragments.
 * Nothing here opens a window or loads a page; callers act on the values returned.
 */
#include "modules/browserrules.h"

#include "app/textconv.h"

AdHostList* gAdHosts = nullptr;

namespace {

// Length of the "scheme" before the first ":" (RFC 3986 letters), or 0 when there is none.
size_t SchemeLength(const wxString& text)
{
    const size_t colon = text.find(':');
    if (colon == wxString::npos || colon == 0 || !IsAsciiLetter(text[0]))
        return 0;
    for (size_t i = 1; i < colon; ++i)
    {
        const wxUniChar c = text[i];
        if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '+' && c != '-' && c != '.')
            return 0;
    }
    return colon;
}

// "localhost:8080" or "example.com:81/x": the text after the colon is a port.
bool IsHostWithPort(const wxString& rest)
{
    size_t digits = 0;
    while (digits < rest.length() && IsAsciiDigit(rest[digits]))
        ++digits;
    // The port must end the text or be followed by a path, query or fragment: "81/x" passes, "81x"
    // and an empty rest do not.
    return digits > 0 && (digits == rest.length() || wxString("/?#").Find(rest[digits]) != wxNOT_FOUND);
}

// The built-in fragments: host names of advertising and tracking servers run by others.
const char* const kAdHostFragments[] = {
    "doubleclick", "adservice", "taboola",     "outbrain", "criteo",     "adsrvr",
    "pubmatic",    "rubiconproject", "casalemedia", "moatads", "quantserve", "adform.net",
    nullptr,
};

} // namespace

BrowserAddress NormalizeAddress(const wxString& input)
{
    wxString text = input;
    text.Trim(true).Trim(false);
    if (text.empty())
        return {BrowserAddress::EMPTY, wxString()};
    const size_t schemeLength = SchemeLength(text);
    if (schemeLength == 0)
        return {BrowserAddress::WEB, "http://" + text};
    const wxString scheme = text.Left(schemeLength).Lower();
    const wxString rest = text.Mid(schemeLength + 1);
    if (scheme == "http" || scheme == "https")
        return {BrowserAddress::WEB, scheme + ":" + rest};
    if (scheme == "mailto")
        return {BrowserAddress::MAILTO, text};
    if (scheme == "about" && rest.IsSameAs("blank", false))
        return {BrowserAddress::WEB, "about:blank"};
    if (IsHostWithPort(rest))
        return {BrowserAddress::WEB, "http://" + text};
    return {BrowserAddress::REFUSED, text};
}

wxString SchemeAndHost(const wxString& url)
{
    const size_t schemeLength = SchemeLength(url);
    if (schemeLength == 0)
        return wxString();
    const wxString scheme = url.Left(schemeLength).Lower();
    if (url.Mid(schemeLength, 3) != "://")
        return scheme + ":";
    const size_t hostStart = schemeLength + 3;
    size_t hostEnd = url.find_first_of("/?#", hostStart);
    if (hostEnd == wxString::npos)
        hostEnd = url.length();
    wxString host = url.Mid(hostStart, hostEnd - hostStart);
    const size_t at = host.rfind('@');
    if (at != wxString::npos)
        host = host.Mid(at + 1);
    return scheme + "://" + host;
}

bool IsLocalOrInlineUrl(const wxString& url)
{
    // Both prefixes are five characters long with their colon, so one lower-cased cut serves both.
    wxString head = url.Left(5).Lower();
    return head == "file:" || head == "data:";
}

int BrowserZoomPercent(int index)
{
    return index >= 0 && index < kBrowserZoomCount ? BrowserZoomLevels[index] : 100;
}

// ---- back/forward list ----

void BrowserHistory::Add(const wxString& url)
{
    if (!url.StartsWith("http"))
        return;
    // Back() and Forward() have already moved the position, so adding the address they returned
    // stops here and keeps the entries ahead.
    if (m_position >= 0 && m_position < static_cast<int>(m_entries.size()) && m_entries[m_position] == url)
        return;
    // With five entries and the position at 2, entries 3 and 4 go and the new one becomes entry 3.
    while (static_cast<int>(m_entries.size()) > m_position + 1)
        m_entries.RemoveAt(m_entries.size() - 1);
    m_entries.Add(url);
    ++m_position;
    if (m_entries.size() > kMaxEntries)
    {
        m_entries.RemoveAt(0);
        // The remaining entries have shifted down by one; the position follows from 500 to 499 and
        // still points at the newest.
        --m_position;
    }
}

wxString BrowserHistory::Back()
{
    if (m_position < 1)
        return wxString();
    return m_entries[--m_position];
}

wxString BrowserHistory::Forward()
{
    if (!CanGoForward())
        return wxString();
    return m_entries[++m_position];
}

// ---- pop-up offers ----

bool PopupQueue::Add(const wxString& url)
{
    // The comparison is case-sensitive, and a full queue turns the new offer away rather than
    // dropping an older one.
    if (url.empty() || url == "about:blank" || m_urls.Index(url, true) != wxNOT_FOUND ||
        m_urls.size() >= kMaxOffers)
        return false;
    m_urls.Add(url);
    return true;
}

wxString PopupQueue::Pop()
{
    if (m_urls.empty())
        return wxString();
    const wxString first = m_urls[0];
    m_urls.RemoveAt(0);
    return first;
}

// ---- ad hosts ----

AdHostList::AdHostList()
{
    for (const char* const* f = kAdHostFragments; *f; ++f)
        Add(*f);
}

AdHostList::AdHostList(std::initializer_list<const char*> fragments)
{
    for (const char* f : fragments)
        Add(f);
}

bool AdHostList::IsAdHost(const wxString& url) const
{
    wxString rest;
    if (!url.StartsWith("http://", &rest) && !url.StartsWith("https://", &rest))
        return false;
    const size_t slash = rest.find('/');
    const wxString host = (slash == wxString::npos ? rest : rest.Left(slash)).Lower();
    // An empty fragment is skipped because it would be found in every host and refuse all web
    // pages.
    for (const wxString& fragment : *this)
        if (!fragment.empty() && host.Contains(fragment))
            return true;
    return false;
}
