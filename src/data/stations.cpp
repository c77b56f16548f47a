// Merging a JSON station list (built in, or downloaded by the station-list thread) into one of
// the station tables.
#include <string>

#include "app/app.h"
#include "app/debuglog.h"
#include "data/db.h"
#include "data/json.h"

namespace {

int RunningProductId()
{
    auto* app = dynamic_cast<lumoraApp*>(wxApp::GetInstance());
    return app && app->GetVariant() ? app->GetVariant()->productId : -1;
}

// Lists travel over the network: only web addresses may reach the player and the thumbnail
// cache (a "file:", "dbfs:" or archive location there would read local data). Empty is allowed:
// it clears an address.
bool IsWebAddressOrEmpty(const wxString& address)
{
    if (address.empty())
        return true;
    const wxString lower = address.Left(8).Lower();
    return lower.StartsWith("http://") || lower.StartsWith("https://");
}

wxString Utf8(const std::string& bytes)
{
    return wxString::FromUTF8(bytes.data(), bytes.size());
}

} // namespace

bool DB::ImportStreamList(const wxString& table, const wxString& json, bool onlyUpdate)
{
    return ImportStreamList(table, json, onlyUpdate, RunningProductId());
}

bool DB::ImportStreamList(const wxString& table, const wxString& json, bool onlyUpdate, int productId)
{
    // The table name goes into the statements, so only the two station tables are taken.
    if (table != "radiostreams" && table != "tvstreams")
    {
        DLOG("DB::ImportStreamList: refused table %s", table);
        return false;
    }
    if (json.empty() || !IsOpen())
        return false;

    const wxScopedCharBuffer utf8 = json.utf8_str();
    size_t offset = 0;
    JsonValue list = JsonValue::Parse(std::string_view(utf8.data(), utf8.length()), offset);
    if (list.GetKind() != JsonValue::Array)
        return false;

    const bool germanOnly = productId == 5 || productId == 6;
    const wxString deleteSql = "DELETE FROM " + table + " WHERE label=? AND user_entry=0";
    // The user's own rows sort last, so a list station of the same label is found first.
    const wxString selectSql = "SELECT id,url,logo_url,user_entry FROM " + table + " WHERE label=? ORDER BY user_entry, id";
    const wxString setUrlSql = "UPDATE " + table + " SET url=?, real_url='', dirty=1 WHERE id=?";
    const wxString setLogoSql = "UPDATE " + table + " SET logo_url=?, dirty=1 WHERE id=?";
    const wxString insertSql =
        "INSERT INTO " + table + " (language, favorite, label, url, logo_url, dirty) VALUES(?, ?, ?, ?, ?, 1)";

    // One transaction: a list is merged whole or not at all, and a first start does not pay
    // one disk sync per station.
    const bool ownTransaction = m_db->GetAutoCommit() && Update("BEGIN;") >= 0 && !LastStatementFailed();
    bool issued = false;
    const int count = list.Length();
    for (int i = 0; i < count; ++i)
    {
        JsonValue entry = list[static_cast<size_t>(i)];
        const wxString name = Utf8(entry["name"].ToString());
        if (name.empty())
            continue;
        const wxString language = Utf8(entry["language"].ToString());
        if (germanOnly && language != "de")
            continue;
        if (entry["delete_entry"].ToInt() == 1)
        {
            Update(deleteSql, DBValue(name));
            issued = true;
            continue;
        }
        const wxString streamUrl = Utf8(entry["stream_url"].ToString());
        const wxString logoUrl = Utf8(entry["logo_url"].ToString());
        if (!IsWebAddressOrEmpty(streamUrl) || !IsWebAddressOrEmpty(logoUrl))
        {
            DLOG("DB::ImportStreamList: skipped %s (not a web address)", name);
            continue;
        }
        const int favorite = entry["favorite"].ToInt();

        int id = 0;
        bool found = false;
        bool userEntry = false;
        wxString storedUrl, storedLogo;
        {
            wxSQLite3ResultSet rs = Query(selectSql, DBValue(name));
            try
            {
                if (rs.IsOk() && rs.NextRow())
                {
                    found = true;
                    id = rs.GetInt(0, 0);
                    storedUrl = rs.GetAsString(1);
                    storedLogo = rs.GetAsString(2);
                    userEntry = rs.GetInt(3, 0) != 0;
                }
            }
            catch (const wxSQLite3Exception& e)
            {
                DLOG("DB::ImportStreamList: %s", e.GetMessage());
                continue;
            }
        }
        if (found)
        {
            if (userEntry)
                continue; // the user's station stays as the user left it
            if (storedUrl != streamUrl)
            {
                Update(setUrlSql, DBValue(streamUrl), DBValue(id));
                issued = true;
            }
            if (storedLogo != logoUrl)
            {
                Update(setLogoSql, DBValue(logoUrl), DBValue(id));
                issued = true;
            }
        }
        else if (!onlyUpdate)
        {
            Update(insertSql, DBValue(language), DBValue(favorite), DBValue(name), DBValue(streamUrl), DBValue(logoUrl));
            issued = true;
        }
    }
    if (ownTransaction && (Update("COMMIT;") < 0 || LastStatementFailed()))
    {
        DLOG("DB::ImportStreamList: the merge into %s was not stored: %s", table, GetLastError());
        return false;
    }
    return issued;
}
