// The first visit to the Internet screen against a visit to the Letter screen, in the built
// program as a user meets them: the program starts on the Contacts screen with a start page on a
// loopback server, the user reads the screen for a few seconds and clicks the screen's button.
// Measured from the click, on the screen right of the button column: the first change (the
// header's title, the screen's tool bar) and the screen whole, the first picture that differs from
// the one 6 s after the click in at most 1 % of its pixels (for the Internet screen, its start
// page drawn: the page's colour fills most of the screen). Each round starts the program twice,
// once per screen, in turns; printed are the medians of both and the median of each round's ratio
// (the starts of a round run side by side, so a busy moment slows both sides of the ratio alike).
// Goal: the Internet screen whole within 1.5 times the Letter screen.
// Run by hand, on a display and a session bus of its own (the program is found over the
// accessibility bus, as a screen reader finds it):
//   xvfb-run -a -s "-screen 0 1280x800x24" dbus-run-session -- build/bench/screen_visit [rounds]
// SCREEN_VISIT_READ_MS sets the time the user reads the screen before the click (3000).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <atspi/atspi.h>

// Last: Xlib's macros (Bool, None, Status...) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Serves one small page for every request, until the process ends.
class PageServer
{
public:
    PageServer()
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(m_fd, 16) != 0 || getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        std::thread([fd = m_fd] {
            const std::string body = "<html><head><title>Start</title></head>"
                                     "<body style=\"background:#2a7f62;color:#fff\"><h1>Start page</h1></body></html>";
            const std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                      std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            for (;;)
            {
                const int client = accept(fd, nullptr, nullptr);
                if (client < 0)
                    return;
                char request[4096];
                (void)!read(client, request, sizeof request);
                (void)!write(client, reply.data(), reply.size());
                close(client);
            }
        }).detach();
    }
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

std::vector<std::string> Environment(const std::string& home)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
    {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        if (key == "HOME" || key.rfind("XDG_", 0) == 0 || key == "NO_AT_BRIDGE" || key == "GSETTINGS_BACKEND" ||
            key == "LANGUAGE")
            continue;
        env.push_back(entry);
    }
    env.push_back("HOME=" + home);
    env.push_back("XDG_DATA_HOME=" + home + "/.local/share");
    env.push_back("XDG_CONFIG_HOME=" + home + "/.config");
    env.push_back("XDG_CACHE_HOME=" + home + "/.cache");
    env.push_back("XDG_STATE_HOME=" + home + "/.local/state");
    env.push_back("GSETTINGS_BACKEND=memory");
    env.push_back("LANGUAGE=en");
    return env;
}

std::string TakeString(gchar* text)
{
    std::string s = text ? text : "";
    g_free(text);
    return s;
}

// The screen rectangle of the control of that name and role in the process, found by walking
// its windows over the accessibility bus; width 0 while there is none.
bool FindControl(AtspiAccessible* node, const std::string& name, AtspiRole role, AtspiRect& rect, int depth = 0)
{
    if (!node || depth > 30)
        return false;
    if (atspi_accessible_get_role(node, nullptr) == role && TakeString(atspi_accessible_get_name(node, nullptr)) == name)
        if (AtspiComponent* component = atspi_accessible_get_component_iface(node))
        {
            AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr);
            g_object_unref(component);
            if (r)
            {
                rect = *r;
                g_free(r);
                return rect.width > 0;
            }
        }
    const int n = atspi_accessible_get_child_count(node, nullptr);
    for (int i = 0; i < n; ++i)
    {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
        const bool found = FindControl(child, name, role, rect, depth + 1);
        if (child)
            g_object_unref(child);
        if (found)
            return true;
    }
    return false;
}

bool FindInProcess(pid_t pid, const std::string& name, AtspiRole role, AtspiRect& rect)
{
    AtspiAccessible* desktop = atspi_get_desktop(0);
    bool found = false;
    const int apps = desktop ? atspi_accessible_get_child_count(desktop, nullptr) : 0;
    for (int i = 0; i < apps && !found; ++i)
    {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (app && static_cast<pid_t>(atspi_accessible_get_process_id(app, nullptr)) == pid)
            found = FindControl(app, name, role, rect);
        if (app)
            g_object_unref(app);
    }
    if (desktop)
        g_object_unref(desktop);
    return found;
}

struct Shot
{
    std::vector<unsigned long> pixels;
    bool operator==(const Shot& other) const { return pixels == other.pixels; }
    // The share of the pixels that differ from other's (1 when the sizes differ).
    double Differs(const Shot& other) const
    {
        if (pixels.size() != other.pixels.size() || pixels.empty())
            return 1;
        size_t n = 0;
        for (size_t i = 0; i < pixels.size(); ++i)
            n += pixels[i] != other.pixels[i];
        return static_cast<double>(n) / pixels.size();
    }
};

Shot Grab(Display* display, int x, int y, int width, int height)
{
    Shot shot;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, width, height, AllPlanes, ZPixmap);
    if (!image)
        return shot;
    shot.pixels.reserve(static_cast<size_t>(width) * height / 16);
    for (int row = 0; row < height; row += 4) // every fourth pixel of every fourth row
        for (int column = 0; column < width; column += 4)
            shot.pixels.push_back(XGetPixel(image, column, row));
    XDestroyImage(image);
    return shot;
}

// Seconds from the click on the screen's button; < 0 on failure.
struct Times
{
    double firstChange = -1;
    double whole = -1;
};

constexpr auto kSettled = std::chrono::seconds(6);

// The times of one visit to the screen in a fresh start of the program.
Times Visit(Display* display, const std::string& home, const std::string& screen, int port, int readMs)
{
    Times times;
    const std::string data = home + "/.local/share/lumora";
    std::string command = "rm -rf '" + home + "' && mkdir -p '" + data + "'";
    if (std::system(command.c_str()) != 0)
        return times;
    if (FILE* ini = std::fopen((data + "/lumora.ini").c_str(), "w"))
    {
        std::fprintf(ini,
                     "privacy_policy_confirmed=1\nshowsplash=0\nautoupdate=0\nquitask=0\ntopic_id=6309\n"
                     "browser_start_page=http://127.0.0.1:%d/start\n",
                     port);
        std::fclose(ini);
    }
    std::vector<std::string> env = Environment(home);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = LUMORA_PROGRAM;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        return times;

    AtspiRect button{}, contacts{};
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    while (Clock::now() < deadline &&
           !(FindInProcess(pid, screen, ATSPI_ROLE_RADIO_BUTTON, button) &&
             FindInProcess(pid, "First name", ATSPI_ROLE_TEXT, contacts)))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (button.width > 0)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(readMs));
        const int left = button.x + button.width + 8;
        const int width = DisplayWidth(display, DefaultScreen(display)) - left;
        const int height = DisplayHeight(display, DefaultScreen(display));
        // Every picture that differs from the one before, with its time.
        std::vector<std::pair<double, Shot>> pictures;
        pictures.emplace_back(0.0, Grab(display, left, 0, width, height));
        XTestFakeMotionEvent(display, -1, button.x + button.width / 2, button.y + button.height / 2, CurrentTime);
        XSync(display, False);
        const Clock::time_point clicked = Clock::now();
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
        while (Clock::now() - clicked < kSettled)
        {
            Shot now = Grab(display, left, 0, width, height);
            if (!(now == pictures.back().second))
                pictures.emplace_back(Seconds(Clock::now() - clicked), std::move(now));
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const Shot settled = Grab(display, left, 0, width, height);
        if (pictures.size() > 1)
            times.firstChange = pictures[1].first;
        for (size_t i = 1; i < pictures.size() && times.whole < 0; ++i)
            if (pictures[i].second.Differs(settled) <= 0.01)
                times.whole = pictures[i].first;
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return times;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const char* read = std::getenv("SCREEN_VISIT_READ_MS");
    const int readMs = read ? std::atoi(read) : 3000;
    Display* display = XOpenDisplay(nullptr);
    if (!display)
    {
        std::fprintf(stderr, "screen_visit: no display; run it under xvfb-run (see the top of bench/screen_visit.cpp)\n");
        return 2;
    }
    if (atspi_init() < 0)
    {
        std::fprintf(stderr, "screen_visit: no accessibility bus; run it under dbus-run-session\n");
        return 2;
    }
    atspi_set_timeout(3000, 15000);
    PageServer server;
    if (server.Port() == 0)
        return 2;
    const std::string work = LUMORA_BINARY_DIR "/bench/screen-visit-data";
    std::vector<double> internet, letter, internetFirst, letterFirst, ratios;
    for (int round = 0; round < rounds; ++round)
    {
        // In turns, so that neither always runs first.
        const bool internetAhead = round % 2 == 0;
        Times i, l;
        for (int k = 0; k < 2; ++k)
            if ((k == 0) == internetAhead)
                i = Visit(display, work + "/internet", "Internet", server.Port(), readMs);
            else
                l = Visit(display, work + "/letter", "Letter", server.Port(), readMs);
        std::printf("round %d: Internet first change %.3f s, whole %.3f s; Letter first change %.3f s, whole %.3f s\n",
                    round + 1, i.firstChange, i.whole, l.firstChange, l.whole);
        std::fflush(stdout);
        if (i.whole < 0 || l.whole < 0)
            continue;
        internet.push_back(i.whole);
        letter.push_back(l.whole);
        internetFirst.push_back(i.firstChange);
        letterFirst.push_back(l.firstChange);
        ratios.push_back(i.whole / l.whole);
    }
    std::printf("median of %zu rounds: Internet (first visit) whole %.3f s (first change %.3f s), Letter whole "
                "%.3f s (first change %.3f s), ratio %.2f (ratio of the medians %.2f)\n",
                ratios.size(), Median(internet), Median(internetFirst), Median(letter), Median(letterFirst),
                Median(ratios), Median(internet) / Median(letter));
    XCloseDisplay(display);
    return ratios.empty() ? 1 : 0;
}
