// Whether a volume holds something to import: only its own files and folders count, and
// nothing on it is followed elsewhere.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/volumes.h"
#include "support/testutil.h"

// Each case builds a differently filled folder under one temporary directory and asks
// MountHasContent about it. A file or a folder, even a hidden one, counts as content, while a
// symbolic link doesn't, even when its target holds a photo.
TEST(Volumes, ContentIsOwnFilesOrFoldersNeverLinks)
{
    testutil::TempDir tmp;
    const wxString outside = tmp.File("outside/");
    ASSERT_TRUE(testutil::WriteFile(outside + "photo.jpg", "x"));

    struct Case
    {
        const char* name;
        std::function<void(const wxString& root)> make;
        bool content;
    } cases[] = {
        {"freshly formatted", [](const wxString& root) { mkdir(root.fn_str(), 0755); }, false},
        {"one file", [](const wxString& root) { testutil::WriteFile(root + "a.jpg", "x"); }, true},
        {"only a hidden folder",
         [](const wxString& root) {
             mkdir(root.fn_str(), 0755);
             mkdir((root + ".thumbs").fn_str(), 0755);
         },
         true},
        {"only a link out of the volume",
         [&](const wxString& root) {
             mkdir(root.fn_str(), 0755);
             symlink(outside.fn_str(), (root + "pictures").fn_str());
         },
         false},
        {"the volume folder itself a link", [&](const wxString& root) {
             // The trailing slash is cut off so that the link itself takes the folder's name, here
             // stick4, and leads to a folder that does hold a file.
             symlink(outside.fn_str(), root.BeforeLast('/').fn_str());
         },
         false},
        {"gone again", [](const wxString&) {}, false},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        // A fresh name per case keeps leftovers apart; nothing exists there until make runs, which
        // "gone again" relies on.
        const wxString root = tmp.File(wxString::Format("stick%d/", n++));
        c.make(root);
        EXPECT_EQ(platform::MountHasContent(root), c.content) << c.name;
    }
}
