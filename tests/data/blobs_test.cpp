// Blobs, temporary copies of attachments and the dbfs handler, with the hostile inputs that
// received mail can bring: odd file names, locations that try to reach other tables, a full disk.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/fs_arc.h>
#include <wx/image.h>
#include <wx/mstream.h>
#include <wx/zipstrm.h>

#include "app/checksum.h"
#include "data/blobs.h"
#include "data/db.h"
#include "data/dbfs.h"
#include "data/private/statements.h"
#include "support/globaldb.h"
#include "support/testutil.h"

namespace {

using testutil::GlobalDB;

// Encodes a plain red picture of the given size in memory. The PNG handler is added only when none
// is registered, because the list of image handlers is shared by the whole process and takes
// ownership of what it is given.
std::string PngBytes(int w, int h)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage image(w, h);
    image.SetRGB(wxRect(0, 0, w, h), 255, 0, 0);
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_PNG);
    // The string gets its full size first, because CopyTo fills an existing buffer and does not
    // grow it.
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// The members are built in this order and destroyed in reverse: the global pointer goes before the
// database it refers to, and the database before the folder that holds its file. Keep that order
// when adding members.
struct BlobFixture : ::testing::Test
{
    testutil::TempDir dir;
    std::unique_ptr<DB> db = std::make_unique<DB>(dir.File("blobs.db"), SchemaDefaults());
    GlobalDB global{db.get()};
    wxString root;

    void SetUp() override
    {
        ASSERT_TRUE(db->IsUsable());
        // The trailing slash matters, because the tests form their expected paths by appending
        // straight to root.
        root = dir.File("tmp/");
        db->SetTempRoot(root);
    }

    // Stores one attachment and returns its row id. Name and bytes are bound as values, so quotes,
    // line breaks and zero bytes reach the table unchanged. The crc is stored as given and not
    // computed from the bytes, which lets a test choose the folder name; when it is left out,
    // extraction falls back to a numbered folder.
    int AddAttachment(const wxString& name, const std::string& bytes, const wxString& crc = wxString())
    {
        Sql(db)->Update("INSERT INTO attachments (email_id, filename, data, crc) VALUES(1, ?, ?, ?)", DBValue(name),
                        DBValue(bytes.data(), static_cast<int>(bytes.size())), DBValue(crc));
        return static_cast<int>(db->GetLastRowId());
    }
};

// ---------------------------------------------------------------------------------------------
TEST(AttachmentId, Cases)
{
    struct Case
    {
        const char* path;
        bool result;
        int id; // 99 = left alone
    } cases[] = {
        {"dbfs:attachments/12/report.pdf", true, 12},
        {"dbfs:attachments/12\\report.pdf", true, 12},
        {"dbfs:attachments/12", true, 12},
        {"dbfs:attachments/0/x", true, 0},
        {"dbfs:attachments/2147483647/x", true, 2147483647},
        {"dbfs:attachments/2147483648/x", false, -1},          // overflow
        {"dbfs:attachments/99999999999999999999999/x", false, -1},
        {"dbfs:attachments/-1/x", false, -1},                   // no sign
        {"dbfs:attachments/+1/x", false, -1},
        {"dbfs:attachments/ 1/x", false, -1},                   // no blanks
        {"dbfs:attachments/1 OR 1=1/x", false, -1},
        {"dbfs:attachments/12abc/x", false, -1},
        {"dbfs:attachments/x/a.txt", false, -1},
        {"dbfs:attachments//a.txt", false, -1},
        {"dbfs:related_items/12/a.png", false, 99},             // another prefix: id untouched
        {"DBFS:attachments/12/a", false, 99},
        {"/home/user/report.pdf", false, 99},
    };
    for (const Case& c : cases)
    {
        // Starting at 99 separates three outcomes: a parsed id, -1 for a bad number behind the
        // right prefix, and 99 when the prefix is another one and the id is not written.
        int id = 99;
        EXPECT_EQ(GetAttachmentIdFromPath(c.path, &id), c.result) << c.path;
        EXPECT_EQ(id, c.id) << c.path;
    }
    // The id pointer may be null when a caller just wants to know whether the path names an
    // attachment.
    EXPECT_TRUE(GetAttachmentIdFromPath("dbfs:attachments/5/x", nullptr));
}

TEST(SafeName, Cases)
{
    // 304 characters in all. The expected result has 200, made of 196 letters and the four of
    // ".pdf", so the cut takes from the stem and keeps the extension.
    const wxString longName = wxString('a', 300) + ".pdf";
    struct Case
    {
        wxString in, out;
    } cases[] = {
        {"report.pdf", "report.pdf"},
        {"../../x", "x"},
        {"/etc/passwd", "passwd"},
        {"..\\..\\win.ini", "win.ini"},
        {"a\nb", "ab"},
        {wxString::FromUTF8("\x01\x7f" "bad\xc2\x85name"), "badname"},
        {"..", "attachment"},
        {".", "attachment"},
        {"", "attachment"},
        {"dir/", "attachment"},
        {".bashrc", "bashrc"},
        {"  spaced name.txt  ", "spaced name.txt"},
        {wxString::FromUTF8("B\xc3\xbcro.doc"), wxString::FromUTF8("B\xc3\xbcro.doc")},
        {longName, wxString('a', 196) + ".pdf"},
        // Invisible characters that would show the name as another are not kept in the file.
        {wxString::FromUTF8("invoice\xe2\x80\xaetxt.desktop"), "invoicetxt.desktop"},
        {wxString::FromUTF8("\xe2\x80\xadgood\xe2\x81\xa7\xe2\x80\x8f.exe\xe2\x81\xa9\xef\xbb\xbf"), "good.exe"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SafeFileNameComponent(c.in, "attachment"), c.out) << c.in;
    // A long name of multi-byte letters is cut on a letter, not inside one.
    const wxString umlauts(wxUniChar(0xe4), 150);
    // Each of these letters takes two bytes in UTF-8, so 150 of them make 300 bytes. The limit of
    // 200 counts bytes, which leaves 100 whole letters.
    const wxString cut = SafeFileNameComponent(umlauts, "x");
    EXPECT_EQ(cut, wxString(wxUniChar(0xe4), 100));
}

TEST(ShownName, HiddenCharactersGoAndLongNamesAreCutInTheMiddle)
{
    const wxString ellipsis = wxString::FromUTF8("\xe2\x80\xa6");
    struct Case
    {
        std::vector<wxUint32> hidden;
    } marks[] = {{{0x202e, 0x202d, 0x202a, 0x202b, 0x202c}},  // overrides, embeddings, their end
                 {{0x2066, 0x2067, 0x2068, 0x2069}},          // isolates
                 {{0x200e, 0x200f, 0x061c}},                  // marks
                 {{0x200b, 0x2028, 0x2029, 0x2060, 0xfeff}}}; // zero width, separators, joiner, BOM
    for (const Case& c : marks)
    {
        // The hidden characters go between "invoice" and "txt.desktop". With the right-to-left
        // override 0x202e there, the tail would be drawn reversed as "potksed.txt", and a launcher
        // would look like a text file.
        wxString name = "invoice";
        for (wxUint32 v : c.hidden)
            name += wxUniChar(v);
        name += "txt.desktop";
        EXPECT_EQ(ShownFileName(name), "invoicetxt.desktop") << std::hex << c.hidden[0];
        EXPECT_EQ(SafeFileNameComponent(name, "x"), "invoicetxt.desktop") << std::hex << c.hidden[0];
    }
    // Joiners that scripts need stay; control characters become blanks.
    const wxString persian = wxString::FromUTF8("\xd9\x85\xdb\x8c\xe2\x80\x8c\xd8\xb1\xd9\x88\xd9\x85.txt");
    EXPECT_EQ(ShownFileName(persian), persian);
    // The two functions differ here: the shown name gets a blank for the line break, while
    // SafeFileNameComponent drops it and turns "a\nb" into "ab".
    EXPECT_EQ(ShownFileName("a\nb.txt"), "a b.txt");

    const wxString longName = wxString('a', 300) + "Z.pdf";
    // The limit includes the ellipsis: 26 letters from the start, one ellipsis and the last 13
    // characters, eight letters and "Z.pdf", make exactly 40.
    const wxString cut = ShownFileName(longName, 40);
    EXPECT_EQ(cut.length(), 40u);
    EXPECT_EQ(cut, wxString('a', 26) + ellipsis + wxString('a', 8) + "Z.pdf") << "the end and the extension show";
    EXPECT_EQ(ShownFileName("short.pdf", 40), "short.pdf");
    // A name of exactly the limit is not cut.
    EXPECT_EQ(ShownFileName(wxString('b', 40), 40), wxString('b', 40));
    EXPECT_EQ(ShownFileName(longName), longName) << "no limit without one";
}

// ---------------------------------------------------------------------------------------------
TEST_F(BlobFixture, RowExistsLoadBlobAndImages)
{
    const std::string png = PngBytes(4, 3);
    const int id = AddAttachment("a.png", png);
    Sql(db)->Update("INSERT INTO attachments (email_id, filename, data) VALUES(1, 'null.bin', NULL)");
    const int nullId = static_cast<int>(db->GetLastRowId());
    const int emptyId = AddAttachment("empty.bin", "");

    // RowExists answers for the row and not for its content, so the NULL blob counts as existing
    // here although LoadBlob returns nullptr for it below.
    EXPECT_TRUE(RowExists("attachments", "data", id));
    EXPECT_TRUE(RowExists("attachments", "data", nullId));
    EXPECT_FALSE(RowExists("attachments", "data", 9999));
    EXPECT_FALSE(RowExists("no_such_table", "data", id));

    // No blob can have this length, so the value shows whether LoadBlob wrote to it. It is set
    // again before the failing calls, which must leave it alone.
    int length = -7;
    // On success the caller owns the buffer and releases it with std::free, not delete.
    // ImageFromBlob reads from it without taking it over, so it is freed after the picture has
    // been checked.
    void* blob = LoadBlob("attachments", "data", id, &length);
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(std::string(static_cast<char*>(blob), length), png);
    std::unique_ptr<wxImage> image = ImageFromBlob(blob, length);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetSize(), wxSize(4, 3));
    std::free(blob);

    length = -7;
    EXPECT_EQ(LoadBlob("attachments", "data", nullId, &length), nullptr);
    EXPECT_EQ(LoadBlob("attachments", "data", emptyId, &length), nullptr);
    EXPECT_EQ(length, -7); // left alone
    EXPECT_EQ(ImageFromBlob("not a picture", 13), nullptr);
    EXPECT_EQ(ImageFromBlob(nullptr, 10), nullptr);

    // Names are internal constants; anything else never reaches the SQL.
    for (const char* table : {"attachments WHERE 1=1 --", "attachments\"", "(SELECT 1 AS data, 1 AS id)", ""})
        EXPECT_FALSE(RowExists(table, "data", id)) << table;
    // The column name is checked as well as the table name, since both become part of the SQL text
    // and cannot be bound as values.
    EXPECT_FALSE(RowExists("attachments", "data FROM emails --", id));
}

TEST_F(BlobFixture, ExtractionUsesTheCrcFolderAndReusesOnlyTheSameContent)
{
    const std::string bytes = "%PDF-1.4 report";
    const int id = AddAttachment("report.pdf", bytes, "0a1b2c3d");
    const wxString location = wxString::Format("dbfs:attachments/%d/report.pdf", id);

    // The copy lands in a folder named after the stored crc, under the file name of the
    // attachment.
    const wxString path = db->ExtractAttachmentToTemp(location);
    EXPECT_EQ(path, root + "0a1b2c3d/report.pdf");
    EXPECT_EQ(testutil::ReadFile(path), bytes);
    struct stat st;
    ASSERT_EQ(stat((root + "0a1b2c3d").fn_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(path.fn_str(), &st), 0);
    // The folder must have exactly mode 0700, but for the file it is enough that group and others
    // have no rights; the owner's bits are left open.
    EXPECT_EQ(st.st_mode & 0077, 0u);
    // The inode number tells a file that was kept from a new one created under the same name,
    // which equal content alone could not show.
    const ino_t firstInode = st.st_ino;

    // Same content: the copy is reused as it is.
    EXPECT_EQ(db->ExtractAttachmentToTemp(location), path);
    ASSERT_EQ(stat(path.fn_str(), &st), 0);
    EXPECT_EQ(st.st_ino, firstInode);

    // A leftover of the same size but other bytes (another run's file) is replaced.
    ASSERT_TRUE(testutil::WriteFile(path, std::string(bytes.size(), 'X')));
    // The leftover has the right name and the right size, so a comparison of sizes would reuse it.
    // Only looking at the bytes reveals the difference.
    EXPECT_EQ(db->ExtractAttachmentToTemp(location), path);
    EXPECT_EQ(testutil::ReadFile(path), bytes);

    // A link planted at the target is replaced, not written through.
    const wxString victim = dir.File("victim.txt");
    ASSERT_TRUE(testutil::WriteFile(victim, "keep"));
    // symlink fails when the name already exists, so the earlier copy has to go first.
    wxRemoveFile(path);
    ASSERT_EQ(symlink(victim.fn_str(), path.fn_str()), 0);
    EXPECT_EQ(db->ExtractAttachmentToTemp(location), path);
    // Both reads are needed. ReadFile on the path would follow a link, so "keep" in the one and
    // the attachment's bytes in the other prove that the path no longer leads to the victim.
    EXPECT_EQ(testutil::ReadFile(victim), "keep");
    EXPECT_EQ(testutil::ReadFile(path), bytes);
}

TEST_F(BlobFixture, AttachmentsWithoutCrcGetNumberedFolders)
{
    const int id = AddAttachment("film.mp4", "movie");
    const wxString location = wxString::Format("dbfs:attachments/%d/film.mp4", id);
    const wxString first = db->ExtractAttachmentToTemp(location);
    // Without a crc nothing is reused: extracting the same location again makes a second copy in a
    // folder of its own.
    const wxString second = db->ExtractAttachmentToTemp(location);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    const wxString a = wxFileName(first).GetDirs().Last(), b = wxFileName(second).GetDirs().Last();
    ASSERT_TRUE(a.StartsWith("slv"));
    // The folder name is "slv" and a number padded to four digits, seven characters in all, such
    // as slv0541. The second extraction must take the number right after the first.
    long na = 0, nb = 0;
    ASSERT_TRUE(a.Mid(3).ToLong(&na) && b.Mid(3).ToLong(&nb));
    EXPECT_GE(na, 541);
    EXPECT_EQ(nb, na + 1);
    EXPECT_EQ(a.length(), 7u);
    EXPECT_EQ(testutil::ReadFile(second), "movie");
}

TEST_F(BlobFixture, OtherLocationsComeBackUnchanged)
{
    // A foreign path, another table, a missing row and a malformed id all return the location
    // itself. An empty result has a different meaning: the copy could not be written.
    for (const wxString& location : {wxString("/home/u/a.pdf"), wxString("dbfs:related_items/1/a.png"),
                                     wxString("dbfs:attachments/999/none.pdf"), wxString("dbfs:attachments/x/a")})
        EXPECT_EQ(db->ExtractAttachmentToTemp(location), location);
    // 541 is the lowest number for these folders, so its absence shows that the failed lookups did
    // not create one.
    EXPECT_FALSE(wxFileName::DirExists(root + "slv0541"));
}

TEST_F(BlobFixture, HostileNamesStayInsideTheTemporaryFolder)
{
    std::set<wxString> paths;
    for (const wxString& name : {wxString("../../x"), wxString("/etc/passwd"), wxString("a\nb"), wxString("..\\x"),
                                 wxString(".."), wxString(""), wxString('n', 300)})
    {
        // The hostile name is stored in the row while the location ends in a harmless "/x", so a
        // result such as "passwd" proves that the name comes from the row. The common crc sends
        // all the copies to one folder.
        const int id = AddAttachment(name, "data", "11111111");
        const wxString path = db->ExtractAttachmentToTemp(wxString::Format("dbfs:attachments/%d/x", id));
        ASSERT_FALSE(path.empty()) << name;
        EXPECT_TRUE(path.StartsWith(root + "11111111/")) << path;
        // The prefix check above would also pass for "11111111/../../x". Comparing the parent
        // folder makes sure that the file lies directly in the crc folder.
        EXPECT_EQ(wxFileName(path).GetPath() + "/", root + "11111111/") << path;
        EXPECT_EQ(testutil::ReadFile(path), "data");
        paths.insert(path);
    }
    // Different names may end up at the same path: "../../x" and "..\\x" both become x, and ".."
    // and the empty name both become the fallback "attachment".
    EXPECT_TRUE(paths.count(root + "11111111/x"));
    EXPECT_TRUE(paths.count(root + "11111111/passwd"));
    EXPECT_TRUE(paths.count(root + "11111111/ab"));
    EXPECT_TRUE(paths.count(root + "11111111/attachment"));
    // This is where "../../x" would land if it were followed from tmp/11111111/.
    EXPECT_FALSE(wxFileName::FileExists(dir.File("x")));

    // A hostile sub-folder is reduced the same way.
    const wxString path = db->WriteTempFile("f.txt", "z", 1, "../../evil");
    EXPECT_EQ(path, root + "evil/f.txt");
}

TEST_F(BlobFixture, AFullDiskLeavesNoPartialFile)
{
    const std::string big(256 * 1024, 'b');
    // The row is stored before the limit applies, because the database file has to take these 256
    // KiB as well. Under the limit of 64 KiB the copy then fails partway through.
    const int id = AddAttachment("big.bin", big, "22222222");

    wxString path;
    testutil::WithFileSizeLimit(64 * 1024, [&] {
        path = db->ExtractAttachmentToTemp(wxString::Format("dbfs:attachments/%d/big.bin", id));
    });

    EXPECT_EQ(path, "");
    wxArrayString left;
    // The search goes into sub-folders, so it finds a partial file in the crc folder too, whatever
    // its name.
    wxDir::GetAllFiles(root, &left);
    // left[0] is evaluated only when the check fails, which means that there is an element to
    // show; with an empty list it is not reached.
    EXPECT_TRUE(left.empty()) << left[0];

    // Once there is room again the copy is made.
    EXPECT_EQ(db->ExtractAttachmentToTemp(wxString::Format("dbfs:attachments/%d/big.bin", id)),
              root + "22222222/big.bin");
}

TEST_F(BlobFixture, FoldersThatAreNotOursAreNotUsed)
{
    // A temporary folder or sub-folder that is a link is not used.
    db->SetTempRoot(dir.File("link/"));
    // The link is made after SetTempRoot, so the refusal has to come from a check at the time of
    // writing.
    ASSERT_EQ(symlink(dir.Path().fn_str(), dir.File("link").fn_str()), 0);
    EXPECT_EQ(db->WriteTempFile("a.txt", "abc", 3, "44444444"), "");
    db->SetTempRoot(root);
    ASSERT_TRUE(wxFileName::Mkdir(root, 0700, wxPATH_MKDIR_FULL));
    // The link leads to the test's own folder, so a write that followed it would leave a.txt
    // there, which the last check of this block looks for.
    ASSERT_EQ(symlink(dir.Path().fn_str(), (root + "55555555").fn_str()), 0);
    EXPECT_EQ(db->WriteTempFile("a.txt", "abc", 3, "55555555"), "");
    EXPECT_FALSE(wxFileName::FileExists(dir.File("a.txt")));

    // A folder we cannot write to; as root, checked as an ordinary user.
    ASSERT_TRUE(wxFileName::Mkdir(root + "33333333", 0700));
    {
        testutil::Unprivileged user(dir.Path());
        // Mode 0500 still lets the owner enter and list the folder but not create files in it.
        chmod((root + "33333333").fn_str(), 0500);
        EXPECT_EQ(db->WriteTempFile("a.txt", "abc", 3, "33333333"), "");
        EXPECT_EQ(db->WriteTempFile("a.txt", "abc", 3, "66666666"), root + "66666666/a.txt") << "others still work";
        chmod((root + "33333333").fn_str(), 0700);
    }
}

TEST(TempCopies, RemovedWithTheDatabase)
{
    testutil::TempDir dir;
    const wxString root = dir.File("tmp/");
    wxString copy, other;
    {
        // The inner block ends the life of the database while the outer TempDir stays, so the
        // checks after it see what the destructor removed and what it left.
        DB db(dir.File("t.db"), SchemaDefaults());
        db.SetTempRoot(root);
        copy = db.WriteTempFile("a.txt", "abc", 3, "55555555");
        ASSERT_FALSE(copy.empty());
        ASSERT_FALSE(db.WriteTempFile("b.txt", "abc", 3, "66666666").empty());
        // Written behind the database's back, so it is not one of its copies. It must survive, and
        // with it the folder that holds it.
        other = root + "66666666/someone-else.txt";
        ASSERT_TRUE(testutil::WriteFile(other, "x"));
    }
    EXPECT_FALSE(wxFileName::FileExists(copy));
    EXPECT_FALSE(wxFileName::DirExists(root + "55555555"));
    EXPECT_TRUE(wxFileName::FileExists(other)); // a folder still holding other files stays
    EXPECT_TRUE(wxFileName::DirExists(root));
}

// ---------------------------------------------------------------------------------------------
struct DbfsFixture : BlobFixture
{
    dbFSHandler handler;
    wxFileSystem fs;

    // Asks the handler directly, without the lookup and anchor handling of wxFileSystem. The
    // handler returns a new object that the caller owns, or nullptr when it refuses the location.
    std::unique_ptr<wxFSFile> Open(const wxString& location) { return std::unique_ptr<wxFSFile>(handler.OpenFile(fs, location)); }
};

TEST_F(DbfsFixture, OpensAttachmentsAndInlineParts)
{
    const int id = AddAttachment("report.pdf", "%PDF-1.4");
    Sql(db)->Update("INSERT INTO related_items (email_id, filename, cid, data) VALUES(1, 'p.png', 'c1', ?)",
                    DBValue("PNGDATA", 7));
    const int relatedId = static_cast<int>(db->GetLastRowId());

    EXPECT_TRUE(handler.CanOpen("dbfs:attachments/1/a"));
    EXPECT_FALSE(handler.CanOpen("DBFS:attachments/1/a"));
    EXPECT_FALSE(handler.CanOpen("file:/tmp/a"));

    auto file = Open(wxString::Format("dbfs:attachments/%d/report.pdf", id));
    ASSERT_TRUE(file);
    ASSERT_NE(file->GetStream(), nullptr);
    char buf[16] = {};
    // The read asks for 16 bytes while the blob has eight. LastRead gives the real count, so the
    // comparison does not take in the unused rest of the buffer.
    file->GetStream()->Read(buf, sizeof buf);
    EXPECT_EQ(std::string(buf, file->GetStream()->LastRead()), "%PDF-1.4");
    EXPECT_EQ(file->GetMimeType(), "application/pdf");
    EXPECT_EQ(file->GetLocation(), wxString::Format("dbfs:attachments/%d/report.pdf", id));

    file = Open(wxString::Format("dbfs:related_items/%d/p.png", relatedId));
    ASSERT_TRUE(file);
    // The stored bytes are not a real PNG, so the type must come from the extension of the name
    // and not from the content.
    EXPECT_EQ(file->GetMimeType(), "image/png");
    EXPECT_EQ(file->GetStream()->GetSize(), 7u);

}

// Packs the bytes as a single entry into a zip archive in memory. Closing the zip stream writes
// the archive's directory at its end, so the size of the output may be read only after that.
std::string ZipWith(const wxString& name, const std::string& bytes)
{
    wxMemoryOutputStream out;
    {
        wxZipOutputStream zip(out);
        zip.PutNextEntry(name);
        zip.Write(bytes.data(), bytes.size());
        zip.Close();
    }
    std::string archive(out.GetSize(), '\0');
    out.CopyTo(archive.data(), archive.size());
    return archive;
}

// Reads until a call delivers nothing, because one Read may return less than the buffer holds. A
// text of 5000 bytes comes as 19 full blocks of 256 and a last one of 136.
std::string ReadAll(wxInputStream& in)
{
    std::string bytes;
    char buffer[256];
    while (in.Read(buffer, sizeof buffer).LastRead() > 0)
        bytes.append(buffer, in.LastRead());
    return bytes;
}

// The archive handler keeps the stream of the file it opened and deletes the file (a mail's
// <img src="dbfs:attachments/5/a.zip#zip:p.png">): the bytes must live as long as the stream.
TEST_F(DbfsFixture, ArchiveInsideAStoredAttachmentIsReadWhole)
{
    const std::string text(5000, 'p');
    const int id = AddAttachment("a.zip", ZipWith("inner/p.txt", text));
    // Both handlers are needed: the part before "#" is opened by the dbfs handler, and the archive
    // handler then finds the entry inside that stream. wxFileSystem owns them from here on, and
    // CleanUpHandlers deletes them so that later tests start without them.
    wxFileSystem::AddHandler(new wxArchiveFSHandler);
    wxFileSystem::AddHandler(new dbFSHandler);
    for (int round = 0; round < 2; ++round) // the second open comes from the handler's cache
    {
        std::unique_ptr<wxFSFile> file(
            fs.OpenFile(wxString::Format("dbfs:attachments/%d/a.zip#zip:inner/p.txt", id), wxFS_READ | wxFS_SEEKABLE));
        ASSERT_TRUE(file);
        ASSERT_TRUE(file->GetStream());
        EXPECT_EQ(ReadAll(*file->GetStream()), text);
    }
    wxFileSystem::CleanUpHandlers();
}

// A zero-byte part of a mail is a file with nothing in it, never a file without a stream
// (wxFileSystem reads the stream of what a handler gives it).
TEST_F(DbfsFixture, EmptyOrNullBlobGivesAnEmptyStream)
{
    wxFileSystem::AddHandler(new dbFSHandler);
    // These are SQL literals for a blob of zero length, no value at all, and an empty text. They
    // go into the statement as text, since binding could not express the three forms so directly.
    for (const char* data : {"X''", "NULL", "''"})
    {
        SCOPED_TRACE(data);
        Sql(db)->Update(wxString::Format("INSERT INTO attachments (filename, data) VALUES('empty.txt', %s);", data));
        const wxString location = wxString::Format("dbfs:attachments/%d/empty.txt", int(db->GetLastRowId()));
        // The temporary file object lives until the end of the full expression, so its stream
        // stays valid while ReadAll uses it.
        EXPECT_EQ(ReadAll(*Open(location)->GetStream()), "");
        for (int flags : {int(wxFS_READ), wxFS_READ | wxFS_SEEKABLE})
        {
            std::unique_ptr<wxFSFile> file(fs.OpenFile(location, flags));
            ASSERT_TRUE(file);
            ASSERT_TRUE(file->GetStream());
            EXPECT_EQ(ReadAll(*file->GetStream()), "");
        }
    }
    wxFileSystem::CleanUpHandlers();
}

TEST_F(DbfsFixture, OnlyKnownTablesAndPlainIdsAreOpened)
{
    const int id = AddAttachment("a.txt", "secret");
    // The locations below have the ids written out: 1 must be the existing row and 2 must be free.
    ASSERT_EQ(id, 1);
    // With a row 1 in contacts and in emails, a refusal below means that the table is not allowed,
    // and not merely that the row is missing.
    Sql(db)->Update("INSERT INTO contacts (firstname, picture) VALUES('x', X'01')");
    Sql(db)->Update("INSERT INTO emails (subject, content_text) VALUES('s', 'mail text')");
    for (const char* location : {
             "dbfs:attachments/12",                       // no name part
             "dbfs:attachments/x/a.txt",                  // no number
             "dbfs:attachments/2/a.txt",                  // no such row
             "dbfs:attachments/ 1/a.txt", "dbfs:attachments/-1/a.txt", "dbfs:attachments/+1/a.txt",
             "dbfs:attachments/1 OR 1=1/x", "dbfs:attachments/1;DROP TABLE emails/x",
             "dbfs:attachments/99999999999/x",            // out of range
             "dbfs:sqlite_master/1/x", "dbfs:emails/1/x", "dbfs:contacts/1/x", "dbfs:Attachments/1/x",
             "dbfs:(SELECT 1 AS data, 1 AS id)/1/x",
             "dbfs:(SELECT group_concat(content_text) AS data, 1 AS id FROM emails)/1/x.txt",
             "dbfs:attachments WHERE 1=1 --/1/x", "dbfs:/1/x", "dbfs:", "dbfs:attachments"})
        EXPECT_FALSE(Open(location)) << location;
    // The mail is still there, so the DROP TABLE in one of the locations was never run.
    EXPECT_TRUE(Sql(db)->QueryInt("SELECT count(*) FROM emails", 0) == 1);

    // Through the file system as the views use it, with the anchor and name ignored.
    wxFileSystem::AddHandler(new dbFSHandler);
    std::unique_ptr<wxFSFile> viaFs(fs.OpenFile("dbfs:attachments/1/a.txt#top"));
    ASSERT_TRUE(viaFs);
    // Six bytes are the length of "secret": the "#top" anchor did not get in the way of finding
    // the row.
    EXPECT_EQ(viaFs->GetStream()->GetSize(), 6u);
    EXPECT_FALSE(std::unique_ptr<wxFSFile>(fs.OpenFile("dbfs:sqlite_master/1/x")));
    wxFileSystem::CleanUpHandlers();
}

TEST(Dbfs, ClosedOrMissingDatabaseOpensNothing)
{
    // The handler reaches the database through this global pointer, so it has to cope with null,
    // as when a view asks for a picture while no database is open.
    gDB = nullptr;
    dbFSHandler handler;
    wxFileSystem fs;
    EXPECT_EQ(handler.OpenFile(fs, "dbfs:attachments/1/a.txt"), nullptr);
    EXPECT_EQ(handler.FindFirst("dbfs:attachments/*"), "");
    EXPECT_EQ(handler.FindNext(), "");
}

} // namespace
