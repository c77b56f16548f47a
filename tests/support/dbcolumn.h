#pragma once
// The first column of a query's rows as numbers, in their order: what a test compares a stored
// order or flag column with.
#include <vector>

#include "data/db.h"
#include "data/private/statements.h"

namespace testutil {

inline std::vector<int> IntColumn(DB& db, const char* sql)
{
    std::vector<int> values;
    DBRows rs = Sql(db).Query(sql);
    while (rs.NextRow())
        values.push_back(rs.GetInt(0));
    return values;
}

} // namespace testutil
