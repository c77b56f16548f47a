// The Media screen's decisions without windows: what each topic shows and how stored values
// fall back.
#include <gtest/gtest.h>

#include <wx/filename.h>

#include "app/virtualroots.h"
#include "media/player/mediapanel.h"
#include "support/testutil.h"

// What the user sees change between the topics, each rule on its own.
TEST(MediaTopics, WhatEachTopicShows)
{
    const int all[] = {MEDIA_TOPIC_PICTURES, MEDIA_TOPIC_MUSIC, MEDIA_TOPIC_MOVIES, MEDIA_TOPIC_RADIO, MEDIA_TOPIC_TV};
    auto isFileTopic = [](int t) {
        return t == MEDIA_TOPIC_PICTURES || t == MEDIA_TOPIC_MUSIC || t == MEDIA_TOPIC_MOVIES;
    };
    auto showsPictures = [](int t) { return t == MEDIA_TOPIC_PICTURES || t == MEDIA_TOPIC_MOVIES || t == MEDIA_TOPIC_TV; };
    for (int topic : all)
        for (bool favourites : {false, true})
            for (bool html : {false, true})
            {
                const MediaTopicParts p = PartsOfTopic(topic, favourites, html);
                const auto where = ::testing::Message() << topic << " favourites " << favourites << " html " << html;
                // Files are browsed and stepped through in the file topics only.
                EXPECT_EQ(p.fileBrowser, isFileTopic(topic)) << where;
                EXPECT_EQ(p.fileTransport, isFileTopic(topic)) << where;
                // Everything but pictures plays, with a volume; pictures have their viewer.
                EXPECT_EQ(p.playerBox, topic != MEDIA_TOPIC_PICTURES) << where;
                EXPECT_EQ(p.volume, p.playerBox) << where;
                EXPECT_EQ(p.pictureViewer, topic == MEDIA_TOPIC_PICTURES) << where;
                // What has a picture can fill the screen.
                EXPECT_EQ(p.fullScreenButton, showsPictures(topic)) << where;
                // Films play in the VLC control; TV in the web page's player when there is one.
                EXPECT_EQ(p.vlcControl, topic == MEDIA_TOPIC_MOVIES || (topic == MEDIA_TOPIC_TV && !html)) << where;
                EXPECT_EQ(p.htmlControl, topic == MEDIA_TOPIC_TV && html) << where;
                // The station lists: radio's, with its language filter unless only favourites show.
                EXPECT_EQ(p.radioPanel, topic == MEDIA_TOPIC_RADIO) << where;
                EXPECT_EQ(p.radioFilter, topic == MEDIA_TOPIC_RADIO && !favourites) << where;
                EXPECT_EQ(p.tvBox, topic == MEDIA_TOPIC_TV) << where;
            }
    const MediaTopicParts none = PartsOfTopic(0, false, false);
    EXPECT_FALSE(none.fileBrowser || none.playerBox || none.pictureViewer || none.radioPanel || none.tvBox)
        << "an unknown topic shows nothing";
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
