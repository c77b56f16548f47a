#pragma once
// Makes a database the program's own (gDB) for as long as it lives.
#include "data/db.h"

namespace testutil {

class GlobalDB
{
public:
    explicit GlobalDB(DB* db) { gDB = db; }
    ~GlobalDB() { gDB = nullptr; }
    GlobalDB(const GlobalDB&) = delete;
    GlobalDB& operator=(const GlobalDB&) = delete;
};

} // namespace testutil
