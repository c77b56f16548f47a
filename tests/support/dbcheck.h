#pragma once
// Looks into a database file from outside the program, read-only, as a restore would find it,
// and damages one as a failing disk would.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include <wx/string.h>
#include <wx/wxsqlite3.h>

// After wxsqlite3.h, whose enums reuse names that sqlite3.h defines as macros.
#include <sqlite3.h>

namespace testutil {

// PRAGMA integrity_check's first line ("ok" for a sound file, "" when it cannot be opened);
// with countSql, *count gets that query's number (-1 when it fails).
inline std::string IntegrityOf(const wxString& path, const char* countSql = nullptr, int* count = nullptr)
{
    sqlite3* raw = nullptr;
    std::string verdict;
    if (count)
        *count = -1;
    if (sqlite3_open_v2(path.utf8_str(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(raw, "PRAGMA integrity_check;", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            verdict = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        st = nullptr;
        if (countSql && count && sqlite3_prepare_v2(raw, countSql, -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            *count = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(raw);
    return verdict;
}

// Scribbles over a page in place, keeping size, inode and modification time, as a failing disk
// would: nothing that opening reads is touched, so only a check of the whole file finds it.
inline void DamagePageSilently(const wxString& path, long long page)
{
    const int fd = ::open(path.fn_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    struct stat st{};
    ASSERT_EQ(fstat(fd, &st), 0);
    std::string junk(600, '\0');
    for (size_t i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<char>(i * 7 + 3);
    ASSERT_EQ(pwrite(fd, junk.data(), junk.size(), (page - 1) * 4096 + 8), ssize_t(junk.size()));
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(futimens(fd, times), 0);
    ::close(fd);
}

} // namespace testutil
