// What the media screen shows after an import, by the categories that were imported.
#include <gtest/gtest.h>

#include "app/texts.h"
#include "media/fileimport.h"
#include "media/player/mediapanel.h"
#include "shell/driveimport.h"

// Checks two functions that work on values alone: one turns a mask of imported categories into the
// topic and folder to show, the other turns a mount path into a caption.
TEST(DriveImport, ViewFollowsTheImportedCategories)
{
    struct Case
    {
        // With several bits set, pictures come before music and music before movies, so music with
        // movies gives "m/". Other files alone select nothing, just like an empty mask.
        int mask;
        int topic;
        const char* folder;
    } cases[] = {
        {IMPORT_ALL, MEDIA_TOPIC_PICTURES, "p/"},
        {IMPORT_MUSIC | IMPORT_MOVIES, MEDIA_TOPIC_MUSIC, "m/"},
        {IMPORT_MUSIC, MEDIA_TOPIC_MUSIC, "m/"},
        {IMPORT_MOVIES | IMPORT_OTHER, MEDIA_TOPIC_MOVIES, "v/"},
        {IMPORT_OTHER, 0, ""},
        {0, 0, ""},
    };
    for (const Case& c : cases)
    {
        const ImportedView view = ViewAfterImport(c.mask, "p/", "m/", "v/");
        EXPECT_EQ(view.mediaTopic, c.topic) << c.mask;
        EXPECT_EQ(view.folder, c.folder) << c.mask;
    }
}

TEST(DriveImport, CaptionNamesTheVolumeByItsFolder)
{
    const wxString words = TextOf("FILE_IMPORT_CAPTION");
    EXPECT_EQ(ImportCaption("/media/anna/HOLIDAY"), words + " HOLIDAY");
    // A slash at the end does not leave the name empty.
    EXPECT_EQ(ImportCaption("/media/anna/CARD/"), words + " CARD");
}
