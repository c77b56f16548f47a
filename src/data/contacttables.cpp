/*
 * Maps rows of the contacts table to the program's contact structures and back. The list reads
 * only label and thumbnail through ContactRows and ContactListRowOf, while ReadContactRow fetches
 * the full record. A new contact takes two steps: AddContactRow makes a row of default values and
 * returns its id, then WriteContactRow fills it.
 */
#include "data/contacttables.h"

#include "data/db.h"
#include "data/private/statements.h"
#include "data/tablesupport.h"

// The order is a contract: ReadContactRow stores column i in fields[i], and WriteContactRow binds
// f[0] to f[11] to columns written out in this same order. A change here must be made in both
// UPDATE statements too.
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
            // The columns ContactListRowOf reads, by position.
            .rowQuery = "SELECT (firstname || ' ' || lastname), thumb FROM contacts"};
}

ContactListRow ContactListRowOf(const ListedRow& listed)
{
    DBRows& rs = ColumnsOf(listed);
    ContactListRow row;
    // In SQL, joining with a NULL first or last name gives NULL, and the label is then the empty
    // default.
    row.label = rs.GetString(0, wxString());
    int length = 0;
    if (const unsigned char* bytes = rs.GetBlob(1, length); bytes && length > 0)
        row.thumb.AppendData(bytes, static_cast<size_t>(length));
    return row;
}

bool ReadContactRow(DB& db, int id, StoredContact& contact)
{
    if (!db.IsOpen())
        return false;
    DBRows rs = Sql(db).Query("SELECT * FROM contacts WHERE id=?", id);
    // When no row is found, contact keeps what it held before.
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
    const auto& f = fields;
    // Photo and thumbnail are stored as a pair: if either is empty, the second statement sets both
    // columns to NULL. Passing only one of them therefore removes the stored picture. Either way
    // exactly one row must change, so an unknown id gives false.
    if (photo.GetDataLen() > 0 && thumb.GetDataLen() > 0)
        return Sql(db).UpdateValues("UPDATE contacts SET firstname=?, lastname=?, street1=?, street2=?, zip=?, city=?, "
                                    "country=?, phone=?, mobile=?, email=?, www=?, notes=?, picture=?, thumb=? WHERE id=?;",
                                    {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11],
                                DBValue(photo.GetData(), static_cast<int>(photo.GetDataLen())),
                                DBValue(thumb.GetData(), static_cast<int>(thumb.GetDataLen())), id}) == 1;
    return Sql(db).UpdateValues("UPDATE contacts SET firstname=?, lastname=?, street1=?, street2=?, zip=?, city=?, "
                                "country=?, phone=?, mobile=?, email=?, www=?, notes=?, picture=NULL, thumb=NULL WHERE id=?;",
                                {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], id}) == 1;
}

wxMemoryBuffer ReadContactThumb(int id)
{
    DB* db = OpenCurrentDB();
    if (!db || id < 0)
        return wxMemoryBuffer();
    DBRows rs = Sql(db)->Query("SELECT thumb FROM contacts WHERE id=?", id);
    if (rs.IsOk() && rs.NextRow())
        return BlobOf(rs, "thumb");
    return wxMemoryBuffer();
}

int AddContactRow(DB& db)
{
    if (Sql(db).Update("INSERT INTO contacts DEFAULT VALUES") != 1)
        return -1;
    // Must directly follow the insert on the same connection, as another insert would change the
    // last row id.
    return static_cast<int>(db.GetLastRowId());
}

bool DeleteContactRow(DB& db, int id)
{
    // Deleting an id that does not exist changes 0 rows and still counts as success.
    return Sql(db).Update("DELETE FROM contacts WHERE id=?", id) >= 0 && !db.LastStatementFailed();
}

// Counts the row only if something in it is filled, so 0 means empty. An id without a row also
// gives 0 and thus true, whereas a closed database or a failed query gives false.
bool IsStoredContactEmpty(DB& db, int id)
{
    if (!db.IsOpen())
        return false;
    // A picture counts even when it does not decode: it is still the user's.
    wxString sql = "SELECT count(*) FROM contacts WHERE id=? AND (length(picture)>0 OR length(thumb)>0";
    // A NULL column compares as neither equal nor different, so it counts as empty just like ''.
    for (const char* column : kContactColumns)
        sql += wxString::Format(" OR %s<>''", column);
    DBRows rs = Sql(db).Query(sql + ")", id);
    return rs.IsOk() && rs.NextRow() && rs.GetInt(0) == 0;
}
