/*
 * Builds the SQL for the two station tables and turns the rows found into plain structs. The list
 * queries are only described here; their rows come back through the matching row readers, which
 * take columns by position, so a query and its reader must change together. The other operations
 * run their statement at once. Saving a station marks it dirty, which puts it among the rows
 * offered for resolving.
 */
#include "data/stationtables.h"

#include <wx/wxsqlite3.h>

#include "app/debuglog.h"
#include "data/db.h"
#include "data/private/statements.h"
#include "data/tablesupport.h"

namespace {

// A table name cannot be bound as a parameter, so it is joined into the SQL text; it comes from
// these two literals alone.
wxString TableOf(StationKind kind)
{
    return kind == StationKind::Tv ? "tvstreams" : "radiostreams";
}

} // namespace

RowListQuery RadioStationRows(const wxString& language, bool favoritesOnly, bool rearranging)
{
    RowListQuery rows{.table = "radiostreams",
                      .idQuery = "SELECT id FROM radiostreams",
                      .orderBy = rearranging || favoritesOnly ? "sort,language,label" : "language,label",
                      // The columns RadioListRowOf reads, by position.
                      .rowQuery = "SELECT label,language,favorite FROM radiostreams"};
    if (!language.empty())
    {
        // Conditions and params grow together, since each ? takes the next param. Language "de"
        // with favoritesOnly gives " language=? AND favorite=1" and one param; favoritesOnly alone
        // gives "favorite=1" and none.
        rows.where = " language=?";
        rows.params.emplace_back(language);
    }
    if (favoritesOnly)
    {
        if (!rows.where.empty())
            rows.where += " AND ";
        rows.where += "favorite=1";
    }
    return rows;
}

RowListQuery TvStationRows()
{
    return {.table = "tvstreams",
            .idQuery = "SELECT id FROM tvstreams",
            .orderBy = "sort",
            // The columns TvListRowOf reads, by position.
            .rowQuery = "SELECT label,logo_url FROM tvstreams"};
}

RadioListRow RadioListRowOf(const ListedRow& row)
{
    DBRows& rs = ColumnsOf(row);
    return {.label = rs.GetString(0, wxString()), .language = rs.GetString(1, wxString()), .favorite = rs.GetInt(2, 0) == 1};
}

TvListRow TvListRowOf(const ListedRow& row)
{
    DBRows& rs = ColumnsOf(row);
    return {.label = rs.GetString(0, wxString()), .logoUrl = rs.GetString(1, wxString())};
}

bool ReadStationEntry(StationKind kind, int id, StationEntry& entry)
{
    DB* db = OpenCurrentDB();
    if (!db)
        return false;
    DBRows rs =
        Sql(db)->Query("SELECT language,label,url,logo_url FROM " + TableOf(kind) + " WHERE id=?", DBValue(id));
    if (!rs.IsOk() || !rs.NextRow())
        return false;
    // Filled by position, so the SELECT must keep the field order of StationEntry; all four are
    // strings, and a swapped column would still compile.
    entry = {rs.GetAsString(0), rs.GetAsString(1), rs.GetAsString(2), rs.GetAsString(3)};
    return true;
}

bool SaveUserStation(StationKind kind, int id, const StationEntry& entry)
{
    DB* db = OpenCurrentDB();
    if (!db)
        return false;
    const wxString table = TableOf(kind);
    // The row count decides the result: updating an id that is gone changes 0 rows and gives
    // false. The update empties real_url because that was worked out from the previous url;
    // user_entry=1 makes the list merge pass the row over.
    const int changed =
        id == -1 ? Sql(db)->Update("INSERT INTO " + table +
                                  " (language,label,url,logo_url,dirty,user_entry) VALUES(?, ?, ?, ?, 1, 1)",
                              DBValue(entry.language), DBValue(entry.label), DBValue(entry.url),
                              DBValue(entry.logoUrl))
                 : Sql(db)->Update("UPDATE " + table +
                                  " SET language=?, label=?, url=?, logo_url=?, real_url='', dirty=1, user_entry=1"
                                  " WHERE id=?",
                              DBValue(entry.language), DBValue(entry.label), DBValue(entry.url),
                              DBValue(entry.logoUrl), DBValue(id));
    return changed > 0;
}

bool DeleteStation(StationKind kind, int id)
{
    DB* db = OpenCurrentDB();
    return db && Sql(db)->Run("DELETE FROM " + TableOf(kind) + " WHERE id=?", DBValue(id));
}

bool ReadStationStream(StationKind kind, int id, StationStream& stream)
{
    DB* db = OpenCurrentDB();
    if (!db)
        return false;
    DBRows rs = Sql(db)->Query("SELECT url, real_url, label FROM " + TableOf(kind) + " WHERE id=?", DBValue(id));
    if (!rs.IsOk() || !rs.NextRow())
        return false;
    stream = {rs.GetAsString(0), rs.GetAsString(1), rs.GetAsString(2)};
    return true;
}

bool ToggleRadioFavorite(int id)
{
    DB* db = OpenCurrentDB();
    // Flips within one statement, 1-0=1 and 1-1=0, so the old mark need not be read first.
    return db && Sql(db)->Run("UPDATE radiostreams SET favorite=1-favorite WHERE id=?", DBValue(id));
}

bool ClearRadioFavorite(int id)
{
    DB* db = OpenCurrentDB();
    return db && Sql(db)->Run("UPDATE radiostreams SET favorite=0 WHERE id=?", DBValue(id));
}

int CountStations(StationKind kind)
{
    DB* db = OpenCurrentDB();
    return db ? Sql(db)->QueryInt("SELECT COUNT(*) FROM " + TableOf(kind), -1) : -1;
}

std::vector<TvChannel> ListTvChannels()
{
    std::vector<TvChannel> channels;
    DB* db = OpenCurrentDB();
    if (!db)
        return channels;
    DBRows rs = Sql(db)->Query("SELECT id,label,logo_url FROM tvstreams ORDER BY sort");
    while (rs.IsOk() && rs.NextRow())
        channels.push_back({rs.GetInt(0), rs.GetAsString(1), rs.GetAsString(2)});
    return channels;
}

std::vector<StationToResolve> ListStationsToResolve(DB& db, StationKind kind, const wxString& url)
{
    std::vector<StationToResolve> rows;
    const wxString select = "SELECT id,url,real_url FROM " + TableOf(kind);
    // A station listed at address A and resolved to B is found by either, dirty or not, so the one
    // value is bound twice.
    DBRows rs = url.empty() ? Sql(db).Query(select + " WHERE dirty>0 OR real_url=''")
                            : Sql(db).Query(select + " WHERE url==? OR real_url==?", DBValue(url), DBValue(url));
    if (!rs.IsOk())
        return rows;
    while (rs.NextRow())
        rows.push_back({rs.GetInt(0, -1), rs.GetAsString(1), rs.GetAsString(2)});
    return rows;
}

int StoreResolvedStream(DB& db, StationKind kind, int id, const wxString& realUrl, bool dirty)
{
    // With dirty false and a non-empty realUrl the row drops out of the next pass; an empty
    // realUrl keeps it there whatever dirty says, because the selection also takes real_url=''.
    return Sql(db).Update("UPDATE " + TableOf(kind) + " SET real_url=?, dirty=? WHERE id=?", DBValue(realUrl),
                          DBValue(dirty ? 1 : 0), DBValue(id));
}
