#pragma once
// The browser's tables: bookmarks, what is known of visited sites (title, page icon) and the
// history of visited addresses. Every operation works on the calling thread's connection
// (CurrentDB()); the site information is also reached from the thumbnail worker.
#include <wx/arrstr.h>
#include <wx/buffer.h>
#include <wx/string.h>

#include "data/rowlist.h"

// The bookmark list in the user's order.
RowListQuery BookmarkRows();
// What one row of the bookmark list shows.
struct BookmarkListRow
{
    wxString url;
    wxString label;
};
// The row a list of BookmarkRows has read (ReadListedRow).
BookmarkListRow BookmarkListRowOf(const ListedRow& row);
// Adds a bookmark at the end of the list (sort one above the largest).
void AddBookmark(const wxString& url, const wxString& label, const wxString& title);
// Whether a bookmark has exactly this address.
bool BookmarkExists(const wxString& url);
// Stores the picture of every bookmark with this address; false for no data or no address.
bool SetBookmarkBitmap(const wxString& url, const void* data, int length);

// A bookmark's address and name, read by its row id; false when there is no such bookmark.
struct BookmarkEntry
{
    wxString url;
    wxString label;
};
bool ReadBookmark(int id, BookmarkEntry& bookmark);
// False when the statement failed or the database is not open.
bool ChangeBookmark(int id, const wxString& url, const wxString& label);
bool RemoveBookmark(int id);

// The url_infos row of the address, added when missing (also when two threads ask at once:
// one row). -1 for "about:blank" or when the database is not open.
int GetOrAddUrlInfoId(const wxString& url);
// Stores a title that begins with "http", else a page icon when one is given. False when the
// database is not open or the address has no row.
bool UpdateUrlInfo(const wxString& url, const wxString& title, const void* data, int length);
// Appends the stored page icon of the address to icon; false when there is none.
bool GetUrlIcon(const wxString& url, wxMemoryBuffer& icon);

// Records a visit now; "about:blank" and "javascript:" addresses are not recorded, and a user
// name or password in the address is never stored. Always true.
bool TouchVisitedUrl(const wxString& url);
// Visited addresses, most recent first; a filter keeps those that contain it ("%" and "_" are
// plain characters). A limit above 0 gives at most that many. Always true.
bool ListVisitedUrls(wxArrayString& urls, const wxString& filter, int limit = 0);
// Forgets every visit, and what is known of sites that no bookmark points to: all of it or,
// false, nothing.
bool ClearVisitedUrls();

// The address without the user name and password it may carry before its host
// ("https://jo:secret@host/x" gives "https://host/x"); any other text comes back unchanged.
wxString UrlWithoutCredentials(const wxString& url);
