#pragma once
// The program's one database. (Its queries and schema come with the database object itself.)
#include <wx/string.h>

class DB
{
public:
    explicit DB(const wxString& path) : m_path(path) {}
    virtual ~DB() = default;
    bool IsOpen() const { return false; }
    const wxString& GetPath() const { return m_path; }

private:
    wxString m_path;
};

extern DB* gDB;
