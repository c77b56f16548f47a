// Virtual roots: placeholders over the media folders and their display paths.
#include <gtest/gtest.h>

#include "app/virtualroots.h"

namespace {

// Starts each test from the same five roots and clears them afterwards. The functions under test
// work on shared global state, so a root left behind could change what the next test matches.
class VirtualRootsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ClearVirtualRoots();
        RegisterVirtualRoot("$$$AUDIODIR$$$", "/home/a/Music/", "Music");
        RegisterVirtualRoot("$$$IMAGEDIR$$$", "/home/a/Pictures/", "Images");
        RegisterVirtualRoot("$$$LETTERDIR$$$", "/home/a/Documents/Lumora/Letters/", "Letters");
        // This folder is the parent of the letters folder, so a path below Letters/ lies in two
        // roots at once.
        RegisterVirtualRoot("$$$OTHERDIR$$$", "/home/a/Documents/Lumora/", "Others");
        RegisterVirtualRoot("$$$VIDEODIR$$$", "/home/a/Videos/", "Movies");
    }
    void TearDown() override { ClearVirtualRoots(); }
};

} // namespace

TEST_F(VirtualRootsTest, DisplayPathsMapToAndFromRealFolders)
{
    EXPECT_EQ(GetVirtualDisplayPath("/home/a/Pictures/Holiday/x.jpg"), "Images/Holiday/x.jpg");
    // The folder ends in a slash and the placeholder is followed by one, yet the result has a
    // single separator.
    EXPECT_EQ(ExpandVirtualRoots("$$$IMAGEDIR$$$/Holiday/x.jpg"), "/home/a/Pictures/Holiday/x.jpg");
    EXPECT_EQ(ExpandVirtualRoots("$$$IMAGEDIR$$$"), "/home/a/Pictures/");
    EXPECT_EQ(GetVirtualDisplayPath("/home/a/Music/song.mp3"), "Music/song.mp3");
    EXPECT_EQ(GetVirtualDisplayPath("/etc/passwd"), "/etc/passwd");
    EXPECT_EQ(ExpandVirtualRoots("/plain/path"), "/plain/path");
}

TEST_F(VirtualRootsTest, NestedFoldersTakeTheLongestRoot)
{
    // The letters folder lies inside the other-files folder: every run shows it as a letter.
    EXPECT_EQ(GetVirtualDisplayPath("/home/a/Documents/Lumora/Letters/l.xml"), "Letters/l.xml");
    EXPECT_EQ(GetVirtualDisplayPath("/home/a/Documents/Lumora/note.txt"), "Others/note.txt");
}

TEST_F(VirtualRootsTest, FoldersMatchOnlyAtComponentBoundaries)
{
    // This registration takes the place of the one from SetUp. Without the slash, a plain prefix
    // comparison would also accept "/home/a/PicturesOld".
    RegisterVirtualRoot("$$$IMAGEDIR$$$", "/home/a/Pictures", "Images"); // no trailing separator
    EXPECT_EQ(GetVirtualDisplayPath("/home/a/PicturesOld/x.jpg"), "/home/a/PicturesOld/x.jpg");
    EXPECT_FALSE(IsInVirtualRoot("/home/a/PicturesOld/x.jpg"));
    EXPECT_TRUE(IsInVirtualRoot("/home/a/Pictures/x.jpg"));
    EXPECT_EQ(GetVirtualDisplayPath("/home/a/Pictures/x.jpg"), "Images/x.jpg");
}

TEST_F(VirtualRootsTest, MembershipTests)
{
    // This marker is not among the roots registered in SetUp and still counts as virtual.
    EXPECT_TRUE(IsVirtualPath("$$$ROOTDIR$$$"));
    EXPECT_TRUE(IsVirtualPath("$$$ROOTDIR$$$/"));
    EXPECT_TRUE(IsVirtualPath("$$$IMAGEDIR$$$/Holiday"));
    EXPECT_FALSE(IsVirtualPath("/home/a/Pictures/Holiday"));
    EXPECT_TRUE(IsRootDirMarker("$$$ROOTDIR$$$/"));
    EXPECT_FALSE(IsRootDirMarker("$$$IMAGEDIR$$$"));

    EXPECT_TRUE(IsInVirtualRoot("/home/a/Pictures/Holiday/x.jpg"));
    EXPECT_TRUE(IsInVirtualRoot("$$$IMAGEDIR$$$/Holiday"));
    EXPECT_FALSE(IsInVirtualRoot("/home/a/.ssh/id_rsa"));
    // Climbing out with ".." is outside, whatever the text begins with.
    EXPECT_FALSE(IsInVirtualRoot("/home/a/Pictures/../.ssh/id_rsa"));
    // The placeholder stands for /home/a/Pictures, and three steps up from there reach "/", so the
    // path means /etc/passwd.
    EXPECT_FALSE(IsInVirtualRoot("$$$IMAGEDIR$$$/../../../etc/passwd"));
    // A ".." alone does not disqualify a path: this one resolves to /home/a/Pictures/x.jpg, which
    // is still inside.
    EXPECT_TRUE(IsInVirtualRoot("/home/a/Pictures/Holiday/../x.jpg"));

    // The root folder itself qualifies with or without its trailing slash, and so does its bare
    // placeholder; a folder below it does not.
    EXPECT_TRUE(IsVirtualRootFolder("/home/a/Pictures"));
    EXPECT_TRUE(IsVirtualRootFolder("/home/a/Pictures/"));
    EXPECT_TRUE(IsVirtualRootFolder("$$$IMAGEDIR$$$"));
    EXPECT_FALSE(IsVirtualRootFolder("/home/a/Pictures/Holiday"));
}

TEST_F(VirtualRootsTest, Labels)
{
    EXPECT_EQ(GetVirtualRootLabel("$$$IMAGEDIR$$$"), "Images");
    EXPECT_EQ(GetVirtualRootLabel("/home/a/Pictures/"), "Images");
    EXPECT_EQ(GetVirtualRootLabel("/home/a/Other"), "/home/a/Other");
    RegisterVirtualRoot("$$$VIDEODIR$$$", "/home/a/Videos/", "");
    EXPECT_EQ(GetVirtualRootLabel("$$$VIDEODIR$$$"), "$$$VIDEODIR$$$") << "no label: the text itself";
}

TEST_F(VirtualRootsTest, EmptyFolderIsNeverExpandedOrMatched)
{
    RegisterVirtualRoot("$$$VIDEODIR$$$", "", "Movies");
    EXPECT_EQ(ExpandVirtualRoots("$$$VIDEODIR$$$/x.mp4"), "$$$VIDEODIR$$$/x.mp4");
    EXPECT_FALSE(IsInVirtualRoot("$$$VIDEODIR$$$/x.mp4"));
    EXPECT_FALSE(IsVirtualRootFolder(""));
    // An empty string is a prefix of any path, so an empty folder that took part in matching could
    // claim this one.
    EXPECT_EQ(GetVirtualDisplayPath("/x.mp4"), "/x.mp4");
}
