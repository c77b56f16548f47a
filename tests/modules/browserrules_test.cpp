#include <gtest/gtest.h>

#include "modules/browserrules.h"

namespace {

TEST(NormalizeAddress, Table)
{
    struct Case
    {
        const char* typed;
        BrowserAddress::Kind kind;
        const char* url;
    };
    const Case cases[] = {
        {"example.com", BrowserAddress::WEB, "http://example.com"},
        {"localhost:8080", BrowserAddress::WEB, "http://localhost:8080"},
        {"example.com:81/a?b=c:d", BrowserAddress::WEB, "http://example.com:81/a?b=c:d"},
        {"HTTPS://x", BrowserAddress::WEB, "https://x"},
        {"Http://x/Path", BrowserAddress::WEB, "http://x/Path"},
        {"httpbin.org", BrowserAddress::WEB, "http://httpbin.org"},
        {"  https://x  ", BrowserAddress::WEB, "https://x"},
        {"about:blank", BrowserAddress::WEB, "about:blank"},
        {"", BrowserAddress::EMPTY, ""},
        {"   ", BrowserAddress::EMPTY, ""},
        {"javascript:alert(1)", BrowserAddress::REFUSED, "javascript:alert(1)"},
        {"JavaScript:alert(1)", BrowserAddress::REFUSED, "JavaScript:alert(1)"},
        {"data:text/html,x", BrowserAddress::REFUSED, "data:text/html,x"},
        {"file:///etc/passwd", BrowserAddress::REFUSED, "file:///etc/passwd"},
        {"about:config", BrowserAddress::REFUSED, "about:config"},
        {"mailto:a@b", BrowserAddress::MAILTO, "mailto:a@b"},
        {"MAILTO:a@b?subject=x", BrowserAddress::MAILTO, "MAILTO:a@b?subject=x"},
        {"search words", BrowserAddress::WEB, "http://search words"},
    };
    for (const Case& c : cases)
    {
        const BrowserAddress a = NormalizeAddress(c.typed);
        EXPECT_EQ(a.kind, c.kind) << c.typed;
        EXPECT_EQ(a.url, wxString(c.url)) << c.typed;
    }
}

TEST(SchemeAndHost, KeepsNoPathQueryOrCredentials)
{
    EXPECT_EQ(SchemeAndHost("https://jo:secret@Host.x:8080/reset?token=abc#f"), "https://Host.x:8080");
    EXPECT_EQ(SchemeAndHost("HTTP://h?q=1"), "http://h");
    EXPECT_EQ(SchemeAndHost("mailto:a@b?subject=s"), "mailto:");
    EXPECT_EQ(SchemeAndHost("no scheme"), "");
}

TEST(LocalOrInline, FileAndDataOnly)
{
    EXPECT_TRUE(IsLocalOrInlineUrl("file:///etc/passwd"));
    EXPECT_TRUE(IsLocalOrInlineUrl("FILE:///x"));
    EXPECT_TRUE(IsLocalOrInlineUrl("data:text/html,x"));
    EXPECT_FALSE(IsLocalOrInlineUrl("http://file/"));
    EXPECT_FALSE(IsLocalOrInlineUrl("about:blank"));
}

TEST(BrowserZoom, OutsideTheTableIsHundred)
{
    EXPECT_EQ(BrowserZoomPercent(0), 50);
    EXPECT_EQ(BrowserZoomPercent(2), 100);
    EXPECT_EQ(BrowserZoomPercent(7), 500);
    EXPECT_EQ(BrowserZoomPercent(8), 100);
    EXPECT_EQ(BrowserZoomPercent(9), 100);
    EXPECT_EQ(BrowserZoomPercent(-1), 100);
}

wxArrayString Entries(std::initializer_list<const char*> items)
{
    wxArrayString out;
    for (const char* s : items)
        out.Add(s);
    return out;
}

TEST(BrowserHistory, NewVisitCutsTheEntriesAhead)
{
    BrowserHistory h;
    EXPECT_FALSE(h.CanGoBack());
    EXPECT_EQ(h.Back(), "");
    h.Add("http://a/");
    h.Add("http://b/");
    h.Add("https://c/");
    EXPECT_EQ(h.Back(), "http://b/");
    EXPECT_EQ(h.Back(), "http://a/");
    EXPECT_EQ(h.Back(), "");
    EXPECT_EQ(h.GetPosition(), 0);
    EXPECT_TRUE(h.CanGoForward());
    h.Add("http://d/");
    EXPECT_EQ(h.GetEntries(), Entries({"http://a/", "http://d/"}));
    EXPECT_FALSE(h.CanGoForward());
    EXPECT_EQ(h.Forward(), "");
}

TEST(BrowserHistory, RepeatAndNonWebAddressesChangeNothing)
{
    BrowserHistory h;
    h.Add("about:blank");
    h.Add("javascript:x");
    h.Add("HTTP://upper/");
    EXPECT_EQ(h.GetPosition(), -1);
    h.Add("http://a/");
    h.Add("http://a/");
    EXPECT_EQ(h.GetEntries(), Entries({"http://a/"}));
    h.Add("http://d/");
    h.Add("http://a/");
    EXPECT_EQ(h.GetEntries(), Entries({"http://a/", "http://d/", "http://a/"}));
    // Stepping back and loading the entry stepped to adds nothing.
    EXPECT_EQ(h.Back(), "http://d/");
    h.Add("http://d/");
    EXPECT_EQ(h.GetEntries().size(), 3u);
    EXPECT_EQ(h.Forward(), "http://a/");
}

TEST(BrowserHistory, KeepsTheNewestFiveHundred)
{
    BrowserHistory h;
    for (int i = 0; i < 505; ++i)
        h.Add(wxString::Format("http://h/%d", i));
    ASSERT_EQ(h.GetEntries().size(), BrowserHistory::kMaxEntries);
    EXPECT_EQ(h.GetEntries()[0], "http://h/5");
    EXPECT_EQ(h.GetPosition(), 499);
    EXPECT_EQ(h.Back(), "http://h/503");
}

TEST(PopupQueue, NoRepeatsNoBlankAtMostFive)
{
    PopupQueue q;
    EXPECT_TRUE(q.Add("http://a/"));
    EXPECT_FALSE(q.Add("http://a/"));
    EXPECT_FALSE(q.Add("about:blank"));
    EXPECT_TRUE(q.Add("http://A/"));
    for (int i = 0; i < 10; ++i)
        q.Add(wxString::Format("http://x/%d", i));
    EXPECT_EQ(q.Count(), PopupQueue::kMaxOffers);
    EXPECT_EQ(q.Pop(), "http://a/");
    EXPECT_EQ(q.First(), "http://A/");
}

TEST(AdHostList, HostPartWithUserAndPortLowerCased)
{
    const AdHostList list{"user@host.x:8080"};
    EXPECT_TRUE(list.IsAdHost("https://User@HOST.x:8080/p"));
    EXPECT_TRUE(list.IsAdHost("http://user@host.x:8080"));
    EXPECT_FALSE(list.IsAdHost("https://host.x:8080/user@host.x:8080"));
    EXPECT_FALSE(list.IsAdHost("HTTP://user@host.x:8080/"));
    EXPECT_FALSE(list.IsAdHost("ftp://user@host.x:8080/"));
}

TEST(AdHostList, BuiltInFragments)
{
    const AdHostList list;
    ASSERT_EQ(list.size(), 12u);
    for (const wxString& f : list)
    {
        EXPECT_EQ(f, f.Lower());
        EXPECT_GE(f.length(), 6u) << f;
        EXPECT_LE(f.length(), 15u) << f;
    }
    EXPECT_TRUE(list.IsAdHost("https://securepubads.g.doubleclick.net/tag"));
    EXPECT_FALSE(list.IsAdHost("https://example.com/doubleclick"));
    EXPECT_FALSE(list.IsAdHost("http://127.0.0.2/"));
}

} // namespace
