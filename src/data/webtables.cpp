#include "data/webtables.h"

#include <set>
#include <vector>

#include "app/datetexts.h"
#include "data/db.h"
#include "data/private/statements.h"
#include "data/tablesupport.h"
#include "data/transaction.h"

namespace {

// Site information is kept under the address as recorded in the history.
wxString SiteKey(const wxString& url)
{
    return UrlWithoutCredentials(url);
}

} // namespace

wxString UrlWithoutCredentials(const wxString& url)
{
    const size_t scheme = url.find("://");
    if (scheme == wxString::npos || scheme == 0)
        return url;
    const size_t hostStart = scheme + 3;
    size_t hostEnd = url.find_first_of("/?#", hostStart);
    if (hostEnd == wxString::npos)
        hostEnd = url.length();
    // The last "@" of the authority ends the user part; a password may hold "@" itself.
    const size_t at = url.rfind('@', hostEnd == 0 ? 0 : hostEnd - 1);
    if (at == wxString::npos || at < hostStart)
        return url;
    return url.Left(hostStart) + url.Mid(at + 1);
}

// ---- bookmarks ----

RowListQuery BookmarkRows()
{
    return {.table = "bookmarks",
            .idQuery = "SELECT id FROM bookmarks ORDER BY sort",
            // The columns BookmarkListRowOf reads, by position.
            .rowQuery = "SELECT url,label FROM bookmarks"};
}

BookmarkListRow BookmarkListRowOf(const ListedRow& row)
{
    DBRows& rs = ColumnsOf(row);
    return {.url = rs.GetString(0, wxString()), .label = rs.GetString(1, wxString())};
}

void AddBookmark(const wxString& url, const wxString& label, const wxString& title)
{
    if (DB* db = OpenCurrentDB())
        // The end of the list is read and written in one statement.
        Sql(db)->Update("INSERT INTO bookmarks (sort, url, label, title) "
                        "SELECT COALESCE(MAX(sort), 0) + 1, ?, ?, ? FROM bookmarks;",
                        DBValue(url), DBValue(label), DBValue(title));
}

bool BookmarkExists(const wxString& url)
{
    DB* db = OpenCurrentDB();
    if (!db)
        return false;
    DBRows rs = Sql(db)->Query("SELECT COUNT(*) FROM bookmarks WHERE url=?", DBValue(url));
    return rs.IsOk() && rs.NextRow() && rs.GetInt(0, 0) > 0;
}

bool SetBookmarkBitmap(const wxString& url, const void* data, int length)
{
    DB* db = OpenCurrentDB();
    if (!db || !data || length <= 0 || url.empty())
        return false;
    Sql(db)->Update("UPDATE bookmarks SET bitmap=? WHERE url=?", DBValue(data, length), DBValue(url));
    return !db->LastStatementFailed();
}

bool ReadBookmark(int id, BookmarkEntry& bookmark)
{
    DB* db = OpenCurrentDB();
    if (!db)
        return false;
    DBRows rs = Sql(db)->Query("SELECT url,label FROM bookmarks WHERE id=?", DBValue(id));
    if (!rs.IsOk() || !rs.NextRow())
        return false;
    bookmark = {rs.GetAsString(0), rs.GetAsString(1)};
    return true;
}

bool ChangeBookmark(int id, const wxString& url, const wxString& label)
{
    DB* db = OpenCurrentDB();
    return db && Sql(db)->Run("UPDATE bookmarks SET url=?, label=? WHERE id=?;", DBValue(url), DBValue(label), DBValue(id));
}

bool RemoveBookmark(int id)
{
    DB* db = OpenCurrentDB();
    return db && Sql(db)->Run("DELETE FROM bookmarks WHERE id=?", DBValue(id));
}

// ---- site information ----

int GetOrAddUrlInfoId(const wxString& url)
{
    DB* db = OpenCurrentDB();
    if (!db || url.Lower() == "about:blank")
        return -1;
    const wxString key = SiteKey(url);
    // Checked and added in one statement: the GUI thread and the thumbnail worker may both
    // ask for a new address at once, and must end with one row.
    Sql(db)->Update("INSERT INTO url_infos (url, last_update) SELECT ?, ? "
                    "WHERE NOT EXISTS (SELECT 1 FROM url_infos WHERE url=?);",
                    DBValue(key), DBValue(FormatNowDateTime()), DBValue(key));
    DBRows rs = Sql(db)->Query("SELECT id FROM url_infos WHERE url=? ORDER BY id LIMIT 1;", DBValue(key));
    if (rs.IsOk() && rs.NextRow())
        return rs.GetInt(0, -1);
    return -1;
}

bool UpdateUrlInfo(const wxString& url, const wxString& title, const void* data, int length)
{
    DB* db = OpenCurrentDB();
    if (!db)
        return false;
    const int id = GetOrAddUrlInfoId(url);
    if (id < 0)
        return false;
    if (!title.empty() && title.StartsWith("http"))
        Sql(db)->Update("UPDATE url_infos SET title=? WHERE id=?;", DBValue(title), DBValue(id));
    else if (data && length > 0)
        Sql(db)->Update("UPDATE url_infos SET icon=? WHERE id=?;", DBValue(data, length), DBValue(id));
    return true;
}

bool GetUrlIcon(const wxString& url, wxMemoryBuffer& icon)
{
    DB* db = OpenCurrentDB();
    if (!db)
        return false;
    DBRows rs =
        Sql(db)->Query("SELECT icon FROM url_infos WHERE url=? ORDER BY id LIMIT 1", DBValue(SiteKey(url)));
    if (!rs.IsOk() || !rs.NextRow())
        return false;
    int length = 0;
    const unsigned char* bytes = rs.GetBlob(0, length);
    if (!bytes || length <= 0)
        return false;
    icon.AppendData(bytes, static_cast<size_t>(length));
    return true;
}

// ---- history ----

bool TouchVisitedUrl(const wxString& url)
{
    const wxString lower = url.Lower();
    if (lower.StartsWith("about:blank") || lower.StartsWith("javascript"))
        return true;
    if (DB* db = OpenCurrentDB())
        TouchLastUsed(*db, "visited_urls", "url", UrlWithoutCredentials(url));
    return true;
}

bool ListVisitedUrls(wxArrayString& urls, const wxString& filter, int limit)
{
    urls.clear();
    DB* db = OpenCurrentDB();
    if (!db)
        return true;
    // LIMIT -1 is no limit.
    const DBValue rows(limit > 0 ? limit : -1);
    DBRows rs =
        filter.empty()
            ? Sql(db)->Query("SELECT url FROM visited_urls ORDER BY lastused DESC LIMIT ?", rows)
            : Sql(db)->Query("SELECT url FROM visited_urls WHERE url LIKE ? ESCAPE '\\' ORDER BY lastused DESC LIMIT ?",
                             DBValue("%" + LikeEscape(filter) + "%"), rows);
    while (rs.IsOk() && rs.NextRow())
        urls.Add(rs.GetAsString(0));
    return true;
}

bool ClearVisitedUrls()
{
    DB* db = OpenCurrentDB();
    // The visits and the sites no bookmark uses go together or not at all.
    DBTransaction transaction(db);
    if (!transaction.Active() || !Sql(db)->Run("DELETE FROM visited_urls"))
        return false;
    // The titles and icons of visited sites go too; a bookmark's site keeps its own.
    std::set<wxString> kept;
    std::vector<int> unused;
    DBRows bookmarks = Sql(db)->Query("SELECT url FROM bookmarks");
    while (bookmarks.IsOk() && bookmarks.NextRow())
        kept.insert(SiteKey(bookmarks.GetAsString(0)));
    if (bookmarks.Failed()) // a bookmark not read would lose its site's icon
        return false;
    DBRows infos = Sql(db)->Query("SELECT id, url FROM url_infos");
    while (infos.IsOk() && infos.NextRow())
        if (!kept.count(infos.GetAsString(1)))
            unused.push_back(infos.GetInt(0));
    if (infos.Failed())
        return false;
    infos.Finalize();
    bookmarks.Finalize();
    for (int id : unused)
        if (!Sql(db)->Run("DELETE FROM url_infos WHERE id=?", DBValue(id)))
            return false;
    return transaction.Commit();
}
