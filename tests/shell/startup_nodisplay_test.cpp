// The program started without any display: one plain line and a failure exit, no toolkit
// assertion or message.
#include <gtest/gtest.h>
#include <cstdlib>

#include "support/testutil.h"

TEST(StartupWithoutDisplay, SaysSoInOneLineAndFails)
{
    testutil::HomeScope home;
    const wxString err = home.Path("stderr.txt");
    const pid_t pid = testutil::SpawnProgram(wxString(LUMORA_BINARY_DIR) + "/bin/lumora", {}, err, [] {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        return true;
    });
    const int rc = testutil::WaitExit(pid, 60000);
    const std::string text = testutil::ReadFile(err);
    EXPECT_NE(rc, -1) << "it must end by itself";
    EXPECT_NE(rc, 0);
    EXPECT_NE(text.find("cannot open the display"), std::string::npos) << text;
    EXPECT_EQ(text.find('\n'), text.size() - 1) << "exactly one line: " << text;
}
