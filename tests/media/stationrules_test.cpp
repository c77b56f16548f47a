// The station rules without windows or network: the language icons, which addresses may be
// played, what the log shows of them, playlists, the video page's address and titles, and the
// volume script in a German locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "media/stationrules.h"
#include "support/testutil.h"

TEST(StationRules, LanguageIconsAndFilterButtons)
{
    const std::pair<const char*, int> icons[] = {{"de", 6332}, {"en", 6333}, {"es", 6334}, {"fr", 6335}, {"tr", 6336},
                                                 {"at", 6337}, {"ch", 6338}, {"", 6331},   {"it", 6331}, {"DE", 6331}};
    for (const auto& [code, icon] : icons)
        EXPECT_EQ(LanguageIconOf(code), icon) << code;
    EXPECT_EQ(LanguageOfRadioFilter(6330), "");
    EXPECT_EQ(LanguageOfRadioFilter(6331), "");
    EXPECT_EQ(LanguageOfRadioFilter(6333), "en");
    EXPECT_EQ(LanguageOfRadioFilter(6336), "tr"); // no button, but honoured when stored
    EXPECT_EQ(LanguageOfRadioFilter(6338), "ch");
    EXPECT_EQ(LanguageOfRadioFilter(6339), "");
}

TEST(StationRules, PlayableAddressesAndWhatTheLogShows)
{
    const std::pair<const char*, bool> urls[] = {
        {"http://radio.example/live", true},  {"HTTPS://radio.example/a.mp3", true}, {"rtsp://cam.example/s", true},
        {"rtmp://tv.example/app", true},      {"mms://old.example/x", true},         {"file:///etc/passwd", false},
        {"/home/me/x.mp3", false},            {"", false},                           {"ftp://host/x", false},
        {"http:///nohost", false},            {"dbfs:attachments/1/a.mp3", false},   {"http://a.example/x y", false},
        {"javascript:alert(1)", false},
    };
    for (const auto& [url, playable] : urls)
        EXPECT_EQ(IsPlayableStreamUrl(url), playable) << url;

    EXPECT_EQ(StreamUrlForLog("https://user:secret@radio.example:8000/live?token=abc#x"),
              "https://radio.example:8000/live");
    EXPECT_EQ(StreamUrlForLog("http://radio.example"), "http://radio.example");
    EXPECT_EQ(StreamUrlForLog("http://radio.example/a?b"), "http://radio.example/a");
}

TEST(StationRules, PlaylistAddresses)
{
    const std::pair<const char*, bool> urls[] = {
        {"http://a/x.pls", true}, {"http://a/x.M3U", true}, {"http://a/x.m3u8", true}, {"http://a/listen.pls?sid=1", true},
        {"http://a/xpls", true},  {"http://a/x.mp3", false}, {"", false},              {"http://a/x.m3u/stream", false},
    };
    for (const auto& [url, playlist] : urls)
        EXPECT_EQ(IsPlaylistUrl(url), playlist) << url;
}

TEST(StationRules, ReadingPlaylists)
{
    struct Case
    {
        const char* name;
        const char* source;
        const char* text;
        const char* address;
        bool hls;
    } cases[] = {
        {"comments first", "http://h/a.m3u", "#EXTM3U\n#EXTINF:-1,x\nhttp://s/live\n", "http://s/live", false},
        {"CRLF", "http://h/a.m3u", "#EXTM3U\r\nhttp://s/live\r\n", "http://s/live", false},
        {"blank first line", "http://h/a.m3u", "\n  \nhttp://s/live\n", "http://s/live", false},
        {"File2 before File1", "http://h/a.pls", "[playlist]\r\nFile2=http://s/two\r\nFile1=http://s/one\r\n",
         "http://s/one", false},
        {"relative entry", "http://h/dir/a.m3u", "stream/live.mp3\n", "http://h/dir/stream/live.mp3", false},
        {"HLS master kept", "https://h/master.m3u8", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nlow/index.m3u8\n",
         "https://h/master.m3u8", true},
        {"names itself", "http://h/a.m3u", "http://h/a.m3u\n", "", false},
        {"local file", "http://h/a.m3u", "file:///etc/passwd\n", "", false},
        {"no File1", "http://h/a.pls", "[playlist]\nFile2=http://s/two\n", "", false},
        {"nothing", "http://h/a.m3u", "#EXTM3U\n\n", "", false},
        {"nested playlist", "http://h/a.pls", "File1=http://h/b.pls\n", "http://h/b.pls", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const PlaylistEntry e = ReadPlaylist(c.source, c.text);
        EXPECT_EQ(e.address, c.address);
        EXPECT_EQ(e.isHls, c.hls);
    }
    EXPECT_EQ(PlaylistText("\xEF\xBB\xBFhttp://s/x\n", 14), "http://s/x\n");
    EXPECT_EQ(PlaylistText("http://s/\xE4\n", 11), wxString::FromUTF8("http://s/\xC3\xA4\n")); // Latin-1
}

TEST(StationRules, VideoPageAddressAndTitles)
{
    EXPECT_EQ(VideoPageAddress("https://v.example", "http://tv.example/a.m3u8"),
              "https://v.example/video/video.php?url=http%3a%2f%2ftv%2eexample%2fa%2em3u8");
    // The marker at the end moves onto the page; anywhere else it is part of the stream's address.
    EXPECT_EQ(VideoPageAddress("https://v.example", "http://tv.example/a?b=1&fullscreen=1"),
              "https://v.example/video/video.php?url=http%3a%2f%2ftv%2eexample%2fa%3fb%3d1&fullscreen=1");
    EXPECT_EQ(VideoPageAddress("https://v.example", "http://tv.example/a?fullscreen=1&fullscreen=1&b"),
              "https://v.example/video/video.php?url=http%3a%2f%2ftv%2eexample%2fa%3ffullscreen%3d1%26fullscreen%3d1%26b");

    EXPECT_EQ(ClassifyVideoPageTitle("fullscreenenter"), VideoPageTitle::FullScreenEnter);
    EXPECT_EQ(ClassifyVideoPageTitle("fullscreenexit now"), VideoPageTitle::FullScreenExit);
    EXPECT_EQ(ClassifyVideoPageTitle("volume=0.5"), VideoPageTitle::Volume);
    EXPECT_EQ(ClassifyVideoPageTitle("Das Erste"), VideoPageTitle::Ignored);
    EXPECT_EQ(ClassifyVideoPageTitle(""), VideoPageTitle::Ignored);
}

TEST(StationRules, VolumeScriptHasAPeriodInAGermanLocale)
{
    testutil::TempDir dir;
    const std::string target = std::string(dir.Path().fn_str()) + "de_DE.UTF-8";
    // Built here: the machine need not have the locale installed.
    [[maybe_unused]] int rc = std::system(("localedef -i de_DE -f UTF-8 '" + target + "' >/dev/null 2>&1").c_str());
    const char* oldPath = std::getenv("LOCPATH");
    const std::string saved = oldPath ? oldPath : "";
    setenv("LOCPATH", dir.Path().fn_str(), 1);
    const std::string before = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    char check[16];
    std::snprintf(check, sizeof check, "%g", 0.5);
    EXPECT_STREQ(check, "0,5"); // the locale really has a decimal comma
    EXPECT_EQ(VolumeScript(0.5), "SetVolume(0.5);");
    EXPECT_EQ(VolumeScript(1.0), "SetVolume(1);");
    EXPECT_EQ(VolumeScript(0.95), "SetVolume(0.95);");
    std::setlocale(LC_ALL, before.c_str());
    if (oldPath)
        setenv("LOCPATH", saved.c_str(), 1);
    else
        unsetenv("LOCPATH");
}
