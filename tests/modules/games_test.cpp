// The Games screen's table looked up in the XDG application folders of a test.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <wx/filename.h>
#include <wx/utils.h>

#include "modules/appspanels.h"
#include "support/testutil.h"

namespace {

// Points the system's and the user's application folders at temporary ones. The environment
// belongs to the whole process, so TearDown has to put it back for the tests that follow.
struct GamesTable : ::testing::Test
{
    testutil::HomeScope home;
    testutil::TempDir system; // stands in for /usr/share
    wxString oldDirs;
    bool hadDirs = false;

    void SetUp() override
    {
        // Whether the variable existed is kept apart from its value, because unset and empty are
        // different states to restore.
        hadDirs = wxGetEnv("XDG_DATA_DIRS", &oldDirs);
        wxSetEnv("XDG_DATA_DIRS", system.Path() + "share");
    }
    void TearDown() override
    {
        if (hadDirs)
            wxSetEnv("XDG_DATA_DIRS", oldDirs);
        else
            wxUnsetEnv("XDG_DATA_DIRS");
    }
    // The assertions here leave this helper alone; the calling test carries on after a failure.
    static void Entry(const wxString& folder, const char* file, const std::string& body)
    {
        ASSERT_TRUE(wxFileName::Mkdir(folder, 0700, wxPATH_MKDIR_FULL));
        ASSERT_TRUE(testutil::WriteFile(folder + "/" + file, "[Desktop Entry]\nType=Application\n" + body));
    }
    wxString SystemApps() const { return system.Path() + "share/applications"; }
    wxString UserApps() const { return home.Path("data/applications"); }
};

TEST_F(GamesTable, RowsShowWhenTheirEntryIsThereShownAndInstalled)
{
    // One real executable serves several entries, so a row that is left out is left out for its
    // own entry and not for a missing program.
    const wxString program = system.File("mines");
    ASSERT_TRUE(testutil::WriteFile(program, "#!/bin/sh\n"));
    ASSERT_EQ(chmod(program.fn_str(), 0755), 0);
    const std::string exec = "Exec=" + std::string(program.utf8_str());
    EXPECT_FALSE(AnyGameInstalled());

    Entry(SystemApps(), "org.gnome.Mines.desktop", "Name=Mines\n" + exec + " %U\n");
    Entry(SystemApps(), "sol.desktop", "Name=Solitaire\nHidden=true\n" + exec + "\n");
    Entry(SystemApps(), "org.gnome.Chess.desktop", "Name=Chess\nExec=/nowhere/gnome-chess\n");
    Entry(SystemApps(), "org.gnome.Sudoku.desktop", "Name=Sudoku\n" + exec + "\n");
    // Same file name as the system's Sudoku entry: the user's Hidden=true has to win over the
    // visible one.
    Entry(UserApps(), "org.gnome.Sudoku.desktop", "Name=Sudoku\nHidden=true\n");
    // Shown and runnable, but its file name is not one the table is expected to list.
    Entry(SystemApps(), "not.a.game.desktop", "Name=Other\n" + exec + "\n");

    const std::vector<InstalledGame> games = FindInstalledGames();
    ASSERT_EQ(games.size(), 1u) << "hidden, missing program and user-hidden rows are left out";
    // The row is an index into kGameDesktopFiles, not the position among the games found.
    EXPECT_EQ(games[0].row, 1);
    EXPECT_EQ(games[0].entry.name, "Mines");
    EXPECT_EQ(games[0].entry.argv, std::vector<wxString>{program}) << "no field code reaches the program";
    EXPECT_EQ(wxString(kGameDesktopFiles[games[0].row]), "org.gnome.Mines.desktop");
    EXPECT_TRUE(AnyGameInstalled());
}

} // namespace
