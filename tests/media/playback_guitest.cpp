// Playing music and films on the Media screen, the player dialog, its controls strip and the
// TV channel overlay, over a recording back end: what each event, key, click and slider
// movement asks of the player.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <wx/filename.h>
#include <wx/slider.h>

#include "app/app.h"
#include "app/signalbus.h"
#include "app/texts.h"
#include "data/db.h"
#include "data/private/statements.h"
#include "media/channeloverlay.h"
#include "media/filectrl.h"
#include "media/player/mediacontrols.h"
#include "media/player/mediapanel.h"
#include "media/player/playerdialog.h"
#include "support/buttonpress.h"
#include "support/fakemainwindow.h"
#include "support/fakemediabackend.h"
#include "support/mediasuite.h"
#include "support/testutil.h"
#include "ui/bitmapbutton.h"
#include "ui/richtooltip.h"
#include "ui/statictext.h"
#include "ui/toolbar.h"
#include "ui/volumecontrol.h"

namespace fs = std::filesystem;

namespace {

// Tests play the part of the player engine: they raise its events by hand and compare the calls
// that come back. TakeCalls empties the record, so each comparison covers just what happened since
// the one before.
struct PlaybackTest : testutil::MediaSuite
{
    // The back end is chosen by its class name when the program starts, so the media controls of
    // the panel and of the dialogs all get the recording one.
    static void SetUpTestSuite() { StartProgram("wxFakeMediaBackend"); }

    // Hides the base class's method of the same name in order to fetch the back end of the new
    // panel's control. A pointer kept from an earlier panel would record nothing of this one.
    mediaPanel* MakePanel(int topic, const wxString& folder)
    {
        MediaSuite::MakePanel(topic, folder);
        fake = wxFakeMediaBackend::Of(panel->GetVlcCtrl());
        return panel;
    }
    static void Press(wxWindow* target, int id)
    {
        testutil::PressButton(target, id);
    }
    // Sent as a char hook, the event a top-level window sees before the focused control does, and
    // handled before the call returns. The result can therefore be checked on the next line,
    // unless the key opens a modal dialog.
    static void Key(wxWindow* target, int code)
    {
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = code;
        target->GetEventHandler()->ProcessEvent(key);
    }
    // Setting the value from code raises no scroll event, so the event is made by hand. The slider
    // is moved first, which makes its value and the event's position agree whichever of them a
    // handler reads.
    static void Scroll(wxSlider* slider, wxEventType type, int value)
    {
        slider->SetValue(value);
        wxScrollEvent scroll(type, slider->GetId(), value);
        scroll.SetEventObject(slider);
        slider->GetEventHandler()->ProcessEvent(scroll);
    }
    // Returns the first visible window of the type. Hidden ones are passed over, since a closed
    // dialog can stay in the list until it is destroyed.
    template <class T>
    static T* FindTopLevel()
    {
        for (wxWindow* w : wxTopLevelWindows)
            if (T* t = dynamic_cast<T*>(w); t && t->IsShown())
                return t;
        return nullptr;
    }
    // Collects the text of every tooltip balloon that is open, as several can be up at once.
    static std::vector<wxString> BalloonTexts()
    {
        std::vector<wxString> texts;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* tip = dynamic_cast<wxRichToolTipFrame*>(w))
                texts.push_back(tip->GetMessage());
        return texts;
    }
    // Starts from an empty folder even when an earlier run left one behind, and always adds a
    // subfolder "Sub", which playing on must step over. The files hold plain text, which is enough
    // because the recording back end decodes nothing. The returned path ends in a slash, so a file
    // name can be appended directly.
    static wxString MakeFolder(const wxString& root, const wxString& name, const std::vector<wxString>& files)
    {
        const wxString dir = root + name + "/";
        fs::remove_all(fs::path(dir.utf8_string()));
        EXPECT_TRUE(wxFileName::Mkdir(dir + "Sub", 0700, wxPATH_MKDIR_FULL));
        for (const wxString& f : files)
            EXPECT_TRUE(testutil::WriteFile(dir + f, "not really sound"));
        return dir;
    }

    // Null until MakePanel has run. Tests that open a player dialog directly use a local of the
    // same name for that dialog's back end.
    wxFakeMediaBackend* fake = nullptr;
};

} // namespace

TEST_F(PlaybackTest, MusicPlaysThroughTheFolderAndWrapsPastItsSubFolder)
{
    const wxString dir = MakeFolder(wxGetApp().m_musicDir, "Evening", {"a.mp3", "b.mp3", "c.mp3"});
    MakePanel(MEDIA_TOPIC_MUSIC, dir);
    ASSERT_NE(fake, nullptr);
    // Starting takes three steps, each set off by the one before: selecting loads the file, the
    // loaded event rewinds and plays it, and the play event sets the volume. Play must not be
    // called before the file is loaded.
    Select("a.mp3");
    EXPECT_EQ(fake->TakeCalls(), std::vector<std::string>{"Load:" + (dir + "a.mp3").utf8_string()});
    fake->Raise(wxEVT_MEDIA_LOADED);
    EXPECT_EQ(fake->TakeCalls(), (std::vector<std::string>{"Seek:0", "Play"}));
    fake->Raise(wxEVT_MEDIA_PLAY);
    EXPECT_EQ(fake->TakeCalls(), std::vector<std::string>{"Volume:100"});

    // A reload of the folder (an attachment saved into it) loads nothing new.
    SignalBus::Get().Emit(SIGNAL_MEDIA_FILES_CHANGED, -1, dir);
    EXPECT_TRUE(fake->TakeCalls().empty());

    // From a the order is b, c and then a again. After c comes the end of the list, and the wrap
    // must land on a file, not on the subfolder.
    for (const char* next : {"b.mp3", "c.mp3", "a.mp3"})
    {
        fake->Raise(wxEVT_MEDIA_FINISHED);
        EXPECT_EQ(fake->TakeCalls(), std::vector<std::string>{"Load:" + (dir + next).utf8_string()}) << next;
    }
    EXPECT_EQ(panel->GetCurrentMediaFile(), dir + "a.mp3");
    fs::remove_all(fs::path(dir.utf8_string()));
}

TEST_F(PlaybackTest, AFileGoneMidRunIsNamedAndSkippedAndARoundOfFailuresStops)
{
    const wxString dir = MakeFolder(wxGetApp().m_musicDir, "Gone", {"a.mp3", "b.mp3", "c.mp3"});
    MakePanel(MEDIA_TOPIC_MUSIC, dir);
    Select("a.mp3");
    fake->Raise(wxEVT_MEDIA_LOADED);
    fake->Raise(wxEVT_MEDIA_PLAY);
    fake->TakeCalls();
    // The file disappears from disk while the panel still lists it, so the gap is noticed only
    // when its turn comes.
    ASSERT_TRUE(wxRemoveFile(dir + "b.mp3"));
    fake->Raise(wxEVT_MEDIA_FINISHED);
    // The skip to c may take a few turns of the event loop, so the test waits for the load instead
    // of expecting it at once.
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return fake->Count("Load:" + (dir + "c.mp3").utf8_string()) == 1; }));
    EXPECT_TRUE(testutil::RunEventsUntil([] {
        const std::vector<wxString> balloons = BalloonTexts();
        return std::any_of(balloons.begin(), balloons.end(), [](const wxString& t) { return t.Contains("b.mp3"); });
    })) << "the user is told which file";

    // Nothing left that plays: one round, then it stops instead of going round for ever.
    ASSERT_TRUE(wxRemoveFile(dir + "a.mp3"));
    ASSERT_TRUE(wxRemoveFile(dir + "c.mp3"));
    fake->TakeCalls();
    // At this point c has ended and a, b and c are all gone. The search may try each of them once,
    // after which the current file becomes empty.
    fake->Raise(wxEVT_MEDIA_FINISHED);
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return panel->GetCurrentMediaFile().empty(); }));
    // Some more time passes so that a late retry would be caught. The empty record then shows that
    // missing files never reach the back end.
    testutil::RunEventsUntil([] { return false; }, 200);
    EXPECT_TRUE(fake->TakeCalls().empty());
    fs::remove_all(fs::path(dir.utf8_string()));
}

TEST_F(PlaybackTest, TheSliderFollowsTheLengthAndADragSeeksOnceAfterItsLastMove)
{
    const wxString dir = MakeFolder(wxGetApp().m_videosDir, "Films", {"film.mp4"});
    MakePanel(MEDIA_TOPIC_MOVIES, dir);
    Select("film.mp4");
    wxSlider* slider = panel->GetSlider();
    // A length of 0 is what a live stream reports: there is no scale to seek on, so the slider
    // stays disabled.
    fake->length = 0;
    fake->Raise(wxEVT_MEDIA_PLAY);
    EXPECT_FALSE(slider->IsEnabled()) << "a stream without a length";
    // The length can become known only after playing has begun. The state change makes the panel
    // read it again: 125000 ms gives a slider of 125 seconds.
    fake->length = 125000;
    fake->Raise(wxEVT_MEDIA_STATECHANGED);
    EXPECT_TRUE(slider->IsEnabled());
    EXPECT_EQ(slider->GetMax(), 125);
    fake->TakeCalls();
    // Each movement puts the seek off, so 10 and 40 never reach the player; only the resting
    // place, 77, counts.
    for (int v : {10, 40, 77})
        Scroll(slider, wxEVT_SCROLL_THUMBTRACK, v);
    Scroll(slider, wxEVT_SCROLL_THUMBRELEASE, 77);
    EXPECT_TRUE(fake->calls.empty()) << "no seek while the drag goes on";
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return !fake->calls.empty(); }));
    // The extra wait is there for a second seek, which would come if the release were treated as a
    // move of its own. The one expected is 77 s x 1000 = 77000 ms.
    testutil::RunEventsUntil([] { return false; }, 400);
    EXPECT_EQ(fake->TakeCalls(), std::vector<std::string>{"Seek:77000"});
    fs::remove_all(fs::path(dir.utf8_string()));
}

TEST_F(PlaybackTest, FullScreenKeepsAPausedFilmPausedAndResumesAPlayingOneWhereItEnded)
{
    const wxString dir = MakeFolder(wxGetApp().m_videosDir, "Full", {"film.mp4"});
    MakePanel(MEDIA_TOPIC_MOVIES, dir);
    Select("film.mp4");
    fake->Raise(wxEVT_MEDIA_LOADED);
    // Two rounds on one panel, with the film first paused and then playing.
    for (wxMediaState before : {wxMEDIASTATE_PAUSED, wxMEDIASTATE_PLAYING})
    {
        fake->state = before;
        fake->position = 7000;
        fake->TakeCalls();
        bool checked = false;
        // The full-screen button runs a modal dialog and returns only when that is closed. The
        // checks are therefore queued beforehand and run inside the dialog's own event loop.
        wxTheApp->CallAfter([&] {
            MediaPlayerDialog* player = FindTopLevel<MediaPlayerDialog>();
            ASSERT_NE(player, nullptr);
            EXPECT_TRUE(testutil::CoversTheScreen(player));
            testutil::SaveScreen("player-full-screen.png");
            wxFakeMediaBackend* inner = wxFakeMediaBackend::Of(player->GetMediaCtrl());
            // The start position is handed over before the load, and the seek follows once the
            // file is loaded. A seek made earlier would have no film to act on.
            EXPECT_EQ(inner->calls, (std::vector<std::string>{"Start:7000", "Load:" + (dir + "film.mp4").utf8_string()}));
            inner->Raise(wxEVT_MEDIA_LOADED);
            EXPECT_EQ(inner->Count("Seek:7000"), 1u) << "it goes on where the screen was";
            // The film has moved on from 7000 to 42000 by the time Escape closes the dialog, so
            // the panel can't pass by going back to its old place.
            inner->position = 42000;
            checked = true;
            Key(player, WXK_ESCAPE);
        });
        Press(panel, ID_MEDIA_FULLSCREEN);
        // Without the flag a dialog that never opened would leave the checks inside the queued
        // function unrun and the test still green.
        EXPECT_TRUE(checked);
        // The record covers the whole stay in full screen. A film that was playing is paused
        // meanwhile, then goes on at 42000, where the dialog left off.
        if (before == wxMEDIASTATE_PAUSED)
            EXPECT_TRUE(fake->TakeCalls().empty()) << "a paused film is not touched";
        else
            EXPECT_EQ(fake->TakeCalls(), (std::vector<std::string>{"Pause", "Play", "Seek:42000"}));
    }
    fs::remove_all(fs::path(dir.utf8_string()));
}

TEST_F(PlaybackTest, PlayerKeysSeekChangeTheVolumeWithinItsLimitsAndShowHelp)
{
    MediaPlayerDialog player(running->frame, "/films/film.mp4", false, 0, MPD_FULLSCREEN);
    wxFakeMediaBackend* fake = wxFakeMediaBackend::Of(player.GetMediaCtrl());
    fake->Raise(wxEVT_MEDIA_LOADED);
    // With a start position of 0 there is no Start and no Seek, unlike the full-screen test that
    // begins at 7000.
    EXPECT_EQ(fake->TakeCalls(), (std::vector<std::string>{"Load:/films/film.mp4", "Play"}));
    fake->position = 30000;
    fake->length = 60000;
    // An arrow moves by 5000 ms from where the last one ended: 30000 to 25000, back to 30000 and
    // on to 35000.
    Key(&player, WXK_LEFT);
    Key(&player, WXK_RIGHT);
    Key(&player, WXK_RIGHT);
    EXPECT_EQ(fake->TakeCalls(), (std::vector<std::string>{"Seek:25000", "Seek:30000", "Seek:35000"}));

    // One key press: the volume before it as a fraction, the key, the call expected and the number
    // shown on the picture.
    struct Row
    {
        double volume;
        int key;
        const char* set;
        int shown;
    };
    // A step is 5 of 100, kept between 0 and 100: 30 goes down to 25, while 97 + 5 = 102 becomes
    // 100. At either end the key still sets and shows the volume, so the user gets an answer.
    const Row rows[] = {{1.0, WXK_UP, "Volume:100", 100}, {0.0, WXK_DOWN, "Volume:0", 0},
                        {0.3, WXK_DOWN, "Volume:25", 25}, {0.97, WXK_UP, "Volume:100", 100}};
    for (const Row& r : rows)
    {
        fake->volume = r.volume;
        Key(&player, r.key);
        EXPECT_EQ(fake->TakeCalls(), std::vector<std::string>{r.set}) << r.volume;
        EXPECT_EQ(fake->marquee, wxString::Format("%s: %d", TextOf("MP_VOLUME"), r.shown)) << r.volume;
    }

    Key(&player, 'H');
    EXPECT_TRUE(player.IsKeyboardHelpShown());
    EXPECT_EQ(fake->marquee, KeyboardHelpText(true));
    Key(&player, 'H');
    EXPECT_FALSE(player.IsKeyboardHelpShown());
    EXPECT_TRUE(fake->marquee.empty()) << "the help goes again";

    // Space goes by the player's state: playing becomes paused, paused becomes playing, and a
    // stopped player is left alone. Three presses therefore give only two calls.
    fake->state = wxMEDIASTATE_PLAYING;
    Key(&player, WXK_SPACE);
    Key(&player, WXK_SPACE);
    fake->state = wxMEDIASTATE_STOPPED;
    Key(&player, WXK_SPACE);
    EXPECT_EQ(fake->TakeCalls(), (std::vector<std::string>{"Pause", "Play"}));
}

TEST_F(PlaybackTest, TvSpaceOpensTheOverlayAndStation5101Plays)
{
    // The overlay lists what is in tvstreams, so the table is emptied first: the count of two and
    // the grid position below depend on it.
    Sql(gDB)->Update("DELETE FROM tvstreams;");
    // The two address columns differ on purpose. The dialog is opened with url, but the station
    // chosen in the overlay must be loaded from real_url.
    Sql(gDB)->Update("INSERT INTO tvstreams (id, sort, label, url, real_url) VALUES "
                     "(7, 1, 'Seven', 'http://127.0.0.1:9/seven', 'http://127.0.0.1:9/seven.m3u8'), "
                     "(5101, 2, 'Five', 'http://127.0.0.1:9/five', 'http://127.0.0.1:9/five.m3u8');");
    MediaPlayerDialog player(running->frame, "http://127.0.0.1:9/seven", true, 0, MPD_FULLSCREEN);
    ASSERT_TRUE(player.IsTvMode());
    wxFakeMediaBackend* fake = wxFakeMediaBackend::Of(player.GetMediaCtrl());
    fake->TakeCalls();
    wxGBPosition cell;
    // Two modal loops are nested here. The outer function runs inside the player's loop and queues
    // the inner one before Space opens the overlay, which holds up the outer function until a
    // station is pressed. In any other order nobody would be left to press the logo.
    wxTheApp->CallAfter([&] {
        // Inside the overlay's own modal run: press the logo of station 5101.
        wxTheApp->CallAfter([&] {
            auto* overlay = FindTopLevel<MediaTVChannelOverlayDialog>();
            ASSERT_NE(overlay, nullptr);
            wxWindow* logo = overlay->FindWindow(MediaTVChannelOverlayDialog::kButtonIdBase + 5101);
            ASSERT_NE(logo, nullptr);
            // The position is read before the press, because the press ends the overlay.
            cell = overlay->GetGrid()->GetItemPosition(logo);
            Press(logo, logo->GetId());
        });
        Key(&player, WXK_SPACE);
        EXPECT_EQ(fake->TakeCalls(), std::vector<std::string>{"LoadURI:http://127.0.0.1:9/five.m3u8"});
        Key(&player, WXK_ESCAPE);
    });
    // Leaving with Escape still gives wxID_CANCEL, so the chosen station is reported separately
    // and outlives the cancel.
    EXPECT_EQ(player.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(player.GetChosenChannelId(), 5101);
    EXPECT_EQ(cell, wxGBPosition(0, 1)) << "two stations side by side";

    // Escape or Space in the overlay choose nothing.
    for (int key : {WXK_ESCAPE, WXK_SPACE})
    {
        MediaTVChannelOverlayDialog overlay(running->frame, wxID_ANY);
        EXPECT_EQ(overlay.GetChannelCount(), 2);
        // Queued before ShowModal for the same reason as above: the key must arrive while the
        // overlay's loop is running.
        wxTheApp->CallAfter([&] { Key(&overlay, key); });
        EXPECT_EQ(overlay.ShowModal(), wxID_CANCEL);
        EXPECT_EQ(overlay.GetChosenId(), -1);
    }
    Sql(gDB)->Update("DELETE FROM tvstreams;");
}

TEST_F(PlaybackTest, TheStripRestartsOnceStopsVolumeEventsAndBackEndsTheDialog)
{
    MediaPlayerDialog player(running->frame, "/films/film.mp4", false, 0, MPD_CONTROLS);
    MediaControlsPanel* strip = player.GetControls();
    ASSERT_NE(strip, nullptr);
    EXPECT_NE(strip->FindWindow(6411), nullptr) << "a film gets the full-screen button";
    wxFakeMediaBackend* fake = wxFakeMediaBackend::Of(player.GetMediaCtrl());
    fake->TakeCalls();
    fake->length = 0;
    fake->Raise(wxEVT_MEDIA_PLAY);
    EXPECT_FALSE(strip->GetSlider()->IsEnabled());
    fake->Raise(wxEVT_MEDIA_FINISHED);
    // Compared as a whole list, so a second restart, as when strip and dialog both answered the
    // end of the film, would fail.
    EXPECT_EQ(fake->TakeCalls(), (std::vector<std::string>{"Stop", "Play", "Seek:0"})) << "one restart";

    int reachedDialog = 0;
    player.Bind(EVT_VOLUME_CHANGED, [&](wxCommandEvent&) { ++reachedDialog; });
    // Command events climb from a window to its parents until one handles them. The counter on the
    // dialog stays at 0 only if the strip keeps the volume event to itself.
    wxCommandEvent volume(EVT_VOLUME_CHANGED);
    strip->GetEventHandler()->ProcessEvent(volume);
    EXPECT_EQ(reachedDialog, 0);

    // The strip's button shares the id wxID_CANCEL, and pressing it must end the modal run of the
    // dialog around it.
    wxTheApp->CallAfter([&] {
        wxWindow* back = strip->FindWindow(wxID_CANCEL);
        ASSERT_NE(back, nullptr);
        Press(back, wxID_CANCEL);
    });
    EXPECT_EQ(player.ShowModal(), wxID_CANCEL);

    MediaControlsPanel orphan(running->frame, nullptr, 0); // without a player nothing happens
    Press(&orphan, ID_MCP_PLAY);
    Scroll(orphan.GetSlider(), wxEVT_SCROLL_PAGEDOWN, 3);
    // The seeking state has to end by itself even though there is no player to carry out the seek.
    EXPECT_TRUE(testutil::RunEventsUntil([&] { return !orphan.IsSeeking(); }));
}

TEST_F(PlaybackTest, SliderAndTimeStartAgainAfterStopAndAfterAnotherTopic)
{
    const wxString dir = MakeFolder(wxGetApp().m_musicDir, "Songs", {"a.mp3"});
    MakePanel(MEDIA_TOPIC_MUSIC, dir);
    wxSlider* slider = panel->GetSlider();
    const wxString start = PlayTimeText(0, 0);
    // Brings the panel to a given place in the song. The position is set only after the loaded
    // event, since the rewind that event causes would otherwise undo it. The result is true once
    // the label shows the place.
    const auto playAt = [&](int64_t position) {
        Select("a.mp3");
        fake->length = 125000;
        fake->Raise(wxEVT_MEDIA_LOADED); // which starts it from the beginning
        fake->position = position;
        fake->Raise(wxEVT_MEDIA_PLAY);
        // The position timer shows where it is.
        return testutil::RunEventsUntil(
            [&] { return panel->GetTimeLabel()->GetLabel() == PlayTimeText(position, 125000); });
    };
    // Both ways of leaving a song must clear the slider and the time alike, so they share the
    // checks below.
    struct Case
    {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"Stop", [&] { Press(panel, ID_MEDIA_STOP); }},
        {"another topic", [&] {
             fake->state = wxMEDIASTATE_STOPPED;
             Press(panel, MEDIA_TOPIC_MOVIES);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each round starts from the music folder, whatever topic the round before ended in.
        panel->SetTopic(MEDIA_TOPIC_MUSIC, dir);
        ASSERT_TRUE(playAt(61000));
        EXPECT_EQ(slider->GetValue(), 61);
        // The slider and label are checked straight afterwards, with no event loop in between, so
        // the reset must happen within the action and not wait for the position timer.
        c.act();
        EXPECT_EQ(slider->GetValue(), 0);
        EXPECT_FALSE(slider->IsEnabled());
        EXPECT_EQ(panel->GetTimeLabel()->GetLabel(), start);
        testutil::RunEventsUntil([] { return false; }, 300); // no timer brings the old place back
        EXPECT_EQ(panel->GetTimeLabel()->GetLabel(), start);
    }
    fs::remove_all(fs::path(dir.utf8_string()));
}
