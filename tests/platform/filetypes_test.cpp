// The desktop's default program for a file, as an argument vector: the file name reaches the
// program as it is, whatever quotes, backslashes or blanks it holds.
#include <gtest/gtest.h>

#include <vector>

#include <wx/filename.h>

#include "platform/filetypes.h"
#include "support/testutil.h"

TEST(FileTypes, TheDefaultProgramGetsTheNameAsOneArgument)
{
    // A program of our own (one that exists: GIO skips entries whose program it cannot find) is
    // the default for plain text, before GIO first reads the folders.
    testutil::HomeScope home;
    ASSERT_TRUE(wxFileName::Mkdir(home.Path("data/applications"), 0700, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(wxFileName::Mkdir(home.Path("config"), 0700, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(testutil::WriteFile(home.Path("data/applications/lumora-test-viewer.desktop"),
                                    "[Desktop Entry]\nType=Application\nName=Viewer\n"
                                    "Exec=echo --title \"A B\" --open=%f %i 100%%\n"
                                    "MimeType=text/plain;\n"));
    ASSERT_TRUE(testutil::WriteFile(home.Path("config/mimeapps.list"),
                                    "[Default Applications]\ntext/plain=lumora-test-viewer.desktop\n"));
    for (const char* name : {"/tmp/x/a\\'b.txt", "/tmp/x/two  words.txt", "/tmp/x/$(touch y) `z`.txt",
                             "/tmp/x/\"q\".txt", "/tmp/x/plain.txt"})
    {
        const wxString file = wxString::FromUTF8(name);
        const std::vector<wxString> expected = {"echo", "--title", "A B", "--open=" + file, "100%"};
        EXPECT_EQ(platform::DefaultOpenArguments(file), expected) << name;
    }
    EXPECT_TRUE(platform::DefaultOpenArguments("/tmp/x/no-type-at-all.zzqq").empty());
}
