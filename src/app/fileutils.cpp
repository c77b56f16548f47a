/*
 * Reads files and virtual locations into memory, text or images, unpacks zip archives, and takes
 * apart or adjusts path texts. LocationStream decides how a location is opened, and the loading
 * functions draw from it; ReadStream gathers the bytes, while images go on to DecodePicture.
 * UnzipToFolder works in two passes: it checks the raw names of the central directory first and
 * only then lets the framework's zip stream write files. The path and byte helpers work on their
 * arguments alone, and failures are told through results, with the framework's log silenced where
 * files are opened.
 */
#include "app/fileutils.h"

#include "app/byteorder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <wx/file.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "app/picturedecode.h"
#include "platform/files.h"

namespace {

// A location opened for reading. A plain file path is opened as a file: the file system
// would take a "#" in its name for the start of an anchor or an archive member.
struct LocationStream
{
    explicit LocationStream(const wxString& location, int flags = wxFS_READ)
    {
        if (location.StartsWith("/") && wxFileName::FileExists(location))
        {
            file = std::make_unique<wxFFileInputStream>(location);
            // A plain file that cannot be opened leaves both members empty, so Get() returns null;
            // the file system is not tried instead.
            if (!file->IsOk())
                file.reset();
            return;
        }
        wxFileSystem fs;
        fsFile.reset(fs.OpenFile(location, flags));
    }
    // The stream belongs to this object and must not be used after it is gone.
    wxInputStream* Get() const { return file ? file.get() : fsFile ? fsFile->GetStream() : nullptr; }

    std::unique_ptr<wxFFileInputStream> file;
    std::unique_ptr<wxFSFile> fsFile;
};

} // namespace

// Tests by really opening the location, so one that exists but cannot be read counts as missing.
bool LocationExists(const wxString& location)
{
    wxLogNull quiet;
    return LocationStream(location).Get() != nullptr;
}

bool ReadStream(wxInputStream& in, wxMemoryBuffer& buffer)
{
    constexpr size_t kPiece = 65536;
    while (true)
    {
        // Room for a whole piece is reserved at the buffer's end, and UngetAppendBuf then adds
        // just the bytes that arrived. What the buffer held before stays in front.
        void* dest = buffer.GetAppendBuf(kPiece);
        in.Read(dest, kPiece);
        const size_t got = in.LastRead();
        buffer.UngetAppendBuf(got);
        if (got == 0 || in.Eof() || !in.IsOk())
            break;
    }
    // A stream that stopped on an error rather than at its end delivered only part.
    return in.Eof() || in.GetLastError() == wxSTREAM_NO_ERROR || in.GetLastError() == wxSTREAM_EOF;
}

bool ReadLocationData(const wxString& location, wxMemoryBuffer& buffer)
{
    // Old content is dropped first, because ReadStream appends. After a failed read the buffer may
    // hold the part that did arrive.
    buffer.SetDataLen(0);
    wxLogNull quiet;
    LocationStream f(location);
    if (!f.Get())
        return false;
    return ReadStream(*f.Get(), buffer);
}

wxString ReadLocationText(const wxString& location)
{
    wxMemoryBuffer data;
    if (!ReadLocationData(location, data) || data.GetDataLen() == 0)
        return wxString();
    const char* p = static_cast<const char*>(data.GetData());
    wxString text = wxString::FromUTF8(p, data.GetDataLen());
    // FromUTF8 gives an empty string for bytes that are not valid UTF-8; since the data is not
    // empty here, that is the sign to try the local encoding.
    if (text.empty())
        text = wxString(p, wxConvLocal, data.GetDataLen());
    return text;
}

int64_t GetLocationSize(const wxString& location)
{
    wxLogNull quiet;
    // Asks for a seekable stream, because the size is found by seeking to the end. The result is 0
    // for an empty location as well as for one that cannot be opened or sized.
    LocationStream f(location, wxFS_READ | wxFS_SEEKABLE);
    wxInputStream* in = f.Get();
    if (!in)
        return 0;
    const wxFileOffset end = in->SeekI(0, wxFromEnd);
    return end == wxInvalidOffset ? 0 : static_cast<int64_t>(end);
}

namespace {

bool LoadImageFittingBox(const wxString& location, wxImage& image, unsigned formats, int width, int height)
{
    wxLogNull quiet;
    // Cleared before opening, so that a location that cannot be opened does not leave the caller's
    // earlier picture in place.
    image = wxImage();
    LocationStream f(location);
    if (!f.Get())
        return false;
    PictureBudget budget;
    budget.width = width;
    budget.height = height;
    budget.formats = formats;
    return DecodePicture(*f.Get(), budget, image);
}

unsigned FormatsOfType(wxBitmapType type)
{
    switch (type)
    {
    case wxBITMAP_TYPE_ANY: return kFilePictureFormats;
    case wxBITMAP_TYPE_PNG: return PictureFormatBit(ImageFormat::Png);
    case wxBITMAP_TYPE_JPEG: return PictureFormatBit(ImageFormat::Jpeg);
    case wxBITMAP_TYPE_GIF: return PictureFormatBit(ImageFormat::Gif);
    case wxBITMAP_TYPE_BMP: return PictureFormatBit(ImageFormat::Bmp);
    case wxBITMAP_TYPE_TIFF: return PictureFormatBit(ImageFormat::Tiff);
    case wxBITMAP_TYPE_TGA: return PictureFormatBit(ImageFormat::Tga);
    // A type outside this list yields an empty set of formats.
    default: return 0;
    }
}

} // namespace

bool LoadImageFromLocation(const wxString& location, wxImage& image, wxBitmapType type)
{
    // A box of 0 x 0 stands for no box; LoadImageFromLocationForBox passes real measures instead.
    return LoadImageFittingBox(location, image, FormatsOfType(type), 0, 0);
}

bool LoadImageFromLocationForBox(const wxString& location, wxImage& image, int width, int height)
{
    return LoadImageFittingBox(location, image, kFilePictureFormats, width, height);
}

// Gives 0 both for an empty file and for one that cannot be opened, so callers cannot tell these
// apart.
int64_t GetFileSize(const wxString& path)
{
    wxLogNull quiet;
    wxFile f;
    if (!f.Open(path, wxFile::read))
        return 0;
    const wxFileOffset len = f.Length();
    return len == wxInvalidOffset ? 0 : static_cast<int64_t>(len);
}

// ---- zip ----

namespace {

// A Unix file mode as zip archives carry it: the type bits say symbolic link.
bool IsLinkMode(uint32_t mode)
{
    // A link of mode 0120777 masks to 0120000 and matches; a regular file of mode 0100644 masks to
    // 0100000 and does not.
    return (mode & 0170000) == 0120000;
}

struct RawZipName
{
    std::string name;
    bool symlink = false;
};

// The entry names exactly as the central directory stores them. The framework tidies names
// on reading (a leading "/" disappears), so a hostile name is only visible here.
bool ReadRawZipNames(const wxString& zipPath, std::vector<RawZipName>& names)
{
    wxFile f;
    if (!f.Open(zipPath, wxFile::read))
        return false;
    const wxFileOffset size = f.Length();
    if (size < 22)
        return false;
    // The end record takes 22 bytes plus a comment of at most 65535, so it must begin within this
    // tail.
    const wxFileOffset tailLen = std::min<wxFileOffset>(size, 22 + 65535);
    std::vector<unsigned char> tail(static_cast<size_t>(tailLen));
    if (f.Seek(size - tailLen) == wxInvalidOffset || f.Read(tail.data(), tail.size()) != static_cast<ssize_t>(tail.size()))
        return false;
    ptrdiff_t eocd = -1;
    // Searches backwards, so the signature nearest the end wins. Starting 22 bytes before the end
    // keeps all fields read from the record inside the tail.
    for (ptrdiff_t i = static_cast<ptrdiff_t>(tail.size()) - 22; i >= 0; --i)
        if (Le32(&tail[i]) == 0x06054b50)
        {
            eocd = i;
            break;
        }
    if (eocd < 0)
        return false;
    const uint16_t count = Le16(&tail[eocd + 10]);
    const uint32_t cdSize = Le32(&tail[eocd + 12]);
    const uint32_t cdOffset = Le32(&tail[eocd + 16]);
    if (count == 0xFFFF || cdSize == 0xFFFFFFFF || cdOffset == 0xFFFFFFFF)
        return false; // zip64: not needed for what we unpack
    // Widened before adding, so a large offset plus a size cannot wrap around in 32 bits. The
    // check also keeps the buffer below no larger than the archive itself.
    if (static_cast<wxFileOffset>(cdOffset) + cdSize > size)
        return false;
    std::vector<unsigned char> cd(cdSize);
    if (f.Seek(cdOffset) == wxInvalidOffset || (cdSize && f.Read(cd.data(), cdSize) != static_cast<ssize_t>(cdSize)))
        return false;
    size_t pos = 0;
    for (uint16_t n = 0; n < count; ++n)
    {
        // Each record has a fixed part of 46 bytes, which must fit before any of its fields is
        // read.
        if (pos + 46 > cd.size() || Le32(&cd[pos]) != 0x02014b50)
            return false;
        const unsigned madeBy = cd[pos + 5];
        const uint32_t external = Le32(&cd[pos + 38]);
        const size_t nameLen = Le16(&cd[pos + 28]);
        const size_t extraLen = Le16(&cd[pos + 30]);
        const size_t commentLen = Le16(&cd[pos + 32]);
        // Only the name is checked against the end here. If the extra field or comment runs too
        // far, the check at the top of the loop catches it when another record is due.
        if (pos + 46 + nameLen > cd.size())
            return false;
        RawZipName raw;
        raw.name.assign(reinterpret_cast<const char*>(&cd[pos + 46]), nameLen);
        // The upper half of the external attributes holds a Unix mode only when the entry was made
        // on Unix (3).
        raw.symlink = madeBy == 3 && IsLinkMode(external >> 16);
        names.push_back(std::move(raw));
        pos += 46 + nameLen + extraLen + commentLen;
    }
    return true;
}

bool IsSafeZipName(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos || name.find('\0') != std::string::npos)
        return false;
    if (name.size() >= 2 && name[1] == ':')
        return false; // drive name
    size_t start = 0;
    // Walks the components between slashes: "a/../b" is refused at its second one, while "a..b"
    // passes because only a whole ".." matches. For "a/" the last round compares an empty
    // component at start == size, which compare still allows; one further would throw.
    while (start <= name.size())
    {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    return true;
}

bool CopyToNewFile(wxInputStream& in, const wxString& target)
{
    platform::ReplacingFile out(target, 0644);
    char buf[65536];
    while (out.IsOk())
    {
        in.Read(buf, sizeof buf);
        const size_t got = in.LastRead();
        if (got > 0)
            out.Write(buf, got);
        if (got == 0 || in.Eof() || !in.IsOk())
            break;
    }
    // Commit comes last and is reached only if the stream did not stop on an error, so a partly
    // read entry is not put in place of the target.
    return (in.Eof() || in.GetLastError() == wxSTREAM_EOF || in.GetLastError() == wxSTREAM_NO_ERROR) &&
           out.Commit();
}

} // namespace

// Gives true only if every top-level file was written. A failure during the second pass does not
// stop it, so other files may have been unpacked when the result is false.
bool UnzipToFolder(const wxString& zipPath, const wxString& folder)
{
    wxLogNull quiet;
    std::vector<RawZipName> raw;
    if (!ReadRawZipNames(zipPath, raw) || raw.empty())
        return false;
    // All names are checked before the first write, so one bad entry at the end of the archive
    // still leaves the folder untouched.
    for (const RawZipName& r : raw)
        if (r.symlink || !IsSafeZipName(r.name))
            return false; // nothing of a hostile archive is unpacked

    wxFFileInputStream file(zipPath);
    if (!file.IsOk())
        return false;
    wxZipInputStream zip(file);
    bool all = true;
    size_t seen = 0;
    std::unique_ptr<wxZipEntry> entry;
    // GetNextEntry hands over ownership of each entry; null ends the loop.
    while (entry.reset(zip.GetNextEntry()), entry)
    {
        // Folders and entries in sub-folders count too, so an archive holding nothing else
        // succeeds without writing a file.
        ++seen;
        const wxString name = entry->GetInternalName();
        if (entry->IsDir() || name.Find('/') != wxNOT_FOUND)
            continue; // only the archive's top level
        // Repeats part of the check on the name as the framework delivers it, since that is the
        // one appended to folder.
        if (name.empty() || name == "." || name == ".." || (entry->IsMadeByUnix() && IsLinkMode(entry->GetMode())))
        {
            all = false;
            continue;
        }
        if (!zip.OpenEntry(*entry) || !CopyToNewFile(zip, folder + name))
            all = false;
    }
    // A damaged archive also ends the loop with a null entry; the stream's last error tells that
    // from the regular end.
    if (zip.GetLastError() != wxSTREAM_EOF && zip.GetLastError() != wxSTREAM_NO_ERROR)
        all = false;
    return seen > 0 && all;
}

// ---- paths and names ----

static wxString LastComponent(const wxString& path)
{
    // Searches from the right. "a/b.txt" gives "b.txt", and a path ending in "/" gives an empty
    // name.
    const int slash = path.Find('/', true);
    return slash == wxNOT_FOUND ? path : path.Mid(slash + 1);
}

// Only the last component is searched, so "a.d/readme" gives "readme" and not "d/readme";
// "x.tar.gz" gives "gz". The case is kept.
wxString GetFileExtension(const wxString& name)
{
    const wxString last = LastComponent(name);
    const int dot = last.Find('.', true);
    return dot == wxNOT_FOUND ? last : last.Mid(dot + 1);
}

wxString GetFileNameOfPath(const wxString& path)
{
    return LastComponent(path);
}

// The slash itself is cut off: "a/b/c" gives "a/b". A file directly under the root gives an empty
// text, just as a name without a slash does.
wxString GetDirOfPath(const wxString& path)
{
    const int slash = path.Find('/', true);
    return slash == wxNOT_FOUND ? wxString() : path.Left(slash);
}

// The extension is passed without its dot and compared with regard to case: "photo.JPG" becomes
// "photo.JPG.jpg" when "jpg" is asked for.
void EnsureFileExtension(wxString& name, const wxString& extension)
{
    const int dot = name.Find('.', true);
    if (dot != wxNOT_FOUND && name.Mid(dot + 1) == extension)
        return;
    name += "." + extension;
}

// An empty path stays empty; a "/" added to it would turn it into the root folder.
void AppendPathSeparator(wxString& path)
{
    if (!path.empty() && !path.EndsWith("/"))
        path += "/";
}

void StripLeadingSeparator(wxString& path)
{
    if (path.StartsWith("/"))
        path.erase(0, 1);
}

// Takes off one separator at most, and turns the root "/" into an empty text.
void StripTrailingSeparator(wxString& path)
{
    if (path.EndsWith("/"))
        path.RemoveLast();
}

// Meant for a single name, not a path, since "/" is replaced too. Each character is exchanged in
// place, so the length stays: "a:b?" with "_" becomes "a_b_".
void ReplaceForbiddenFileNameChars(wxString& text, wxUniChar replacement)
{
    static const wxString forbidden = "*?\\/:\"<>|";
    for (auto it = text.begin(); it != text.end(); ++it)
        if (forbidden.Find(*it) != wxNOT_FOUND)
            *it = replacement;
}

bool EnsureDirExists(const wxString& folder)
{
    if (wxFileName::DirExists(folder))
        return true;
    wxLogNull quiet;
    // Creates missing parent folders as well. The process's umask narrows the 0777.
    return wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL);
}

bool IsExecutableExtension(const wxString& extension)
{
    static const char* const kExecutable[] = {"exe", "bat", "cmd", "pif", "vbs", "wpf"};
    if (extension.empty())
        return false;
    // Compares without regard to case; the extension must come without its dot.
    for (const char* e : kExecutable)
        if (extension.IsSameAs(e, false))
            return true;
    return false;
}

bool IsExecutableFile(const wxString& name)
{
    // A name without a dot is its own extension here, so a file called just "bat" counts as
    // executable.
    return IsExecutableExtension(GetFileExtension(name));
}

// ---- bytes ----

const void* FindBytes(const void* buffer, size_t length, const void* pattern, size_t patternLength)
{
    if (!buffer || !pattern || length == 0 || patternLength == 0 || patternLength > length)
        return nullptr;
    const auto* b = static_cast<const unsigned char*>(buffer);
    // The last start is length - patternLength: 5 bytes and a pattern of 2 are tried at 0 to 3, so
    // memcmp does not read past the end. The result points into the caller's buffer.
    for (size_t i = 0; i + patternLength <= length; ++i)
        if (std::memcmp(b + i, pattern, patternLength) == 0)
            return b + i;
    return nullptr;
}
