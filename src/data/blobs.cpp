/*
 * Copies blobs out of table rows and turns stored attachments into files on disk. RowExists and
 * LoadBlob build their query with SelectByIdSql, whose empty result stops them before anything is
 * sent to the database. ExtractAttachmentToTemp takes the id from the location, reads name, bytes
 * and checksum from the row and passes them to WriteTempFile. That gets its path from MakeTempPath
 * and writes only when HoldsSameContent finds no equal file there. The folder counter is shared by
 * all DB objects, so it is atomic.
 */
#include "data/blobs.h"
#include "data/tablesupport.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <wx/log.h>
#include <wx/mstream.h>

#include "app/checksum.h"
#include "app/textconv.h"
#include "app/debuglog.h"
#include "app/picturedecode.h"
#include "data/db.h"
#include "data/private/statements.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace {

// "SELECT "column" FROM "table" WHERE id=?" for plain identifiers; empty otherwise.
wxString SelectByIdSql(const wxString& table, const wxString& column)
{
    if (!IsPlainIdentifier(table) || !IsPlainIdentifier(column))
    {
        DLOG("Blob access refused for %s.%s", table, column);
        return wxString();
    }
    return "SELECT \"" + column + "\" FROM \"" + table + "\" WHERE id=?";
}

// Sub-folders for copies whose checksum is not known yet; shared by the whole process.
std::atomic<int> gTempFolderCounter{541};

bool IsCrcText(const wxString& text)
{
    return IsLowerHexText(text, 8);
}

// True when a regular file (not a link) with exactly these bytes' size and CRC is at path.
bool HoldsSameContent(const wxString& path, int length, uint32_t crc)
{
    // The cheap size comparison comes first, so a file of another length is never read.
    if (platform::RegularFileSize(path) != length)
        return false;
    int64_t seen = 0;
    uint32_t fileCrc = 0;
    const bool read = platform::ReadRegularFile(path, [&](const void* data, size_t n) {
        seen += static_cast<int64_t>(n);
        fileCrc = UpdateCrc32(data, n, fileCrc);
        // Bytes are counted again while reading, since the file may have changed after its size
        // was taken; more than length already settles the answer.
        return seen <= length;
    });
    return read && seen == length && fileCrc == crc;
}

} // namespace

// ---------------------------------------------------------------------------------------------
bool RowExists(const wxString& table, const wxString& column, int id)
{
    DB* db = CurrentDB();
    const wxString sql = SelectByIdSql(table, column);
    if (!db || !db->IsOpen() || sql.empty())
        return false;
    DBRows rs = Sql(db)->Query(sql, DBValue(id));
    // Only the row matters: a NULL in the column still counts as existing.
    return rs.IsOk() && rs.NextRow();
}

void* LoadBlob(const wxString& table, const wxString& column, int id, int* length)
{
    DB* db = CurrentDB();
    const wxString sql = SelectByIdSql(table, column);
    if (!db || !db->IsOpen() || sql.empty())
        return nullptr;
    DBRows rs = Sql(db)->Query(sql, DBValue(id));
    if (!rs.IsOk() || !rs.NextRow())
        return nullptr;
    int size = 0;
    const unsigned char* data = rs.GetBlob(0, size);
    if (!data || size <= 0)
        return nullptr;
    // The bytes are copied while rs still stands on the row, because the block must outlive the
    // result set. On every failure length is left as the caller set it.
    void* copy = std::malloc(static_cast<size_t>(size));
    if (!copy)
        return nullptr;
    std::memcpy(copy, data, static_cast<size_t>(size));
    if (length)
        *length = size;
    return copy;
}

std::unique_ptr<wxImage> ImageFromBlob(const void* data, int length)
{
    if (!data || length <= 0)
        return nullptr;
    // Stored pictures are decoded where they are shown, on the GUI thread: only small ones.
    PictureBudget budget;
    budget.maxWholePixels = budget.maxPixels = kMaxStoredPicturePixels;
    auto image = std::make_unique<wxImage>();
    if (!DecodePictureData(data, static_cast<size_t>(length), budget, *image))
        return nullptr;
    return image;
}

bool GetAttachmentIdFromPath(const wxString& path, int* id)
{
    static const wxString prefix = "dbfs:attachments/";
    if (!path.StartsWith(prefix))
        return false;
    long long value = 0;
    size_t i = prefix.length();
    const size_t firstDigit = i;
    for (; i < path.length() && path[i] >= '0' && path[i] <= '9'; ++i)
    {
        value = value * 10 + (path[i].GetValue() - '0');
        // Checked after each digit, so value is at most INT_MAX before the next multiplication and
        // cannot overflow a long long. For 2147483648 the last digit exceeds the limit, the loop
        // ends and the id becomes -1.
        if (value > INT_MAX)
            break;
    }
    // "dbfs:attachments/12/a.txt" and "dbfs:attachments/12" both give 12; "12abc" fails at the
    // "a", and an empty number fails because i never moved past firstDigit.
    const bool ok = i > firstDigit && value <= INT_MAX && (i == path.length() || path[i] == '/' || path[i] == '\\');
    if (id)
        *id = ok ? static_cast<int>(value) : -1;
    return ok;
}

// ---------------------------------------------------------------------------------------------
wxString DB::MakeTempPath(const wxString& name, const wxString& subFolder)
{
    const wxString rootSetting = GetTempRoot();
    if (rootSetting.empty())
        return wxString();
    // Made again if the user cleaned the cache while the program ran; refused if it is not ours.
    const wxString root = platform::PrivateDir(rootSetting);
    if (root.empty())
    {
        DLOG("DB::MakeTempPath: %s is not a private folder", rootSetting);
        return wxString();
    }
    // The first unnamed copy goes to "slv0541", the next to "slv0542". Each call takes its own
    // number, so equal names from different calls do not meet in one folder.
    const wxString sub = subFolder.empty() ? wxString::Format("slv%04d", gTempFolderCounter.fetch_add(1))
                                           : SafeFileNameComponent(subFolder, "copy");
    const wxString folder = platform::PrivateDir(root + sub);
    if (folder.empty())
    {
        DLOG("DB::MakeTempPath: cannot make %s%s", root, sub);
        return wxString();
    }
    const wxString path = folder + SafeFileNameComponent(name, "attachment");
    RememberTempFile(path);
    return path;
}

wxString DB::WriteTempFile(const wxString& name, const void* data, int length, const wxString& subFolder)
{
    // Null data is accepted with length 0, which makes an empty file.
    if (length < 0 || (!data && length > 0))
        return wxString();
    const wxString path = MakeTempPath(name, subFolder);
    if (path.empty())
        return wxString();
    // Starts from 0 just as HoldsSameContent does; the two checksums are comparable only with the
    // same start value.
    const uint32_t crc = UpdateCrc32(data, static_cast<size_t>(length), 0);
    if (HoldsSameContent(path, length, crc))
        return path;

    if (!platform::ReplaceFile(path, data, static_cast<size_t>(length)))
    {
        DLOG("DB::WriteTempFile: writing %s failed: %s", path, strerror(errno));
        return wxString();
    }
    return path;
}

wxString DB::ExtractAttachmentToTemp(const wxString& location)
{
    int id = -1;
    // A location that is no attachment comes back as it is, so callers may pass ordinary paths
    // too. A missing row does the same, but a failed write gives an empty text.
    if (!IsOpen() || !GetAttachmentIdFromPath(location, &id))
        return location;
    DBRows rs = m_sql->Query("SELECT filename,data," ATTACHMENT_CRC_OF_A " FROM attachments a WHERE id=?", DBValue(id));
    if (rs.IsOk() && rs.NextRow())
    {
        int length = 0;
        const unsigned char* data = rs.GetBlob(1, length);
        const wxString crc = rs.GetAsString(2);
        // With the checksum as folder name, extracting the same attachment again finds its earlier
        // copy, while another file of the same name but a different checksum gets a folder of its
        // own. Without a valid checksum a numbered folder is used. A NULL blob is written as an
        // empty file.
        return WriteTempFile(rs.GetAsString(0), data, data ? length : 0, IsCrcText(crc) ? crc : wxString());
    }
    return location;
}
