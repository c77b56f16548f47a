// Entry point: X11 set-up that must come before the toolkit starts, then the application.
extern "C" int XInitThreads(void); // from Xlib; its macros clash with C++ headers
#include <cstdio>
#include <cstdlib>

#include "app/app.h"
#include "app/debuglog.h"
#include "platform/display.h"
#include "shell/lifecycle.h"

int main(int argc, char** argv)
{
    // Video embedding, the key grab and screen copies need X11 (XWayland under Wayland);
    // libvlc draws from its own threads.
    setenv("GDK_BACKEND", "x11", 1);
    XInitThreads();
    // Without a display the toolkit would end in an assertion of its own; say it plainly.
    if (!platform::CanOpenDisplay())
    {
        std::fprintf(stderr, "%s: cannot open the display\n", argc > 0 ? argv[0] : "lumora");
        return 1;
    }
    RouteFrameworkMessagesToDebugLog();

    static ShellLifecycle lifecycle;
    auto* app = new lumoraApp();
    app->SetLifecycle(&lifecycle);
    wxApp::SetInstance(app);
    return wxEntry(argc, argv);
}
