/*
 * Looks the application object up anew at each call through a checked cast, so an application of
 * another class gives null just as none does, and callers take their fallback.
 */
#include "app/appaccess.h"

#include "app/app.h"

lumoraApp* RunningApp()
{
    return dynamic_cast<lumoraApp*>(wxApp::GetInstance());
}

wxString ProgramDisplayName()
{
    const lumoraApp* app = RunningApp();
    return app ? app->GetDisplayName() : wxString();
}

int ScaledLength(int v)
{
    const lumoraApp* app = RunningApp();
    return app ? app->ScaleLength(v) : v;
}

wxSize ScaledSize(const wxSize& size)
{
    const lumoraApp* app = RunningApp();
    return app ? app->ScaleSize(size) : size;
}

bool BoolSetting(int id)
{
    const lumoraApp* app = RunningApp();
    return app && app->GetBool(id);
}
