// The libvlc back end with the real libvlc on the test display, on media that ffmpeg makes
// here: a music folder with bad files plays through and wraps, a film draws inside its control
// with the text over it, full screen resumes where it was asked to and still opens after Stop and
// Play, damaged films and stations of random bytes are told on the Media screen and in the
// attachment player, and a control whose load hangs on a silent server goes in bounded time.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gdk/gdk.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/uri.h>
#include <wx/weakref.h>

#include "app/app.h"
#include "app/texts.h"
#include "app/fileutils.h"
#include "data/db.h"
#include "data/private/statements.h"
#include "media/filectrl.h"
#include "media/player/mediapanel.h"
#include "media/player/playerdialog.h"
#include "media/streamcheck.h"
#include "media/player/vlcbackend.h"
#include "support/buttonpress.h"
#include "support/fakemainwindow.h"
#include "support/httpsserver.h"
#include "support/loopback.h"
#include "support/mediasuite.h"
#include "support/testutil.h"
#include "ui/richtooltip.h"
#include "ui/toolbar.h"

namespace fs = std::filesystem;

namespace {

const int kLong = 60000; // libvlc on a loaded two-core machine

bool Ffmpeg(const std::vector<std::string>& args)
{
    std::vector<std::string> all = {"-nostdin", "-loglevel", "error", "-y"};
    all.insert(all.end(), args.begin(), args.end());
    const pid_t pid = testutil::SpawnProgram("/usr/bin/ffmpeg", all);
    return pid > 0 && testutil::WaitExit(pid, 120000) == 0;
}

bool Tone(const wxString& path, int hz)
{
    return Ffmpeg({"-f", "lavfi", "-i", "sine=frequency=" + std::to_string(hz) + ":duration=2", path.utf8_string()});
}

bool Film(const wxString& path, int seconds)
{
    return Ffmpeg({"-f", "lavfi", "-i", "color=c=blue:size=320x240:rate=25:duration=" + std::to_string(seconds), "-c:v",
                   "mpeg4", "-pix_fmt", "yuv420p", path.utf8_string()});
}

// Random bytes named as a film, a text named as one and a film cut in half, in dir, their names
// starting with prefix: libvlc ends each as if it had played it. Their names, in list order.
std::string Noise(size_t size);

std::vector<wxString> WriteDamagedFilms(const wxString& dir, const wxString& prefix)
{
    const std::string noise = Noise(200000);
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "This is just a text, line " + std::to_string(i) + "\n";
    const wxString whole = dir + ".whole.mp4";
    const std::vector<wxString> names = {prefix + "a noise.mp4", prefix + "b text.avi", prefix + "c cut.mp4"};
    if (!testutil::WriteFile(dir + names[0], noise) || !testutil::WriteFile(dir + names[1], text) || !Film(whole, 4))
        return {};
    const std::string film = testutil::ReadFile(whole);
    wxRemoveFile(whole);
    if (!testutil::WriteFile(dir + names[2], film.substr(0, film.size() / 2)))
        return {};
    return names;
}

// How many pixels of the window, as the X server shows them now, match pred.
template <class Pred>
int CountPixels(wxWindow* window, Pred pred)
{
    const wxRect r = window->GetScreenRect();
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), r.x, r.y, r.width, r.height);
    if (!pixbuf)
        return -1;
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const guchar* data = gdk_pixbuf_get_pixels(pixbuf);
    int n = 0;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x)
        {
            const guchar* p = data + y * stride + x * channels;
            n += pred(p[0], p[1], p[2]) ? 1 : 0;
        }
    g_object_unref(pixbuf);
    return n;
}

bool IsBlue(int r, int g, int b)
{
    return b > 180 && r < 60 && g < 60;
}
bool IsYellow(int r, int g, int b)
{
    return r > 200 && g > 200 && b < 90;
}

// Every balloon the program shows, recorded on its way to the screen.
struct Told
{
    wxString message;
    wxWindow* target;
    wxRect area;
};
std::vector<Told> gTold;
bool RecordAndShow(wxWindow* owner, wxWindow* target, const wxRect& area, const wxString& title,
                   const wxString& message, int icon, int timeoutMs, int delayMs)
{
    gTold.push_back({message, target, area});
    return ShowRichToolTip(owner, target, area, title, message, icon, timeoutMs, delayMs);
}
struct RecordBalloons
{
    RecordBalloons()
    {
        gTold.clear();
        wxGetApp().SetBalloonPresenter(&RecordAndShow);
    }
    ~RecordBalloons() { wxGetApp().SetBalloonPresenter(&ShowRichToolTip); }
    static int Naming(const wxString& name)
    {
        return static_cast<int>(
            std::count_if(gTold.begin(), gTold.end(), [&](const Told& t) { return t.message.Contains(name); }));
    }
};

// Random bytes, the same every run.
std::string Noise(size_t size)
{
    std::string noise(size, '\0');
    unsigned seed = 12345;
    for (char& c : noise)
        c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
    return noise;
}

std::string TopLevelWindows()
{
    return testutil::CommandOutput("xwininfo -root -children 2>/dev/null");
}

struct VlcPlayerTest : testutil::MediaSuite
{
    static void SetUpTestSuite()
    {
        // No sound card on a test machine; the text over the picture needs a real video output.
        wxVLCMediaBackend::SetExtraArguments({"--aout=dummy", "--avcodec-hw=none"});
        StartProgram("wxVLCMediaBackend");
    }
    mediaPanel* MakePanel(int topic, const wxString& folder)
    {
        MediaSuite::MakePanel(topic, folder);
        panel->Show();
        panel->Raise();
        return panel;
    }
    static bool BalloonNames(const wxString& name)
    {
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* tip = dynamic_cast<wxRichToolTipFrame*>(w); tip && tip->GetMessage().Contains(name))
                return true;
        return false;
    }

};

} // namespace

TEST_F(VlcPlayerTest, AMusicFolderWithBadFilesPlaysEachGoodFileAndWraps)
{
    const wxString dir = wxGetApp().m_musicDir + "Mixed/";
    fs::remove_all(fs::path(dir.utf8_string()));
    ASSERT_TRUE(wxFileName::Mkdir(dir + "Older", 0700, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(Tone(dir + "a first.wav", 440));
    ASSERT_TRUE(testutil::WriteFile(dir + "b empty.wav", ""));
    ASSERT_TRUE(testutil::WriteFile(dir + "c broken.wav", std::string(4096, '\x5a')));
    ASSERT_TRUE(Tone(dir + "d deleted.wav", 550));
    ASSERT_TRUE(Tone(dir + "e last.wav", 660));

    MakePanel(MEDIA_TOPIC_MUSIC, dir);
    // Shared with the handler: the music goes on playing until the panel is torn down after the case.
    const auto playedFiles = std::make_shared<std::vector<wxString>>();
    std::vector<wxString>& played = *playedFiles;
    panel->Bind(wxEVT_MEDIA_PLAY, [this, playedFiles, dir](wxMediaEvent& e) {
        std::vector<wxString>& played = *playedFiles;
        if (played.empty() || played.back() != panel->GetCurrentMediaFile())
            played.push_back(GetFileNameOfPath(panel->GetCurrentMediaFile()));
        if (played.size() == 1)
            wxRemoveFile(dir + "d deleted.wav"); // gone while the first one plays
        e.Skip();
    });
    Select("a first.wav");
    // Round to the last good file and back to the first. (Bytes that libvlc can still decode
    // as sound play as noise: the damaged file may or may not play.)
    const auto wrapped = [&] {
        const auto last = std::find(played.begin(), played.end(), "e last.wav");
        return last != played.end() && std::find(last, played.end(), "a first.wav") != played.end();
    };
    EXPECT_TRUE(testutil::RunEventsUntil(wrapped, 3 * kLong));
    EXPECT_EQ(played.front(), "a first.wav");
    EXPECT_EQ(std::count(played.begin(), played.end(), "b empty.wav"), 0);
    EXPECT_EQ(std::count(played.begin(), played.end(), "d deleted.wav"), 0);
    for (const char* bad : {"b empty.wav", "d deleted.wav"})
        EXPECT_TRUE(testutil::RunEventsUntil([&] { return BalloonNames(bad); }, kLong)) << bad;
    fs::remove_all(fs::path(dir.utf8_string()));
}

TEST_F(VlcPlayerTest, AFilmDrawsInsideItsControlWithTheTextOverIt)
{
    const wxString dir = wxGetApp().m_videosDir + "Blue/";
    fs::remove_all(fs::path(dir.utf8_string()));
    ASSERT_TRUE(wxFileName::Mkdir(dir, 0700, wxPATH_MKDIR_FULL));
    // Long enough to be still playing when a loaded machine first looks at the screen.
    ASSERT_TRUE(Film(dir + "blue.mp4", 60));
    MakePanel(MEDIA_TOPIC_MOVIES, dir);
    wxMediaCtrlVLC* video = panel->GetVlcCtrl();
    ASSERT_TRUE(testutil::WaitUntilShown(video));
    auto* backend = dynamic_cast<wxVLCMediaBackend*>(video->GetBackend());
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(backend->GetCore(), nullptr) << "libvlc starts with the first film, not with the screen";
    Select("blue.mp4");
    EXPECT_NE(backend->GetCore(), nullptr);
    const int area = video->GetSize().GetWidth() * video->GetSize().GetHeight();
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return CountPixels(video, IsBlue) > area / 10; }, kLong))
        << "the film shows inside the control";
    testutil::SaveScreenshot(running->frame, "media_film.png");
    EXPECT_EQ(TopLevelWindows().find("\"VLC"), std::string::npos) << "libvlc opened no window of its own";

    video->SetMarquee("Volume: 50", 0, 48, 4, 0xFFFF00, 0, 10);
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return CountPixels(video, IsYellow) > 50; }, kLong));
    video->SetMarquee(wxString(), 0, 24, 1, 0xFFFF00, 40, 0);
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return CountPixels(video, IsYellow) == 0; }, kLong));
    fs::remove_all(fs::path(dir.utf8_string()));
}

TEST_F(VlcPlayerTest, FullScreenStartedAtThreeSecondsGoesOnFromThere)
{
    const wxString dir = wxGetApp().m_videosDir + "Long/";
    ASSERT_TRUE(wxFileName::Mkdir(dir, 0700, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(Film(dir + "long.mp4", 8));
    int64_t seen = -1;
    testing::AssertionResult fullScreen = testing::AssertionFailure() << "never looked";
    constexpr int64_t kStartTolerated = 3000 - 100;
    {
        MediaPlayerDialog player(running->frame, dir + "long.mp4", false, 3000, MPD_FULLSCREEN);
        wxTheApp->CallAfter([&] {
            fullScreen = testutil::CoversTheScreen(&player);
            testutil::RunEventsUntil([&] {
                const int64_t t = player.GetMediaCtrl()->Tell();
                if (player.GetMediaCtrl()->GetState() == wxMEDIASTATE_PLAYING && t > 0)
                    seen = t;
                return seen > 0;
            }, kLong);
            testutil::SaveScreen("player-full-screen.png");
            player.EndModal(wxID_CANCEL);
        });
        player.ShowModal();
        // libvlc reports the time of the frame it shows, which may lie a frame before the target.
        EXPECT_GE(player.GetPosition(), kStartTolerated);
    }
    EXPECT_TRUE(fullScreen);
    EXPECT_GE(seen, kStartTolerated);
    fs::remove_all(fs::path(dir.utf8_string()));
}

TEST_F(VlcPlayerTest, AControlWhoseLoadHangsOnASilentServerGoesInBoundedTime)
{
    // A server that takes the connection and never answers.
    int port = 0;
    const int listener = testutil::ListenOnLoopback(port, 4, SOCK_NONBLOCK);
    ASSERT_GE(listener, 0);

    auto* frame = new wxFrame(running->frame, wxID_ANY, "stall", wxDefaultPosition, wxSize(320, 240));
    auto* video = new wxMediaCtrlVLC();
    ASSERT_TRUE(video->Create(frame, wxID_ANY, wxString(), wxDefaultPosition, wxSize(320, 240), 0, "wxVLCMediaBackend"));
    frame->Show();
    bool loaded = false;
    video->Bind(wxEVT_MEDIA_LOADED, [&](wxMediaEvent&) {
        loaded = true;
        video->Play();
    });
    ASSERT_TRUE(video->Load(wxURI("http://127.0.0.1:" + std::to_string(port) + "/stream.ts")));
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return loaded; }, kLong));
    // Wait until libvlc has connected and is waiting for the answer.
    int client = -1;
    EXPECT_TRUE(testutil::RunEventsUntil([&] {
        client = accept(listener, nullptr, nullptr);
        return client >= 0;
    }, kLong)) << "libvlc never connected";
    const auto start = std::chrono::steady_clock::now();
    frame->Destroy();
    testutil::RunEventsUntil([] { return false; }, 50);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_TRUE(wxVLCMediaBackend::LastThreadEnded());
    if (client >= 0)
        close(client);
    close(listener);
}

TEST_F(VlcPlayerTest, ARadioStationsPlaylistIsResolvedAndItsStreamPlays)
{
    HttpsFileServer server{false};
    testutil::TempDir dir;
    ASSERT_TRUE(Tone(dir.File("tone.wav"), 440));
    server.Serve("/radio/tone.wav", testutil::ReadFile(dir.File("tone.wav")));
    server.Serve("/radio/live.m3u", "#EXTM3U\r\n#EXTINF:-1,Tone\r\n" + server.Url("/radio/tone.wav").ToStdString() + "\r\n");
    ASSERT_TRUE(Sql(gDB)->Run("INSERT INTO radiostreams (language,label,url,real_url,dirty) VALUES('de','Tone',?,'',1)",
                              DBValue(server.Url("/radio/live.m3u"))));
    const int id = static_cast<int>(gDB->GetLastRowId());
    {
        InternetstreamCheckThread check(true, wxString());
        check.RunHere();
    }
    DBRows rs = Sql(gDB)->Query("SELECT real_url FROM radiostreams WHERE id=?", DBValue(id));
    ASSERT_TRUE(rs.IsOk() && rs.NextRow());
    EXPECT_EQ(rs.GetAsString(0), server.Url("/radio/tone.wav"));

    MakePanel(MEDIA_TOPIC_RADIO, wxString());
    bool played = false;
    panel->Bind(wxEVT_MEDIA_PLAY, [&](wxMediaEvent& e) {
        played = true;
        e.Skip();
    });
    panel->playChannelById(0, id);
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return played; }, kLong));
    EXPECT_NE(server.Requests().find("/radio/tone.wav"), std::string::npos);
}

// Random bytes named as a film, a text named as one and a film cut in half: libvlc ends each as
// if it had played it. Each is told by name, and the play-through goes on to the good film.
TEST_F(VlcPlayerTest, DamagedFilmsAreToldAndTheNextFilmPlays)
{
    const wxString dir = wxGetApp().m_videosDir + "Damaged/";
    fs::remove_all(fs::path(dir.utf8_string()));
    ASSERT_TRUE(wxFileName::Mkdir(dir, 0700, wxPATH_MKDIR_FULL));
    const std::vector<wxString> damaged = WriteDamagedFilms(dir, "");
    ASSERT_EQ(damaged.size(), 3u);
    ASSERT_TRUE(Film(dir + "d good.mp4", 4));

    MakePanel(MEDIA_TOPIC_MOVIES, dir);
    Select(damaged.front());
    for (const wxString& bad : damaged)
        EXPECT_TRUE(testutil::RunEventsUntil([&] { return BalloonNames(bad); }, kLong)) << bad;
    EXPECT_TRUE(testutil::RunEventsUntil(
        [&] {
            return GetFileNameOfPath(panel->GetCurrentMediaFile()) == "d good.mp4" &&
                   panel->GetVlcCtrl()->Tell() > 0;
        },
        kLong))
        << "the good film after them plays";
    EXPECT_FALSE(BalloonNames("d good.mp4"));
    panel->GetVlcCtrl()->Stop();
    fs::remove_all(fs::path(dir.utf8_string()));
}

// The e-mail's attachment player on the same damaged films: each is told by name in a balloon on
// the screen, once, and the player stays stopped instead of starting it again and again.
TEST_F(VlcPlayerTest, TheAttachmentPlayerTellsAFilmItCannotPlay)
{
    const wxString dir = wxGetApp().m_videosDir + "Attached/";
    fs::remove_all(fs::path(dir.utf8_string()));
    ASSERT_TRUE(wxFileName::Mkdir(dir, 0700, wxPATH_MKDIR_FULL));
    // Names of their own: balloons of the Media screen's may still show.
    const std::vector<wxString> damaged = WriteDamagedFilms(dir, "attached ");
    ASSERT_EQ(damaged.size(), 3u);
    for (const wxString& name : damaged)
    {
        MediaPlayerDialog player(running->frame, dir + name, false, 0, MPD_CONTROLS);
        int ends = 0;
        player.GetMediaCtrl()->Bind(wxEVT_MEDIA_FINISHED, [&](wxMediaEvent& e) {
            ++ends;
            e.Skip();
        });
        bool told = false;
        int endsWhenTold = -1;
        wxMediaState stateWhenTold = wxMEDIASTATE_PLAYING;
        wxTheApp->CallAfter([&] {
            wxWeakRef<wxRichToolTipFrame> tip;
            testutil::RunEventsUntil([&] {
                for (wxWindow* w : wxTopLevelWindows)
                    if (auto* t = dynamic_cast<wxRichToolTipFrame*>(w);
                        t && t->IsShownOnScreen() && t->GetMessage().Contains(name))
                        tip = t;
                return tip != nullptr;
            }, kLong);
            told = tip && testutil::WaitUntilShown(tip);
            if (told)
            {
                endsWhenTold = ends;
                testutil::RunEventsUntil([&] { return player.GetMediaCtrl()->GetState() == wxMEDIASTATE_STOPPED; },
                                         kLong);
                stateWhenTold = player.GetMediaCtrl()->GetState();
            }
            player.EndModal(wxID_CANCEL);
        });
        player.ShowModal();
        EXPECT_TRUE(told) << name << " was never told on the screen";
        EXPECT_LE(endsWhenTold, 1) << name << " went round before it was told";
        EXPECT_EQ(stateWhenTold, wxMEDIASTATE_STOPPED) << name;
    }
    fs::remove_all(fs::path(dir.utf8_string()));
}

// What plays stays the player's across Stop: after Stop and Play the Full screen button and a
// double click on the film each show it over the whole screen.
TEST_F(VlcPlayerTest, FullScreenAfterStopAndPlayShowsTheFilmOverTheScreen)
{
    const wxString dir = wxGetApp().m_videosDir + "Again/";
    fs::remove_all(fs::path(dir.utf8_string()));
    ASSERT_TRUE(wxFileName::Mkdir(dir, 0700, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(Film(dir + "blue.mp4", 60));
    MakePanel(MEDIA_TOPIC_MOVIES, dir);
    wxMediaCtrlVLC* video = panel->GetVlcCtrl();
    Select("blue.mp4");
    const auto playing = [&] { return video->GetState() == wxMEDIASTATE_PLAYING && video->Tell() > 0; };
    ASSERT_TRUE(testutil::RunEventsUntil(playing, kLong));

    // Opens the full-screen player with open, and reads it off the screen while it shows.
    const auto fullScreenFrom = [&](const std::function<void()>& open) {
        testing::AssertionResult covers = testing::AssertionFailure() << "no full-screen player opened";
        bool blue = false, done = false;
        wxTimer look;
        look.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* player = dynamic_cast<MediaPlayerDialog*>(w); player && player->IsModal())
                {
                    look.Stop();
                    covers = testutil::CoversTheScreen(player);
                    wxWindow* film = player->GetMediaCtrl();
                    const int area = film->GetSize().GetWidth() * film->GetSize().GetHeight();
                    blue = testutil::RunEventsUntil([&] { return CountPixels(film, IsBlue) > area / 10; }, kLong);
                    player->EndModal(wxID_CANCEL);
                    done = true;
                    return;
                }
        });
        look.Start(20);
        open();
        testutil::RunEventsUntil([&] { return done; }, kLong);
        look.Stop();
        EXPECT_TRUE(blue) << "the film shows in the full-screen player";
        return covers;
    };
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"the Full screen button", [&] { testutil::PressButton(panel, ID_MEDIA_FULLSCREEN); }},
        {"a double click on the film",
         [&] {
             ASSERT_TRUE(testutil::WaitUntilPlaced(video));
             wxUIActionSimulator sim;
             sim.MouseMove(video->GetScreenRect().GetPosition() + video->GetSize() / 2);
             testutil::Settle();
             sim.MouseDblClick();
         }},
    };
    for (const auto& [way, open] : ways)
    {
        testutil::PressButton(panel, ID_MEDIA_STOP);
        ASSERT_TRUE(testutil::RunEventsUntil([&] { return video->GetState() == wxMEDIASTATE_STOPPED; }, kLong));
        testutil::PressButton(panel, ID_MEDIA_PLAY);
        ASSERT_TRUE(testutil::RunEventsUntil(playing, kLong)) << "Play starts the stopped film again";
        EXPECT_TRUE(fullScreenFrom(open)) << way;
    }
    video->Stop();
    fs::remove_all(fs::path(dir.utf8_string()));
}

// Folders of damaged films alone and with a good one: each damaged film is told once in a
// balloon at its own row, also when the play-through comes round to it again; a round that played
// nothing ends the play-through; after Stop nothing more is told or loaded.
TEST_F(VlcPlayerTest, EachDamagedFilmIsToldOnceAtItsRowAndARoundOfNothingEndsThePlayThrough)
{
    struct Case
    {
        const char* folder;
        std::vector<wxString> damaged;
        bool good; // a good film after them
    };
    const Case cases[] = {
        // Names of their own: balloons of the other tests may still show.
        {"One", {"a lone noise.mp4"}, false},
        {"Two", {"a first noise.mp4", "b second noise.avi"}, false},
        {"Mixed", {"a mixed noise.mp4", "b mixed noise.avi"}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.folder);
        const wxString dir = wxGetApp().m_videosDir + c.folder + "/";
        fs::remove_all(fs::path(dir.utf8_string()));
        ASSERT_TRUE(wxFileName::Mkdir(dir, 0700, wxPATH_MKDIR_FULL));
        for (const wxString& name : c.damaged)
        {
            ASSERT_TRUE(testutil::WriteFile(dir + name, Noise(200000 + name.length())));
        }
        if (c.good)
        {
            ASSERT_TRUE(Film(dir + "z good.mp4", 1));
        }
        RecordBalloons balloons;
        MakePanel(MEDIA_TOPIC_MOVIES, dir);
        FileListBox* list = panel->GetFileCtrl()->GetListBox();
        int goodStarts = 0;
        panel->Bind(wxEVT_MEDIA_PLAY, [&](wxMediaEvent& e) {
            goodStarts += GetFileNameOfPath(panel->GetCurrentMediaFile()) == "z good.mp4" ? 1 : 0;
            e.Skip();
        });
        // Where each balloon points on the screen, against the rows as they are then: once the
        // window manager has placed it, at its own row.
        std::map<wxString, wxString> pointsAt;
        std::set<wxString> atItsRow;
        std::set<wxRichToolTipFrame*> before; // those of the cases before are not looked at
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* tip = dynamic_cast<wxRichToolTipFrame*>(w))
                before.insert(tip);
        const auto lookAtBalloons = [&] {
            for (wxWindow* w : wxTopLevelWindows)
            {
                auto* tip = dynamic_cast<wxRichToolTipFrame*>(w);
                if (!tip || !tip->IsShownOnScreen() || before.count(tip))
                    continue;
                const wxPoint anchor = tip->GetScreenPosition() + tip->GetAnchor();
                const auto& entries = panel->GetFileCtrl()->GetEntries();
                for (size_t row = 0; row < entries.size(); ++row)
                    if (tip->GetMessage().Contains(entries[row]->name))
                    {
                        const wxRect at(list->ClientToScreen(list->GetItemRect(row).GetPosition()),
                                        list->GetItemRect(row).GetSize());
                        if (at.Contains(anchor))
                            atItsRow.insert(entries[row]->name);
                        pointsAt[entries[row]->name] = wxString::Format(
                            "points at %d,%d, its row is at %d,%d %dx%d", anchor.x, anchor.y, at.x, at.y, at.width,
                            at.height);
                    }
            }
        };
        const auto toldTooOften = [&] {
            return std::any_of(c.damaged.begin(), c.damaged.end(),
                               [](const wxString& name) { return RecordBalloons::Naming(name) > 1; });
        };
        Select(c.damaged.front());
        if (c.good)
        {
            // Round again: the good film has started twice, the damaged ones came between.
            EXPECT_TRUE(testutil::RunEventsUntil(
                [&] {
                    lookAtBalloons();
                    return goodStarts >= 2 || toldTooOften();
                },
                kLong))
                << "the good film plays and the play-through comes round to it again";
        }
        else
        {
            EXPECT_TRUE(testutil::RunEventsUntil(
                [&] {
                    lookAtBalloons();
                    return panel->GetCurrentMediaFile().empty() || toldTooOften();
                },
                kLong))
                << "the play-through ends after a round of nothing played";
        }
        testutil::RunEventsUntil(
            [&] {
                lookAtBalloons();
                return std::all_of(c.damaged.begin(), c.damaged.end(),
                                   [&](const wxString& name) { return atItsRow.count(name) > 0; });
            },
            kLong);
        for (const wxString& name : c.damaged)
        {
            EXPECT_EQ(RecordBalloons::Naming(name), 1) << name;
            EXPECT_EQ(atItsRow.count(name), 1u) << name << "'s balloon " << pointsAt[name];
        }
        if (c.folder == std::string("One"))
            testutil::SaveScreen("damaged-film-told.png");
        EXPECT_EQ(std::count_if(gTold.begin(), gTold.end(), [&](const Told& t) { return t.target != list; }), 0)
            << "balloons pointing elsewhere than at the list";
        EXPECT_FALSE(RecordBalloons::Naming("z good.mp4")) << "the good film is never told";

        testutil::PressButton(panel, ID_MEDIA_STOP);
        const size_t toldAtStop = gTold.size();
        const wxString fileAtStop = panel->GetCurrentMediaFile();
        testutil::RunEventsUntil([] { return false; }, 3000);
        EXPECT_EQ(gTold.size(), toldAtStop) << "told after Stop";
        EXPECT_EQ(panel->GetCurrentMediaFile(), fileAtStop) << "another film loaded after Stop";
        panel->GetVlcCtrl()->Stop();
        panel->Destroy();
        panel = nullptr;
        testutil::RunEventsUntil([] { return false; }, 100);
        fs::remove_all(fs::path(dir.utf8_string()));
    }
}

// A station whose address serves random bytes is told like a damaged film, by its name, at the
// player, and is no longer marked as playing.
TEST_F(VlcPlayerTest, AStationServingRandomBytesIsTold)
{
    HttpsFileServer server{false};
    server.ServeAs("/radio/noise", Noise(400000), "audio/mpeg");
    ASSERT_TRUE(Sql(gDB)->Run("INSERT INTO radiostreams (language,label,url,real_url,dirty) VALUES('de','Noise FM',?,?,0)",
                              DBValue(server.Url("/radio/noise")), DBValue(server.Url("/radio/noise"))));
    const int id = static_cast<int>(gDB->GetLastRowId());
    RecordBalloons balloons;
    MakePanel(MEDIA_TOPIC_RADIO, wxString());
    panel->playChannelById(0, id);
    const wxString told = wxString::Format(TextOf("MEDIA_STATION_FAILED"), "Noise FM");
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return RecordBalloons::Naming(told) > 0; }, kLong));
    EXPECT_NE(server.Requests().find("/radio/noise"), std::string::npos);
    EXPECT_TRUE(panel->GetCurrentStreamUrl().empty());
    for (const Told& t : gTold)
        EXPECT_EQ(t.target, panel->GetPlayerToolbar()->GetParent()) << t.message << ": pointing at the player";
    testutil::RunEventsUntil([] { return false; }, 2000);
    EXPECT_EQ(RecordBalloons::Naming(told), 1);
    panel->GetVlcCtrl()->Stop();
    Sql(gDB)->Run("DELETE FROM radiostreams WHERE id=?", DBValue(id));
}

namespace {

// A station server of the test's own: every connection gets an answer that never ends, random
// bytes for as long as the player reads them.
struct EndlessNoiseServer
{
    EndlessNoiseServer()
    {
        m_listener = testutil::ListenOnLoopback(m_port, 8, SOCK_NONBLOCK);
        if (m_listener >= 0)
            m_thread = std::thread([this] { Run(); });
    }
    ~EndlessNoiseServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            close(m_listener);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    int Connections() const { return m_connections; }
    // Connections the player still reads from.
    int Open() const { return m_open; }

private:
    void Run()
    {
        std::vector<int> clients;
        const std::string noise = Noise(64 * 1024);
        const auto drop = [&](int c) {
            close(c);
            clients.erase(std::find(clients.begin(), clients.end(), c));
            m_open = static_cast<int>(clients.size());
        };
        while (!m_stop)
        {
            std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
            for (int c : clients)
                fds.push_back({c, POLLOUT, 0});
            if (poll(fds.data(), fds.size(), 100) <= 0)
                continue;
            for (size_t i = 1; i < fds.size(); ++i)
            {
                if (fds[i].revents & (POLLERR | POLLHUP))
                    drop(fds[i].fd);
                else if ((fds[i].revents & POLLOUT) &&
                         send(fds[i].fd, noise.data(), noise.size(), MSG_NOSIGNAL) < 0 && errno != EAGAIN)
                    drop(fds[i].fd);
            }
            if (fds[0].revents & POLLIN)
                if (const int c = accept4(m_listener, nullptr, nullptr, 0); c >= 0)
                {
                    // The request is read whole before the answer starts, which then never ends.
                    ++m_connections;
                    char request[4096];
                    timeval wait{5, 0};
                    setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
                    recv(c, request, sizeof request, 0);
                    const std::string head = "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n";
                    send(c, head.data(), head.size(), MSG_NOSIGNAL);
                    fcntl(c, F_SETFL, O_NONBLOCK);
                    clients.push_back(c);
                    m_open = static_cast<int>(clients.size());
                }
        }
        for (int c : clients)
            close(c);
    }

    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::atomic<int> m_open{0};
};

} // namespace

// A radio and a TV station whose address serves random bytes without end (libvlc reads them for
// ever, neither playing nor failing) are told like a damaged film, once, at the player, and the
// player stops reading them.
TEST_F(VlcPlayerTest, AStationServingEndlessRandomBytesIsToldOnceAndStopped)
{
    constexpr int kLimitMs = 4000; // the program waits longer; nothing else plays here
    mediaPanel::SetStationStartLimit(kLimitMs);
    for (const bool tv : {false, true})
    {
        SCOPED_TRACE(tv ? "TV" : "radio");
        EndlessNoiseServer server;
        const std::string url = server.Url(tv ? "/tv/noise" : "/radio/noise");
        const char* label = tv ? "Noise TV" : "Endless FM";
        ASSERT_TRUE(Sql(gDB)->Run(tv ? "INSERT INTO tvstreams (label,url,real_url) VALUES(?,?,?)"
                                     : "INSERT INTO radiostreams (language,label,url,real_url,dirty) VALUES('de',?,?,?,0)",
                                  DBValue(label), DBValue(url), DBValue(url)));
        const int id = static_cast<int>(gDB->GetLastRowId());
        RecordBalloons balloons;
        MakePanel(tv ? MEDIA_TOPIC_TV : MEDIA_TOPIC_RADIO, wxString());
        panel->playChannelById(tv ? 1 : 0, id);
        ASSERT_TRUE(testutil::RunEventsUntil([&] { return server.Open() > 0; }, kLong)) << "the player reads";
        const wxString told = wxString::Format(TextOf("MEDIA_STATION_FAILED"), label);
        EXPECT_TRUE(testutil::RunEventsUntil([&] { return RecordBalloons::Naming(told) > 0; }, kLong));
        EXPECT_TRUE(panel->GetCurrentStreamUrl().empty());
        wxWindow* player = tv ? static_cast<wxWindow*>(panel->GetVlcCtrl()) : panel->GetPlayerToolbar()->GetParent();
        for (const Told& t : gTold)
            EXPECT_EQ(t.target, player) << t.message << ": pointing at the player";
        // On the screen, its point on the player.
        wxPoint anchor;
        EXPECT_TRUE(testutil::RunEventsUntil(
            [&] {
                for (wxWindow* w : wxTopLevelWindows)
                    if (auto* tip = dynamic_cast<wxRichToolTipFrame*>(w);
                        tip && tip->IsShownOnScreen() && tip->GetMessage() == told)
                    {
                        anchor = tip->GetScreenPosition() + tip->GetAnchor();
                        return player->GetScreenRect().Contains(anchor);
                    }
                return false;
            },
            kLong))
            << "the balloon points at " << anchor.x << "," << anchor.y;
        if (tv)
            testutil::SaveScreen("endless-noise-station-told.png");
        EXPECT_TRUE(testutil::RunEventsUntil([&] { return server.Open() == 0; }, kLong)) << "the player still reads";
        testutil::RunEventsUntil([] { return false; }, kLimitMs + 1000);
        EXPECT_EQ(RecordBalloons::Naming(told), 1);
        EXPECT_EQ(server.Connections(), 1) << "the station was opened again";
        EXPECT_NE(panel->GetVlcCtrl()->GetState(), wxMEDIASTATE_PLAYING);
        panel->GetVlcCtrl()->Stop();
        panel->Destroy();
        panel = nullptr;
        testutil::RunEventsUntil([] { return false; }, 100);
        Sql(gDB)->Run(tv ? "DELETE FROM tvstreams WHERE id=?" : "DELETE FROM radiostreams WHERE id=?", DBValue(id));
    }
    mediaPanel::SetStationStartLimit(20000);
}
