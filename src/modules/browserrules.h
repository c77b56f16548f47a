#pragma once
// The Internet screen's rules that need no window: what a typed address becomes, the zoom
// steps, the screen's own back/forward list, the queue of pop-up offers and the ad-host filter.
#include <initializer_list>

#include <wx/arrstr.h>
#include <wx/string.h>

// What an address typed or handed to the browser stands for.
struct BrowserAddress
{
    enum Kind
    {
        EMPTY,   // nothing typed
        WEB,     // load url
        MAILTO,  // write an e-mail; url is the link as given
        REFUSED, // a script, local or unknown scheme: nothing is loaded
    };
    Kind kind = EMPTY;
    wxString url;
};

// "http:" and "https:" in any case (scheme lower-cased) and "about:blank" stay web addresses;
// "mailto:" is an e-mail; any other "scheme:" is refused ("javascript:", "data:", "file:"...),
// except a host with a port ("localhost:8080"); anything else gets "http://" in front.
BrowserAddress NormalizeAddress(const wxString& text);

// "scheme://host" of a URL, for the log: no user name, path, query or fragment.
wxString SchemeAndHost(const wxString& url);

// Whether a page may navigate a frame there: "file:" and "data:" are refused.
bool IsLocalOrInlineUrl(const wxString& url);

// Zoom percentages by index; an index outside the table shows 100 percent.
constexpr int BrowserZoomLevels[] = {50, 75, 100, 125, 150, 200, 300, 500};
constexpr int kBrowserZoomCount = 8;
constexpr int kBrowserDefaultZoomIndex = 2;
int BrowserZoomPercent(int index);

// The screen's back/forward list: only "http..." addresses, no repeat of the current entry,
// a new visit cuts the entries ahead. At most kMaxEntries, the oldest go first.
class BrowserHistory
{
public:
    static constexpr size_t kMaxEntries = 500;

    void Add(const wxString& url);
    bool CanGoBack() const { return m_position > 0; }
    bool CanGoForward() const { return m_position + 1 < static_cast<int>(m_entries.size()); }
    // The entry stepped to; empty (and nothing changes) at either end.
    wxString Back();
    wxString Forward();

    int GetPosition() const { return m_position; }
    const wxArrayString& GetEntries() const { return m_entries; }

private:
    int m_position = -1;
    wxArrayString m_entries;
};

// Pop-up addresses a page offered, first one first. No repeats, no "about:blank", at most
// kMaxOffers: a page cannot bury the screen under offers.
class PopupQueue
{
public:
    static constexpr size_t kMaxOffers = 5;

    // True when the address was queued.
    bool Add(const wxString& url);
    // Takes the first offer out; empty when there is none.
    wxString Pop();
    wxString First() const { return m_urls.empty() ? wxString() : m_urls[0]; }
    bool IsEmpty() const { return m_urls.empty(); }
    size_t Count() const { return m_urls.size(); }

private:
    wxArrayString m_urls;
};

// Fragments of advertising and tracking host names; a navigation whose host contains one is
// refused. The program has one, gAdHosts.
class AdHostList : public wxArrayString
{
public:
    // The built-in fragments.
    AdHostList();
    // These fragments instead (tests).
    AdHostList(std::initializer_list<const char*> fragments);

    // For "http://" and "https://" addresses (scheme as written, lower case): whether the host
    // part, with any user name and port, lower-cased, contains a fragment.
    bool IsAdHost(const wxString& url) const;
};

extern AdHostList* gAdHosts;
