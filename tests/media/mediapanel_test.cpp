// The Media screen's decisions without windows: what each topic shows and how stored values
// fall back.
#include <gtest/gtest.h>

#include <wx/filename.h>

#include "app/virtualroots.h"
#include "media/player/mediapanel.h"
#include "support/testutil.h"

TEST(MediaTopics, EachTopicShowsItsParts)
{
    // file browser, radio filter, TV box, player box, volume, picture viewer, radio panel,
    // VLC control, HTML control, file transport, full screen
    struct Case
    {
        int topic;
        bool favoritesOnly, html;
        std::array<bool, 11> parts;
    } cases[] = {
        {MEDIA_TOPIC_PICTURES, false, false, {1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1}},
        {MEDIA_TOPIC_MUSIC, false, false, {1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0}},
        {MEDIA_TOPIC_MOVIES, false, true, {1, 0, 0, 1, 1, 0, 0, 1, 0, 1, 1}},
        {MEDIA_TOPIC_RADIO, false, false, {0, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0}},
        {MEDIA_TOPIC_RADIO, true, false, {0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 0}},
        {MEDIA_TOPIC_TV, false, false, {0, 0, 1, 1, 1, 0, 0, 1, 0, 0, 1}},
        {MEDIA_TOPIC_TV, false, true, {0, 0, 1, 1, 1, 0, 0, 0, 1, 0, 1}},
    };
    for (const auto& c : cases)
    {
        const MediaTopicParts p = PartsOfTopic(c.topic, c.favoritesOnly, c.html);
        const std::array<bool, 11> got = {p.fileBrowser, p.radioFilter, p.tvBox,      p.playerBox,
                                          p.volume,      p.pictureViewer, p.radioPanel, p.vlcControl,
                                          p.htmlControl, p.fileTransport, p.fullScreenButton};
        EXPECT_EQ(got, c.parts) << c.topic << " favourites only " << c.favoritesOnly << " html " << c.html;
    }
}

TEST(MediaTopics, StoredValuesFallBack)
{
    EXPECT_EQ(ValidMediaTopic(7352), 7352);
    for (long bad : {0L, 7349L, 7355L, -1L})
        EXPECT_EQ(ValidMediaTopic(bad), MEDIA_TOPIC_PICTURES) << bad;
    EXPECT_EQ(ValidRadioFilter(6336), 6336); // Turkish has no button but is kept
    for (long bad : {6329L, 6339L, 0L})
        EXPECT_EQ(ValidRadioFilter(bad), 6330) << bad;

    testutil::TempDir dir;
    const wxString pics = dir.File("Pictures/");
    ASSERT_TRUE(wxFileName::Mkdir(pics + "trip", 0700, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(wxFileName::Mkdir(dir.File("elsewhere"), 0700, wxPATH_MKDIR_FULL));
    ClearVirtualRoots();
    RegisterVirtualRoot("$$$IMAGEDIR$$$", pics, "Pictures");
    EXPECT_EQ(ValidMediaFolder(pics + "trip/", pics), pics + "trip/");
    EXPECT_EQ(ValidMediaFolder("", pics), pics);
    EXPECT_EQ(ValidMediaFolder(pics + "gone/", pics), pics);
    EXPECT_EQ(ValidMediaFolder(dir.File("elsewhere/"), pics), pics);
    EXPECT_EQ(ValidMediaFolder(pics + "../elsewhere/", pics), pics);
    ClearVirtualRoots();
}
