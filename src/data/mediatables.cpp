#include "data/mediatables.h"

#include <cstdint>
#include <memory>

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>

#include "app/datetexts.h"
#include "app/fileutils.h"
#include "app/picturedecode.h"
#include "app/stringoutput.h"
#include "data/db.h"
#include "data/private/statements.h"
#include "data/tablesupport.h"

namespace {

struct FileIdentity
{
    int size;
    wxString name;
    wxString modified;
};

FileIdentity IdentityOf(const wxString& path)
{
    wxLogNull quiet;
    // Stored files hold the low 32 bits, so larger files compare the same way they were kept.
    const auto size = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(GetFileSize(path))));
    const wxFileName fn(path);
    return {size, fn.GetFullName(), FormatDateTime(fn.GetModificationTime())};
}

// The current time as whole seconds since 1970, computed by SQLite (64 bits: no 2038 wrap).
const char* const kNowSeconds = "CAST(strftime('%s','now') AS INTEGER)";

} // namespace

wxString GetTvStreamRealUrl(int stationId)
{
    DB* db = OpenCurrentDB();
    if (!db)
        return wxString();
    DBRows rs = Sql(db)->Query("SELECT real_url FROM tvstreams WHERE id=?", DBValue(stationId));
    if (rs.IsOk() && rs.NextRow())
        return rs.GetAsString(0);
    return wxString();
}

// ---- picture orientation ----

int GetImageOrientation(const wxString& path, int defaultValue)
{
    DB* db = OpenCurrentDB();
    if (!db)
        return defaultValue;
    DBRows rs = Sql(db)->Query("SELECT orientation FROM image_orientation WHERE path=?;", DBValue(path));
    if (rs.IsOk() && rs.NextRow())
        return rs.GetInt(0, 0);
    return defaultValue;
}

bool SetImageOrientation(const wxString& path, int orientation)
{
    DB* db = OpenCurrentDB();
    if (!db || path.empty())
        return false;
    Sql(db)->Update("INSERT INTO image_orientation (path, orientation) VALUES(?, ?) "
                    "ON CONFLICT(path) DO UPDATE SET orientation=excluded.orientation;",
                    DBValue(path), DBValue(orientation));
    return !db->LastStatementFailed();
}

// ---- files imported from drives ----

void AddKnownFile(const wxString& path)
{
    DB* db = OpenCurrentDB();
    if (!db)
        return;
    const FileIdentity f = IdentityOf(path);
    Sql(db)->Update("INSERT INTO known_files (filesize, filename, modified) VALUES(?, ?, ?);", DBValue(f.size),
                    DBValue(f.name), DBValue(f.modified));
}

bool IsKnownFile(const wxString& path)
{
    DB* db = OpenCurrentDB();
    if (!db)
        return false;
    const FileIdentity f = IdentityOf(path);
    DBRows rs =
        Sql(db)->Query("SELECT COUNT(*) FROM known_files WHERE filesize=? AND filename=? AND modified=?;", DBValue(f.size),
                       DBValue(f.name), DBValue(f.modified));
    return rs.IsOk() && rs.NextRow() && rs.GetInt(0, 0) > 0;
}

void DeleteKnownFile(const wxString& path)
{
    DB* db = OpenCurrentDB();
    if (!db || path.empty() || !wxFileName::FileExists(path))
        return;
    const FileIdentity f = IdentityOf(path);
    Sql(db)->Update("DELETE FROM known_files WHERE filename=? AND filesize=?;", DBValue(f.name), DBValue(f.size));
}

// ---- stored thumbnails ----

bool DB::PutThumbnail(const wxString& tag, const wxImage& image)
{
    if (!IsOpen() || !image.IsOk())
        return false;
    StringOutputStream out;
    {
        wxLogNull quiet;
        // Rows filtered by their left or upper neighbour only: undone at a fraction of the cost
        // of the average and Paeth filters when a list reads a page of them back. Pictures
        // stored with any filter still read.
        constexpr int kPngFiltersSubAndUp = 0x10 | 0x20;
        wxImage filtered = image; // its own copy once the option is set
        filtered.SetOption(wxIMAGE_OPTION_PNG_FILTER, kPngFiltersSubAndUp);
        if (!filtered.SaveFile(out, wxBITMAP_TYPE_PNG) || out.Bytes().empty())
            return false;
    }
    const DBValue bytes(out.Bytes().data(), static_cast<int>(out.Bytes().size()));
    // Added when missing, in one statement, else replaced: the GUI thread and the thumbnail
    // worker may store the same tag at once and must leave one row.
    const int added = m_sql->Update(wxString("INSERT INTO thumbnail_cache (tag, image, lastused) SELECT ?, ?, ") +
                                 kNowSeconds + " WHERE NOT EXISTS (SELECT 1 FROM thumbnail_cache WHERE tag=?);",
                             DBValue(tag), bytes, DBValue(tag));
    if (LastStatementFailed())
        return false;
    if (added > 0)
        return true;
    m_sql->Update(wxString("UPDATE thumbnail_cache SET image=?, lastused=") + kNowSeconds + " WHERE tag=?;", bytes,
           DBValue(tag));
    return !LastStatementFailed();
}

bool DB::GetThumbnail(const wxString& tag, wxImage& image)
{
    if (!IsOpen())
        return false;
    int id = -1;
    bool stale = true;
    bool found = false;
    // Kept prepared: a list asks for a page of thumbnails at a time, one by one.
    static const wxString kRead = wxString("SELECT id, image, CAST(lastused AS INTEGER) < ") + kNowSeconds +
                                  " - 3600 FROM thumbnail_cache WHERE tag=? ORDER BY id LIMIT 1";
    std::shared_ptr<DBConnection::ReusedQuery> statement;
    {
        // The use time is refreshed at most once an hour: a write on every read would cost the
        // list that paints a page of thumbnails one disk flush per row.
        DBRows rs = m_sql->QueryReused(kRead, DBValue(tag), statement);
        const unsigned char* bytes = nullptr;
        int length = 0;
        if (rs.IsOk() && rs.NextRow())
        {
            bytes = rs.GetBlob(1, length);
            id = rs.GetInt(0, -1);
            stale = rs.GetInt(2, 1) != 0;
        }
        found = bytes && length > 0;
        // Read on the GUI thread while a list paints: only a picture of a thumbnail's size is taken.
        if (found)
        {
            PictureBudget budget;
            budget.maxWholePixels = budget.maxPixels = kMaxStoredPicturePixels;
            budget.formats = PictureFormatBit(ImageFormat::Png);
            DecodePictureData(bytes, static_cast<size_t>(length), budget, image);
        }
    }
    DBConnection::ReleaseReused(statement);
    if (!found)
        return false;
    if (stale)
        m_sql->Update(wxString("UPDATE thumbnail_cache SET lastused=") + kNowSeconds + " WHERE id=?;", DBValue(id));
    return image.IsOk();
}
