// The Media screen in the running program: each topic shows exactly its parts, topic and
// folders come back from the configuration (bad values fall back), pictures from e-mails have
// no delete button, delete removes the file and its known-files row, and the pictures topic is
// photographed at 1280 x 800.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include <wx/filename.h>
#include <wx/sizer.h>

#include "app/app.h"
#include "app/fileutils.h"
#include "app/configwriter.h"
#include "app/notice.h"
#include "data/db.h"
#include "data/mailtables.h"
#include "data/mediatables.h"
#include "data/private/statements.h"
#include "media/filectrl.h"
#include "media/imagepanel.h"
#include "media/player/mediapanel.h"
#include "shell/navigation.h"
#include "support/buttonpress.h"
#include "support/fakemainwindow.h"
#include "support/runningapp.h"
#include "support/testutil.h"
#include "ui/bitmapbutton.h"
#include "ui/thumbnailcache.h"
#include "ui/toolbar.h"
#include "ui/volumecontrol.h"

namespace fs = std::filesystem;

namespace {

// One program serves the whole suite: SetUpTestSuite starts it, TearDownTestSuite ends it, and
// each test works on that program's configuration, database and media folders. What a test leaves
// in them is there for the next one.
testutil::RunningApp* gMediaApp = nullptr;

// Paints a red gradient across and a green one down, over a flat blue, and saves it as a JPEG. The
// seed shifts red and sets blue, so pictures differ: seed 3 gives blue 270 % 256 = 14. The result
// is false when the folder or the file can't be made.
bool WritePicture(const wxString& path, int w, int h, int seed)
{
    wxImage image(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.SetRGB(x, y, static_cast<unsigned char>((x * 255 / w + seed * 60) % 256),
                         static_cast<unsigned char>(y * 255 / h), static_cast<unsigned char>((seed * 90) % 256));
    // Mkdir with wxPATH_MKDIR_FULL makes missing parents and also succeeds on a folder that
    // already exists, so several pictures can go into the same one. SaveFile needs the JPEG
    // handler registered in SetUpTestSuite.
    return wxFileName::Mkdir(GetDirOfPath(path), 0700, wxPATH_MKDIR_FULL) && image.SaveFile(path, wxBITMAP_TYPE_JPEG);
}

struct MediaPanelTest : ::testing::Test
{
    static void SetUpTestSuite()
    {
        // The image handlers come first because WritePicture saves JPEG files, which wxImage can't
        // do without its handler.
        wxInitAllImageHandlers();
        gMediaApp = new testutil::RunningApp("");
    }
    static void TearDownTestSuite()
    {
        delete gMediaApp;
        gMediaApp = nullptr;
    }
    // Stands in for the main window of the panels a test builds itself and records what they ask
    // of it. Google Test makes a new fixture for each test, so the list of calls starts afresh
    // every time.
    testutil::FakeMainWindow owner;

    // A fatal failure here makes Google Test skip the test body, so no test goes on to use the
    // frame of a program that didn't start.
    void SetUp() override { ASSERT_TRUE(gMediaApp->started); }
    // Brings up the Media screen of the running frame, not a panel of the test's own. The cast
    // gives null when another kind of panel is current, so callers check the result before using
    // it.
    static mediaPanel* Shown()
    {
        gMediaApp->frame->ShowTopic(NAV_MEDIA);
        gMediaApp->frame->CheckCurrentNavButton();
        return dynamic_cast<mediaPanel*>(gMediaApp->frame->GetCurrentPanel());
    }
    static void Click(wxWindow* target, int id)
    {
        testutil::PressButton(target, id);
    }
    // Finds the row by its exact name, case included, and returns the first match or -1. Rows have
    // to be looked up again after a change of source or folder, since the entries change with it.
    static int RowOf(FileCtrl* ctrl, const wxString& name)
    {
        const auto& e = ctrl->GetEntries();
        for (size_t i = 0; i < e.size(); ++i)
            if (e[i]->name == name)
                return static_cast<int>(i);
        return -1;
    }
};

} // namespace

TEST_F(MediaPanelTest, EachTopicShowsExactlyItsParts)
{
    mediaPanel* panel = Shown();
    ASSERT_NE(panel, nullptr);
    // The same panel goes through all the topics in turn, so a part left over from the topic
    // before shows up as a difference.
    for (int topic : {MEDIA_TOPIC_MUSIC, MEDIA_TOPIC_MOVIES, MEDIA_TOPIC_RADIO, MEDIA_TOPIC_TV, MEDIA_TOPIC_PICTURES})
    {
        Click(panel, topic);
        EXPECT_EQ(panel->GetTopic(), topic);
        // The expected parts are those without favourites only and without a web player, so the
        // radio filter is wanted for radio and the VLC control for TV.
        MediaTopicParts want = PartsOfTopic(topic, false, false);
        want.htmlControl = false; // not configured
        const MediaTopicParts got = panel->GetShownParts();
        EXPECT_EQ(got.fileBrowser, want.fileBrowser) << topic;
        EXPECT_EQ(got.radioFilter, want.radioFilter) << topic;
        EXPECT_EQ(got.tvBox, want.tvBox) << topic;
        EXPECT_EQ(got.playerBox, want.playerBox) << topic;
        EXPECT_EQ(got.volume, want.volume) << topic;
        EXPECT_EQ(got.pictureViewer, want.pictureViewer) << topic;
        EXPECT_EQ(got.radioPanel, want.radioPanel) << topic;
        EXPECT_EQ(got.vlcControl, want.vlcControl) << topic;
        EXPECT_EQ(got.fileTransport, want.fileTransport) << topic;
        EXPECT_EQ(got.fullScreenButton, want.fullScreenButton) << topic;
        EXPECT_TRUE(Toolbar::FindButton(panel->GetTopicToolbar(), topic)->GetValue()) << topic;
    }
}

// Three panels are made one after the other: the first stores its settings, the second must read
// them back, and the third meets stored values that can't be used.
TEST_F(MediaPanelTest, TopicAndFoldersComeBackAndBadValuesFallBack)
{
    const lumoraApp& app = wxGetApp();
    // The folder must exist below the music folder, because a stored folder that is missing or
    // lies elsewhere is replaced by the topic's own.
    const wxString trip = app.m_musicDir + "trip/";
    ASSERT_TRUE(wxFileName::Mkdir(trip, 0700, wxPATH_MKDIR_FULL));
    wxConfigBase* config = gConfigWriters->GetConfig();
    {
        auto* panel = new mediaPanel(&owner, gMediaApp->frame->GetMainPanel());
        panel->SetTopic(MEDIA_TOPIC_MUSIC, trip);
        panel->GetVolumeControl()->SetVolume(40, true);
        panel->Destroy(); // writes its keys as it goes
        // The condition is never true, so the call just keeps the event loop going until its
        // limit, giving whatever the destroyed panel left pending a chance to finish before the
        // next one is made.
        testutil::RunEventsUntil([] { return false; }, 50);
    }
    // The defaults 0 and -1 differ from the expected values, so a key that was never written fails
    // here instead of passing by chance.
    EXPECT_EQ(config->ReadLong("/media_panel_topic", 0), MEDIA_TOPIC_MUSIC);
    EXPECT_EQ(config->ReadLong("/media_muted", -1), 1);
    {
        auto* panel = new mediaPanel(&owner, gMediaApp->frame->GetMainPanel());
        EXPECT_EQ(panel->GetTopic(), MEDIA_TOPIC_MUSIC);
        EXPECT_EQ(panel->GetFolderOfTopic(MEDIA_TOPIC_MUSIC), trip);
        EXPECT_EQ(panel->GetFileCtrl()->GetDirectory(), trip);
        EXPECT_EQ(panel->GetVolumeControl()->GetVolume(), 40);
        EXPECT_TRUE(panel->GetVolumeControl()->IsMuted());
        panel->Destroy();
        testutil::RunEventsUntil([] { return false; }, 50);
    }
    config->Write("/media_panel_topic", 12345L);
    // Each value is bad in its own way: the audio folder lies outside the music folder, the image
    // folder is in the right place but doesn't exist, and the topic and the radio filter are
    // numbers outside their ranges.
    config->Write("/media_audio_dir", "/etc/");
    config->Write("/media_image_dir", app.m_picturesDir + "gone/");
    config->Write("/media_radio_filter", 99L);
    config->Write("/media_muted", 2L);
    {
        auto* panel = new mediaPanel(&owner, gMediaApp->frame->GetMainPanel());
        EXPECT_EQ(panel->GetTopic(), MEDIA_TOPIC_PICTURES);
        EXPECT_EQ(panel->GetFolderOfTopic(MEDIA_TOPIC_MUSIC), app.m_musicDir);
        EXPECT_EQ(panel->GetFolderOfTopic(MEDIA_TOPIC_PICTURES), app.m_picturesDir);
        EXPECT_EQ(panel->GetRadioFilter(), 6330);
        EXPECT_FALSE(panel->GetVolumeControl()->IsMuted()) << "only 1 means muted";
        panel->Destroy();
        testutil::RunEventsUntil([] { return false; }, 50);
    }
    fs::remove_all(fs::path(trip.utf8_string()));
}

TEST_F(MediaPanelTest, AttachmentPicturesHaveNoDeleteAndDeleteRemovesFileAndKnownRow)
{
    const wxString dir = wxGetApp().m_picturesDir + "del/";
    ASSERT_TRUE(WritePicture(dir + "x.jpg", 32, 24, 1));
    ASSERT_TRUE(WritePicture(dir + "y.jpg", 32, 24, 2));
    AddKnownFile(dir + "x.jpg");
    ASSERT_TRUE(IsKnownFile(dir + "x.jpg"));
    wxMemoryBuffer bytes;
    // The attachment gets the bytes of a real JPEG, since the viewer has to decode it further
    // down. With made-up bytes HasPicture couldn't become true.
    ASSERT_TRUE(ReadLocationData(dir + "y.jpg", bytes));
    ASSERT_GT(AddAttachment(1, "mail.jpg", bytes.GetData(), bytes.GetDataLen(), true, true), 0);

    // This panel is built on the fake owner so that printing and e-mailing end up in owner.calls
    // and not in the real main window.
    auto* panel = new mediaPanel(&owner, gMediaApp->frame->GetMainPanel());
    panel->SetTopic(MEDIA_TOPIC_PICTURES, dir);
    FileCtrl* files = panel->GetFileCtrl();
    bitmapButton* del = Toolbar::FindButton(panel->GetPictureToolbar(), ID_MEDIA_DELETE);
    ASSERT_NE(del, nullptr);

    files->SetSource(FILESOURCE_ATTACHMENTS);
    ASSERT_GE(RowOf(files, "mail.jpg"), 0);
    files->GetListBox()->SelectRow(RowOf(files, "mail.jpg"), true);
    EXPECT_FALSE(del->IsShown());
    // Decoded on a thread of its own.
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return !panel->GetImagePanel()->IsDecoding(); }, 60000));
    EXPECT_TRUE(panel->GetImagePanel()->HasPicture()) << "the attachment shows";
    // The handler counts the questions and answers yes to each, so a delete that got as far as
    // asking would really go ahead. It holds a reference to this local counter, which is why the
    // old handler is put back before the test ends.
    int asked = 0;
    NoticeHandler old = SetNoticeHandler([&](const wxString&, const wxString&, long, wxWindow*) {
        ++asked;
        return wxYES;
    });
    // The command is sent although the button is hidden: hiding alone isn't enough, the delete
    // itself must also refuse an attachment.
    Click(panel, ID_MEDIA_DELETE);
    EXPECT_EQ(asked, 0) << "an attachment is never deleted from here";

    files->SetSource(FILESOURCE_DISK);
    // The same two pictures are on disk, so going back to that source must bring the delete button
    // back for x.jpg.
    files->GetListBox()->SelectRow(RowOf(files, "x.jpg"), true);
    EXPECT_TRUE(del->IsShown());
    Click(panel, ID_MEDIA_PRINT);
    Click(panel, ID_MEDIA_SEND_EMAIL);
    // The whole list is compared, so it also proves that nothing else was asked of the owner, the
    // refused delete included. The empty first argument means the e-mail has no recipient yet.
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"PrintImage(" + (dir + "x.jpg").ToStdString() + ")",
                                                     "ComposeEmail(, " + (dir + "x.jpg").ToStdString() + ")"}));
    Click(panel, ID_MEDIA_DELETE);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(wxFileName::FileExists(dir + "x.jpg"));
    // The default of -1 keeps a failed query from looking like a count of 0.
    EXPECT_EQ(Sql(gDB)->QueryInt("SELECT COUNT(*) FROM known_files WHERE filename='x.jpg';", -1), 0);
    EXPECT_EQ(files->GetSelectedName(), "y.jpg") << "the next picture takes its place";
    EXPECT_EQ(panel->GetImagePanel()->GetImagePath(), dir + "y.jpg");
    // From here on questions go to the former handler again.
    SetNoticeHandler(old);
    panel->Destroy();
    testutil::RunEventsUntil([] { return false; }, 50);
    // Attachments live in the shared database, so the row has to go as well as the folder.
    Sql(gDB)->Update("DELETE FROM attachments;");
    fs::remove_all(fs::path(dir.utf8_string()));
}

TEST_F(MediaPanelTest, ScreenshotOfThePicturesTopic)
{
    const wxString dir = wxGetApp().m_picturesDir;
    const char* names[] = {"Beach.jpg", "Garden.jpg", "Grandchildren.jpg", "Lake at dusk.jpg", "Mountains.jpg"};
    // The shapes run from 640 x 420 for the first picture to 480 x 500 for the last, so the
    // thumbnails include both wide and tall ones.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(WritePicture(dir + names[i], 640 - i * 40, 420 + i * 20, i));
    // A folder among the pictures gives the list a row of another kind, one that the wait for
    // thumbnails further down must not count.
    ASSERT_TRUE(wxFileName::Mkdir(dir + "Holidays 2024", 0700, wxPATH_MKDIR_FULL));
    mediaPanel* panel = Shown();
    ASSERT_NE(panel, nullptr);
    FileListBox* list = panel->GetFileCtrl()->GetListBox();
    std::set<int> ready;
    // Bound before the folder is opened, so no thumbnail can be reported unnoticed. Skip lets the
    // event travel on to the other handlers, without which the list might not draw what has
    // arrived.
    list->Bind(EVT_THUMBNAIL_READY, [&](wxCommandEvent& e) {
        ready.insert(e.GetInt());
        e.Skip();
    });
    panel->SetTopic(MEDIA_TOPIC_PICTURES, dir);
    list->SelectRow(RowOf(panel->GetFileCtrl(), "Garden.jpg"), true);
    ASSERT_TRUE(testutil::RunEventsUntil([&] { return !panel->GetImagePanel()->IsDecoding(); }, 60000));
    ASSERT_TRUE(panel->GetImagePanel()->HasPicture());
    panel->Update();
    // Every picture row on screen shows its thumbnail.
    EXPECT_TRUE(testutil::RunEventsUntil([&] {
        // The end row is one past the last visible one. Only pictures are waited for, and one
        // missing thumbnail keeps the loop running; rows scrolled out of sight don't count.
        for (size_t row = list->GetVisibleRowsBegin(); row < list->GetVisibleRowsEnd(); ++row)
            if (panel->GetFileCtrl()->GetEntries()[row]->kind == FILEKIND_PICTURE && !ready.count(int(row)))
                return false;
        return true;
    }));
    // Taken last, once the picture is decoded and the thumbnails are in, so that the image doesn't
    // depend on how fast the threads were.
    testutil::SaveScreenshot(gMediaApp->frame, "media_pictures.png");
}
