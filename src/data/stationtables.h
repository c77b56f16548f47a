#pragma once
// The radio and TV station tables ("radiostreams", "tvstreams") as the Media screen, its
// station editor and the station-list thread use them. Every operation works on the calling
// thread's connection unless it takes one. (Merging a downloaded list is DB::ImportStreamList.)
#include <vector>

#include <wx/string.h>

#include "data/rowlist.h"

class DB;

enum class StationKind
{
    Radio, // "radiostreams"
    Tv,    // "tvstreams"
};

// The radio list. An empty language filters nothing, any other is matched as a bound value;
// favourites (and the re-ordering dialog) keep the user's order, the whole list is by language
// and name.
RowListQuery RadioStationRows(const wxString& language, bool favoritesOnly, bool rearranging);
// What one row of the radio list shows.
struct RadioListRow
{
    wxString label;
    wxString language;
    bool favorite = false; // only 1 counts
};
// The row a list of RadioStationRows has read (ReadListedRow).
RadioListRow RadioListRowOf(const ListedRow& row);

// The TV list in the user's order.
RowListQuery TvStationRows();
struct TvListRow
{
    wxString label;
    wxString logoUrl;
};
TvListRow TvListRowOf(const ListedRow& row);

// What the station editor shows and writes.
struct StationEntry
{
    wxString language;
    wxString label;
    wxString url;
    wxString logoUrl;
};
// False, entry untouched, when there is no such station or the database is not open.
bool ReadStationEntry(StationKind kind, int id, StationEntry& entry);
// Stores the entry as the user's own station (a list download neither reverts nor deletes it),
// marked for its address to be worked out again: a new one for id -1, else over that row. False
// when no row took it.
bool SaveUserStation(StationKind kind, int id, const StationEntry& entry);
// False when the statement failed or the database is not open.
bool DeleteStation(StationKind kind, int id);

// What the player gets for a station: the listed address, the one worked out from it ("" while
// unknown) and the name.
struct StationStream
{
    wxString url;
    wxString realUrl;
    wxString label;
};
bool ReadStationStream(StationKind kind, int id, StationStream& stream);

// Turns the radio station's favourite mark over, or takes it off.
bool ToggleRadioFavorite(int id);
bool ClearRadioFavorite(int id);

// The number of stations; -1 when the database is not open or the count failed.
int CountStations(StationKind kind);
struct TvChannel
{
    int id;
    wxString label;
    wxString logoUrl;
};
// The TV stations in the user's order; a read that fails midway gives those read before.
std::vector<TvChannel> ListTvChannels();

// A station whose address to play is still to be worked out (or is being checked again).
struct StationToResolve
{
    int id;
    wxString url;
    wxString realUrl;
};
// With an empty url: the stations marked dirty or without a worked-out address; else those whose
// listed or worked-out address is url. Read whole, so the caller updates under no open cursor.
std::vector<StationToResolve> ListStationsToResolve(DB& db, StationKind kind, const wxString& url);
// Stores the address worked out for a station and whether it needs another pass; the rows
// changed (0 also when the statement failed, -1 when the database is not open).
int StoreResolvedStream(DB& db, StationKind kind, int id, const wxString& realUrl, bool dirty);
