// The browser's tables: bookmark order, site information (also from two threads at once) and
// the history, which must never keep a password from an address.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "data/private/statements.h"
#include "data/tablefixture.h"
#include "data/webtables.h"

namespace {

using WebTables = TableFixture;

TEST_F(WebTables, BookmarksGoToTheEnd)
{
    Sql(db)->Update("DELETE FROM bookmarks");
    AddBookmark("https://a.example/", "A", "Title A");
    EXPECT_EQ(Int("SELECT sort FROM bookmarks WHERE url='https://a.example/'"), 1);
    Sql(db)->Update("UPDATE bookmarks SET sort=0");
    Sql(db)->Update("INSERT INTO bookmarks (sort, url) VALUES(4, 'x'), (2, 'y')");
    AddBookmark("https://b.example/", "B", "");
    EXPECT_EQ(Int("SELECT sort FROM bookmarks WHERE url='https://b.example/'"), 5);
    EXPECT_EQ(Text("SELECT label || '|' || title FROM bookmarks WHERE sort=1 OR sort=5"), "B|");

    EXPECT_TRUE(BookmarkExists("https://a.example/"));
    EXPECT_FALSE(BookmarkExists("https://A.example/"));

    const char png[] = "\x89PNG\0data";
    EXPECT_FALSE(SetBookmarkBitmap("https://a.example/", nullptr, 5));
    EXPECT_FALSE(SetBookmarkBitmap("https://a.example/", png, 0));
    EXPECT_FALSE(SetBookmarkBitmap("", png, 9));
    AddBookmark("https://a.example/", "A again", "");
    EXPECT_TRUE(SetBookmarkBitmap("https://a.example/", png, 9));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM bookmarks WHERE bitmap=?", DBValue(png, 9)), 2);
}

TEST_F(WebTables, SiteInformation)
{
    EXPECT_EQ(GetOrAddUrlInfoId("About:Blank"), -1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM url_infos"), 0);

    const int id = GetOrAddUrlInfoId("https://wiki.example/page");
    ASSERT_GT(id, 0);
    EXPECT_EQ(GetOrAddUrlInfoId("https://wiki.example/page"), id);
    EXPECT_EQ(Text("SELECT last_update FROM url_infos WHERE id=?", DBValue(id)).length(), 19u);

    // Only a title that is an address is stored; otherwise the icon, when one is given.
    const char icon[] = "ICO\0\1\2";
    EXPECT_TRUE(UpdateUrlInfo("https://wiki.example/page", "Wiki", nullptr, 0));
    EXPECT_EQ(Text("SELECT title FROM url_infos WHERE id=?", DBValue(id)), "");
    EXPECT_TRUE(UpdateUrlInfo("https://wiki.example/page", "https://wiki.example/page", icon, 6));
    EXPECT_EQ(Text("SELECT title FROM url_infos WHERE id=?", DBValue(id)), "https://wiki.example/page");
    wxMemoryBuffer buffer;
    EXPECT_FALSE(GetUrlIcon("https://wiki.example/page", buffer));
    EXPECT_TRUE(UpdateUrlInfo("https://wiki.example/page", "", icon, 6));
    buffer.AppendData("kept", 4);
    ASSERT_TRUE(GetUrlIcon("https://wiki.example/page", buffer));
    EXPECT_EQ(std::string(static_cast<const char*>(buffer.GetData()), buffer.GetDataLen()),
              std::string("keptICO\0\1\2", 10));
    EXPECT_FALSE(GetUrlIcon("https://other.example/", buffer));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM url_infos"), 1);
}

// The browser (GUI thread) and the thumbnail worker ask for the same new addresses at once.
TEST_F(WebTables, TwoThreadsAddingTheSameSiteLeaveOneRow)
{
    constexpr int kSites = 150;
    std::vector<int> ids[2];
    auto run = [&](int which) {
        std::unique_ptr<DB> own = DB::OpenForThisThread();
        for (int i = 0; i < kSites; ++i)
            ids[which].push_back(GetOrAddUrlInfoId(wxString::Format("https://site%d.example/", i)));
    };
    std::thread worker(run, 1);
    run(0);
    worker.join();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM url_infos"), kSites);
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT url) FROM url_infos"), kSites);
    EXPECT_EQ(ids[0], ids[1]);
    EXPECT_EQ(std::count(ids[0].begin(), ids[0].end(), -1), 0);
}

TEST(UrlCredentials, AreRemoved)
{
    struct Case
    {
        const char* url;
        const char* expected;
    } cases[] = {
        {"https://jo:secret@host.example/path", "https://host.example/path"},
        {"ftp://jo@host.example", "ftp://host.example"},
        {"https://jo:p@ss@host.example:8080/a?b", "https://host.example:8080/a?b"},
        {"https://host.example/a@b", "https://host.example/a@b"},
        {"https://host.example/?mail=a@b.c#x@y", "https://host.example/?mail=a@b.c#x@y"},
        {"mailto:jo@x.org", "mailto:jo@x.org"},
        {"host.example/a", "host.example/a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UrlWithoutCredentials(c.url), c.expected) << c.url;
}

TEST_F(WebTables, History)
{
    for (const char* url : {"About:Blank", "about:blank#x", "JavaScript:void(0)", "javascript:alert(1)"})
        EXPECT_TRUE(TouchVisitedUrl(url));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM visited_urls"), 0);

    TouchVisitedUrl("https://jo:secret@mail.example/inbox");
    TouchVisitedUrl("https://de.wikipedia.org/wiki/Haus");
    Sql(db)->Update("UPDATE visited_urls SET lastused='2000-01-01 00:00.00'");
    TouchVisitedUrl("https://de.wikipedia.org/wiki/Haus");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM visited_urls WHERE url='https://de.wikipedia.org/wiki/Haus'"), 1);
    EXPECT_GT(Text("SELECT lastused FROM visited_urls WHERE url='https://de.wikipedia.org/wiki/Haus'"), "2020");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM visited_urls WHERE url LIKE '%secret%' OR url LIKE '%jo%'"), 0);
    Sql(db)->Update("INSERT INTO visited_urls (url, lastused) VALUES('https://shop.example/50%25', '1999-01-01 00:00.00'),"
                    "('https://shop.example/50_off', '1998-01-01 00:00.00'), ('https://x.example/5_', '1997')");

    struct Case
    {
        const char* filter;
        wxArrayString expected;
    } cases[] = {
        {"WIKI", Strings({"https://de.wikipedia.org/wiki/Haus"})},
        {"50%", Strings({"https://shop.example/50%25"})},
        {"0_", Strings({"https://shop.example/50_off"})},
        {"", Strings({"https://de.wikipedia.org/wiki/Haus", "https://mail.example/inbox", "https://shop.example/50%25",
                      "https://shop.example/50_off", "https://x.example/5_"})},
    };
    for (const Case& c : cases)
    {
        wxArrayString out;
        EXPECT_TRUE(ListVisitedUrls(out, c.filter));
        EXPECT_EQ(out, c.expected) << c.filter;
    }

    ClearVisitedUrls();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM visited_urls"), 0);
}

TEST_F(WebTables, ClearingTheHistoryForgetsSitesNoBookmarkUses)
{
    Sql(db)->Update("DELETE FROM bookmarks");
    AddBookmark("https://kept.example/", "Kept", "");
    AddBookmark("https://jo:secret@login.example/", "Login", "");
    for (const char* url : {"https://kept.example/", "https://login.example/", "https://visited.example/a",
                            "https://other.example/"})
    {
        GetOrAddUrlInfoId(url);
        TouchVisitedUrl(url);
    }
    EXPECT_TRUE(ClearVisitedUrls());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM visited_urls"), 0);
    EXPECT_EQ(Text("SELECT group_concat(url, ' ') FROM (SELECT url FROM url_infos ORDER BY url)"),
              "https://kept.example/ https://login.example/");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM bookmarks"), 2);
}

// A delete the database refuses, in either table, leaves the history and the sites as they were.
TEST_F(WebTables, ClearingTheHistoryIsAllOrNothing)
{
    for (const char* refusing : {"url_infos", "visited_urls"})
    {
        SCOPED_TRACE(refusing);
        Sql(db)->Update("DELETE FROM bookmarks");
        for (const char* url : {"https://visited.example/a", "https://other.example/"})
        {
            GetOrAddUrlInfoId(url);
            TouchVisitedUrl(url);
        }
        ASSERT_TRUE(Sql(db)->Run(wxString::Format(
            "CREATE TRIGGER refuse_delete BEFORE DELETE ON %s BEGIN SELECT RAISE(ABORT, 'refused'); END", refusing)));

        EXPECT_FALSE(ClearVisitedUrls());
        EXPECT_EQ(Count("SELECT COUNT(*) FROM visited_urls"), 2);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM url_infos"), 2);
        EXPECT_FALSE(Sql(db)->InTransaction()) << "nothing left open for the next statement to join";

        ASSERT_TRUE(Sql(db)->Run("DROP TRIGGER refuse_delete"));
        EXPECT_TRUE(ClearVisitedUrls());
        EXPECT_EQ(Count("SELECT COUNT(*) FROM visited_urls") + Count("SELECT COUNT(*) FROM url_infos"), 0);
    }
}

TEST_F(WebTables, ClosedDatabase)
{
    UseClosedDatabase();
    AddBookmark("https://a.example/", "A", "");
    EXPECT_FALSE(BookmarkExists("https://a.example/"));
    EXPECT_EQ(GetOrAddUrlInfoId("https://a.example/"), -1);
    EXPECT_FALSE(UpdateUrlInfo("https://a.example/", "https://a.example/", nullptr, 0));
    wxMemoryBuffer icon;
    EXPECT_FALSE(GetUrlIcon("https://a.example/", icon));
    wxArrayString urls;
    EXPECT_TRUE(TouchVisitedUrl("https://a.example/"));
    EXPECT_TRUE(ListVisitedUrls(urls, ""));
    EXPECT_TRUE(urls.empty());
}

} // namespace
