#pragma once
// The mails in a database file, read as another program would: for the tests and benches that
// watch the shipped program store what it receives.
#include <string>

#include <sqlite3.h>

namespace testutil {

// -1 when the file cannot be read; the read ends with the call, so it holds no part of the log.
inline int StoredMails(const std::string& path)
{
    sqlite3* conn = nullptr;
    int count = -1;
    if (sqlite3_open_v2(path.c_str(), &conn, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
    {
        sqlite3_busy_timeout(conn, 5000);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(conn, "SELECT COUNT(*) FROM emails;", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            count = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(conn);
    return count;
}

} // namespace testutil
