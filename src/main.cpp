// Entry point: the toolkit's ground first, then the application.
#include "app/app.h"
#include "platform/display.h"
#include "shell/lifecycle.h"

int main(int argc, char** argv)
{
    platform::PrepareToolkit();

    static ShellLifecycle lifecycle;
    auto* app = new lumoraApp();
    app->SetLifecycle(&lifecycle);
    wxApp::SetInstance(app);
    return wxEntry(argc, argv);
}
