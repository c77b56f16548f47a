#pragma once
// A fresh database as gDB for the table tests, with helpers to read rows back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <wx/wxsqlite3.h>

#include "data/db.h"
#include "data/private/statements.h"
#include "support/testutil.h"

struct TableFixture : ::testing::Test
{
    testutil::TempDir dir;
    testutil::NoticeCatcher notices;
    std::unique_ptr<DB> db = std::make_unique<DB>(dir.File("tables.db"), SchemaDefaults());

    TableFixture() { gDB = db.get(); }
    ~TableFixture() override { gDB = nullptr; }
    void SetUp() override { ASSERT_TRUE(db->IsUsable()); }

    int Count(const wxString& sql, const DBValue& v1 = DBValue()) { return Int(sql, v1); }

    int Int(const wxString& sql, const DBValue& v1 = DBValue(), const DBValue& v2 = DBValue())
    {
        DBRows rs = Sql(db)->Query(sql, v1, v2);
        return rs.IsOk() && rs.NextRow() ? rs.GetInt(0, -99) : -99;
    }

    wxString Text(const wxString& sql, const DBValue& v1 = DBValue(), const DBValue& v2 = DBValue())
    {
        DBRows rs = Sql(db)->Query(sql, v1, v2);
        return rs.IsOk() && rs.NextRow() ? rs.GetAsString(0) : wxString("<no row>");
    }

    // The blob of the first row; "<null>" for NULL and "<no row>" when there is none.
    std::string Bytes(const wxString& sql, const DBValue& v1 = DBValue())
    {
        DBRows rs = Sql(db)->Query(sql, v1);
        if (!rs.IsOk() || !rs.NextRow())
            return "<no row>";
        if (rs.IsNull(0))
            return "<null>";
        int length = 0;
        const unsigned char* p = rs.GetBlob(0, length);
        return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(length));
    }

    // Replaces gDB by a database that could not be opened.
    void UseClosedDatabase()
    {
        db = std::make_unique<DB>(wxString(), SchemaDefaults());
        gDB = db.get();
    }
};

inline wxArrayString Strings(std::initializer_list<const char*> items)
{
    wxArrayString out;
    for (const char* s : items)
        out.Add(wxString::FromUTF8(s));
    return out;
}
