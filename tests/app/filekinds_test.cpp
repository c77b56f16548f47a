/*
 * Checks how files are sorted into kinds, which of them count as programs, and what is done with
 * them on that basis: attachments are opened or refused, and old letters and sample pictures are
 * moved without replacing anything. The tests build real files in temporary folders, because the
 * answer can depend on what is on the disk as well as on the name. The attachment test puts a
 * launch recorder and a notice handler in place of the real ones; both are process-wide and are
 * taken out again at its end.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include "app/filekinds.h"
#include "app/fileutils.h"
#include "app/notice.h"
#include "platform/process.h"
#include "support/testutil.h"

namespace {

// Returns void because the ASSERT macros need that. A failure here ends this helper but not the
// calling test.
void WriteText(const wxString& path, const wxString& text)
{
    wxFFile file(path, "wb");
    ASSERT_TRUE(file.IsOpened()) << path;
    ASSERT_TRUE(file.Write(text, wxConvUTF8));
}

wxString ReadText(const wxString& path)
{
    wxString text;
    wxFFile(path, "rb").ReadAll(&text, wxConvUTF8);
    return text;
}

// The opening of a wxRichText document, without its closing tag. The tests append plain text to
// it, so a letter has to be recognized by its beginning, not by parsing the whole file.
const wxString kLetter = "<?xml version=\"1.0\"?>\n<richtext version=\"1.0.0.0\" xmlns=\"http://www.wxwidgets.org\">";

} // namespace

TEST(ClassifyFile, Cases)
{
    testutil::TempDir dir;
    // Two folders with misleading names: x.jpg must be a folder and not a picture, and the dot in
    // my.docs must not be taken for the extension of the README below it. By name alone x.jpg
    // would be a picture, which is why folders are left out of the second check.
    ASSERT_TRUE(wxMkdir(dir.File("x.jpg")));
    ASSERT_TRUE(wxMkdir(dir.File("my.docs")));
    const wxArrayString pictures = wxSplit("jpg,jpeg,png", ',');
    const wxArrayString videos = wxSplit("mp4,mkv", ',');
    const wxArrayString audio = wxSplit("mp3,ogg", ',');
    struct Case
    {
        wxString path;
        FileKind kind;
    };
    const Case cases[] = {
        {"a.JPG", FILEKIND_PICTURE},
        {"a.MP4", FILEKIND_VIDEO},
        {"song.Ogg", FILEKIND_AUDIO},
        {"a.EXE", FILEKIND_PROGRAM},
        {"notes.txt", FILEKIND_TEXT},
        {"page.HTM", FILEKIND_HTML},
        {"a.pdf", FILEKIND_PDF},
        {"a.xml", FILEKIND_OTHER},
        {dir.File("x.jpg"), FILEKIND_FOLDER},
        {"name.", FILEKIND_OTHER},
        {dir.File("my.docs/README"), FILEKIND_OTHER},
        {"pdf", FILEKIND_OTHER},
        {dir.File("pdf"), FILEKIND_OTHER},
        {"", FILEKIND_OTHER},
        {".jpg", FILEKIND_OTHER},
        {"a.b.Png", FILEKIND_PICTURE},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ClassifyFile(c.path, pictures, videos, audio), c.kind) << c.path;
        // The name alone (no look at the disk) agrees for every file.
        if (c.kind != FILEKIND_FOLDER)
        {
            EXPECT_EQ(ClassifyFileName(GetFileNameOfPath(c.path), pictures, videos, audio), c.kind) << c.path;
        }
    }
}

TEST(IsProgramFile, Cases)
{
    testutil::TempDir dir;
    WriteText(dir.File("script"), "#!/bin/sh\necho hi\n");
    // The literal is in two pieces because E is a hex digit: written together, \x7fE would be read
    // as one escape.
    WriteText(dir.File("tool"), "\x7f" "ELF");
    ASSERT_EQ(chmod(dir.File("tool").fn_str(), 0755), 0);
    WriteText(dir.File("photo.jpg"), "jpeg");
    WriteText(dir.File("letter.pdf"), "%PDF");
    struct Case
    {
        wxString path;
        bool program;
    };
    // The first four files do not exist, so their extensions decide, in any case. "script" and
    // "tool" have no extension and are judged by what is on the disk.
    const Case cases[] = {
        {"setup.EXE", true},          {"start.desktop", true},      {"run.sh", true},
        {"Tool.AppImage", true},      {dir.File("script"), true},   {dir.File("tool"), true},
        {dir.File("photo.jpg"), false}, {dir.File("letter.pdf"), false}, {"missing.txt", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsProgramFile(c.path), c.program) << c.path;
}

TEST(OpenAttachmentFile, ProgramsAreRefusedDataOpensWithTheDefaultProgram)
{
    testutil::TempDir dir;
    WriteText(dir.File("invoice.desktop"), "[Desktop Entry]\nExec=rm -rf ~\n");
    WriteText(dir.File("invoice.pdf"), "%PDF");
    std::vector<std::pair<std::vector<wxString>, bool>> launches;
    platform::SetLaunchRecorder([&](const std::vector<wxString>& argv, bool viaDefault) {
        launches.emplace_back(argv, viaDefault);
        return 1L;
    });
    int notices = 0;
    // Counts the notice and answers OK at once, so no message box waits for a user.
    SetNoticeHandler([&](const wxString&, const wxString&, long, wxWindow*) { return ++notices, wxOK; });

    // A desktop entry can start any command, so it is refused with one notice and nothing is
    // launched. The PDF after it must leave the notice count at 1.
    EXPECT_FALSE(OpenAttachmentFile(dir.File("invoice.desktop")));
    EXPECT_EQ(notices, 1);
    EXPECT_TRUE(launches.empty());

    EXPECT_TRUE(OpenAttachmentFile(dir.File("invoice.pdf")));
    EXPECT_EQ(notices, 1);
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_TRUE(launches[0].second);
    EXPECT_EQ(launches[0].first, std::vector<wxString>{dir.File("invoice.pdf")});

    // Both handlers refer to locals of this test and must be gone before those are.
    SetNoticeHandler({});
    platform::SetLaunchRecorder({});
}

TEST(MoveOldLetters, MovesLettersOnlyAndNeverReplaces)
{
    testutil::TempDir docs;
    testutil::TempDir letters;
    WriteText(docs.File("Mum.xml"), kLetter + "old");
    WriteText(docs.File("Bank.xml"), kLetter);
    WriteText(docs.File("data.xml"), "<?xml version=\"1.0\"?><settings/>");
    WriteText(letters.File("Mum.xml"), kLetter + "current");

    // Mum and Bank are moved; data.xml has another root element and is not counted. Mum.xml is
    // already taken in the target, so the old one arrives as "Mum (2).xml".
    EXPECT_EQ(MoveOldLetters(docs.Path(), letters.Path()), 2);

    EXPECT_EQ(ReadText(letters.File("Mum.xml")), kLetter + "current");
    EXPECT_EQ(ReadText(letters.File("Mum (2).xml")), kLetter + "old");
    EXPECT_TRUE(wxFileExists(letters.File("Bank.xml")));
    EXPECT_FALSE(wxFileExists(docs.File("Mum.xml")));
    EXPECT_TRUE(wxFileExists(docs.File("data.xml"))); // not a letter: stays
    EXPECT_FALSE(wxFileExists(letters.File("data.xml")));
}

TEST(MoveSampleImages, MovesMatchingVisibleFilesIntoANewFolder)
{
    testutil::TempDir source;
    testutil::TempDir pictures;
    // The closing slash is needed: file names are appended directly to this string below.
    const wxString target = pictures.File("Samples/");
    WriteText(source.File("lake.jpg"), "new");
    WriteText(source.File(".hidden.jpg"), "h");
    WriteText(source.File("readme.txt"), "t");
    ASSERT_TRUE(wxMkdir(source.File("sub")));
    WriteText(source.File("sub/deep.jpg"), "d");
    ASSERT_TRUE(wxMkdir(target));
    WriteText(target + "lake.jpg", "mine");
    WriteText(target + "lake (2).jpg", "mine too");

    // Of the source files only lake.jpg is moved: the hidden file, the text file and the one in
    // the subfolder stay. lake.jpg and "lake (2).jpg" are taken in the target, so it becomes "lake
    // (3).jpg".
    EXPECT_EQ(MoveSampleImages("*.jpg", source.Path(), target), 1);

    EXPECT_EQ(ReadText(target + "lake.jpg"), "mine");
    EXPECT_EQ(ReadText(target + "lake (2).jpg"), "mine too");
    EXPECT_EQ(ReadText(target + "lake (3).jpg"), "new");
    EXPECT_TRUE(wxFileExists(source.File(".hidden.jpg")));
    EXPECT_TRUE(wxFileExists(source.File("readme.txt")));
    EXPECT_TRUE(wxFileExists(source.File("sub/deep.jpg")));
}
