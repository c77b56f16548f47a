// Entry point: the toolkit's ground first, then the application.
#include <cstdio>

#include "app/app.h"
#include "app/debuglog.h"
#include "platform/display.h"
#include "shell/lifecycle.h"

int main(int argc, char** argv)
{
    platform::PrepareToolkit();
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
