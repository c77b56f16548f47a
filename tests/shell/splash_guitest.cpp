// The splash at start-up: the real program on private X displays of 96 and 144 DPI shows a
// window of the splash picture's size, scaled by the display's DPI.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/resources.h"
#include "support/testutil.h"

namespace {

// Starts Xvfb on a free display with the given DPI; the display number, or -1.
int StartXvfb(int dpi, pid_t& pid)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    pid = fork();
    if (pid == 0)
    {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]), d = std::to_string(dpi);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-dpi", d.c_str(),
               "-nolisten", "tcp", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 10000) > 0)
    {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    return number.empty() ? -1 : std::atoi(number.c_str());
}

// The top-level windows of the display as xwininfo lists them.
std::string TopLevelWindows(int display)
{
    const std::string command = "xwininfo -root -children -display :" + std::to_string(display) + " 2>/dev/null";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r"))
    {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

} // namespace

TEST(SplashAtStartup, ShownAtTheDisplaysDpi)
{
    const wxImage stored = LoadResourceImage("splash");
    ASSERT_TRUE(stored.IsOk());
    for (int dpi : {96, 144})
    {
        SCOPED_TRACE(dpi);
        testutil::HomeScope home;
        pid_t xvfb = -1;
        const int display = StartXvfb(dpi, xvfb);
        ASSERT_GE(display, 0);
        const std::string size = std::to_string(static_cast<int>(stored.GetWidth() * dpi / 96.0 + 0.5)) + "x" +
                                 std::to_string(static_cast<int>(stored.GetHeight() * dpi / 96.0 + 0.5)) + "+";

        pid_t program = fork();
        if (program == 0)
        {
            const std::string d = ":" + std::to_string(display);
            setenv("DISPLAY", d.c_str(), 1);
            const std::string binary = std::string(LUMORA_BINARY_DIR) + "/bin/lumora";
            execl(binary.c_str(), "lumora", static_cast<char*>(nullptr));
            _exit(127);
        }
        bool shown = false;
        std::string windows;
        for (int waited = 0; waited < 30000 && !shown; waited += 100)
        {
            windows = TopLevelWindows(display);
            shown = windows.find(" " + size) != std::string::npos;
            if (!shown)
                usleep(100000);
        }
        kill(program, SIGKILL);
        waitpid(program, nullptr, 0);
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
        EXPECT_TRUE(shown) << "no window of " << size << " among:\n" << windows;
    }
}
