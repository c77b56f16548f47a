#include "data/dbfs.h"

#include <cstdlib>
#include <memory>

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

// A memory stream that frees its block (from malloc) when it goes, and not before.
class OwningMemoryInputStream : public wxMemoryInputStream
{
public:
    OwningMemoryInputStream(void* block, size_t length)
        : wxMemoryInputStream(block ? block : static_cast<const void*>(""), block ? length : 0),
          m_block(block, &std::free)
    {}

private:
    std::unique_ptr<void, decltype(&std::free)> m_block;
};

} // namespace

dbFSFile::dbFSFile(void* data, int length, const wxString& location)
    : wxFSFile(new OwningMemoryInputStream(data, length > 0 ? static_cast<size_t>(length) : 0), location, wxString(),
               wxString(), wxDateTime::Now())
{}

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
