// Importing from a connected drive, in a running program on a temporary home and database,
// with a temporary folder as the drive. The name question, the progress window and the message
// boxes are answered by the test.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <wx/checkbox.h>
#include <wx/config.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

#include "app/app.h"
#include "app/configwriter.h"
#include "app/drivemonitor.h"
#include "app/notice.h"
#include "app/progressview.h"
#include "app/texts.h"
#include "data/db.h"
#include "data/private/statements.h"
#include "media/filectrl.h"
#include "media/fileimport.h"
#include "media/player/mediapanel.h"
#include "support/importfakes.h"
#include "support/runningapp.h"
#include "support/testutil.h"
#include "ui/bitmapbutton.h"

namespace fs = std::filesystem;

namespace {

testutil::RunningApp* gImportApp = nullptr;

fs::path P(const wxString& path)
{
    return fs::path(std::string(path.utf8_str()));
}

// Every file below folder (hidden ones and unfinished copies included), relative, sorted.
std::vector<std::string> FilesBelow(const wxString& folder)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(P(folder), ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (!it->is_directory())
            files.push_back(fs::relative(it->path(), P(folder)).string());
    std::sort(files.begin(), files.end());
    return files;
}

using Files = std::vector<std::string>;

struct FileImportTest : ::testing::Test
{
    static void SetUpTestSuite()
    {
        // GIO's volume monitor watches the mount table of the namespace the process is in when
        // the monitor starts, so the process takes its own before the program starts.
        if (geteuid() == 0)
            testutil::UsePrivateMounts();
        gImportApp = new testutil::RunningApp("");
    }
    static void TearDownTestSuite()
    {
        delete gImportApp;
        gImportApp = nullptr;
    }

    testutil::TempDir drive;
    testutil::ProgressLog progress;
    testutil::NameAnswers names;
    std::vector<wxString> notices;
    int cancelAnswer = wxYES;
    NoticeHandler oldNotices;
    ProgressViewFactory oldProgress;
    mode_t oldUmask = 0;

    void SetUp() override
    {
        ASSERT_TRUE(gImportApp->started);
        oldUmask = umask(022);
        FileImportDialog::s_progressStepMs = 200;
        oldNotices = SetNoticeHandler([this](const wxString& message, const wxString&, long, wxWindow*) {
            notices.push_back(message);
            return message == TextOf("FILE_IMPORT_CANCEL") ? cancelAnswer : static_cast<int>(wxOK);
        });
        oldProgress = SetProgressViewFactory([this](const wxString&, const wxString&, int, wxWindow*, int) {
            return std::make_unique<testutil::FakeProgress>(progress);
        });
        Reset();
    }
    // Empty media folders, no known files, no stored choices of the dialog.
    void Reset()
    {
        for (const wxString& folder : MediaFolders())
        {
            fs::remove_all(P(folder));
            fs::create_directories(P(folder));
        }
        Sql(gDB)->Update("DELETE FROM known_files;");
        Config()->DeleteGroup("/file_import");
    }
    void TearDown() override
    {
        SetNoticeHandler(oldNotices);
        SetProgressViewFactory(oldProgress);
        FileImportDialog::s_progressStepMs = 200;
        umask(oldUmask);
    }

    static wxConfigBase* Config() { return gConfigWriters->GetConfig(); }
    static std::vector<wxString> MediaFolders()
    {
        const lumoraApp& app = wxGetApp();
        return {app.m_picturesDir, app.m_musicDir, app.m_videosDir, app.m_otherDir};
    }
    static wxString Pictures() { return wxGetApp().m_picturesDir; }
    static int KnownRows() { return Sql(gDB)->QueryInt("SELECT COUNT(*) FROM known_files;", -1); }

    wxString Drive(const wxString& rel = wxString()) const { return drive.File(rel); }
    void Put(const wxString& rel, const std::string& bytes) { ASSERT_TRUE(testutil::WriteFile(Drive(rel), bytes)); }

    // Shows the dialog on the drive, presses the kinds of mask and Continue, and answers the
    // name question with name (nullopt: Cancel). The dialog's result.
    int Import(int mask, std::optional<wxString> name, bool skipKnown = true)
    {
        names.answers.push_front(name);
        FileImportDialog dialog(nullptr, "Import", drive.Path());
        wxTheApp->CallAfter([&dialog, mask, skipKnown] { testutil::ChooseKindsAndContinue(dialog, mask, skipKnown); });
        return dialog.ShowModal();
    }
};

} // namespace

TEST_F(FileImportTest, StartsFromTheStoredKindsAndContinueNeedsOne)
{
    struct Case
    {
        long stored;
        int shown;
    } cases[] = {{0, 0}, {IMPORT_PICTURES | IMPORT_MOVIES, IMPORT_PICTURES | IMPORT_MOVIES}, {IMPORT_ALL, IMPORT_ALL}};
    for (const Case& c : cases)
    {
        Config()->Write("/file_import/mask", c.stored);
        FileImportDialog dialog(nullptr, "Import", drive.Path());
        EXPECT_EQ(dialog.GetMaskFromToggles(), c.shown) << c.stored;
        EXPECT_EQ(dialog.GetContinueButton()->IsEnabled(), c.shown != 0) << c.stored;
        EXPECT_TRUE(dialog.GetSkipKnownBox()->GetValue()) << "ticked at every start";
        if (c.shown == 0)
        {
            auto* music = dynamic_cast<bitmapToggleButton*>(dialog.FindWindow(ID_IMPORT_MUSIC));
            ASSERT_NE(music, nullptr);
            music->Press();
            EXPECT_TRUE(dialog.GetContinueButton()->IsEnabled());
            music->Press();
            EXPECT_FALSE(dialog.GetContinueButton()->IsEnabled());
        }
    }
}

TEST_F(FileImportTest, CancelAndTheCloseBoxEndWithCancel)
{
    {
        FileImportDialog dialog(nullptr, "Import", drive.Path());
        wxTheApp->CallAfter([&dialog] {
            wxCommandEvent press(wxEVT_BUTTON, wxID_CANCEL);
            dialog.ProcessWindowEvent(press);
        });
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    }
    {
        FileImportDialog dialog(nullptr, "Import", drive.Path());
        wxTheApp->CallAfter([&dialog] { dialog.Close(); });
        EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    }
    EXPECT_TRUE(names.offered.empty());
}

TEST_F(FileImportTest, AllKindsGoToTheirFoldersWithPlainModes)
{
    Put("DCIM/a.JPG", "picture");
    Put("music/b.mp3", "song");
    Put("c.mp4", "film");
    Put("docs/d.pdf", "document");
    Put("e.xyz", "unknown");
    Put("jpg", "a name that is an extension");
    Put("photo", "no extension");
    Put(".hidden/f.png", "hidden picture");
    chmod(Drive("DCIM/a.JPG").utf8_str(), 0777); // as on a FAT stick

    EXPECT_EQ(Import(IMPORT_ALL, wxString("")), wxID_OK);
    const lumoraApp& app = wxGetApp();
    EXPECT_EQ(FilesBelow(app.m_picturesDir), (Files{"a.JPG", "f.png"}));
    EXPECT_EQ(FilesBelow(app.m_musicDir), (Files{"b.mp3"}));
    EXPECT_EQ(FilesBelow(app.m_videosDir), (Files{"c.mp4"}));
    // Taken for its name, filed by its kind, which a name without a dot does not have.
    EXPECT_EQ(FilesBelow(app.m_otherDir), (Files{"d.pdf", "jpg"}));
    EXPECT_EQ(testutil::ReadFile(app.m_picturesDir + "a.JPG"), "picture");
    struct stat st{};
    ASSERT_EQ(stat((app.m_picturesDir + "a.JPG").utf8_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(KnownRows(), 6);
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.back(), testutil::ImportSummary(6, 0, 6));
}

TEST_F(FileImportTest, KnownFilesAreSkippedAndOnlyNewOnesCopied)
{
    FileImportDialog::s_progressStepMs = -1; // every file is a progress step
    Put("DCIM/1.jpg", "one");
    Put("DCIM/2.jpg", "two");
    Put("song.mp3", "not asked for");
    ASSERT_EQ(Import(IMPORT_PICTURES, wxString("Trip")), wxID_OK);
    EXPECT_EQ(FilesBelow(Pictures()), (Files{"Trip/1.jpg", "Trip/2.jpg"}));
    EXPECT_EQ(notices.back(), testutil::ImportSummary(2, 0, 2));
    // The search shows the found count; the copies show "i of n".
    ASSERT_FALSE(progress.pulses.empty());
    EXPECT_EQ(progress.pulses.back(), wxString::Format(TextOf("FILE_IMPORT_PASS1"), 2));
    EXPECT_EQ(progress.ranges, (std::vector<int>{2}));
    std::vector<std::pair<int, wxString>> perFile;
    for (const auto& u : progress.updates)
        if (u.first > 0 && (perFile.empty() || perFile.back().first != u.first))
            perFile.push_back(u);
    EXPECT_EQ(perFile, (std::vector<std::pair<int, wxString>>{
                           {1, wxString::Format(TextOf("FILE_IMPORT_PASS2"), 1, 2)},
                           {2, wxString::Format(TextOf("FILE_IMPORT_PASS2"), 2, 2)}}));

    ASSERT_EQ(Import(IMPORT_PICTURES, wxString("Trip")), wxID_OK);
    EXPECT_EQ(notices.back(), testutil::ImportSummary(2, 2, 0));
    EXPECT_EQ(FilesBelow(Pictures()), (Files{"Trip/1.jpg", "Trip/2.jpg"}));

    Put("DCIM/3.jpg", "three");
    ASSERT_EQ(Import(IMPORT_PICTURES, wxString("Trip")), wxID_OK);
    EXPECT_EQ(notices.back(), testutil::ImportSummary(3, 2, 1));
    EXPECT_EQ(FilesBelow(Pictures()), (Files{"Trip/1.jpg", "Trip/2.jpg", "Trip/3.jpg"}));
    EXPECT_EQ(KnownRows(), 3);
}

TEST_F(FileImportTest, EqualNamesNeverReplaceAFile)
{
    Put("DCIM/100/IMG_0001.JPG", "first card picture");
    Put("DCIM/101/IMG_0001.JPG", "second card picture");
    ASSERT_TRUE(testutil::WriteFile(Pictures() + "IMG_0001.JPG", "the user's own picture"));
    ASSERT_EQ(Import(IMPORT_PICTURES, wxString("")), wxID_OK);
    const Files three{"IMG_0001 (2).JPG", "IMG_0001 (3).JPG", "IMG_0001.JPG"};
    ASSERT_EQ(FilesBelow(Pictures()), three);
    EXPECT_EQ(testutil::ReadFile(Pictures() + "IMG_0001.JPG"), "the user's own picture");
    std::multiset<std::string> copies{testutil::ReadFile(Pictures() + "IMG_0001 (2).JPG"),
                                      testutil::ReadFile(Pictures() + "IMG_0001 (3).JPG")};
    EXPECT_EQ(copies, (std::multiset<std::string>{"first card picture", "second card picture"}));
    EXPECT_EQ(notices.back(), testutil::ImportSummary(2, 0, 2));

    // Again without skipping known files: the same bytes are there already, so nothing is added.
    ASSERT_EQ(Import(IMPORT_PICTURES, wxString(""), false), wxID_OK);
    EXPECT_EQ(FilesBelow(Pictures()), three);
    EXPECT_EQ(notices.back(), testutil::ImportSummary(2, 2, 0));
}

TEST_F(FileImportTest, TheNameBecomesAFolderOfEachKind)
{
    Put("a.jpg", "a");
    struct Case
    {
        std::vector<std::optional<wxString>> answers; // to the name question, in order
        const char* folder;                            // below the pictures folder
        size_t questions;
    } cases[] = {
        {{wxString("Summer 2014")}, "Summer 2014/", 1},
        {{wxString("")}, "", 1},
        {{wxString("a/b")}, "a b/", 1},
        {{wxString(".."), wxString("."), wxString("ok")}, "ok/", 3},
    };
    for (const Case& c : cases)
    {
        Reset();
        notices.clear();
        names.offered.clear();
        names.answers.assign(c.answers.begin() + 1, c.answers.end());
        ASSERT_EQ(Import(IMPORT_PICTURES, c.answers.front()), wxID_OK);
        EXPECT_EQ(FilesBelow(Pictures()), (Files{std::string(c.folder) + "a.jpg"})) << c.folder;
        EXPECT_EQ(names.offered.size(), c.questions) << c.folder;
        EXPECT_EQ(notices.size(), c.questions) << "one notice per refused name, then the summary";
    }
}

TEST_F(FileImportTest, TheTargetFoldersAreReportedAfterContinue)
{
    Put("a.jpg", "a");
    FileImportDialog dialog(nullptr, "Import", drive.Path());
    names.answers.push_back(wxString("Zoo"));
    wxTheApp->CallAfter([&dialog] { testutil::ChooseKindsAndContinue(dialog, IMPORT_ALL, true); });
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    const lumoraApp& app = wxGetApp();
    EXPECT_EQ(dialog.GetCategoryMask(), IMPORT_ALL);
    EXPECT_EQ(dialog.GetPictureFolder(), app.m_picturesDir + "Zoo/");
    EXPECT_EQ(dialog.GetMusicFolder(), app.m_musicDir + "Zoo/");
    EXPECT_EQ(dialog.GetMovieFolder(), app.m_videosDir + "Zoo/");
}

TEST_F(FileImportTest, ACancelledNameOrAMissingDriveImportsNothingButEndsWithContinue)
{
    Put("a.jpg", "a");
    EXPECT_EQ(Import(IMPORT_PICTURES, std::nullopt), wxID_OK);
    EXPECT_TRUE(notices.empty()) << "no summary after a cancelled name";
    EXPECT_TRUE(FilesBelow(Pictures()).empty());

    testutil::TempDir other;
    const wxString gone = other.File("gone");
    FileImportDialog dialog(nullptr, "Import", gone);
    names.answers.push_back(wxString("x"));
    wxTheApp->CallAfter([&dialog] { testutil::ChooseKindsAndContinue(dialog, IMPORT_PICTURES, true); });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(notices, (std::vector<wxString>{wxString::Format(TextOf("FILE_IMPORT_DRIVE_ERROR"), gone)}));
}

TEST_F(FileImportTest, KeptFolderStructureFollowsEachFilesKind)
{
    Config()->Write("/file_import/keep_folder_structure", 1L);
    Put("DCIM/100/a.jpg", "picture");
    Put("DCIM/100/b.pdf", "document");
    Put("top.jpg", "top");
    ASSERT_EQ(Import(IMPORT_ALL, wxString("Card")), wxID_OK);
    EXPECT_EQ(FilesBelow(Pictures()), (Files{"Card/DCIM/100/a.jpg", "Card/top.jpg"}));
    EXPECT_EQ(FilesBelow(wxGetApp().m_otherDir), (Files{"Card/DCIM/100/b.pdf"}));
    EXPECT_EQ(Config()->ReadLong("/file_import/keep_folder_structure", 0), 1) << "kept as it was";
}

TEST_F(FileImportTest, TheNewestTenNamesAreOfferedAgain)
{
    Config()->Write("/file_import_dir_00", "old place");
    Put("a.jpg", "a");
    for (int i = 1; i <= 11; ++i)
        ASSERT_EQ(Import(IMPORT_PICTURES, wxString::Format("Trip %d", i)), wxID_OK);
    // Chosen again: it moves to the front, not twice in the list.
    ASSERT_EQ(Import(IMPORT_PICTURES, wxString("Trip 5")), wxID_OK);
    EXPECT_FALSE(Config()->HasEntry("/file_import_dir_00")) << "the old keys are dropped";
    EXPECT_EQ(Config()->ReadLong("/file_import/mask", 0), IMPORT_PICTURES);

    FileImportDialog dialog(nullptr, "Import", drive.Path());
    std::vector<wxString> expected{"Trip 5", "Trip 11", "Trip 10", "Trip 9", "Trip 8",
                                   "Trip 7", "Trip 6",  "Trip 4",  "Trip 3", "Trip 2"};
    EXPECT_EQ(std::vector<wxString>(dialog.GetRecentNames().begin(), dialog.GetRecentNames().end()), expected);
    EXPECT_EQ(names.offered.back().front(), "Trip 11") << "the newest is offered first";
    EXPECT_EQ(dialog.GetMaskFromToggles(), IMPORT_PICTURES);
}

TEST_F(FileImportTest, CancelWhileSearching)
{
    FileImportDialog::s_progressStepMs = -1;
    for (const char* f : {"a/1.jpg", "b/2.jpg", "c/3.jpg", "d/4.jpg"})
        Put(f, f);
    // No goes on searching; Yes stops, copies nothing and still shows what was found.
    progress.cancelAt = [this](int value) { return value == -1 && progress.pulses.size() == 1; };
    cancelAnswer = wxNO;
    ASSERT_EQ(Import(IMPORT_PICTURES, wxString("")), wxID_OK);
    EXPECT_EQ(progress.resumes, 1);
    EXPECT_EQ(notices.back(), testutil::ImportSummary(4, 0, 4));

    Reset();
    notices.clear();
    progress = testutil::ProgressLog();
    progress.cancelAt = [this](int value) { return value == -1 && progress.pulses.size() == 3; };
    cancelAnswer = wxYES;
    ASSERT_EQ(Import(IMPORT_PICTURES, wxString("")), wxID_OK);
    EXPECT_TRUE(progress.updates.empty()) << "no copying after Yes";
    EXPECT_TRUE(FilesBelow(Pictures()).empty());
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0], TextOf("FILE_IMPORT_CANCEL"));
    const int foundBeforeStop = static_cast<int>(progress.pulses.size()) >= 3
                                    ? wxAtoi(progress.pulses[2].AfterLast(' '))
                                    : -1;
    EXPECT_EQ(notices[1], testutil::ImportSummary(foundBeforeStop, 0, 0));
    EXPECT_LT(foundBeforeStop, 4);
}

TEST_F(FileImportTest, NothingOnTheDriveLeadsOutsideOrBlocks)
{
    testutil::TempDir outside;
    ASSERT_TRUE(testutil::WriteFile(outside.File("secret.jpg"), "not on the drive"));
    Put("real.jpg", "on the drive");
    ASSERT_EQ(symlink("/", Drive("root").utf8_str()), 0);
    ASSERT_EQ(symlink(outside.Path().utf8_str(), Drive("elsewhere").utf8_str()), 0);
    ASSERT_EQ(symlink(outside.File("secret.jpg").utf8_str(), Drive("linked.jpg").utf8_str()), 0);
    ASSERT_EQ(symlink("..", Drive("loop").utf8_str()), 0);
    ASSERT_EQ(mkfifo(Drive("x.jpg").utf8_str(), 0644), 0);
    ASSERT_EQ(Import(IMPORT_ALL, wxString("")), wxID_OK);
    EXPECT_EQ(FilesBelow(Pictures()), (Files{"real.jpg"}));
    EXPECT_TRUE(FilesBelow(wxGetApp().m_otherDir).empty());
    EXPECT_EQ(notices.back(), testutil::ImportSummary(1, 0, 1));
}

TEST_F(FileImportTest, CancelDuringALargeFilmLeavesNothingBehind)
{
    FileImportDialog::s_progressStepMs = -1;
    // 2 GB that take no room on the disk.
    {
        std::ofstream(P(Drive("film.mp4")));
        fs::resize_file(P(Drive("film.mp4")), 2ull << 30);
    }
    const wxString movies = wxGetApp().m_videosDir;
    std::vector<std::string> partAtQuestion;
    uintmax_t partSize = 0;
    progress.cancelAt = [&](int value) {
        if (value != 0)
            return false;
        partAtQuestion = FilesBelow(movies);
        for (const auto& f : partAtQuestion)
            partSize = fs::file_size(P(movies) / f);
        return true;
    };
    ASSERT_EQ(Import(IMPORT_MOVIES, wxString("")), wxID_OK);
    ASSERT_EQ(partAtQuestion.size(), 1u) << "asked while the copy was under way";
    EXPECT_LT(partSize, 2ull << 30);
    EXPECT_TRUE(FilesBelow(movies).empty()) << "the unfinished copy is removed";
    EXPECT_EQ(KnownRows(), 0);
    EXPECT_EQ(notices.back(), testutil::ImportSummary(1, 0, 0));
    fs::remove(P(Drive("film.mp4")));
}

TEST_F(FileImportTest, AFullTargetCopiesFewerAndLeavesNoPieces)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system for the pictures needs root";
    testutil::SmallDisk small(Pictures(), 256 * 1024);
    if (!small.IsMounted())
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    for (int i = 1; i <= 4; ++i)
        Put(wxString::Format("DCIM/%d.jpg", i), std::string(100000, static_cast<char>('a' + i)));
    ASSERT_EQ(Import(IMPORT_PICTURES, wxString("")), wxID_OK);
    const Files copied = FilesBelow(Pictures());
    EXPECT_GE(copied.size(), 1u);
    EXPECT_LT(copied.size(), 4u);
    for (const auto& f : copied)
    {
        EXPECT_EQ(f.front() == '.', false) << "an unfinished copy stayed: " << f;
        EXPECT_EQ(fs::file_size(P(Pictures()) / f), 100000u) << f;
    }
    // The summary counts the copies that failed and names them as they are on the drive.
    const wxString summary = notices.back();
    const int failed = 4 - static_cast<int>(copied.size());
    EXPECT_TRUE(summary.StartsWith(testutil::ImportSummary(4, 0, static_cast<int>(copied.size())) + "\n\n" +
                                   wxString::Format(TextOf("FILE_IMPORT_FAILED"), failed)))
        << summary;
    for (int i = 1; i <= 4; ++i)
    {
        const std::string name = std::to_string(i) + ".jpg";
        const bool named = summary.Contains("\nDCIM/" + name);
        EXPECT_NE(named, std::find(copied.begin(), copied.end(), name) != copied.end()) << name;
    }
    EXPECT_EQ(KnownRows(), static_cast<int>(copied.size()));
}

TEST_F(FileImportTest, AnotherFileSystemMountedOnTheDriveIsNotSearched)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a file system inside the drive needs root";
    Put("own.jpg", "own");
    testutil::SmallDisk inner(Drive("inner"), 64 * 1024);
    if (!inner.IsMounted())
        GTEST_SKIP() << "tmpfs cannot be mounted here";
    Put("inner/foreign.jpg", "foreign");
    ASSERT_EQ(Import(IMPORT_PICTURES, wxString("")), wxID_OK);
    EXPECT_EQ(FilesBelow(Pictures()), (Files{"own.jpg"}));
}

namespace {

wxString SystemTool(const char* name)
{
    for (const char* dir : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"})
        if (access((std::string(dir) + name).c_str(), X_OK) == 0)
            return wxString(dir) + name;
    return wxString();
}

// A memory card: an ext2 image of a folder, loop-mounted read-only at /media/<name> as the
// desktop mounts one, seen by this process only (needs root). A tmpfs over /media keeps even
// the mount point off the machine. Unmounted, with the image removed, when the object goes.
class CardMount
{
public:
    CardMount(const wxString& content, const wxString& name) : m_root("/media/" + name)
    {
        const wxString mke2fs = SystemTool("mke2fs"), mountTool = SystemTool("mount");
        m_mount = mountTool;
        if (mke2fs.empty() || mountTool.empty())
        {
            m_error = "mke2fs or mount is not installed";
            return;
        }
        if (!testutil::UsePrivateMounts())
        {
            m_error = "no mount namespace of its own for this process";
            return;
        }
        std::error_code ec;
        {
            std::ofstream(P(Image()));
        }
        fs::resize_file(P(Image()), 4u << 20, ec);
        if (ec || Run(mke2fs, {"-q", "-t", "ext2", "-d", std::string(content.utf8_str()), Image()}) != 0)
        {
            m_error = "mke2fs cannot make the image";
            return;
        }
        fs::create_directories("/media", ec);
        m_mediaCovered = mount("tmpfs", "/media", "tmpfs", 0, "size=64k,mode=0755") == 0;
        if (!m_mediaCovered || !fs::create_directory(P(m_root), ec))
            m_error = "no tmpfs over /media";
    }
    ~CardMount()
    {
        Unmount();
        if (m_mediaCovered)
            umount2("/media", MNT_DETACH);
    }
    CardMount(const CardMount&) = delete;
    CardMount& operator=(const CardMount&) = delete;

    // Plugs the card in; false with the reason in Error().
    bool Mount()
    {
        if (m_error.empty() && Run(m_mount, {"-o", "loop,ro", Image(), std::string(m_root.utf8_str())}) != 0)
            m_error = "mount -o loop fails here: " + testutil::ReadFile(m_dir.File("stderr"));
        m_mounted = m_error.empty();
        return m_mounted;
    }
    // Takes it out; the loop device goes with the mount.
    void Unmount()
    {
        if (m_mounted && umount2(m_root.utf8_str(), 0) != 0)
            umount2(m_root.utf8_str(), MNT_DETACH);
        m_mounted = false;
    }
    const wxString& Root() const { return m_root; }
    const std::string& Error() const { return m_error; }

private:
    std::string Image() const { return std::string(m_dir.File("card.img").utf8_str()); }
    // The tool's exit code; it runs on this thread, so in this process's mount namespace.
    int Run(const wxString& tool, const std::vector<std::string>& args)
    {
        return testutil::WaitExit(testutil::SpawnProgram(tool, args, m_dir.File("stderr")), 60000);
    }

    testutil::TempDir m_dir;
    wxString m_root, m_mount;
    std::string m_error;
    bool m_mediaCovered = false;
    bool m_mounted = false;
};

// Runs the toolkit's main loop, as the program does, until pred() holds or the time has
// passed. GIO learns of a mount through an error condition on the mount table that is reported
// once; a loop that first asks whether anything is pending and then dispatches (as
// RunEventsUntil and wxYield do) can take that report in the question and dispatch the watch
// without it, and GIO's own monitor never notices the mount. The program's main loop is this.
bool RunMainLoopUntil(const std::function<bool()>& pred, int timeoutMs)
{
    if (pred())
        return true;
    const wxLongLong end = wxGetLocalTimeMillis() + timeoutMs;
    bool held = false;
    wxEventLoop loop;
    wxTimer timer;
    timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        // Only our own loop is ended here, never a dialog's running inside it.
        if (wxEventLoopBase::GetActive() != &loop)
            return;
        held = pred();
        if (held || wxGetLocalTimeMillis() > end)
            loop.Exit();
    });
    timer.Start(20);
    loop.Run();
    return held;
}

// Answers each import dialog the program opens with the kinds of mask and Continue, and notes
// the volumes offered and how many dialogs have closed.
class ImportDialogAnswers : public wxModalDialogHook
{
public:
    explicit ImportDialogAnswers(int mask) : m_mask(mask) { Register(); }
    std::vector<wxString> offered;
    int closed = 0;

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* import = dynamic_cast<FileImportDialog*>(dialog))
        {
            offered.push_back(import->GetMountPath());
            wxTheApp->CallAfter([import, mask = m_mask] { testutil::ChooseKindsAndContinue(*import, mask, true); });
        }
        return wxID_NONE;
    }
    void Exit(wxDialog* dialog) override
    {
        if (dynamic_cast<FileImportDialog*>(dialog))
            ++closed;
    }

private:
    int m_mask;
};

} // namespace

TEST_F(FileImportTest, ACardMountedUnderMediaIsOfferedOnceAndImported)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "loop-mounting a card image needs root";
    testutil::TempDir content;
    ASSERT_TRUE(testutil::WriteFile(content.File("DCIM/100CAM/IMG_0001.JPG"), "first picture"));
    ASSERT_TRUE(testutil::WriteFile(content.File("DCIM/100CAM/IMG_0002.JPG"), "second picture"));
    ASSERT_TRUE(testutil::WriteFile(content.File("notes.txt"), "not a picture"));
    CardMount card(content.Path(), wxString::Format("CARD%d", static_cast<int>(getpid())));
    ImportDialogAnswers answers(IMPORT_PICTURES);
    names.answers.push_back(wxString("Holiday"));
    if (!card.Mount())
        GTEST_SKIP() << "loop mounts are unavailable: " << card.Error();

    // GIO tells of the mount, the drive monitor finds it new and the program opens the dialog.
    ASSERT_TRUE(RunMainLoopUntil([&] { return answers.closed == 1; }, 60000))
        << "no import dialog for " << card.Root() << " (offered: " << answers.offered.size() << ")";
    const wxString target = Pictures() + "Holiday/";
    auto* media = dynamic_cast<mediaPanel*>(gImportApp->frame->GetPage(NAV_MEDIA));
    ASSERT_NE(media, nullptr);
    ASSERT_TRUE(testutil::RunEventsUntil([&] {
        return gImportApp->frame->GetCurrentTopic() == NAV_MEDIA && media->IsShown() &&
               media->GetTopic() == MEDIA_TOPIC_PICTURES && media->GetFileCtrl()->GetDirectory() == target;
    })) << "the Media screen does not show the imported pictures";
    EXPECT_EQ(FilesBelow(Pictures()), (Files{"Holiday/IMG_0001.JPG", "Holiday/IMG_0002.JPG"}));
    EXPECT_EQ(notices.back(), testutil::ImportSummary(2, 0, 2));
    // Offered once: nothing else is pending, and the card stays known.
    ASSERT_TRUE(testutil::RunEventsUntil([] { return !gDriveMonitor->IsWaiting(); }));
    EXPECT_EQ(answers.offered, (std::vector<wxString>{card.Root()}));

    // Taken out and put in again, this time while the program only yields (as it does under
    // a progress window, and as RunEventsUntil does): neither change may get lost there. Offered
    // again, and everything on it is known.
    card.Unmount();
    ASSERT_TRUE(testutil::RunEventsUntil(
        [&] {
            const auto& known = gDriveMonitor->GetKnown();
            return !gDriveMonitor->IsWaiting() && std::find(known.begin(), known.end(), card.Root()) == known.end();
        },
        20000))
        << "the card was never noticed as gone";
    names.answers.push_back(wxString("Holiday"));
    ASSERT_TRUE(card.Mount()) << card.Error();
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return answers.closed == 2; })) << "not offered again";
    EXPECT_EQ(answers.offered.back(), card.Root());
    EXPECT_EQ(notices.back(), testutil::ImportSummary(2, 2, 0));
    EXPECT_EQ(FilesBelow(Pictures()), (Files{"Holiday/IMG_0001.JPG", "Holiday/IMG_0002.JPG"}));
}
