#include "data/contacttables.h"

#include <wx/wxsqlite3.h>

#include "app/debuglog.h"
#include "data/db.h"
#include "data/tablesupport.h"

const char* const kContactColumns[kContactFieldCount] = {"firstname", "lastname", "street1", "street2",
                                                         "zip",       "city",     "country", "phone",
                                                         "mobile",    "email",    "www",     "notes"};

namespace {

wxMemoryBuffer BlobOf(DBRows& rs, const char* column)
{
    wxMemoryBuffer bytes;
    if (rs.IsNull(column))
        return bytes;
    int length = 0;
    const unsigned char* data = rs.GetBlob(column, length);
    if (data && length > 0)
        bytes.AppendData(data, static_cast<size_t>(length));
    return bytes;
}

} // namespace

RowListQuery ContactRows()
{
    return {.table = "contacts",
            .idQuery = "SELECT id FROM contacts",
            .orderBy = "sort,lastname,firstname",
            .rowQuery = "SELECT thumb AS bitmap, (firstname || ' ' || lastname) AS label FROM contacts"};
}

bool ReadContactRow(DB& db, int id, StoredContact& contact)
{
    if (!db.IsOpen())
        return false;
    DBRows rs = db.Query("SELECT * FROM contacts WHERE id=?", id);
    if (!rs.IsOk() || !rs.NextRow())
        return false;
    for (int i = 0; i < kContactFieldCount; ++i)
        contact.fields[i] = rs.GetAsString(kContactColumns[i]);
    contact.photo = BlobOf(rs, "picture");
    contact.thumb = BlobOf(rs, "thumb");
    return true;
}

bool WriteContactRow(DB& db, int id, const ContactFields& fields, const wxMemoryBuffer& photo,
                     const wxMemoryBuffer& thumb)
{
    wxSQLite3Database* connection = db.GetConnection();
    if (!connection)
        return false;
    const bool pictures = photo.GetDataLen() > 0 && thumb.GetDataLen() > 0;
    try
    {
        wxSQLite3Statement statement = connection->PrepareStatement(
            "UPDATE contacts SET firstname=?, lastname=?, street1=?, street2=?, zip=?, city=?, country=?, phone=?, "
            "mobile=?, email=?, www=?, notes=?, picture=?, thumb=? WHERE id=?;");
        for (int i = 0; i < kContactFieldCount; ++i)
            statement.Bind(i + 1, fields[i]);
        if (pictures)
        {
            statement.Bind(13, static_cast<const unsigned char*>(photo.GetData()), static_cast<int>(photo.GetDataLen()));
            statement.Bind(14, static_cast<const unsigned char*>(thumb.GetData()), static_cast<int>(thumb.GetDataLen()));
        }
        else
        {
            statement.BindNull(13);
            statement.BindNull(14);
        }
        statement.Bind(15, id);
        return statement.ExecuteUpdate() == 1;
    }
    catch (const wxSQLite3Exception& e)
    {
        DLOG("WriteContactRow: %s", e.GetMessage());
        return false;
    }
}

wxMemoryBuffer ReadContactThumb(int id)
{
    DB* db = OpenCurrentDB();
    if (!db || id < 0)
        return wxMemoryBuffer();
    DBRows rs = db->Query("SELECT thumb FROM contacts WHERE id=?", id);
    try
    {
        if (rs.IsOk() && rs.NextRow())
            return BlobOf(rs, "thumb");
    }
    catch (const wxSQLite3Exception& e)
    {
        DLOG("ReadContactThumb: %s", e.GetMessage());
    }
    return wxMemoryBuffer();
}

int AddContactRow(DB& db)
{
    if (db.Update("INSERT INTO contacts DEFAULT VALUES") != 1)
        return -1;
    return static_cast<int>(db.GetLastRowId());
}

bool DeleteContactRow(DB& db, int id)
{
    return db.Update("DELETE FROM contacts WHERE id=?", id) >= 0 && !db.LastStatementFailed();
}

bool IsStoredContactEmpty(DB& db, int id)
{
    if (!db.IsOpen())
        return false;
    // A picture counts even when it does not decode: it is still the user's.
    wxString sql = "SELECT count(*) FROM contacts WHERE id=? AND (length(picture)>0 OR length(thumb)>0";
    for (const char* column : kContactColumns)
        sql += wxString::Format(" OR %s<>''", column);
    DBRows rs = db.Query(sql + ")", id);
    return rs.IsOk() && rs.NextRow() && rs.GetInt(0) == 0;
}
