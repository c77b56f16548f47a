// The small media tables: resolved TV addresses, picture orientations, files already imported
// from drives, and stored thumbnails.
#include <gtest/gtest.h>

#include <sys/time.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include "data/mediatables.h"
#include "data/private/statements.h"
#include "data/tablefixture.h"

namespace {

using MediaTables = TableFixture;

// The PNG handler is registered on first use, as wxImage can neither write nor read PNG without
// it. wxImage owns the handler from then on, so it must not be deleted here. The picture has one
// colour, which makes any pixel good for a check.
wxImage Picture(int w, int h)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage image(w, h);
    image.SetRGB(wxRect(0, 0, w, h), 10, 200, 30);
    return image;
}

// Sets access and modification time alike, to whole seconds. Writing a file changes its time, so
// this has to be called after each write.
bool SetModificationTime(const wxString& path, long seconds)
{
    const struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
    return utimes(path.fn_str(), times) == 0;
}

TEST_F(MediaTables, TvStreamRealUrl)
{
    Sql(db)->Update("INSERT INTO tvstreams (id, label, real_url) VALUES(9001, 'A', 'https://a.example/live.m3u8')");
    EXPECT_EQ(GetTvStreamRealUrl(9001), "https://a.example/live.m3u8");
    EXPECT_EQ(GetTvStreamRealUrl(9002), "");
}

TEST_F(MediaTables, OrientationKeepsOneRowPerPath)
{
    // With no row for the path, the second argument comes back unchanged: 7 here, but 3 below once
    // a row exists.
    EXPECT_EQ(GetImageOrientation("/p/a.jpg", 7), 7);
    EXPECT_TRUE(SetImageOrientation("/p/a.jpg", 1));
    EXPECT_TRUE(SetImageOrientation("/p/a.jpg", 3));
    EXPECT_EQ(GetImageOrientation("/p/a.jpg", 7), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM image_orientation"), 1);
    // An empty path is refused and adds no row.
    EXPECT_FALSE(SetImageOrientation("", 2));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM image_orientation"), 1);
}

TEST_F(MediaTables, KnownFilesBySizeNameAndTime)
{
    const wxString file = dir.File("DSC_0001.JPG");
    ASSERT_TRUE(testutil::WriteFile(file, "picture bytes"));
    ASSERT_TRUE(SetModificationTime(file, 1700000000));
    EXPECT_FALSE(IsKnownFile(file));
    AddKnownFile(file);
    EXPECT_TRUE(IsKnownFile(file));
    // Stored are the name without its directory and the size in bytes: "picture bytes" has 13.
    EXPECT_EQ(Text("SELECT filename || '|' || filesize FROM known_files"), "DSC_0001.JPG|13");

    // The camera reuses the name for a new picture: another time or size is another file.
    ASSERT_TRUE(SetModificationTime(file, 1700000060));
    EXPECT_FALSE(IsKnownFile(file));
    ASSERT_TRUE(SetModificationTime(file, 1700000000));
    ASSERT_TRUE(testutil::WriteFile(file, "other picture bytes"));
    // The rewrite gave the file a new time, so the old one is put back. The size, 19 instead of
    // 13, is then the only difference.
    ASSERT_TRUE(SetModificationTime(file, 1700000000));
    EXPECT_FALSE(IsKnownFile(file));

    // Deleting goes by name and size, whatever the time; a missing file deletes nothing.
    AddKnownFile(file);
    ASSERT_TRUE(SetModificationTime(file, 1700009999));
    DeleteKnownFile(dir.File("missing.JPG"));
    DeleteKnownFile("");
    // The two rows are the 13-byte and the 19-byte picture, both under the same name.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM known_files"), 2);
    DeleteKnownFile(file);
    // The file now has 19 bytes, so that row went despite the changed time, and the 13-byte row of
    // the same name stayed.
    EXPECT_EQ(Text("SELECT filesize FROM known_files"), "13");
}

TEST_F(MediaTables, ThumbnailsRoundTrip)
{
    wxImage out;
    EXPECT_FALSE(db->GetThumbnail("64x64:/p/a.jpg", out));
    ASSERT_TRUE(db->PutThumbnail("64x64:/p/a.jpg", Picture(64, 48)));
    // The second store replaces the picture under the same tag, so the read below must give 32 x
    // 20 and not 64 x 48.
    ASSERT_TRUE(db->PutThumbnail("64x64:/p/a.jpg", Picture(32, 20)));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM thumbnail_cache"), 1);
    ASSERT_TRUE(db->GetThumbnail("64x64:/p/a.jpg", out));
    EXPECT_EQ(out.GetSize(), wxSize(32, 20));
    EXPECT_EQ(out.GetRed(3, 3), 10);
    EXPECT_FALSE(db->PutThumbnail("bad", wxImage()));

    // Bytes that are no picture: nothing comes out, yet the row counts as used.
    Sql(db)->Update("INSERT INTO thumbnail_cache (tag, image, lastused) VALUES('junk', X'00010203', 5)");
    EXPECT_FALSE(db->GetThumbnail("junk", out));
    EXPECT_FALSE(out.IsOk());
    // The row started with 5, so any present-day time in seconds proves the stamp was renewed
    // although decoding failed.
    EXPECT_GT(Int("SELECT lastused FROM thumbnail_cache WHERE tag='junk'"), 1700000000);
    Sql(db)->Update("INSERT INTO thumbnail_cache (tag, image, lastused) VALUES('empty', X'', 5)");
    EXPECT_FALSE(db->GetThumbnail("empty", out));

    // A row used within the hour is read without a write; an older one is stamped anew.
    struct Case
    {
        int age, wantAge; // seconds before now; wantAge -1: stamped now
    } cases[] = {{10, 10}, {3000, 3000}, {3700, -1}, {400000, -1}};
    for (const Case& c : cases)
    {
        // The age is set and measured with the database's own clock. The tolerance of 5 seconds
        // below allows for the time between the two statements.
        Sql(db)->Update("UPDATE thumbnail_cache SET lastused=CAST(strftime('%s','now') AS INTEGER) - ? WHERE tag=?",
                        DBValue(c.age), DBValue("64x64:/p/a.jpg"));
        ASSERT_TRUE(db->GetThumbnail("64x64:/p/a.jpg", out));
        const int age = Int("SELECT CAST(strftime('%s','now') AS INTEGER) - lastused FROM thumbnail_cache "
                            "WHERE tag='64x64:/p/a.jpg'");
        if (c.wantAge < 0)
            EXPECT_LE(age, 5) << c.age;
        else
            EXPECT_NEAR(age, c.wantAge, 5) << c.age;
    }
}

// Every pixel comes back as it went in, whether this build stored the picture or it was stored
// before with the toolkit's default filters, with and without alpha.
TEST_F(MediaTables, ThumbnailsReadBackExactlyAlsoFromEarlierStores)
{
    for (const bool alpha : {false, true})
    {
        SCOPED_TRACE(alpha ? "alpha" : "no alpha");
        wxImage picture = Picture(57, 31);
        if (alpha)
            picture.InitAlpha();
        for (int y = 0; y < 31; ++y)
            for (int x = 0; x < 57; ++x)
            {
                // The products stay within a byte or are masked to one: x * 4 reaches at most 56 *
                // 4 = 224. The uneven pattern makes a shifted row or a swapped channel show up.
                picture.SetRGB(x, y, x * 4, (x * y) & 255, (x * 37 + y * 91) & 255);
                if (alpha)
                    picture.SetAlpha(x, y, 1 + (x * 11 + y * 3) % 255);
            }
        wxMemoryOutputStream earlier;
        ASSERT_TRUE(picture.SaveFile(earlier, wxBITMAP_TYPE_PNG));
        // The string needs its full size first, because CopyTo writes into existing memory and
        // does not grow it.
        std::string bytes(earlier.GetSize(), '\0');
        earlier.CopyTo(bytes.data(), bytes.size());
        // Cleared so that the second pass cannot read a picture of the first.
        Sql(db)->Update("DELETE FROM thumbnail_cache");
        Sql(db)->Update("INSERT INTO thumbnail_cache (tag, image, lastused) VALUES('earlier', ?, 5)",
                        DBValue(bytes.data(), int(bytes.size())));
        ASSERT_TRUE(db->PutThumbnail("now", picture));
        for (const char* tag : {"earlier", "now"})
        {
            wxImage out;
            ASSERT_TRUE(db->GetThumbnail(tag, out)) << tag;
            // Size and alpha must be right before the memcmp calls, which read fixed lengths: 57 *
            // 31 * 3 = 5301 colour bytes and 1767 alpha bytes. A smaller picture would be read
            // past its end.
            ASSERT_EQ(out.GetSize(), picture.GetSize()) << tag;
            ASSERT_EQ(out.HasAlpha(), alpha) << tag;
            EXPECT_EQ(memcmp(out.GetData(), picture.GetData(), 57 * 31 * 3), 0) << tag;
            if (alpha)
            {
                EXPECT_EQ(memcmp(out.GetAlpha(), picture.GetAlpha(), 57 * 31), 0) << tag;
            }
        }
    }
}

// The GUI thread and the thumbnail worker store the same tags at once.
TEST_F(MediaTables, TwoThreadsStoringTheSameThumbnailLeaveOneRow)
{
    // Made before the worker starts, so the PNG handler is registered while only one thread runs.
    const wxImage picture = Picture(8, 8);
    auto run = [&] {
        // Each thread works on its own connection, which has to live until the loop ends because
        // the calls go through CurrentDB().
        std::unique_ptr<DB> own = DB::OpenForThisThread();
        for (int i = 0; i < 100; ++i)
            CurrentDB()->PutThumbnail(wxString::Format("8x8:/p/%d.jpg", i), picture);
    };
    std::thread worker(run);
    run();
    // The counts must wait for the worker, or they could miss its last rows.
    worker.join();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM thumbnail_cache"), 100);
    // 200 stores over 100 tags: both counts at 100 mean that no tag was lost and none is there
    // twice.
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT tag) FROM thumbnail_cache"), 100);
}

TEST_F(MediaTables, ClosedDatabase)
{
    UseClosedDatabase();
    wxImage out;
    EXPECT_FALSE(db->PutThumbnail("t", Picture(2, 2)));
    EXPECT_FALSE(db->GetThumbnail("t", out));
    // A closed database looks like an unknown path: the caller's default comes back.
    EXPECT_EQ(GetImageOrientation("/p", 2), 2);
    EXPECT_FALSE(SetImageOrientation("/p", 1));
    EXPECT_FALSE(IsKnownFile("/etc/hostname"));
    EXPECT_EQ(GetTvStreamRealUrl(1), "");
}

} // namespace
