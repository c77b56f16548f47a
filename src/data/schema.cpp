// Creation and upgrade of the database's tables. There is no stored schema version: every
// step decides from what the file holds, so any older file is brought up to date.
#include "app/checksum.h"
#include "data/db.h"
#include "data/private/statements.h"
#include "data/tablesupport.h"
#include "data/transaction.h"

#include <functional>
#include <utility>
#include <vector>


#include "app/debuglog.h"

struct ColumnDef
{
    const char* name;
    const char* type;
    const char* defaultValue; // null: no default (primary key, blob)
    bool notNull = true;
    const char* extra = nullptr;
};

struct IndexDef
{
    const char* name;
    const char* column;
};

struct TableDef
{
    const char* name;
    std::vector<ColumnDef> columns;
    std::vector<IndexDef> indexes;
};

namespace {

const ColumnDef kId{"id", "INTEGER", nullptr, true, "PRIMARY KEY"};

ColumnDef Text(const char* name) { return {name, "TEXT", "''"}; }
ColumnDef Stamp(const char* name) { return {name, "CHAR(20)", "''"}; }
ColumnDef Blob(const char* name) { return {name, "BLOB", nullptr, false}; }

TableDef Bookmarks()
{
    return {"bookmarks",
            {kId, {"sort", "INTEGER", "0"}, Text("url"), Text("label"), Text("title"), Blob("bitmap"),
             Stamp("created"), Stamp("last_used"), {"usage_counter", "INTEGER", "0"}},
            {{"bookmark_idx2", "sort"}}};
}

TableDef UrlInfos()
{
    return {"url_infos",
            {kId, Text("url"), Text("title"), Blob("icon"), Stamp("last_update")},
            {{"url_infos_idx2", "url"}, {"url_infos_idx3", "last_update"}}};
}

TableDef Calendar()
{
    return {"calendar",
            {kId, {"datetime", "CHAR(10)", "''", true, "UNIQUE"}, Text("notes")},
            {{"calendar_idx2", "datetime"}}};
}

TableDef Contacts()
{
    TableDef t{"contacts", {kId, {"sort", "INTEGER", "0"}}, {{"contacts_idx2", "sort"}, {"contacts_idx3", "lastname"}}};
    for (const char* c : {"firstname", "lastname", "street1", "street2", "zip", "city", "country", "email", "birthday",
                          "phone", "mobile", "fax", "www", "notes"})
        t.columns.push_back(Text(c));
    t.columns.push_back(Blob("picture"));
    t.columns.push_back(Blob("thumb"));
    return t;
}

TableDef Streams(const char* table, const std::vector<IndexDef>& indexes)
{
    return {table,
            {kId, {"sort", "INTEGER", "0"}, {"language", "CHAR(2)", "''"}, Text("label"), Text("url"), Text("real_url"),
             Text("logo_url"), {"favorite", "INT", "0"}, {"user_entry", "INT", "0"}, {"dirty", "INT", "0"},
             Blob("picture")},
            indexes};
}

TableDef Emails()
{
    return {"emails",
            {kId, {"account_id", "INTEGER", "0"}, {"folder_id", "INTEGER", "0"}, Text("uid"), {"read", "INT", "0"},
             {"deleted", "INT", "0"}, Text("sender"), Text("receiver"), Text("subject"), Text("content_text"),
             Text("content_html"), Stamp("created"), Stamp("received")},
            {{"email_idx2", "folder_id"}, {"email_idx3", "uid"}, {"email_idx4", "read"}, {"email_idx5", "deleted"},
             {"email_idx6", "sender"}, {"email_idx7", "receiver"}, {"email_idx8", "subject"},
             {"email_idx9", "created"}, {"email_idx10", "account_id"}}};
}

// Without crc: the upgrade step adds it, so new and upgraded files end up alike.
TableDef Attachments()
{
    return {"attachments",
            {kId, {"email_id", "INTEGER", "0"}, Text("filename"), Blob("data"), {"visible", "INTEGER", "1"},
             {"received", "INTEGER", "1"}, Stamp("created")},
            {{"attachments_idx2", "email_id"}, {"attachments_idx3", "visible"}, {"attachments_idx4", "received"},
             {"attachments_idx5", "created"}}};
}

// Checksums of attachment rows stored without one (by earlier versions). They are kept apart
// because writing the row's own column makes SQLite rewrite the whole row with its blob.
TableDef AttachmentCrcs()
{
    return {"attachment_crcs", {kId, {"crc", "CHAR(8)", "''"}}, {}};
}

TableDef RelatedItems()
{
    return {"related_items",
            {kId, {"email_id", "INTEGER", "0"}, Text("filename"), Text("cid"), Blob("data"), Stamp("created")},
            {{"related_items_idx2", "email_id"}, {"related_items_idx3", "cid"}}};
}

// Uids of e-mails the user removed from the trash: receive never fetches them again and deletes
// them on the server, until the server no longer lists them.
TableDef EmailTombstones()
{
    return {"email_tombstones",
            {kId, {"account_id", "INTEGER", "0"}, Text("uid"), Stamp("created")},
            {{"email_tombstones_idx2", "uid"}}};
}

TableDef ThumbnailCache()
{
    return {"thumbnail_cache",
            {kId, Text("tag"), Blob("image"), Stamp("lastused")},
            {{"thumbnail_cache_idx2", "tag"}, {"thumbnail_cache_idx3", "lastused"}}};
}

TableDef EmailReceivers()
{
    return {"email_receivers",
            {kId, Text("email"), Stamp("lastused")},
            {{"email_receivers_idx2", "email"}, {"email_receivers_idx3", "lastused"}}};
}

TableDef VisitedUrls()
{
    return {"visited_urls",
            {kId, Text("url"), Stamp("lastused")},
            {{"visited_urls_idx2", "url"}, {"visited_urls_idx3", "lastused"}}};
}

TableDef KnownFiles()
{
    return {"known_files",
            {kId, {"filesize", "INT", "0"}, Text("filename"), Stamp("modified")},
            {{"known_files_idx2", "filename"}}};
}

TableDef ImageOrientation()
{
    return {"image_orientation",
            {{"path", "TEXT", nullptr, true, "PRIMARY KEY"}, {"orientation", "INT", "0"}},
            {{"image_orientation_idx1", "path"}}};
}

wxString CreateTableSql(const TableDef& t)
{
    wxString sql = wxString("CREATE TABLE ") + t.name + " (";
    for (size_t i = 0; i < t.columns.size(); ++i)
    {
        const ColumnDef& c = t.columns[i];
        if (i)
            sql += ", ";
        sql += wxString(c.name) + " " + c.type;
        if (c.notNull)
            sql += " NOT NULL";
        if (c.defaultValue)
            sql += wxString(" DEFAULT ") + c.defaultValue;
        if (c.extra)
            sql += wxString(" ") + c.extra;
    }
    return sql + ");";
}

wxString CreateIndexSql(const TableDef& t, const IndexDef& i)
{
    return wxString::Format("CREATE INDEX %s ON %s (%s);", i.name, t.name, i.column);
}

} // namespace

namespace {

void (*gSchemaFillHook)(const char* table) = nullptr;

} // namespace

void SetSchemaFillHook(void (*hook)(const char* table))
{
    gSchemaFillHook = hook;
}

// ---------------------------------------------------------------------------------------------
bool DB::ExecSchema(const char* sql)
{
    if (m_sql->Execute(sql))
        return true;
    DLOG("DB::CreateSchema: %s", GetLastError());
    return false;
}

bool DB::TableExists(const wxString& table)
{
    // The exact name with case ignored (LIKE would let "_" stand for any character).
    DBRows rs =
        m_sql->Query("SELECT count(*) FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE;", DBValue(table));
    return rs.IsOk() && rs.NextRow() && rs.GetInt(0, 0) > 0;
}

bool DB::CreateTable(const TableDef& t)
{
    if (!ExecSchema(CreateTableSql(t).utf8_str()))
        return false;
    // A missing index costs speed only; it does not make the table unusable.
    for (const IndexDef& i : t.indexes)
        ExecSchema(CreateIndexSql(t, i).utf8_str());
    return true;
}

bool DB::ColumnExists(const wxString& table, const wxString& column)
{
    if (!IsPlainIdentifier(table))
        return false;
    DBRows rs = m_sql->Query(wxString::Format("PRAGMA table_info('%s')", table));
    if (rs.IsOk())
        while (rs.NextRow())
            if (rs.GetAsString("name") == column)
                return true;
    return false;
}

int DB::ColumnCount(const wxString& table)
{
    if (!IsPlainIdentifier(table))
        return 0;
    DBRows rs = m_sql->Query(wxString::Format("SELECT * FROM %s LIMIT 1", table));
    if (rs.IsOk() && rs.NextRow())
        return rs.GetColumnCount();
    return 0;
}

void DB::DropIndexesOfTable(const wxString& table)
{
    wxArrayString names;
    {
        DBRows rs = m_sql->Query("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=?;", DBValue(table));
        if (rs.IsOk())
            while (rs.NextRow())
                names.Add(rs.GetAsString(0));
    }
    for (const wxString& name : names)
        if (IsPlainIdentifier(name)) // names come from the file itself
            m_sql->Update(wxString::Format("DROP INDEX %s;", name));
}

int DB::FillMissingAttachmentCrcs(const std::function<bool()>& stop)
{
    // One transaction per batch: a stop or a kill keeps what is done, and a batch holds the
    // write lock only briefly. Blobs are read one row at a time and never written.
    constexpr int kBatch = 64;
    int stored = 0;
    int lastId = 0;
    for (;;)
    {
        std::vector<std::pair<int, wxString>> crcs;
        {
            DBRows rs = m_sql->Query("SELECT a.id,a.data FROM attachments a WHERE a.crc='' AND a.id>? AND NOT "
                                          "EXISTS (SELECT 1 FROM attachment_crcs c WHERE c.id=a.id) ORDER BY a.id LIMIT ?;",
                                          DBValue(lastId), DBValue(kBatch));
            while (rs.IsOk() && !stop() && rs.NextRow())
            {
                int length = 0;
                const unsigned char* data = rs.GetBlob(1, length);
                const uint32_t crc = data && length > 0 ? UpdateCrc32(data, static_cast<size_t>(length), 0) : 0;
                lastId = rs.GetInt(0, 0);
                crcs.emplace_back(lastId, wxString::Format("%08x", static_cast<unsigned>(crc)));
            }
            if (rs.Failed())
                return stored;
        }
        if (crcs.empty())
            return stored;
        DBTransaction transaction(this);
        bool ok = transaction.Active();
        for (const auto& [id, crc] : crcs)
            ok = ok && m_sql->Run("INSERT OR REPLACE INTO attachment_crcs (id, crc) VALUES(?, ?);", DBValue(id), DBValue(crc));
        if (!ok || !transaction.Commit())
            return stored;
        stored += static_cast<int>(crcs.size());
        if (static_cast<int>(crcs.size()) < kBatch || stop())
            return stored;
    }
}

bool DB::AddFirstBookmarks()
{
    std::vector<std::pair<const char*, const char*>> rows;
    if (m_defaults.germanDefaults)
        rows = {{"https://www.lumora-desktop.example/suche/", "Suchen"},
                {"https://de.wikipedia.org/", "Wikipedia"},
                {"https://www.zdf.de/live-tv", "ZDF Live"},
                {"https://www.daserste.de/live/index.html", "Das Erste Live"}};
    else
        rows = {{"https://www.lumora-desktop.example/search/", "Web Search"}, {"https://en.wikipedia.org/", "Wikipedia"}};
    for (const auto& [url, label] : rows)
        if (!m_sql->Run("INSERT INTO bookmarks (url, label) VALUES(?, ?);", DBValue(url), DBValue(label)))
            return false;
    return m_sql->Run("INSERT INTO bookmarks (url, label) VALUES(?, ?);", DBValue("https://" + m_defaults.vendorHost),
               DBValue(m_defaults.vendorName));
}

bool DB::CreateAndFill(const TableDef& t, bool (DB::*fill)())
{
    DBTransaction transaction(this);
    if (!transaction.Active())
        return false;
    const bool made = CreateTable(t);
    if (made && gSchemaFillHook)
        gSchemaFillHook(t.name);
    if (made && (this->*fill)() && transaction.Commit())
        return true;
    transaction.Rollback();
    DLOG("DB::CreateSchema: %s and its first rows were not stored", t.name);
    return false;
}

bool DB::CreateSchema()
{
    if (!IsOpen())
        return false;
    if (m_readOnly)
        return HasEveryTable();
    bool ok = true;
    auto ensure = [&](const TableDef& t) -> bool {
        if (TableExists(t.name))
            return false;
        const bool made = CreateTable(t);
        ok = ok && made;
        return made;
    };

    // A table and its first rows are stored together: later starts skip a table that exists,
    // so one left empty by a kill in between would stay empty for good.
    auto ensureFilled = [&](const TableDef& t, bool (DB::*fill)()) {
        if (!TableExists(t.name))
            ok = CreateAndFill(t, fill) && ok;
    };
    ensureFilled(Bookmarks(), &DB::AddFirstBookmarks);
    ensure(UrlInfos());
    ensure(Calendar());
    ensure(Contacts());

    // Tables of earlier versions.
    m_sql->Execute("DROP TABLE IF EXISTS internetradio;");
    DropIndexesOfTable("internetradio");
    m_sql->Execute("DROP TABLE IF EXISTS internetstreams;");
    DropIndexesOfTable("internetstreams");

    ensureFilled(Streams("radiostreams", {{"radiostreams_idx1", "sort"},
                                          {"radiostreams_idx2", "label"},
                                          {"radiostreams_idx3", "language"},
                                          {"radiostreams_idx4", "favorite"}}),
                 &DB::ImportBuiltInRadioList);
    ensureFilled(Streams("tvstreams", {{"tvstreams_idx1", "sort"},
                                       {"tvstreams_idx2", "label"},
                                       {"tvstreams_idx3", "language"},
                                       {"tvstreams_idx4", "favorite"}}),
                 &DB::ImportBuiltInTvList);

    // Files of the oldest format lack account_id. (An empty table shows no columns here and is
    // upgraded once it holds a row.)
    if (TableExists("emails"))
    {
        if (ColumnCount("emails") == 12)
        {
            ok = ExecSchema("ALTER TABLE emails ADD COLUMN account_id INTEGER NOT NULL DEFAULT 0") && ok;
            ExecSchema("CREATE INDEX email_idx10 ON emails (account_id)");
        }
    }
    else
    {
        ensure(Emails());
    }
    // The lists of a folder read only this index, never the mails themselves: with a large
    // mailbox they are shown at once, also at start-up.
    ExecSchema("CREATE INDEX IF NOT EXISTS email_idx11 ON emails (folder_id, deleted, created)");

    ensure(Attachments());
    if (TableExists("attachments") && !ColumnExists("attachments", "crc"))
    {
        ok = ExecSchema("ALTER TABLE attachments ADD COLUMN crc CHAR(8) NOT NULL DEFAULT ''") && ok;
        ExecSchema("CREATE INDEX attachments_idx6 ON attachments (crc)");
    }
    // Rows without a checksum get theirs after the window is shown (StartAttachmentCrcFill).
    ensure(AttachmentCrcs());

    ensure(RelatedItems());
    ensure(EmailTombstones());

    // The thumbnail table of earlier versions kept no image: start it afresh.
    if (!ColumnExists("thumbnail_cache", "image"))
    {
        DropIndexesOfTable("thumbnail_cache");
        m_sql->Execute("DROP TABLE IF EXISTS thumbnail_cache;");
    }
    ensure(ThumbnailCache());
    ensure(EmailReceivers());
    ensure(VisitedUrls());
    ensure(KnownFiles());
    ensure(ImageOrientation());

    if (m_defaults.vacuumOnStart)
        m_sql->Execute("VACUUM;");

    // Every table must be there, whether made now or found.
    return HasEveryTable() && ok;
}

bool DB::HasEveryTable()
{
    for (const char* name : {"bookmarks", "url_infos", "calendar", "contacts", "radiostreams", "tvstreams", "emails",
                             "attachments", "attachment_crcs", "related_items", "email_tombstones", "thumbnail_cache", "email_receivers", "visited_urls",
                             "known_files", "image_orientation"})
        if (!TableExists(name))
        {
            DLOG("DB::CreateSchema: the schema of %s is incomplete (no %s)", m_path, name);
            return false;
        }
    return true;
}
