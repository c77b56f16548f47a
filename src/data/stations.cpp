// Merging a JSON station list (built in, or downloaded by the station-list thread) into one of
// the station tables.
#include <string>

#include "app/variants.h"
#include "app/debuglog.h"
#include "app/resources.h"
#include "data/db.h"
#include "data/json.h"
#include "data/private/statements.h"
#include "data/transaction.h"

namespace {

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

bool DB::ImportBuiltInRadioList()
{
    return MergeStreamList("radiostreams", LoadResourceText("radio_streams"), false, m_defaults.productId) !=
           MergeResult::Failed;
}

bool DB::ImportBuiltInTvList()
{
    return MergeStreamList("tvstreams", LoadResourceText("tv_streams"), false, m_defaults.productId) !=
           MergeResult::Failed;
}

bool DB::ImportStreamList(const wxString& table, const wxString& json, bool onlyUpdate)
{
    return ImportStreamList(table, json, onlyUpdate, m_defaults.productId);
}

bool DB::ImportStreamList(const wxString& table, const wxString& json, bool onlyUpdate, int productId)
{
    return MergeStreamList(table, json, onlyUpdate, productId) == MergeResult::Issued;
}

DB::MergeResult DB::MergeStreamList(const wxString& table, const wxString& json, bool onlyUpdate, int productId)
{
    // The table name goes into the statements, so only the two station tables are taken.
    if (table != "radiostreams" && table != "tvstreams")
    {
        DLOG("DB::ImportStreamList: refused table %s", table);
        return MergeResult::Failed;
    }
    if (json.empty() || !IsOpen())
        return MergeResult::Nothing;

    const wxScopedCharBuffer utf8 = json.utf8_str();
    size_t offset = 0;
    JsonValue list = JsonValue::Parse(std::string_view(utf8.data(), utf8.length()), offset);
    if (list.GetKind() != JsonValue::Array)
        return MergeResult::Nothing;

    const bool germanOnly = OffersGermanStationsOnly(productId);
    const wxString deleteSql = "DELETE FROM " + table + " WHERE label=? AND user_entry=0";
    // The user's own rows sort last, so a list station of the same label is found first.
    const wxString selectSql = "SELECT id,url,logo_url,user_entry FROM " + table + " WHERE label=? ORDER BY user_entry, id";
    const wxString setUrlSql = "UPDATE " + table + " SET url=?, real_url='', dirty=1 WHERE id=?";
    const wxString setLogoSql = "UPDATE " + table + " SET logo_url=?, dirty=1 WHERE id=?";
    const wxString insertSql =
        "INSERT INTO " + table + " (language, favorite, label, url, logo_url, dirty) VALUES(?, ?, ?, ?, ?, 1)";

    // A list is merged whole or not at all, and a first start does not pay one disk sync per
    // station: its own transaction, or a savepoint inside the caller's.
    DBTransaction transaction(this);
    if (!transaction.Active())
        return MergeResult::Failed;
    bool issued = false;
    bool failed = false;
    const int count = list.Length();
    for (int i = 0; i < count && !failed; ++i)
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
            failed = !m_sql->Run(deleteSql, DBValue(name));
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
            DBRows rs = m_sql->Query(selectSql, DBValue(name));
            failed = LastStatementFailed() || !rs.IsOk();
            if (!failed && rs.NextRow())
            {
                found = true;
                id = rs.GetInt(0, 0);
                storedUrl = rs.GetAsString(1);
                storedLogo = rs.GetAsString(2);
                userEntry = rs.GetInt(3, 0) != 0;
            }
            failed = failed || rs.Failed();
            if (failed)
                break;
        }
        if (found)
        {
            if (userEntry)
                continue; // the user's station stays as the user left it
            if (storedUrl != streamUrl)
            {
                failed = !m_sql->Run(setUrlSql, DBValue(streamUrl), DBValue(id));
                issued = true;
            }
            if (!failed && storedLogo != logoUrl)
            {
                failed = !m_sql->Run(setLogoSql, DBValue(logoUrl), DBValue(id));
                issued = true;
            }
        }
        else if (!onlyUpdate)
        {
            failed = !m_sql->Run(insertSql, DBValue(language), DBValue(favorite), DBValue(name), DBValue(streamUrl),
                          DBValue(logoUrl));
            issued = true;
        }
    }
    if (failed)
    {
        const wxString error = GetLastError();
        transaction.Rollback();
        DLOG("DB::ImportStreamList: the merge into %s was rolled back: %s", table, error);
        return MergeResult::Failed;
    }
    if (!transaction.Commit())
    {
        DLOG("DB::ImportStreamList: the merge into %s was not stored: %s", table, GetLastError());
        return MergeResult::Failed;
    }
    return issued ? MergeResult::Issued : MergeResult::Nothing;
}
