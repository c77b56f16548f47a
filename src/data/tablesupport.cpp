/*
 * Gives the table operations their shared text and SQL helpers. Case folding has one
 * implementation, called directly from C++ and, once RegisterTextFunctions has run on a
 * connection, from SQL as FOLDCASE, so typed and stored text fold by the same rule.
 */
#include "data/tablesupport.h"

#include <locale.h>
#include <wctype.h>

#include <wx/wxsqlite3.h>

#include "app/datetexts.h"
#include "app/textconv.h"
#include "data/db.h"
#include "data/private/statements.h"

namespace {

class FoldCaseFunction : public wxSQLite3ScalarFunction
{
public:
    void Execute(wxSQLite3FunctionContext& ctx) override
    {
        if (ctx.GetArgCount() != 1 || ctx.IsNull(0))
        {
            ctx.SetResultNull();
            return;
        }
        ctx.SetResult(FoldCase(ctx.GetString(0)));
    }
};

// Stateless, so one object serves every connection on every thread.
FoldCaseFunction gFoldCase;

} // namespace

DB* OpenCurrentDB()
{
    DB* db = CurrentDB();
    return db && db->IsOpen() ? db : nullptr;
}

wxString FoldCase(const wxString& text)
{
    // The process locale may be "C", which upper-cases ASCII only; completions must fold the
    // same way whatever it is.
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    // Where the system lacks that locale, Upper stands in and follows the process locale; the SQL
    // side comes through here too, so both still agree.
    if (!unicode)
        return text.Upper();
    wxString out;
    out.reserve(text.length());
    for (wxUniChar c : text)
        out += static_cast<wxUniChar>(static_cast<wxUint32>(towupper_l(static_cast<wint_t>(c.GetValue()), unicode)));
    return out;
}

bool RegisterTextFunctions(wxSQLite3Database& db)
{
    try
    {
        // The last argument declares the function deterministic, which holds because the result
        // depends on the text alone while the process runs.
        return db.CreateFunction("FOLDCASE", 1, gFoldCase, true);
    }
    catch (const wxSQLite3Exception&)
    {
        return false;
    }
}

bool IsPlainIdentifier(const wxString& name)
{
    if (name.empty() || IsAsciiDigit(name[0]))
        return false;
    for (wxUniChar c : name)
        if (!(IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_'))
            return false;
    return true;
}

wxString LikeEscape(const wxString& text)
{
    wxString out;
    out.reserve(text.length());
    for (wxUniChar c : text)
    {
        // The backslash is escaped too, or a typed one would change the meaning of the character
        // after it: "5%_a" becomes "5\%\_a".
        if (c == '\\' || c == '%' || c == '_')
            out += '\\';
        out += c;
    }
    return out;
}

bool TouchLastUsed(DB& db, const char* table, const char* keyColumn, const wxString& key)
{
    const wxString now = FormatNowDateTime();
    const wxString t = wxString::FromUTF8(table);
    const wxString k = wxString::FromUTF8(keyColumn);
    if (Sql(db).Update("UPDATE " + t + " SET lastused=? WHERE " + k + "=?;", DBValue(now), DBValue(key)) > 0)
        return true;
    // No row changed means either a failed statement or a new key; only the new key goes on to the
    // insert. If another connection adds the key in between, the insert adds nothing and still
    // counts as success.
    if (db.LastStatementFailed())
        return false;
    Sql(db).Update("INSERT INTO " + t + " (" + k + ", lastused) SELECT ?, ? WHERE NOT EXISTS (SELECT 1 FROM " + t +
                  " WHERE " + k + "=?);",
              DBValue(key), DBValue(now), DBValue(key));
    return !db.LastStatementFailed();
}
