// Locations, path texts, archives and byte search.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>

#include "app/fileutils.h"
#include "support/testutil.h"

namespace {

// A zip written byte by byte (stored entries), so that a test can put into it what no
// well-behaved tool writes: climbing names, absolute names, symbolic links.
class ZipWriter
{
public:
    // Appends one local header with its name and data, and notes the entry so that Finish() can
    // list it again. Names and modes go in unchecked, and a name added twice simply gives two
    // entries. The default mode is octal: a regular file, rw-r--r--.
    void Add(const std::string& name, const std::string& data, uint32_t unixMode = 0100644)
    {
        const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), data.size());
        // The offset is where this entry's local header begins, so it has to be taken before
        // anything is appended. The first entry gets 0; after a.txt with "alpha" the next one gets
        // 30 + 5 + 5 = 40.
        Entry e{name, static_cast<uint32_t>(m_bytes.size()), crc, static_cast<uint32_t>(data.size()), unixMode};
        U32(m_bytes, 0x04034b50);
        U16(m_bytes, 20); // version needed
        U16(m_bytes, 0);  // flags
        // Stored means that the data follows as it is, which is why the compressed and the
        // uncompressed size below are the same number.
        U16(m_bytes, 0);  // stored
        U16(m_bytes, 0);
        U16(m_bytes, 0x21); // time, date
        U32(m_bytes, crc);
        U32(m_bytes, e.size);
        U32(m_bytes, e.size);
        U16(m_bytes, name.size());
        // No extra field, so the data starts directly after the name.
        U16(m_bytes, 0);
        m_bytes += name + data;
        m_entries.push_back(e);
    }

    // Works on a copy of the bytes, so it can be called again or followed by more Add() calls. The
    // directory is built apart from the entries because the end record needs its size and its
    // offset. Without entries the result is the 22-byte end record alone.
    std::string Finish() const
    {
        std::string out = m_bytes, cd;
        for (const Entry& e : m_entries)
        {
            U32(cd, 0x02014b50);
            // The high byte names the system whose file modes the external attributes carry.
            // Without it a reader has no reason to see the mode below as a Unix one, and a
            // symbolic link would pass for a plain file.
            U16(cd, (3 << 8) | 20); // made by unix
            U16(cd, 20);
            U16(cd, 0);
            U16(cd, 0);
            U16(cd, 0);
            U16(cd, 0x21);
            U32(cd, e.crc);
            U32(cd, e.size);
            U32(cd, e.size);
            U16(cd, e.name.size());
            // Extra field length, comment length, disk number and internal attributes, all zero;
            // the name is thus the only variable part of a directory record.
            U16(cd, 0);
            U16(cd, 0);
            U16(cd, 0);
            U16(cd, 0);
            // The Unix mode sits in the upper half of the external attributes: 0120777 is 0xA1FF
            // and is written as 0xA1FF0000.
            U32(cd, e.mode << 16);
            U32(cd, e.offset);
            cd += e.name;
        }
        // Taken before the directory is appended, as the end record must point to the directory's
        // first byte.
        const uint32_t cdOffset = out.size();
        out += cd;
        U32(out, 0x06054b50);
        U16(out, 0);
        U16(out, 0);
        // The count appears twice, once for this disk and once for the whole archive; with a
        // single disk both are equal.
        U16(out, m_entries.size());
        U16(out, m_entries.size());
        U32(out, cd.size());
        U32(out, cdOffset);
        U16(out, 0);
        return out;
    }

private:
    struct Entry
    {
        std::string name;
        uint32_t offset, crc, size, mode;
    };
    // Zip numbers are little-endian whatever the machine: 0x0314 is written as 14 03. U32 writes
    // its low half first, so 0x04034b50 comes out as 50 4b 03 04, the "PK" signature.
    static void U16(std::string& s, unsigned v) { s += char(v & 0xff); s += char((v >> 8) & 0xff); }
    static void U32(std::string& s, uint32_t v) { U16(s, v & 0xffff); U16(s, v >> 16); }
    std::string m_bytes;
    std::vector<Entry> m_entries;
};

// Creating one makes "#zip:" locations readable. The registration belongs to the whole process and
// stays after the object is gone, so later tests see it too.
struct ArchiveHandler
{
    ArchiveHandler()
    {
        // The flag is shared by all instances and keeps a second one from registering another
        // handler. wxFileSystem owns the handler once it is added, so nothing here deletes it.
        static bool added = false;
        if (!added)
            wxFileSystem::AddHandler(new wxArchiveFSHandler);
        added = true;
    }
};

} // namespace

TEST(PathTexts, NamesExtensionsAndFolders)
{
    struct Case
    {
        const char* in;
        const char* ext;
        const char* name;
        const char* dir;
    } cases[] = {
        {"/home/a/x.jpg", "jpg", "x.jpg", "/home/a"},
        {"x.tar.gz", "gz", "x.tar.gz", ""},
        {"exe", "exe", "exe", ""},      // no dot: the whole name
        {"a.b/c", "c", "c", "a.b"},     // a dot in a folder name is no extension
        {"/home/a/", "", "", "/home/a"},
        {".hidden", "hidden", ".hidden", ""},
    };
    for (const Case& c : cases)
    {
        // Adds the input to each failure message, since the checks below share their lines between
        // all rows.
        SCOPED_TRACE(c.in);
        EXPECT_EQ(GetFileExtension(c.in), c.ext);
        EXPECT_EQ(GetFileNameOfPath(c.in), c.name);
        EXPECT_EQ(GetDirOfPath(c.in), c.dir);
    }
    // Follows from the table above: a name without a dot is its own extension, so a bare "exe"
    // counts as executable.
    EXPECT_TRUE(IsExecutableFile("exe"));
    EXPECT_TRUE(IsExecutableFile("SETUP.EXE"));
    EXPECT_TRUE(IsExecutableFile("run.Bat"));
    EXPECT_FALSE(IsExecutableFile("notes.txt"));
    // This function takes the extension itself, not a path. The whole text has to match, so "exe2"
    // does not pass on its first three letters.
    EXPECT_FALSE(IsExecutableExtension(""));
    EXPECT_FALSE(IsExecutableExtension("exe2"));
}

TEST(PathTexts, InPlaceEdits)
{
    wxString n = "letter.XML";
    EnsureFileExtension(n, "xml"); // case-sensitive: appended
    EXPECT_EQ(n, "letter.XML.xml");
    // The extension is there now, so a second call must change nothing.
    EnsureFileExtension(n, "xml");
    EXPECT_EQ(n, "letter.XML.xml");

    wxString p = "/home/a";
    AppendPathSeparator(p);
    // Called twice on purpose: a separator already at the end is not doubled.
    AppendPathSeparator(p);
    EXPECT_EQ(p, "/home/a/");
    // An empty path has to stay empty; with a separator added it would become "/", the root
    // folder.
    wxString empty;
    AppendPathSeparator(empty);
    EXPECT_EQ(empty, "");
    StripTrailingSeparator(p);
    EXPECT_EQ(p, "/home/a");
    StripLeadingSeparator(p);
    EXPECT_EQ(p, "home/a");

    // Holds nine forbidden characters, each replaced by exactly one '_', so the text keeps its 19
    // characters.
    wxString bad = "a*b?c\\d/e:f\"g<h>i|j";
    ReplaceForbiddenFileNameChars(bad, '_');
    EXPECT_EQ(bad, "a_b_c_d_e_f_g_h_i_j");
}

TEST(Files, EnsureDirExistsAndSizes)
{
    testutil::TempDir tmp;
    // None of the three folders exists yet, so the missing parents must be made as well.
    EXPECT_TRUE(EnsureDirExists(tmp.File("a/b/c")));
    EXPECT_TRUE(wxFileName::DirExists(tmp.File("a/b/c")));
    ASSERT_TRUE(testutil::WriteFile(tmp.File("f"), "x"));
    EXPECT_FALSE(EnsureDirExists(tmp.File("f/sub"))) << "a file stands in the way";

    ASSERT_TRUE(testutil::WriteFile(tmp.File("data.bin"), std::string(70000, 'z')));
    EXPECT_EQ(GetFileSize(tmp.File("data.bin")), 70000);
    // A missing file gives 0 just as an empty one does, so the size alone does not tell whether a
    // file exists.
    EXPECT_EQ(GetFileSize(tmp.File("missing")), 0);
    EXPECT_EQ(GetLocationSize(tmp.File("data.bin")), 70000);
    EXPECT_EQ(GetLocationSize(tmp.File("missing")), 0);
}

TEST(Locations, ReadFilesAndArchiveMembers)
{
    // Must come before the "#zip:" locations further down, which wxFileSystem can open only with
    // an archive handler registered.
    ArchiveHandler handler;
    testutil::TempDir tmp;
    ASSERT_TRUE(testutil::WriteFile(tmp.File("big.bin"), std::string(200000, 'q')));
    wxMemoryBuffer buf;
    // Content from before the call: if the data were appended instead of replacing it, the length
    // would be 200003.
    buf.AppendData("old", 3);
    ASSERT_TRUE(ReadLocationData(tmp.File("big.bin"), buf));
    EXPECT_EQ(buf.GetDataLen(), 200000u) << "read in several pieces, old content dropped";
    // The buffer still holds the big file here, so the length check after this shows that a failed
    // read empties it.
    EXPECT_FALSE(ReadLocationData(tmp.File("missing"), buf));
    EXPECT_EQ(buf.GetDataLen(), 0u);
    EXPECT_TRUE(LocationExists(tmp.File("big.bin")));
    EXPECT_FALSE(LocationExists(tmp.File("missing")));

    // The literal is split before the "e" because a hex escape takes every hex digit that follows:
    // "\x9fe" would be read as one number too big for a char.
    ASSERT_TRUE(testutil::WriteFile(tmp.File("utf8.txt"), "Gr\xc3\xbc\xc3\x9f" "e"));
    EXPECT_EQ(ReadLocationText(tmp.File("utf8.txt")), wxString::FromUTF8("Grüße"));
    EXPECT_EQ(ReadLocationText(tmp.File("missing")), "");

    ZipWriter z;
    z.Add("hello.txt", "hi there");
    ASSERT_TRUE(testutil::WriteFile(tmp.File("a.zip"), z.Finish()));
    EXPECT_EQ(ReadLocationText(tmp.File("a.zip") + "#zip:hello.txt"), "hi there");
    EXPECT_FALSE(LocationExists(tmp.File("a.zip") + "#zip:nothing.txt"));
}

TEST(Locations, LoadImage)
{
    testutil::TempDir tmp;
    wxImage img(4, 3);
    // PNG can be neither saved nor loaded before its handler is registered. wxImage keeps the
    // handler and deletes it itself.
    wxImage::AddHandler(new wxPNGHandler);
    ASSERT_TRUE(img.SaveFile(tmp.File("p.png"), wxBITMAP_TYPE_PNG));
    wxImage back;
    EXPECT_TRUE(LoadImageFromLocation(tmp.File("p.png"), back));
    EXPECT_EQ(back.GetSize(), wxSize(4, 3));
    // The name promises a PNG but the content is none, so loading has to fail on the bytes.
    ASSERT_TRUE(testutil::WriteFile(tmp.File("junk.png"), "not a picture"));
    wxImage junk;
    EXPECT_FALSE(LoadImageFromLocation(tmp.File("junk.png"), junk));
    EXPECT_FALSE(LoadImageFromLocation(tmp.File("missing.png"), junk));
}

TEST(Unzip, TopLevelFilesOnly)
{
    testutil::TempDir tmp;
    ZipWriter z;
    z.Add("a.txt", "alpha");
    // In a zip a folder is an entry of its own, with a name ending in '/' and no data; 040755 is
    // the matching directory mode.
    z.Add("sub/", "", 040755);
    z.Add("sub/b.txt", "beta");
    z.Add("empty.txt", "");
    ASSERT_TRUE(testutil::WriteFile(tmp.File("p.zip"), z.Finish()));
    // The trailing separator lets the checks below form paths by plain joining, out + "a.txt".
    const wxString out = tmp.File("out/");
    ASSERT_TRUE(EnsureDirExists(out));
    // The entry in the sub-folder is skipped, and skipping it does not count as a failure.
    EXPECT_TRUE(UnzipToFolder(tmp.File("p.zip"), out));
    EXPECT_EQ(testutil::ReadFile(out + "a.txt"), "alpha");
    // An entry without data must still produce a file, although there is nothing to write into it.
    EXPECT_TRUE(wxFileName::FileExists(out + "empty.txt"));
    EXPECT_FALSE(wxFileName::DirExists(out + "sub")) << "no folder is made";
    EXPECT_FALSE(wxFileName::FileExists(out + "a.txt.part"));
}

TEST(Unzip, FolderOnlyArchiveIsTrueAndWritesNothing)
{
    testutil::TempDir tmp;
    ZipWriter z;
    z.Add("folder/", "", 040755);
    ASSERT_TRUE(testutil::WriteFile(tmp.File("f.zip"), z.Finish()));
    const wxString out = tmp.File("out/");
    ASSERT_TRUE(EnsureDirExists(out));
    EXPECT_TRUE(UnzipToFolder(tmp.File("f.zip"), out));
    wxArrayString files;
    // GetAllFiles() reports files and not folders, so the folder needs the separate check that
    // follows.
    EXPECT_EQ(wxDir::GetAllFiles(out, &files), 0u);
    EXPECT_FALSE(wxFileName::DirExists(out + "folder"));
}

TEST(Unzip, EmptyMissingOrBrokenArchiveIsFalse)
{
    testutil::TempDir tmp;
    // A valid archive with no entry at all gives false, unlike one that holds only a folder.
    ASSERT_TRUE(testutil::WriteFile(tmp.File("empty.zip"), ZipWriter().Finish()));
    ASSERT_TRUE(testutil::WriteFile(tmp.File("junk.zip"), "this is no archive at all, not even close"));
    EXPECT_FALSE(UnzipToFolder(tmp.File("empty.zip"), tmp.Path()));
    EXPECT_FALSE(UnzipToFolder(tmp.File("junk.zip"), tmp.Path()));
    EXPECT_FALSE(UnzipToFolder(tmp.File("missing.zip"), tmp.Path()));
}

TEST(Unzip, UnwritableTargetIsFalse)
{
    testutil::TempDir tmp;
    ZipWriter z;
    // The archive itself is sound, so only the target can make the call fail.
    z.Add("a.txt", "alpha");
    ASSERT_TRUE(testutil::WriteFile(tmp.File("p.zip"), z.Finish()));
    // A folder that does not exist stands for any target the files cannot be written to
    // (the tests may run as root, which ignores permission bits).
    EXPECT_FALSE(UnzipToFolder(tmp.File("p.zip"), tmp.File("no/such/folder/")));
}

TEST(Unzip, HostileEntriesAreRefusedAndNothingIsWritten)
{
    struct Case
    {
        const char* what;
        std::string name;
        uint32_t mode;
    } cases[] = {
        {"climbs out", "../evil.txt", 0100644},
        {"climbs out from a sub-folder", "sub/../../evil.txt", 0100644},
        {"absolute", "/tmp/lumora-evil.txt", 0100644},
        {"absolute top level", "/evil.txt", 0100644},
        {"backslash climbs out", "..\\evil.txt", 0100644},
        {"drive name", "C:evil.txt", 0100644},
        {"symbolic link", "link", 0120777},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh folder for each row, so the count below cannot include what an earlier row left.
        testutil::TempDir tmp;
        const wxString out = tmp.File("out/");
        ASSERT_TRUE(EnsureDirExists(out));
        ZipWriter z;
        // The harmless entry comes first: unpacking entry by entry would already have written it
        // when the bad one is met. One bad entry must therefore keep the whole archive from
        // leaving files.
        z.Add("good.txt", "fine");
        // A zip keeps the target of a symbolic link as the entry's data, so the link row gets a
        // path as its content.
        z.Add(c.name, c.mode == 0120777 ? std::string("/etc/passwd") : std::string("owned"), c.mode);
        ASSERT_TRUE(testutil::WriteFile(tmp.File("h.zip"), z.Finish()));
        EXPECT_FALSE(UnzipToFolder(tmp.File("h.zip"), out));
        wxArrayString files;
        // Searches the parent of the output folder, as "../evil.txt" would land there. wxDIR_DIRS
        // makes the search go into sub-folders; the one file expected is h.zip.
        EXPECT_EQ(wxDir::GetAllFiles(tmp.Path(), &files, wxEmptyString, wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN), 1u)
            << "only the archive itself";
    }
    // This path lies outside the temporary folder, where the count above cannot see it.
    EXPECT_FALSE(wxFileName::FileExists("/tmp/lumora-evil.txt"));
}

TEST(Unzip, ExistingSymlinkAtTargetIsReplacedNotFollowed)
{
    testutil::TempDir tmp;
    const wxString out = tmp.File("out/");
    ASSERT_TRUE(EnsureDirExists(out));
    ASSERT_TRUE(testutil::WriteFile(tmp.File("victim.txt"), "keep me"));
    // The name to be unpacked already exists as a link to victim.txt. Opening it for writing would
    // follow the link and overwrite the victim.
    ASSERT_EQ(symlink(tmp.File("victim.txt").fn_str(), (out + "a.txt").fn_str()), 0);
    ZipWriter z;
    z.Add("a.txt", "new");
    ASSERT_TRUE(testutil::WriteFile(tmp.File("p.zip"), z.Finish()));
    EXPECT_TRUE(UnzipToFolder(tmp.File("p.zip"), out));
    EXPECT_EQ(testutil::ReadFile(tmp.File("victim.txt")), "keep me");
    EXPECT_EQ(testutil::ReadFile(out + "a.txt"), "new");
}

TEST(FindBytes, Table)
{
    const char buf[] = "abcdefgh";
    struct Case
    {
        const char* pattern;
        size_t len;
        int at; // -1: not found
    } cases[] = {
        {"abcdefgh", 8, 0}, // fills the whole buffer
        {"gh", 2, 6},       // ends at the last byte
        {"a", 1, 0},
        {"cd", 2, 2},
        {"hx", 2, -1},
        {"abcdefghi", 9, -1}, // longer than the buffer
        {"x", 0, -1},         // empty pattern
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pattern);
        // Only 8 bytes are searched, although the array also holds a final zero. For "hx" the
        // first letter matches at index 7, where one byte is left, and the search must end there
        // without a match.
        const void* r = FindBytes(buf, 8, c.pattern, c.len);
        if (c.at < 0)
            EXPECT_EQ(r, nullptr);
        else
            EXPECT_EQ(r, buf + c.at);
    }
    // A null buffer, a buffer length of 0 and a null pattern each give null, even where the other
    // arguments are usable.
    EXPECT_EQ(FindBytes(nullptr, 8, "a", 1), nullptr);
    EXPECT_EQ(FindBytes(buf, 0, "a", 1), nullptr);
    EXPECT_EQ(FindBytes(buf, 8, nullptr, 1), nullptr);
    // Starts with a zero byte: the search goes by length, so it must pass the zero and find the
    // pattern at index 2.
    const unsigned char png[] = {0, 1, 0x89, 'P', 'N', 'G', 0x0d, 0x0a};
    const unsigned char sig[] = {0x89, 'P', 'N', 'G'};
    EXPECT_EQ(FindBytes(png, sizeof png, sig, sizeof sig), png + 2);
}
