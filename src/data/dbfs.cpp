#include "data/dbfs.h"

#include <cstdlib>

#include <wx/mstream.h>

#include "data/blobs.h"

namespace {

// The only tables whose blobs a location may name (an internal constant, never the
// location's own text).
const char* KnownTable(const wxString& name)
{
    if (name == "attachments")
        return "attachments";
    if (name == "related_items")
        return "related_items";
    return nullptr;
}

// 1 to 9 decimal digits and nothing else.
bool ParseRowId(const wxString& text, int& id)
{
    if (text.empty() || text.length() > 9)
        return false;
    long value = 0;
    for (wxUniChar c : text)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c.GetValue() - '0');
    }
    id = static_cast<int>(value);
    return true;
}

} // namespace

dbFSFile::dbFSFile(void* data, int length, const wxString& location)
    : wxFSFile(data && length > 0 ? new wxMemoryInputStream(data, static_cast<size_t>(length)) : nullptr, location,
               wxString(), wxString(), wxDateTime::Now()),
      m_data(data), m_length(length)
{}

dbFSFile::~dbFSFile()
{
    // The stream only points into the block; the base deletes it afterwards without reading.
    std::free(m_data);
}

bool dbFSHandler::CanOpen(const wxString& location)
{
    return GetProtocol(location) == "dbfs";
}

wxFSFile* dbFSHandler::OpenFile(wxFileSystem& fs, const wxString& location)
{
    if (!location.StartsWith("dbfs:"))
        return nullptr;
    // "<table>/<id>/<name>"; the name only matters for the MIME type.
    const wxString right = location.Mid(5);
    wxString rest, name;
    const char* table = KnownTable(right.BeforeFirst('/', &rest));
    const wxString idText = rest.BeforeFirst('/', &name);
    int id = 0;
    if (!table || !rest.Contains("/") || !ParseRowId(idText, id))
        return nullptr;
    if (!RowExists(table, "data", id))
        return nullptr;
    int length = 0;
    void* data = LoadBlob(table, "data", id, &length);
    return new dbFSFile(data, data ? length : 0, location);
}

void RegisterDbfsHandler()
{
    if (!wxFileSystem::HasHandlerForPath("dbfs:attachments/1/x"))
        wxFileSystem::AddHandler(new dbFSHandler);
}
