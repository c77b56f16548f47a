// The splash at start-up: the real program on private X displays of 96 and 144 DPI shows a
// window of the splash picture's size, scaled by the display's DPI.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

#include "app/resources.h"
#include "support/testutil.h"

namespace {

// The top-level windows of the display as xwininfo lists them; a server that does not answer
// within 10 s gives nothing rather than holding the test.
std::string TopLevelWindows(int display)
{
    return testutil::CommandOutput("timeout 10 xwininfo -root -children -display :" + std::to_string(display) +
                                   " 2>/dev/null");
}

} // namespace

TEST(SplashAtStartup, ShownAtTheDisplaysDpi)
{
    const wxImage stored = LoadResourceImage("splash");
    ASSERT_TRUE(stored.IsOk());
    for (int dpi : {96, 144})
    {
        SCOPED_TRACE(dpi);
        const std::string size = std::to_string(static_cast<int>(stored.GetWidth() * dpi / 96.0 + 0.5)) + "x" +
                                 std::to_string(static_cast<int>(stored.GetHeight() * dpi / 96.0 + 0.5)) + "+";
        bool shown = false;
        std::string windows;
        {
            testutil::HomeScope home;
            pid_t xvfb = -1;
            const int display = testutil::StartXvfb(dpi, xvfb);
            ASSERT_GE(display, 0);
            pid_t program = fork();
            if (program == 0)
            {
                const std::string d = ":" + std::to_string(display);
                setenv("DISPLAY", d.c_str(), 1);
                const std::string binary = std::string(LUMORA_BINARY_DIR) + "/bin/lumora";
                execl(binary.c_str(), "lumora", static_cast<char*>(nullptr));
                _exit(127);
            }
            bool ended = false;
            for (int waited = 0; waited < 30000 && !shown && !ended; waited += 100)
            {
                windows = TopLevelWindows(display);
                shown = windows.find(" " + size) != std::string::npos;
                ended = !shown && waitpid(program, nullptr, WNOHANG) == program;
                if (!shown && !ended)
                    usleep(100000);
            }
            if (!ended)
            {
                kill(program, SIGKILL);
                waitpid(program, nullptr, 0);
            }
            testutil::StopXvfb(xvfb);
            EXPECT_FALSE(ended) << "the program ended before its splash showed";
        }
        EXPECT_TRUE(shown) << "no window of " << size << " among:\n" << windows;
    }
}
